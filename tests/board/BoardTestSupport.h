#pragma once
// Helpers shared by the board suites: the message loop, comparing images, and a parameter
// listener that counts host gestures.

#include "MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace mavelo::test
{
// Whether two images hold the same pixels in the same format.
inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

// Counts the change gestures and value changes of one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~GestureCounter() override { param.removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        ++changes;
        if (open != 1)
            ++changesOutsideGesture;
    }
    void parameterGestureChanged (int, bool starting) override
    {
        open += starting ? 1 : -1;
        if (starting)
            ++begins;
        else
            ++ends;
    }

    juce::AudioProcessorParameter& param;
    int begins = 0, ends = 0, open = 0, changes = 0, changesOutsideGesture = 0;
};
} // namespace mavelo::test
