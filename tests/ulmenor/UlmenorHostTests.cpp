// Ulmenor loaded from its bundle as a host loads it: the family's shared host checks against
// the product's table, then the widener heard through the bundle.

#include "HostFixture.h"

#include <cmath>

using namespace mavelo::host;

namespace
{
const HostExpectation& ulmenor()
{
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = ULMENOR_BUNDLE;
        x.className = "Ulmenor";
        x.pluginCode = "Ulmn";
        x.params = {
            { "width", "Width", "%", 0, 200, 140, 0, {}, "140 %", { { 0, "0 %" }, { 169, "169 %" }, { 200, "200 %" } } },
            { "spread", "Spread", "%", 0, 100, 30, 0, {}, "30 %", { { 63.9f, "63.9 %" }, { 100, "100 %" } } },
            { "mono", "Mono Below", "Hz", 20, 500, 120, 120, {}, "120 Hz", { { 20, "20.0 Hz" }, { 396, "396 Hz" }, { 500, "500 Hz" } } },
            { "haas", "Haas", "ms", 0, 20, 0, 0, {}, "0.0 ms", { { 3.69f, "3.7 ms" }, { 20, "20.0 ms" } } },
            { "center", "Center", "dB", -12, 6, 0, 0, {}, "0.0 dB", { { -12, "-12.0 dB" }, { -3, "-3.0 dB" }, { 6, "6.0 dB" } } },
            { "out", "Output", "dB", -18, 18, 0, 0, {}, "0.0 dB", { { -18, "-18.0 dB" }, { 18, "18.0 dB" } } },
        };
        x.programs = { {
            { { "width", 125 }, { "spread", 20 }, { "mono", 140 } },
            { { "width", 160 }, { "spread", 45 }, { "mono", 200 }, { "center", -1 } },
            { { "width", 180 }, { "spread", 60 }, { "mono", 160 }, { "haas", 6 } },
            { { "width", 135 }, { "spread", 70 }, { "mono", 250 } },
            { { "width", 150 }, { "spread", 35 }, { "mono", 120 }, { "center", -2 } },
            { { "width", 195 }, { "spread", 80 }, { "mono", 300 }, { "center", -3 } },
            { { "width", 169 }, { "spread", 63.9f }, { "mono", 396 }, { "haas", 3.69f }, { "center", -3 } },
        } };
        x.monoToStereo = true;
        // A mono track gets the gained mid; the stereo left of the same signal carries the comb.
        x.monoMatchesStereo = false;
        x.activeSettings = { { "width", 180 }, { "spread", 70 }, { "mono", 200 }, { "haas", 4 }, { "center", -2 }, { "out", 3 } };
        return x;
    }();
    return e;
}

float hostValueAt (HostedPlugin& h, const juce::String& id, float normalised)
{
    auto* p = h.parameter (id);
    p->setValueNotifyingHost (normalised);
    h.settle();
    return h.value (id);
}
} // namespace

MAVELO_HOST_TESTS (UlmenorHost, ulmenor)

// Centre 0 dB and 120 Hz sit at the middle of their controls.
TEST (UlmenorHost, MiddleOfCenterAndMonoBelow)
{
    HostedPlugin h (ulmenor());
    ASSERT_TRUE (h.loaded()) << h.error();
    EXPECT_NEAR (hostValueAt (h, "center", 0.5f), 0.0f, 1.0e-4f);
    EXPECT_NEAR (hostValueAt (h, "mono", 0.5f), 120.0f, 1.0e-3f);
    EXPECT_NEAR (h.parameter ("center")->getDefaultValue(), 0.5f, 1.0e-5f);
    EXPECT_NEAR (h.parameter ("mono")->getDefaultValue(), 0.5f, 1.0e-5f);
    // Linear ones: the middle is the middle of the range.
    EXPECT_NEAR (hostValueAt (h, "width", 0.5f), 100.0f, 1.0e-3f);
    EXPECT_NEAR (hostValueAt (h, "haas", 0.5f), 10.0f, 1.0e-4f);
}

TEST (UlmenorHost, ProgramOneResetsHaasCenterAndOutput)
{
    HostedPlugin h (ulmenor());
    ASSERT_TRUE (h.loaded()) << h.error();
    ASSERT_TRUE (h.selectProgram (6));
    EXPECT_NEAR (h.value ("spread"), 63.9f, 1.0e-3f);
    EXPECT_NEAR (h.value ("mono"), 396.0f, 1.0e-2f);
    EXPECT_NEAR (h.value ("haas"), 3.69f, 1.0e-4f);

    h.apply ({ { "haas", 12 }, { "center", -5 }, { "out", 7 } });
    h.settle();
    ASSERT_TRUE (h.selectProgram (0));
    EXPECT_NEAR (h.value ("haas"), 0.0f, 1.0e-4f);
    EXPECT_NEAR (h.value ("center"), 0.0f, 1.0e-4f);
    EXPECT_NEAR (h.value ("out"), 0.0f, 1.0e-4f);
}

// Through the bundle: the sum of the outputs is the input's sum times the gains, however wide.
TEST (UlmenorHost, MonoSumSurvivesWideSettings)
{
    HostedPlugin h (ulmenor());
    ASSERT_TRUE (h.loaded()) << h.error();
    h.setOnly ({ { "width", 200 }, { "spread", 100 }, { "center", -6 }, { "out", 6 } });
    const auto input = noise (24000, 0.4f, 2, 8);
    const auto out = h.render (input);
    const double gain = std::pow (10.0, (h.value ("center") + h.value ("out")) / 20.0);
    double worst = 0.0, widened = 0.0;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const double in = (double) input.getSample (0, i) + input.getSample (1, i);
        worst = std::max (worst, std::abs (out.getSample (0, i) + out.getSample (1, i) - in * gain));
        widened = std::max (widened, std::abs ((double) out.getSample (0, i) - out.getSample (1, i)));
    }
    EXPECT_LT (worst, 1.0e-5);
    EXPECT_GT (widened, 0.1);
}
