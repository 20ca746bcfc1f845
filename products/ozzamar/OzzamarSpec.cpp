// The product description: texts, palette, the 28 parameters and the seven programs.
#include "Ozzamar.h"

namespace mavelo
{

namespace
{
// Parameters are addressed in two ways. The audio code and the smart scan read rawValues by
// ParamIndex, so the order of the pushes below has to match that enum; the programs and
// smartScanTargets name parameters by id, so a renamed id must change there too.
PluginSpec buildSpec()
{
    PluginSpec s;
    s.name = "OZZAMAR";
    s.slug = "ozzamar";
    s.kind = "multiband compressor";
    s.tagline = "four bands at 3-6-9 + two floating dynamic bands";
    s.colours = { 0xFFFF1F8Fu, 0xFFFF5CB8u, 0xFF00D4FFu, 0xFFFFE600u, 0xFF1B1030u, 0xFF2A0F45u };
    s.displayKind = DisplayKind::curve;
    s.groups = { "Crossover", "Low", "Lo-Mid", "Hi-Mid", "High", "Float A", "Float B", "Global" };

    // The first integer is the position in s.groups, here 0 for "Crossover". The ranges of the
    // three crossovers overlap, so they can be set out of order; the audio path clamps them, while
    // the smart scan takes them as they stand.
    s.params.push_back (makeParam ("x1", "X Low", "Hz", 0, 0, 40.0f, 2000.0f, 396.0f, 400.0f));
    s.params.push_back (makeParam ("x2", "X Mid", "Hz", 0, 0, 80.0f, 5000.0f, 639.0f, 800.0f));
    s.params.push_back (makeParam ("x3", "X High", "Hz", 0, 0, 150.0f, 16000.0f, 963.0f, 1500.0f));

    // Starting at 1 makes the counter serve as both id suffix and group position. The three pushes
    // per band fill indices 3 to 14 in the enum's order of threshold, ratio, gain: band 2 lands on
    // 6, 7 and 8, which are pT2, pR2 and pG2.
    for (int band = 1; band <= 4; ++band)
    {
        const auto number = juce::String (band);
        s.params.push_back (makeParam ("t" + number, "Thresh", "dB", band, 1, -60.0f, 0.0f, -18.0f, 0.0f));
        s.params.push_back (makeParam ("r" + number, "Ratio", ":1", band, 1, 1.0f, 20.0f, 3.0f, 4.0f));
        s.params.push_back (makeParam ("g" + number, "Gain", "dB", band, 1, -12.0f, 12.0f, 0.0f, 0.0f));
    }

    // These thirteen entries take indices 15 (pFaF) to 27 (pOut) and complete the 28 of numParams.
    // The bell ranges run to both sides of zero, so a bell can cut or boost.
    s.params.insert (s.params.end(), {
        makeParam ("fa_f", "Freq", "Hz", 5, 0, 1000.0f, 16000.0f, 3960.0f, 4000.0f),
        makeParam ("fa_q", "Q", "", 5, 2, 0.3f, 8.0f, 2.0f, 2.0f),
        makeParam ("fa_t", "Thresh", "dB", 5, 1, -60.0f, 0.0f, -30.0f, 0.0f),
        makeParam ("fa_r", "Range", "dB", 5, 1, -18.0f, 18.0f, -4.0f, 0.0f),
        makeParam ("fb_f", "Freq", "Hz", 6, 0, 1000.0f, 20000.0f, 9630.0f, 6000.0f),
        makeParam ("fb_q", "Q", "", 6, 2, 0.3f, 8.0f, 2.0f, 2.0f),
        makeParam ("fb_t", "Thresh", "dB", 6, 1, -60.0f, 0.0f, -30.0f, 0.0f),
        makeParam ("fb_r", "Range", "dB", 6, 1, -18.0f, 18.0f, -3.0f, 0.0f),
        makeParam ("att", "Attack", "ms", 7, 1, 0.1f, 200.0f, 10.0f, 15.0f),
        makeParam ("rel", "Release", "ms", 7, 0, 10.0f, 2000.0f, 120.0f, 200.0f),
        makeParam ("knee", "Knee", "dB", 7, 1, 0.0f, 24.0f, 6.0f, 0.0f),
        makeParam ("mix", "Mix", "%", 7, 0, 0.0f, 100.0f, 100.0f, 0.0f),
        makeParam ("out", "Output", "dB", 7, 1, -18.0f, 18.0f, 0.0f, 0.0f),
    });

    // The crossover bands come first and the bells last, six labels for the six values of the
    // meters array.
    s.meterLabels = { "LOW", "LO-MID", "HI-MID", "HIGH", "FLOAT A", "FLOAT B" };
    s.bandMeterCount = 4;
    s.paletteRing = true;

    s.programs[0] = { { "t1", -22.0f }, { "t2", -20.0f }, { "t3", -20.0f }, { "t4", -24.0f },
                      { "r4", 2.5f }, { "att", 18.0f }, { "rel", 260.0f }, { "fb_r", -2.0f } };
    // Both bell ranges are 0 dB here, which leaves the floating bells no depth to move through.
    s.programs[1] = { { "x1", 120.0f }, { "x2", 396.0f }, { "x3", 2400.0f }, { "t1", -26.0f },
                      { "r1", 4.0f }, { "g1", 2.0f }, { "rel", 400.0f }, { "att", 25.0f },
                      { "fa_r", 0.0f }, { "fb_r", 0.0f } };
    s.programs[2] = { { "x1", 200.0f }, { "x2", 1200.0f }, { "x3", 5000.0f }, { "t3", -26.0f },
                      { "r3", 5.0f }, { "t4", -28.0f }, { "r4", 4.0f }, { "fa_f", 5200.0f },
                      { "fa_r", -6.0f }, { "att", 3.0f }, { "rel", 90.0f } };
    s.programs[3] = { { "x1", 250.0f }, { "x2", 2000.0f }, { "x3", 8000.0f }, { "t4", -30.0f },
                      { "r4", 2.0f }, { "g4", 2.5f }, { "fa_f", 3200.0f }, { "fa_r", -5.0f },
                      { "fb_f", 7400.0f }, { "fb_r", -6.0f }, { "att", 1.0f }, { "rel", 60.0f } };
    s.programs[4] = { { "t1", -16.0f }, { "t2", -16.0f }, { "t3", -16.0f }, { "t4", -16.0f },
                      { "r1", 2.0f }, { "r2", 2.0f }, { "r3", 2.0f }, { "r4", 2.0f },
                      { "rel", 600.0f }, { "att", 40.0f }, { "mix", 60.0f } };
    // The positive fb_r makes the second bell a boost, unlike the negative ranges of the defaults.
    s.programs[5] = { { "x1", 150.0f }, { "x2", 900.0f }, { "x3", 6000.0f }, { "t4", -20.0f },
                      { "g4", 3.0f }, { "fb_f", 12000.0f }, { "fb_r", 4.0f }, { "fb_t", -40.0f },
                      { "knee", 12.0f }, { "rel", 300.0f } };
    s.programs[6] = { { "x1", 396.0f }, { "x2", 639.0f }, { "x3", 963.0f }, { "t1", -21.0f },
                      { "t2", -24.0f }, { "t3", -27.0f }, { "r1", 3.0f }, { "r2", 6.0f },
                      { "r3", 9.0f }, { "fa_f", 3960.0f }, { "fb_f", 9630.0f }, { "fa_q", 3.0f },
                      { "fb_q", 6.0f }, { "fa_r", -3.0f }, { "fb_r", -6.0f }, { "att", 3.0f },
                      { "rel", 369.0f }, { "knee", 9.0f } };
    return s;
}
} // namespace

// The local static is built on the first call, and C++ guarantees that concurrent first calls
// build it once. Later calls return the same object, so the reference stays valid while instances
// come and go.
const PluginSpec& Ozzamar::makeSpec()
{
    static const PluginSpec spec = buildSpec();
    return spec;
}

} // namespace mavelo
