// Ysandor loaded from its bundle as a host loads it: the family's shared host checks against
// the product's table, then its programs and its reduction heard through the bundle.

#include "HostFixture.h"

#include <cmath>

using namespace mavelo::host;

namespace
{
const HostExpectation& ysandor()
{
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = YSANDOR_BUNDLE;
        x.className = "Ysandor";
        x.pluginCode = "Ysdr";
        x.params = {
            { "freq", "Frequency", "Hz", 4500, 8000, 6390, 0, {}, "6.39 kHz", { { 4500, "4.50 kHz" }, { 8000, "8.00 kHz" }, { 5123, "5.12 kHz" } } },
            { "thr", "Threshold", "dB", -60, 0, -30, 0, {}, "-30.0 dB", { { -36.9f, "-36.9 dB" }, { 0, "0.0 dB" } } },
            { "range", "Range", "dB", 0, 24, 10, 0, {}, "10.0 dB", { { 9.63f, "9.6 dB" }, { 24, "24.0 dB" } } },
            { "mode", "Mode", "", 0, 1, 0, 0, { "SPLIT", "WIDE" }, "SPLIT", { { 1, "WIDE" } } },
            { "listen", "Listen", "", 0, 1, 0, 0, { "OFF", "LISTEN" }, "OFF", { { 1, "LISTEN" } } },
            { "out", "Output", "dB", -18, 18, 0, 0, {}, "0.0 dB", { { -18, "-18.0 dB" }, { 18, "18.0 dB" } } },
        };
        x.programs = { {
            { { "freq", 6000 }, { "thr", -32 }, { "range", 8 } },
            { { "freq", 5200 }, { "thr", -36 }, { "range", 6 } },
            { { "freq", 7200 }, { "thr", -28 }, { "range", 14 } },
            { { "freq", 7800 }, { "thr", -34 }, { "range", 9 } },
            { { "freq", 5800 }, { "thr", -30 }, { "range", 10 }, { "mode", 1 } },
            { { "freq", 6800 }, { "thr", -40 }, { "range", 5 } },
            { { "freq", 6390 }, { "thr", -36.9f }, { "range", 9.63f } },
        } };
        // A low threshold and a deep range, so that the test signals are reduced all the time.
        x.activeSettings = { { "thr", -50 }, { "range", 18 }, { "freq", 5000 }, { "out", 3 } };
        // The envelope releases with 60 ms.
        x.settleSeconds = 0.5;
        return x;
    }();
    return e;
}
} // namespace

MAVELO_HOST_TESTS (YsandorHost, ysandor)

// A fresh instance starts on the first choice of both switches, and every program leaves
// listening off and the output at 0 dB, whatever was set before.
TEST (YsandorHost, ProgramsResetModeListenAndOutput)
{
    HostedPlugin h (ysandor());
    ASSERT_TRUE (h.loaded()) << h.error();
    EXPECT_EQ (h.parameter ("mode")->getCurrentValueAsText(), "SPLIT");
    EXPECT_EQ (h.parameter ("listen")->getCurrentValueAsText(), "OFF");
    EXPECT_EQ (h.parameter ("mode")->getValue(), 0.0f);
    EXPECT_EQ (h.parameter ("listen")->getValue(), 0.0f);

    struct Step { int program; float mode; float freq, thr, range; };
    for (const auto& s : { Step { 4, 1, 5800, -30, 10 }, Step { 6, 0, 6390, -36.9f, 9.63f }, Step { 4, 1, 5800, -30, 10 },
                           Step { 0, 0, 6000, -32, 8 } })
    {
        SCOPED_TRACE ("program " + juce::String (s.program + 1));
        h.apply ({ { "listen", 1 }, { "out", 7.5f }, { "mode", 1 - s.mode } });
        h.settle();
        ASSERT_TRUE (h.selectProgram (s.program));
        EXPECT_EQ (h.value ("mode"), s.mode);
        EXPECT_EQ (h.value ("listen"), 0.0f);
        EXPECT_NEAR (h.value ("out"), 0.0f, 1.0e-4f);
        EXPECT_NEAR (h.value ("freq"), s.freq, 0.05f);
        EXPECT_NEAR (h.value ("thr"), s.thr, 1.0e-3f);
        EXPECT_NEAR (h.value ("range"), s.range, 1.0e-3f);
    }
}

// Through the bundle: a loud tone at the detector frequency is held at the cap, on the whole
// signal in "WIDE" and on the part above the split in "SPLIT"; "LISTEN" plays the detector.
TEST (YsandorHost, ReductionHeardThroughTheBundle)
{
    HostedPlugin h (ysandor());
    ASSERT_TRUE (h.loaded()) << h.error();

    h.setOnly ({ { "mode", 1 } });
    for (int channel : { 0, 1 })
        EXPECT_NEAR (h.gainDb (6390.0, channel, 0.5f), -10.0, 0.02) << "channel " << channel;

    h.setOnly ({});
    EXPECT_NEAR (h.gainDb (6390.0, 0, 0.5f), -7.34, 0.02);
    EXPECT_NEAR (h.gainDb (1000.0, 0, 0.02f), 0.0, 0.01) << "below the threshold the split sums flat";

    h.setOnly ({ { "listen", 1 }, { "out", -6 } });
    EXPECT_NEAR (h.gainDb (3195.0, 0, 0.1f), -6.78 - 6.0, 0.02);
}
