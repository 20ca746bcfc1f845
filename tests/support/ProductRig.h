// A product driven in-process through the processing frame as a host drives it, with
// parameters set in their own units.
#pragma once

#include "ProcessInBlocks.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace mavelo::test
{
template <typename Product>
struct ProductRig
{
    Product plugin;

    void set (const juce::String& id, float value)
    {
        auto* p = plugin.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (plugin.apvts.getParameterRange (id).convertTo0to1 (value));
    }

    void set (std::initializer_list<std::pair<const char*, float>> settings)
    {
        for (const auto& [id, value] : settings)
            set (id, value);
    }

    // As a host does: the rate first, then the prepare call.
    void prepare (double sampleRate, int blockSize = 512)
    {
        plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin.prepareToPlay (sampleRate, blockSize);
    }

    // Processes both channels in place through processBlock, in host blocks of blockSize.
    void run (std::vector<double>& left, std::vector<double>& right, int blockSize = 512)
    {
        processInBlocks (plugin, left, right, blockSize, [] (size_t) {});
    }

    // The same signal on both channels; returns the left output.
    std::vector<double> run (std::vector<double> mono, int blockSize = 512)
    {
        auto right = mono;
        run (mono, right, blockSize);
        return mono;
    }

    float meter (int index) const { return plugin.displayValues[index].load(); }
};
} // namespace mavelo::test
