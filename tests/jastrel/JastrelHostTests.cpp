// Jastrel loaded from its bundle as a host loads it: the family's shared host checks against
// the product's table, then the rider heard through the bundle.

#include "HostFixture.h"

#include <cmath>

using namespace mavelo::host;

namespace
{
const HostExpectation& jastrel()
{
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = JASTREL_BUNDLE;
        x.className = "Jastrel";
        x.pluginCode = "Jstr";
        x.params = {
            { "target", "Target", "dB", -40, 0, -18, 0, {}, "-18.0 dB", { { -16.9f, "-16.9 dB" }, { -40, "-40.0 dB" }, { 0, "0.0 dB" } } },
            { "range", "Range", "dB", 0, 12, 6, 0, {}, "6.0 dB", { { 0, "0.0 dB" }, { 12, "12.0 dB" } } },
            { "speed", "Speed", "%", 0, 100, 50, 0, {}, "50 %", { { 63.9f, "63.9 %" }, { 100, "100 %" } } },
            { "sens", "Sensitivity", "dB", -80, -20, -50, 0, {}, "-50.0 dB", { { -39.6f, "-39.6 dB" }, { -80, "-80.0 dB" } } },
            { "out", "Output", "dB", -18, 18, 0, 0, {}, "0.0 dB", { { -18, "-18.0 dB" }, { 18, "18.0 dB" } } },
        };
        x.programs = { {
            { { "target", -18 }, { "range", 5 }, { "speed", 45 } },
            { { "target", -20 }, { "range", 8 }, { "speed", 25 } },
            { { "target", -16 }, { "range", 9 }, { "speed", 70 } },
            { { "target", -17 }, { "range", 4 }, { "speed", 85 } },
            { { "target", -19 }, { "range", 6 }, { "speed", 35 }, { "sens", -55 } },
            { { "target", -14 }, { "range", 10 }, { "speed", 60 } },
            { { "target", -16.9f }, { "range", 9 }, { "speed", 63.9f }, { "sens", -39.6f } },
        } };
        // A fast ride toward a target far from the test signals' levels, and an output trim.
        x.activeSettings = { { "target", -6 }, { "range", 12 }, { "speed", 100 }, { "sens", -70 }, { "out", -3 } };
        x.settleSeconds = 1.5;
        return x;
    }();
    return e;
}
} // namespace

MAVELO_HOST_TESTS (JastrelHost, jastrel)

TEST (JastrelHost, ProgramsSetSensitivityAndOutput)
{
    HostedPlugin h (jastrel());
    ASSERT_TRUE (h.loaded()) << h.error();
    for (int program : { 4, 6, 1, 0, 2, 3, 5 })
    {
        h.apply ({ { "out", 9 }, { "sens", -70 } });
        h.settle();
        ASSERT_TRUE (h.selectProgram (program)) << program;
        EXPECT_NEAR (h.value ("out"), 0.0f, 1.0e-4f) << program;
        const float sens = program == 4 ? -55.0f : (program == 6 ? -39.6f : -50.0f);
        EXPECT_NEAR (h.value ("sens"), sens, 1.0e-4f) << program;
        if (program == 6)
        {
            EXPECT_NEAR (h.value ("target"), -16.9f, 1.0e-4f);
            EXPECT_NEAR (h.value ("range"), 9.0f, 1.0e-4f);
            EXPECT_NEAR (h.value ("speed"), 63.9f, 1.0e-4f);
        }
    }
}

// Through the bundle: a quiet tone is lifted by the whole range, a loud one lowered by it.
TEST (JastrelHost, RidesQuietUpAndLoudDown)
{
    HostedPlugin h (jastrel());
    ASSERT_TRUE (h.loaded()) << h.error();
    h.setOnly ({ { "speed", 100 }, { "range", 6 } });
    EXPECT_NEAR (h.gainDb (1000.0, 0, 0.01f, 3.0), 6.0, 0.05);
    h.setOnly ({ { "speed", 100 }, { "range", 6 } });
    EXPECT_NEAR (h.gainDb (1000.0, 1, 0.9f, 3.0), -6.0, 0.05);
}
