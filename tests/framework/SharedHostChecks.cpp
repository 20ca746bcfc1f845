// The checks every effect of the family must pass as a hosted bundle, run on the test product:
// the framework alone answers identity, parameters, programs, state, rates and block sizes,
// layouts, non-finite input and the host's bypass.

#include "HostFixture.h"

namespace
{
// Builds the table on the first call and returns the same object by reference from then on; the
// macro below is handed the function, not its result.
const mavelo::host::HostExpectation& expectation()
{
    static const mavelo::host::HostExpectation e = []
    {
        mavelo::host::HostExpectation x;
        x.bundlePath = FRAMEWORKTESTPRODUCT_BUNDLE;
        x.className = "FrameworkTestProduct";
        x.pluginCode = "Tfwk";

        auto param = [] (const char* id, const char* name, const char* unit, float min, float max, float def,
                         float centre = 0.0f)
        {
            mavelo::host::HostParam p;
            p.id = id;
            p.name = name;
            p.unit = unit;
            p.min = min;
            p.max = max;
            p.defaultValue = def;
            p.centre = centre;
            return p;
        };
        auto freq = param ("freq", "Frequency", "Hz", 20.0f, 20000.0f, 1000.0f, 1000.0f);
        // The two texts fall on either side of the unit change: 12500 reads in kHz, 39.6 stays in
        // Hz.
        freq.texts = { { 12500.0f, "12.5 kHz" }, { 39.6f, "39.6 Hz" } };
        auto gain = param ("gain", "Gain", "dB", -24.0f, 24.0f, 0.0f);
        gain.defaultText = "0.0 dB";
        gain.texts = { { -18.0f, "-18.0 dB" } };
        auto ratio = param ("ratio", "Ratio", ":1", 1.0f, 20.0f, 3.0f);
        ratio.defaultText = "3.0:1";
        auto mode = param ("mode", "Mode", "", 0.0f, 1.0f, 0.0f);
        mode.choices = { "OFF", "ON" };
        mode.defaultText = "OFF";
        // A choice's value is its index, so max is the number of choices less one, and default 1
        // is WARM.
        auto shape = param ("shape", "Shape", "", 0.0f, 3.0f, 1.0f);
        shape.choices = { "SOFT", "WARM", "HARD", "FOLD" };
        shape.defaultText = "WARM";
        x.params = { freq, gain, ratio, mode, shape };

        // The same id twice, with different values, so the order of application shows.
        x.programs[1] = { { "gain", 6.0f }, { "gain", -3.0f } };
        // 30000 lies above freq's 20000, -4 below ratio's 1, and no parameter has the id
        // "nothing".
        x.programs[2] = { { "freq", 30000.0f }, { "nothing", 5.0f }, { "ratio", -4.0f } };
        // Both values fall halfway between two choice indices.
        x.programs[3] = { { "shape", 2.5f }, { "mode", 0.5f } };
        x.programs[6] = { { "gain", 12.0f }, { "mode", 1.0f }, { "freq", 250.0f } };
        // The default 0 dB is unity gain; -6 dB scales samples by about 0.501, so processed audio
        // differs from its input.
        x.activeSettings = { { "gain", -6.0f } };
        x.settleSeconds = 0.0;
        return x;
    }();
    return e;
}
} // namespace

MAVELO_HOST_TESTS (FrameworkTestProductHost, expectation)
