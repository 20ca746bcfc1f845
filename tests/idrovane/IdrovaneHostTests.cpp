// Idrovane loaded from its bundle as a host loads it: the family's shared host checks against
// the product's table, then the compressor and its ceiling heard through the bundle.

#include "HostFixture.h"

#include <cmath>

using namespace mavelo::host;

namespace
{
const HostExpectation& idrovane()
{
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = IDROVANE_BUNDLE;
        x.className = "Idrovane";
        x.pluginCode = "Idrv";
        x.params = {
            { "comp", "Compress", "%", 0, 100, 50, 0, {}, "50 %", { { 63.9f, "63.9 %" }, { 0, "0 %" } } },
            { "gate", "Gate", "dB", -90, -20, -60, 0, {}, "-60.0 dB", { { -69, "-69.0 dB" }, { -20, "-20.0 dB" } } },
            { "energy", "Energy", "%", 0, 100, 30, 0, {}, "30 %", { { 39.6f, "39.6 %" } } },
            { "rel", "Release", "ms", 20, 1000, 120, 150, {}, "120 ms", { { 369, "369 ms" }, { 150, "150 ms" } } },
            { "ceil", "Ceiling", "dB", -12, 0, -1, 0, {}, "-1.0 dB", { { -3, "-3.0 dB" } } },
            { "out", "Output", "dB", -18, 18, 0, 0, {}, "0.0 dB", { { 18, "18.0 dB" } } },
        };
        x.programs = { {
            { { "comp", 45 }, { "energy", 25 }, { "rel", 150 } },
            { { "comp", 65 }, { "energy", 10 }, { "rel", 300 }, { "gate", -55 } },
            { { "comp", 75 }, { "energy", 50 }, { "rel", 80 }, { "ceil", -2 } },
            { { "comp", 35 }, { "energy", 45 }, { "rel", 90 } },
            { { "comp", 55 }, { "energy", 20 }, { "rel", 220 }, { "gate", -66 } },
            { { "comp", 85 }, { "energy", 35 }, { "rel", 110 }, { "ceil", -3 } },
            { { "comp", 63.9f }, { "energy", 39.6f }, { "rel", 369 }, { "gate", -69 }, { "ceil", -3 } },
        } };
        // Squeezed hard, lifted, with the ceiling and the trim at work.
        x.activeSettings = { { "comp", 80 }, { "energy", 60 }, { "rel", 200 }, { "ceil", -3 }, { "out", 3 } };
        x.settleSeconds = 0.6;
        return x;
    }();
    return e;
}

double steadyOutDb (HostedPlugin& h, double inDb)
{
    h.prepare (h.sampleRate(), h.blockSize());
    const auto out = h.render (constant ((float) std::pow (10.0, inDb / 20.0), 24000));
    return 20.0 * std::log10 (std::abs (out.getSample (0, 23999)));
}
} // namespace

MAVELO_HOST_TESTS (IdrovaneHost, idrovane)

// Beyond the shared table: Release is skewed so that 150 ms sits at the middle of the host's
// range, and typed values below the bottom (Gate's lies at -90 dB) clamp to it.
TEST (IdrovaneHost, ReleaseCentreAndTypedValuesBelowTheRange)
{
    const auto& e = idrovane();
    HostedPlugin h (e);
    ASSERT_TRUE (h.loaded()) << h.error();
    EXPECT_EQ (h.parameter ("rel")->getText (0.5f, 100), "150 ms");
    for (const auto& x : e.params)
        EXPECT_EQ (h.parameter (x.id)->getValueForText (juce::String (x.min - (x.max - x.min))), 0.0f) << x.id;
}

TEST (IdrovaneHost, StaticCurveThroughTheBundle)
{
    HostedPlugin h (idrovane());
    ASSERT_TRUE (h.loaded()) << h.error();
    h.setOnly ({ { "gate", -90 }, { "energy", 0 }, { "ceil", 0 } });
    for (auto [in, out] : { std::pair { -40.0, -38.20 }, { -20.0, -18.80 }, { -10.0, -15.78 }, { 0.0, -13.34 } })
        EXPECT_NEAR (steadyOutDb (h, in), out, 0.01) << "in " << in;
}

TEST (IdrovaneHost, CeilingHoldsForLoudInput)
{
    HostedPlugin h (idrovane());
    ASSERT_TRUE (h.loaded()) << h.error();
    h.setOnly ({ { "ceil", -6 }, { "out", 18 }, { "comp", 0 } });
    auto input = noise (24000, 1.0f, 2, 4);
    input.applyGain (20.0f);
    const auto out = h.render (input);
    const float limit = (float) std::pow (10.0, -6.0 / 20.0);
    for (int c = 0; c < 2; ++c)
    {
        const float peak = out.getMagnitude (c, 0, out.getNumSamples());
        EXPECT_LE (peak, limit * (1.0f + 1.0e-6f)) << "channel " << c;
        EXPECT_GT (peak, 0.95f * limit) << "channel " << c;
    }
}
