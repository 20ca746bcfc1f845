#pragma once
// A small product for the board suites: three groups (four knobs; two knobs and a choice; a
// knob and an "Output" fader) on a 980 x 650 board whose every rectangle the suites know.

#include <array>

#include "MaveloProcessor.h"

namespace mavelo::test
{
inline PluginSpec makeExampleSpec (int displayKind = DisplayKind::curve, const juce::String& name = "SAMPLO",
                                   bool paletteRing = false)
{
    PluginSpec s;
    s.name = name;
    s.slug = "hollisar"; // a cap image that exists, so renders show the photographic knob
    s.kind = "test strip";
    s.tagline = "Four knobs, a mode switch and an output fader for the board tests";
    s.colours = { 0xffffb3d4, 0xffb3dcff, 0xff8a4dff, 0xffff2d95, 0xff1b1030, 0xff241a3e };
    s.displayKind = displayKind;
    s.groups = { "Tone", "Character", "Finish" };
    s.params = {
        makeParam ("low", "Low", "dB", 0, 1, -12.0f, 12.0f, 0.0f),
        makeParam ("freq", "Freq", "Hz", 0, 0, 20.0f, 20000.0f, 1000.0f, 1000.0f),
        makeParam ("q", "Q", "", 0, 2, 0.1f, 10.0f, 1.0f),
        makeParam ("high", "High", "dB", 0, 1, -12.0f, 12.0f, 0.0f),
        makeParam ("drive", "Drive", "%", 1, 0, 0.0f, 100.0f, 20.0f),
        makeParam ("tone", "Tone", "%", 1, 0, 0.0f, 100.0f, 50.0f),
        makeChoiceParam ("mode", "Mode", { "SOFT", "HARD", "WARM" }, 0, 1),
        makeParam ("mix", "Mix", "%", 2, 0, 0.0f, 100.0f, 100.0f),
        makeParam ("output", "Output", "dB", 2, 1, -24.0f, 24.0f, 0.0f),
    };
    for (int i = 0; i < numFactoryPrograms; ++i)
        s.programs[(size_t) i] = { { "drive", 10.0f * (float) (i + 1) }, { "mode", (float) (i % 3) } };
    s.paletteRing = paletteRing;
    return s;
}

// The processor keeps a pointer to its PluginSpec, so each variant lives for the process.
inline const PluginSpec& exampleSpec (int displayKind = DisplayKind::curve)
{
    static const std::array<PluginSpec, 5> specs { makeExampleSpec (0), makeExampleSpec (1), makeExampleSpec (2),
                                                   makeExampleSpec (3), makeExampleSpec (4) };
    return specs[(size_t) juce::jlimit (0, 4, displayKind)];
}

// Passes audio through; everything else is the framework's.
class ExampleProcessor : public MaveloProcessor
{
public:
    explicit ExampleProcessor (const PluginSpec& s = exampleSpec()) : MaveloProcessor (s) {}
    void prepare (double, int) override {}
    void process (double**, int, int) override {}
};
} // namespace mavelo::test
