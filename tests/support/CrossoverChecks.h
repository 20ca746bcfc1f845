// The four-band products' crossover: where the splits land and how the bands sum.
#pragma once

#include "AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace mavelo::test
{
// Crossover knobs x1..x3 at a rate, and the splits the audio path must use.
struct CrossoverCase
{
    double sampleRate;
    float x1, x2, x3;
    double f1, f2, f3;
};

inline void PrintTo (const CrossoverCase& c, std::ostream* os)
{
    *os << c.x1 << ", " << c.x2 << ", " << c.x3 << " Hz at " << c.sampleRate << " Hz";
}

// With every band set to pass untouched: sets the crossovers, checks the splits the processor
// reports, and that the bands' impulse response sums to an all-pass (flat magnitude, a phase
// that turns). The rig is a ProductRig of a processor with effectiveCrossover.
template <typename Rig>
void expectFlatCrossoverSum (Rig& rig, const CrossoverCase& c)
{
    rig.set ({ { "x1", c.x1 }, { "x2", c.x2 }, { "x3", c.x3 } });
    rig.prepare (c.sampleRate, 4096);

    const auto response = rig.run (measure::impulse (32768), 4096);
    EXPECT_NEAR (rig.plugin.effectiveCrossover (0), c.f1, 1e-3);
    EXPECT_NEAR (rig.plugin.effectiveCrossover (1), c.f2, 1e-3);
    EXPECT_NEAR (rig.plugin.effectiveCrossover (2), c.f3, 1e-3);

    EXPECT_LT (measure::flatnessErrorDb (response, c.sampleRate, { c.f1, c.f2, c.f3 }), 1e-6) << "largest deviation from 0 dB";
    EXPECT_GT (std::abs (response[0] - 1.0), 1e-3) << "an all-pass turns the phase";
}
} // namespace mavelo::test
