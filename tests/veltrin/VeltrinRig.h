// A processor driven in-process through the processing frame, with parameters set in units.
#pragma once

#include "ProcessInBlocks.h"
#include "Veltrin.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace mavelo::test
{
struct VeltrinRig
{
    Veltrin v;

    void set (const juce::String& id, float value)
    {
        auto* p = v.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (v.apvts.getParameterRange (id).convertTo0to1 (value));
    }

    void set (std::initializer_list<std::pair<const char*, float>> settings)
    {
        for (const auto& [id, value] : settings)
            set (id, value);
    }

    // Every range at 0: the bands play at their static gains whatever the level.
    void neutral()
    {
        set ({ { "rg1", 0.0f }, { "rg2", 0.0f }, { "rg3", 0.0f }, { "rg4", 0.0f } });
    }

    // As a host does: the rate first, then the prepare call.
    void prepare (double sampleRate, int blockSize = 512)
    {
        v.setRateAndBufferSizeDetails (sampleRate, blockSize);
        v.prepareToPlay (sampleRate, blockSize);
    }

    // Processes both channels in place through processBlock, in host blocks of blockSize.
    void run (std::vector<double>& left, std::vector<double>& right, int blockSize = 512)
    {
        processInBlocks (v, left, right, blockSize, [] (size_t) {});
    }

    // The same signal on both channels; returns the left output.
    std::vector<double> run (std::vector<double> mono, int blockSize = 512)
    {
        auto right = mono;
        run (mono, right, blockSize);
        return mono;
    }

    // The same, recording the four published values after every block.
    std::vector<std::array<float, 4>> runMetered (std::vector<double> mono, int blockSize)
    {
        std::vector<std::array<float, 4>> meters;
        auto right = mono;
        processInBlocks (v, mono, right, blockSize, [&] (size_t) {
            meters.push_back ({ meter (0), meter (1), meter (2), meter (3) });
        });
        return meters;
    }

    float meter (int index) const { return v.displayValues[index].load(); }
};
} // namespace mavelo::test
