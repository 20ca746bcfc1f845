/*
 * Turns eight macro knobs into the settings of six processing layers: equaliser, compressor,
 * de-esser, exciter, opto leveller and widener. makeSpec adds the macros at indices 0 to 7, the
 * layer switches at 8 to 13 and the output at 14. readParameters reads just the macros, scales
 * them to 0..1 and writes the layer settings as linear mixes of them. Warmth, Zevo and Energy each
 * steer two layers, so changing one of their laws in one layer shifts its balance with the other.
 */
#include "Nimbrel.h"

namespace mavelo
{

const PluginSpec& Nimbrel::makeSpec()
{
    static const PluginSpec spec = [] {
        PluginSpec s;
        s.name = "NIMBREL";
        s.slug = "nimbrel";
        s.kind = "macro rack";
        s.tagline = "six MAVELO layers, eight macros, zero latency";
        s.colours = { 0xfffff0c8, 0xffffb8d9, 0xff9b5cff, 0xffff4f7b, 0xff2a1040, 0xff24123a };
        s.displayKind = DisplayKind::rack;
        s.groups = { "Tone", "Dynamics", "Colour", "Layers", "Out" };

        s.params.push_back (makeParam ("warmth", "Warmth", "%", 0, 0, 0.0f, 100.0f, 30.0f));
        s.params.push_back (makeParam ("bright", "Brightness", "%", 0, 0, 0.0f, 100.0f, 35.0f));
        s.params.push_back (makeParam ("compress", "Compress", "%", 1, 0, 0.0f, 100.0f, 45.0f));
        s.params.push_back (makeParam ("glue", "Glue", "%", 1, 0, 0.0f, 100.0f, 30.0f));
        s.params.push_back (makeParam ("deess", "De-ess", "%", 1, 0, 0.0f, 100.0f, 40.0f));
        s.params.push_back (makeParam ("zevo", "Zevo", "%", 2, 0, 0.0f, 100.0f, 25.0f));
        s.params.push_back (makeParam ("width", "Width", "%", 2, 0, 0.0f, 100.0f, 30.0f));
        s.params.push_back (makeParam ("energy", "Energy", "%", 2, 0, 0.0f, 100.0f, 30.0f));
        // The switches share their names with the macros that set their layers.
        const char* switchNames[numLayers] = { "EQ", "Comp", "De-ess", "Zevo", "Opto", "Width" };
        // Ids run from on1 to on6 while the array counts from 0. The names follow the layer order
        // that the meter labels below also use.
        for (int i = 0; i < numLayers; ++i)
            s.params.push_back (makeChoiceParam ("on" + juce::String (i + 1), switchNames[i], { "OFF", "ON" }));
        s.params.push_back (makeParam ("out", "Output", "dB", 4, 1, -18.0f, 18.0f, 0.0f));

        // No program lists a switch or the output: any program turns every layer on at 0 dB.
        s.programs[0] = { { "warmth", 35.0f }, { "bright", 40.0f }, { "compress", 40.0f }, { "glue", 25.0f },
                          { "deess", 45.0f }, { "zevo", 20.0f }, { "width", 25.0f } };
        s.programs[1] = { { "warmth", 70.0f }, { "bright", 15.0f }, { "compress", 60.0f }, { "glue", 50.0f },
                          { "deess", 30.0f }, { "zevo", 30.0f }, { "width", 15.0f }, { "energy", 10.0f } };
        s.programs[2] = { { "warmth", 20.0f }, { "bright", 60.0f }, { "compress", 70.0f }, { "glue", 40.0f },
                          { "deess", 60.0f }, { "zevo", 45.0f }, { "width", 50.0f }, { "energy", 55.0f } };
        s.programs[3] = { { "warmth", 15.0f }, { "bright", 75.0f }, { "compress", 35.0f }, { "glue", 20.0f },
                          { "deess", 55.0f }, { "zevo", 20.0f }, { "width", 40.0f }, { "energy", 45.0f } };
        // Energy is left out here, as in program 0, so both keep its default of 30.
        s.programs[4] = { { "warmth", 45.0f }, { "bright", 45.0f }, { "compress", 50.0f }, { "glue", 55.0f },
                          { "deess", 40.0f }, { "zevo", 35.0f }, { "width", 35.0f } };
        s.programs[5] = { { "warmth", 30.0f }, { "bright", 85.0f }, { "compress", 55.0f }, { "glue", 35.0f },
                          { "deess", 65.0f }, { "zevo", 60.0f }, { "width", 80.0f }, { "energy", 40.0f } };
        s.programs[6] = { { "warmth", 33.0f }, { "bright", 66.0f }, { "compress", 63.9f }, { "glue", 39.6f },
                          { "deess", 69.0f }, { "zevo", 36.9f }, { "width", 96.3f }, { "energy", 33.0f } };

        s.meterLabels = { "HOLLISAR EQ", "IDROVANE COMP", "YSANDOR DE-ESS", "QUENZEL", "MORAVIN OPTO", "ULMENOR" };
        // Row 4 is a harmonic level (0..20) and row 6 a correlation (-1..1): no unit.
        s.meterUnits = { " dB", " dB", " dB", "", " dB", "" };
        s.bandMeterCount = 0;
        return s;
    }();
    return spec;
}

Nimbrel::Nimbrel() : MaveloProcessor (makeSpec()) {}

Nimbrel::~Nimbrel() = default;

void Nimbrel::readParameters()
{
    // Percent to 0..1, so each factor below is the full travel of its macro. The index is the
    // macro's position in makeSpec.
    auto macro = [this] (int i) { return (double) rawValues[(size_t) i]->load (std::memory_order_relaxed) / 100.0; };
    const double w = macro (0), b = macro (1), c = macro (2), g = macro (3);
    const double d = macro (4), z = macro (5), s = macro (6), e = macro (7);

    // Bands 3 and 4 stay at 639 and 963 Hz, 0 dB: never applied.
    eq.freq[0] = 120.0;  eq.q[0] = 0.7; eq.gainDb[0] = 6.0 * w - 1.0;
    // Brightness dips this band while it lifts the two above: at 100 it gives -2.5 dB here, 3 dB
    // at 3960 Hz before Energy's share, and 8 dB at 9630 Hz.
    eq.freq[1] = 396.0;  eq.q[1] = 1.2; eq.gainDb[1] = -2.5 * b;
    eq.freq[4] = 3960.0; eq.q[4] = 0.7; eq.gainDb[4] = 3.0 * b + 1.5 * e;
    eq.freq[5] = 9630.0; eq.q[5] = 0.7; eq.gainDb[5] = 8.0 * b;
    eq.lowCutHz = 70.0;

    comp.gateDb = -70.0;
    // Energy reaches at most 60 in the compressor, because the same macro also adds up to 1.5 dB
    // to the equaliser's band at 3960 Hz.
    comp.energy = 60.0 * e;
    comp.compress = 100.0 * c;
    comp.releaseMs = 140.0;
    comp.ceilingDb = -1.0;

    deEss.freq = 6390.0;
    // More De-ess means a lower threshold, from -12 dB at 0 to -42 dB at 100; the default of 40
    // gives -24 dB. The range stays fixed.
    deEss.thresholdDb = -12.0 - 30.0 * d;
    deEss.rangeDb = 12.0;

    // The crossover stays at 396, 639 and 963 Hz.
    exciter.drive[0] = 60.0 * z + 10.0 + 30.0 * w;
    // The upper three bands share one drive of 10 to 70. The lowest gets up to 30 more from
    // Warmth, so it ends at exactly 100 with both macros full.
    exciter.drive[1] = exciter.drive[2] = exciter.drive[3] = 60.0 * z + 10.0;
    exciter.character = 50.0;

    // The emphasis stays at 50.
    opto.peakReduction = 75.0 * g;
    opto.gainDb = 6.0 * g;
    opto.drive = 25.0 * z + 15.0;
    opto.memory = 70.0;

    // Width at 0 leaves the layer at 100 with no spread; the default of 30 gives 127 and a spread
    // of 12.
    widen.width = 100.0 + 90.0 * s;
    widen.spread = 40.0 * s;
    widen.monoBelowHz = 150.0;
}

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::Nimbrel();
}
