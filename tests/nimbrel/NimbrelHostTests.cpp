// Nimbrel loaded from its bundle as a host loads it: the family's shared host checks against
// the product's table, then the switches, programs and layers heard through the bundle.

#include "HostFixture.h"

#include <cmath>
#include <tuple>

using namespace mavelo::host;

namespace
{
const HostExpectation& nimbrel()
{
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = NIMBREL_BUNDLE;
        x.className = "Nimbrel";
        x.pluginCode = "Nmbr";
        const auto macro = [] (const char* id, const char* name, float def) {
            return HostParam { id, name, "%", 0, 100, def, 0, {}, juce::String ((int) def) + " %", { { 63.9f, "63.9 %" }, { 100, "100 %" } } };
        };
        const auto layerSwitch = [] (int i, const char* name) {
            return HostParam { "on" + juce::String (i), name, "", 0, 1, 1, 0, { "OFF", "ON" }, "ON", { { 0, "OFF" } } };
        };
        x.params = {
            macro ("warmth", "Warmth", 30), macro ("bright", "Brightness", 35), macro ("compress", "Compress", 45),
            macro ("glue", "Glue", 30), macro ("deess", "Dynamics De-ess", 40), macro ("zevo", "Colour Zevo", 25),
            macro ("width", "Colour Width", 30), macro ("energy", "Energy", 30),
            layerSwitch (1, "EQ"), layerSwitch (2, "Comp"), layerSwitch (3, "Layers De-ess"),
            layerSwitch (4, "Layers Zevo"), layerSwitch (5, "Opto"), layerSwitch (6, "Layers Width"),
            { "out", "Output", "dB", -18, 18, 0, 0, {}, "0.0 dB", { { -18, "-18.0 dB" }, { 9.63f, "9.6 dB" } } },
        };
        x.programs = { {
            { { "warmth", 35 }, { "bright", 40 }, { "compress", 40 }, { "glue", 25 }, { "deess", 45 }, { "zevo", 20 }, { "width", 25 } },
            { { "warmth", 70 }, { "bright", 15 }, { "compress", 60 }, { "glue", 50 }, { "deess", 30 }, { "zevo", 30 }, { "width", 15 }, { "energy", 10 } },
            { { "warmth", 20 }, { "bright", 60 }, { "compress", 70 }, { "glue", 40 }, { "deess", 60 }, { "zevo", 45 }, { "width", 50 }, { "energy", 55 } },
            { { "warmth", 15 }, { "bright", 75 }, { "compress", 35 }, { "glue", 20 }, { "deess", 55 }, { "zevo", 20 }, { "width", 40 }, { "energy", 45 } },
            { { "warmth", 45 }, { "bright", 45 }, { "compress", 50 }, { "glue", 55 }, { "deess", 40 }, { "zevo", 35 }, { "width", 35 } },
            { { "warmth", 30 }, { "bright", 85 }, { "compress", 55 }, { "glue", 35 }, { "deess", 65 }, { "zevo", 60 }, { "width", 80 }, { "energy", 40 } },
            { { "warmth", 33 }, { "bright", 66 }, { "compress", 63.9f }, { "glue", 39.6f }, { "deess", 69 }, { "zevo", 36.9f }, { "width", 96.3f }, { "energy", 33 } },
        } };
        // Every macro away from its default, hard compression, the de-esser biting, a trim.
        x.activeSettings = { { "warmth", 70 }, { "bright", 80 }, { "compress", 85 }, { "glue", 60 }, { "deess", 90 },
                             { "zevo", 60 }, { "width", 70 }, { "energy", 60 }, { "out", 3 } };
        x.settleSeconds = 2.0;
        // The widener runs only on two channels, so a mono run is not a stereo run's left.
        x.monoMatchesStereo = false;
        return x;
    }();
    return e;
}
} // namespace

MAVELO_HOST_TESTS (NimbrelHost, nimbrel)

// The switches carry the names of the macros that set their layers; hosts tell the pairs apart
// by the group captions.
TEST (NimbrelHost, SwitchesShareTheirMacrosNames)
{
    HostedPlugin h (nimbrel());
    ASSERT_TRUE (h.loaded()) << h.error();
    for (auto [macro, layer, name] : { std::tuple { "zevo", "on4", "Zevo" }, { "width", "on6", "Width" }, { "deess", "on3", "De-ess" } })
    {
        EXPECT_EQ (h.parameter (macro)->getName (100), (juce::String (macro) == "deess" ? "Dynamics " : "Colour ") + juce::String (name));
        EXPECT_EQ (h.parameter (layer)->getName (100), "Layers " + juce::String (name));
        EXPECT_EQ (h.parameter (layer)->getText (h.parameter (layer)->getDefaultValue(), 100), "ON") << layer;
    }
}

// No program lists a switch or the output, so any program turns every layer back on at 0 dB.
TEST (NimbrelHost, AnyProgramTurnsEveryLayerOnAtZeroDb)
{
    HostedPlugin h (nimbrel());
    ASSERT_TRUE (h.loaded()) << h.error();
    for (int program : { 4, 6 })
    {
        for (int i = 1; i <= 6; ++i)
            h.set ("on" + juce::String (i), 0.0f);
        h.set ("out", -7.0f);
        h.set ("energy", 80.0f);
        ASSERT_TRUE (h.settle ([&] { return h.value ("on6") < 0.5f && std::abs (h.value ("out") + 7.0f) < 0.05f; }));
        ASSERT_TRUE (h.selectProgram (program));
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ (h.value ("on" + juce::String (i)), 1.0f) << "program " << program + 1 << " on" << i;
        EXPECT_NEAR (h.value ("out"), 0.0f, 1.0e-4f);
        // P5 does not list energy (its default applies); P7 sets 33.
        EXPECT_NEAR (h.value ("energy"), program == 4 ? 30.0f : 33.0f, 1.0e-3f);
    }
}

// Through the bundle: with every switch off Nimbrel is a plain gain stage; with only the
// equaliser on, its 70 Hz low cut removes DC and its bands shape a sine.
TEST (NimbrelHost, SwitchesOffLeaveOnlyTheOutputStage)
{
    HostedPlugin h (nimbrel());
    ASSERT_TRUE (h.loaded()) << h.error();
    Settings off;
    for (int i = 1; i <= 6; ++i)
        off.push_back ({ "on" + juce::String (i), 0.0f });
    off.push_back ({ "out", 6.0f });
    h.setOnly (off);
    EXPECT_NEAR (h.gainDb (1000.0), 6.0, 0.01);

    off[0].second = 1.0f; // the equaliser back on
    off.back().second = 0.0f;
    h.setOnly (off);
    EXPECT_NEAR (h.gainDb (3960.0), 1.55, 0.05);
    h.prepare (h.sampleRate(), h.blockSize());
    const auto out = h.render (constant (0.5f, 24000));
    EXPECT_LT (std::abs (out.getSample (0, 23999)), 1.0e-4f);
}

// With one channel the widener is skipped: mono is then the left of a stereo run with the
// widener switched off, and differs from one with it on.
TEST (NimbrelHost, MonoSkipsTheWidener)
{
    HostedPlugin h (nimbrel());
    ASSERT_TRUE (h.loaded()) << h.error();
    const auto stereoIn = sine (1000.0, h.sampleRate(), 24000, 0.25f);
    juce::AudioBuffer<float> monoIn (1, 24000);
    monoIn.copyFrom (0, 0, stereoIn, 0, 0, 24000);

    ASSERT_TRUE (h.prepare (h.sampleRate(), h.blockSize(), 1));
    const auto mono = h.render (monoIn);

    ASSERT_TRUE (h.prepare (h.sampleRate(), h.blockSize(), 2));
    const auto widened = h.render (stereoIn);
    h.set ("on6", 0.0f);
    h.settle();
    ASSERT_TRUE (h.prepare (h.sampleRate(), h.blockSize(), 2));
    const auto plain = h.render (stereoIn);

    float same = 0.0f, apart = 0.0f;
    for (int i = 0; i < 24000; ++i)
    {
        same = std::max (same, std::abs (mono.getSample (0, i) - plain.getSample (0, i)));
        apart = std::max (apart, std::abs (mono.getSample (0, i) - widened.getSample (0, i)));
    }
    EXPECT_LT (same, 1.0e-6f);
    EXPECT_GT (apart, 0.01f);
}
