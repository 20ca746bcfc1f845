// Moravin loaded from its bundle as a host loads it: the family's shared host checks against
// the product's table, then the leveller heard through the bundle.

#include "HostFixture.h"

#include <cmath>

using namespace mavelo::host;

namespace
{
const HostExpectation& moravin()
{
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = MORAVIN_BUNDLE;
        x.className = "Moravin";
        x.pluginCode = "Mrvn";
        x.params = {
            { "pr", "Peak Reduction", "", 0, 100, 40, 0, {}, "40", { { 63.9f, "63.9" }, { 100, "100" } } },
            { "gain", "Gain", "dB", -12, 30, 0, 0, {}, "0.0 dB", { { 9.63f, "9.6 dB" }, { -12, "-12.0 dB" }, { 30, "30.0 dB" } } },
            { "mode", "Mode", "", 0, 1, 0, 0, { "COMPRESS", "LIMIT" }, "COMPRESS", { { 1, "LIMIT" } } },
            { "emph", "Emphasis", "%", 0, 100, 50, 0, {}, "50 %", { { 39.6f, "39.6 %" } } },
            { "mem", "Memory", "%", 0, 100, 70, 0, {}, "70 %", { { 96.3f, "96.3 %" } } },
            { "drive", "Drive", "%", 0, 100, 20, 0, {}, "20 %", { { 0, "0 %" } } },
            { "mix", "Mix", "%", 0, 100, 100, 0, {}, "100 %", { { 55, "55 %" } } },
        };
        x.programs = { {
            { { "pr", 35 }, { "gain", 3 }, { "mem", 60 }, { "drive", 15 } },
            { { "pr", 55 }, { "gain", 6 }, { "mem", 95 }, { "emph", 20 }, { "drive", 25 } },
            { { "pr", 70 }, { "gain", 8 }, { "mode", 1 }, { "emph", 70 }, { "mem", 40 }, { "drive", 35 } },
            { { "pr", 30 }, { "gain", 2.5f }, { "emph", 85 }, { "mem", 30 }, { "drive", 10 } },
            { { "pr", 60 }, { "gain", 7 }, { "mix", 55 }, { "mem", 80 }, { "drive", 30 } },
            { { "pr", 45 }, { "gain", 5 }, { "drive", 60 }, { "emph", 40 } },
            { { "pr", 63.9f }, { "gain", 9.63f }, { "emph", 39.6f }, { "mem", 96.3f }, { "drive", 36.9f }, { "mix", 96.3f } },
        } };
        // The cell reducing hard, the tube driven, a little dry signal and make-up.
        x.activeSettings = { { "pr", 70 }, { "drive", 60 }, { "mem", 50 }, { "mix", 90 }, { "gain", 4 } };
        // The cell releases over up to a second at this Memory.
        x.settleSeconds = 1.5;
        return x;
    }();
    return e;
}
} // namespace

MAVELO_HOST_TESTS (MoravinHost, moravin)

// Beyond the shared table: Mode switches at the middle of the host's range, and Gain is skewed
// so that 0 dB sits at the middle.
TEST (MoravinHost, ModeSwitchesMidwayAndGainCentresOnZero)
{
    HostedPlugin h (moravin());
    ASSERT_TRUE (h.loaded()) << h.error();
    auto params = h.instance().getParameters();
    ASSERT_GE (params.size(), 3);
    EXPECT_EQ (params[2]->getText (0.49f, 100), "COMPRESS");
    EXPECT_EQ (params[2]->getText (0.5f, 100), "LIMIT");
    EXPECT_NEAR (params[1]->getDefaultValue(), 0.5f, 1.0e-5);
}

TEST (MoravinHost, LoudMaterialIsLevelledQuietMaterialPasses)
{
    HostedPlugin h (moravin());
    ASSERT_TRUE (h.loaded()) << h.error();
    h.setOnly ({ { "pr", 0 }, { "drive", 0 } });
    for (int channel : { 0, 1 })
        EXPECT_NEAR (h.gainDb (1000.0, channel, 0.01f), 0.0, 0.03) << "channel " << channel;

    h.setOnly ({ { "pr", 60 } });
    const double loud = h.gainDb (1000.0, 0, 0.5f);
    EXPECT_LT (loud, -6.0);
    h.setOnly ({ { "pr", 60 }, { "mode", 1 } });
    EXPECT_LT (h.gainDb (1000.0, 0, 0.5f), loud) << "LIMIT holds a loud tone lower than COMPRESS";
}

TEST (MoravinHost, MixZeroPassesTheInputTimesTheMakeUp)
{
    HostedPlugin h (moravin());
    ASSERT_TRUE (h.loaded()) << h.error();
    h.setOnly ({ { "mix", 0 }, { "gain", 6 }, { "pr", 100 }, { "drive", 100 } });
    const auto input = noise (24000, 0.8f, 2, 5);
    const auto out = h.render (input);
    const float gain = (float) std::pow (10.0, h.value ("gain") / 20.0);
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (out.getSample (c, i) - input.getSample (c, i) * gain));
    EXPECT_LT (worst, 1.0e-6f);
}
