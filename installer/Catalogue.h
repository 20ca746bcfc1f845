#pragma once
// The twelve products the installer knows, the bundles it finds for them in its payload, and
// where the payload is.
#include <array>
#include <juce_core/juce_core.h>
#include <vector>

namespace mavelo::installer
{
struct ProductInfo
{
    const char* slug;        // lower case; bundle names and knob images are keyed by it
    const char* displayName; // shown in the status texts
    juce::uint32 colour;     // ARGB of the landing sparkles
};

// Row number = product index, used everywhere in the installer.
extern const std::array<ProductInfo, 12> productCatalogue;

struct Item
{
    juce::File source;      // the bundle (a folder) or the stand-alone executable in the payload
    juce::File destination; // the folder that receives it
};

struct Product
{
    int productIndex = 0;
    std::vector<Item> items; // in the order the scan found them
};

// Bundles the scan recognised but cannot install on this system (Audio Units components).
struct SkippedBundle
{
    juce::File source;
    juce::String reason;
};

// The text a skipped component gets in the headless report.
inline const juce::String audioUnitsSkippedText = "skipped: Audio Units are macOS only";

// The folder given by "--payload DIR", the only fallback when there is no Payload folder beside
// the executable; an empty file clears it.
void setPayloadOption (const juce::File& folder);

// "Payload" beside the running executable when it is a folder, else the --payload folder, else
// an empty path (which scans as an empty payload). Never fails.
juce::File findPayloadDirectory();

// Components/*.component (skipped on Linux, listed in skipped when given), VST3/*.vst3 and the
// stand-alone executable ZORAVEL, sorted by product index. Never fails.
std::vector<Product> scanPayload (const juce::File& payload, std::vector<SkippedBundle>* skipped = nullptr);

// The catalogue index a bundle path's name stands for, or -1.
int productIndexForBundle (const juce::File& bundle);

// Adds Item {bundle, destination} to the product the bundle's name stands for; otherwise
// changes nothing.
void classifyBundle (std::vector<Product>& products, const juce::File& bundle, const juce::File& destination);
} // namespace mavelo::installer
