/*
 * Finds the payload folder and turns its bundles into a list of installable products. Each
 * bundle's file name is reduced to a slug and looked up in a fixed table, and bundles of the same
 * product are gathered under one entry with their destinations. Names that match no slug are
 * silently dropped. The fallback folder is shared state, so it has to be set before the payload is
 * looked up.
 */
#include "Catalogue.h"

#include "InstallerSystem.h"
#include <algorithm>

namespace mavelo::installer
{
// An entry's position is its product index and also the sort order of a scan. Slugs must be lower
// case with hyphens for spaces, or the exact comparison in productIndexForBundle fails.
const std::array<ProductInfo, 12> productCatalogue { {
    { "ozzamar", "Ozzamar", 0xffff1f8f },
    { "veltrin", "Veltrin", 0xff57c22a },
    { "moravin", "Moravin", 0xfff2b35e },
    { "quenzel", "Quenzel", 0xffff7a00 },
    { "ulmenor", "Ulmenor", 0xff1f5bff },
    { "ebrisk", "Ebrisk", 0xffff3b5c },
    { "ysandor", "Ysandor", 0xffffd400 },
    { "idrovane", "Idrovane", 0xff6a1fe0 },
    { "jastrel", "Jastrel", 0xffff9ad5 },
    { "hollisar", "Hollisar", 0xff3ed16b },
    { "nimbrel", "Nimbrel", 0xff9b5cff },
    { "zoravel", "Zoravel", 0xff9fe03a },
} };

namespace
{
juce::File& payloadOption()
{
    static juce::File folder;
    return folder;
}

// Folders directly inside folder whose names end in the extension, in any letter case, hidden
// ones included, in the order the file system lists them.
juce::Array<juce::File> bundlesIn (const juce::File& folder, const juce::String& extension)
{
    juce::Array<juce::File> found;
    if (! folder.isDirectory())
        return found;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
        if (entry.getFile().getFileName().endsWithIgnoreCase (extension))
            found.add (entry.getFile());
    return found;
}
} // namespace

void setPayloadOption (const juce::File& folder)
{
    payloadOption() = folder;
}

juce::File findPayloadDirectory()
{
    // A Payload folder beside the executable wins over the option; with neither, the result is an
    // empty path, which scanPayload answers with an empty list.
    const auto beside = installerSystem().executableFile().getParentDirectory().getChildFile ("Payload");
    if (beside.isDirectory())
        return beside;
    return payloadOption();
}

int productIndexForBundle (const juce::File& bundle)
{
    auto name = bundle.getFullPathName().fromLastOccurrenceOf ("/", false, false);
    // Above 0 rather than 0 or more, so a name whose only dot is its first character stays whole.
    if (name.lastIndexOfChar ('.') > 0)
        name = name.upToLastOccurrenceOf (".", false, false);

    name = name.trim();
    // "MAVELO Ozzamar.vst3" has become "MAVELO Ozzamar" here; dropping seven characters, the space
    // included, leaves "Ozzamar", which then matches "ozzamar".
    if (name.startsWithIgnoreCase ("MAVELO "))
        name = name.substring (7);
    name = name.toLowerCase().replace (" ", "-");

    for (size_t i = 0; i < productCatalogue.size(); ++i)
        if (name == productCatalogue[i].slug)
            return (int) i;
    return -1;
}

void classifyBundle (std::vector<Product>& products, const juce::File& bundle, const juce::File& destination)
{
    const int index = productIndexForBundle (bundle);
    if (index < 0)
        return;

    for (auto& p : products)
        if (p.productIndex == index)
        {
            // A product found as both plug-in and stand-alone gets two items under one entry, each
            // with its own destination.
            p.items.push_back ({ bundle, destination });
            return;
        }

    products.push_back ({ index, { { bundle, destination } } });
}

std::vector<Product> scanPayload (const juce::File& payload, std::vector<SkippedBundle>* skipped)
{
    std::vector<Product> products;
    if (payload.getFullPathName().isEmpty() || ! payload.isDirectory())
        return products;

    auto& system = installerSystem();

    // Audio Units load only on macOS: recognised components are reported, never installed.
    for (const auto& component : bundlesIn (payload.getChildFile ("Components"), ".component"))
        if (skipped != nullptr && productIndexForBundle (component) >= 0)
            skipped->push_back ({ component, audioUnitsSkippedText });

    for (const auto& bundle : bundlesIn (payload.getChildFile ("VST3"), ".vst3"))
        classifyBundle (products, bundle, system.vst3Folder());

    // JUCE's stand-alone build of the key finder is one executable file on Linux.
    const auto standalone = payload.getChildFile ("ZORAVEL");
    if (standalone.existsAsFile())
        classifyBundle (products, standalone, system.applicationsFolder());

    // classifyBundle keeps one entry per index, so this gives table order; items inside an entry
    // stay as found, plug-ins before the stand-alone.
    std::stable_sort (products.begin(), products.end(),
                      [] (const Product& a, const Product& b) { return a.productIndex < b.productIndex; });
    return products;
}
} // namespace mavelo::installer
