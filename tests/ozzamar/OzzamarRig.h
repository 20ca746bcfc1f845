// A processor driven in-process through the processing frame, with parameters set in units.
#pragma once

#include "Ozzamar.h"
#include "ProcessInBlocks.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace mavelo::test
{
struct OzzamarRig
{
    Ozzamar oz;

    void set (const char* id, float value)
    {
        auto* p = oz.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (oz.apvts.getParameterRange (id).convertTo0to1 (value));
    }

    void set (std::initializer_list<std::pair<const char*, float>> settings)
    {
        for (const auto& [id, value] : settings)
            set (id, value);
    }

    // Every band passes untouched and both bells are off.
    void neutral()
    {
        set ({ { "r1", 1.0f }, { "r2", 1.0f }, { "r3", 1.0f }, { "r4", 1.0f }, { "fa_r", 0.0f }, { "fb_r", 0.0f } });
    }

    // As a host does: the rate first, then the prepare call.
    void prepare (double sampleRate, int blockSize = 512)
    {
        oz.setRateAndBufferSizeDetails (sampleRate, blockSize);
        oz.prepareToPlay (sampleRate, blockSize);
    }

    // Processes both channels in place through processBlock, in host blocks of blockSize.
    void run (std::vector<double>& left, std::vector<double>& right, int blockSize = 512)
    {
        processInBlocks (oz, left, right, blockSize, [] (size_t) {});
    }

    // The same signal on both channels; returns the left output.
    std::vector<double> run (std::vector<double> mono, int blockSize = 512)
    {
        auto right = mono;
        run (mono, right, blockSize);
        return mono;
    }

    float meter (int index) const { return oz.displayValues[index].load(); }
};
} // namespace mavelo::test
