// A processor driven in-process through the processing frame, with parameters set in units.
#pragma once

#include "ProcessInBlocks.h"
#include "Quenzel.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace mavelo::test
{
struct QuenzelRig
{
    Quenzel q;

    void set (const char* id, float value)
    {
        auto* p = q.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (q.apvts.getParameterRange (id).convertTo0to1 (value));
    }

    void set (std::initializer_list<std::pair<const char*, float>> settings)
    {
        for (const auto& [id, value] : settings)
            set (id, value);
    }

    // Every Zevo at 0: no band is saturated into the output.
    void dry() { set ({ { "d1", 0.0f }, { "d2", 0.0f }, { "d3", 0.0f }, { "d4", 0.0f } }); }

    // As a host does: the rate first, then the prepare call.
    void prepare (double sampleRate, int blockSize = 512)
    {
        q.setRateAndBufferSizeDetails (sampleRate, blockSize);
        q.prepareToPlay (sampleRate, blockSize);
    }

    void run (std::vector<double>& left, std::vector<double>& right, int blockSize = 512)
    {
        processInBlocks (q, left, right, blockSize, [] (size_t) {});
    }

    // The same signal on both channels; returns the left output.
    std::vector<double> run (std::vector<double> mono, int blockSize = 512)
    {
        auto right = mono;
        run (mono, right, blockSize);
        return mono;
    }

    float meter (int index) const { return q.displayValues[index].load(); }
};
} // namespace mavelo::test
