#pragma once
// Knob images and the knob drawing shared by the look and feel and the key detector's listen
// button. Each product's filmstrip and cap are decoded once per process and kept with the
// frame count in a cache keyed by slug + "@" + size.
#include <cstddef>
#include <juce_graphics/juce_graphics.h>

namespace mavelo
{
struct KnobImages
{
    juce::Image base;    // "knob_base_" + size + ".png"; null when the assets hold none
    juce::Image cap;     // "knob_" + slug + "_" + size + ".png"; null when the assets hold none
    int frameCount = 64; // square frames in base (at least 1); 64 when base is null
};
using KnobImageSet = KnobImages;

// The cache entry for a slug and pixel size; loads the images on the first request only, and
// keeps entries with missing images too. The reference stays valid until the process ends.
// Message thread only.
const KnobImages& loadKnobImage (const juce::String& slug, int size);

// Number of entries in the cache (for diagnostics and tests).
std::size_t knobImageCacheSize();

// The filmstrip frame shown for a value proportion 0..1 (ties round to even).
int knobFrameIndex (int frames, float sliderPos);

// The photographic knob: value ring in perspective, filmstrip frame and cap, hover tint.
void drawImageKnob (juce::Graphics& g, const KnobImages& images, juce::Rectangle<float> bounds,
                    float sliderPos, juce::Colour fill, bool hovered);

// The vector knob drawn when no images are available.
void drawVectorKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float sliderPos,
                     juce::Colour fill, juce::Colour thumb);
} // namespace mavelo
