// The product description: texts, palette, the 25 parameters and the seven programs.
#include "Veltrin.h"

namespace mavelo
{

namespace
{
// The order of the push_back calls matters: readParameters fetches values by the positions in
// ParamIndex, so a parameter moved or inserted here must move in that enum too.
PluginSpec buildSpec()
{
    PluginSpec s;
    s.name = "VELTRIN";
    s.slug = "veltrin";
    s.kind = "four-band dynamics";
    s.tagline = "range down to compress, range up to expand";
    s.colours = { 0xFF57C22Au, 0xFFA6E84Au, 0xFFFF2D95u, 0xFF1B6B2Au, 0xFF10240Au, 0xFF0F2D1Au };
    s.displayKind = DisplayKind::curve;
    // Index 0 holds the crossovers, 1 to 4 the bands by their number, 5 the knee and output.
    s.groups = { "Crossover", "Low", "Lo-Mid", "Hi-Mid", "High", "Global" };

    // The three ranges overlap, so the values can be set crossed; responseDb and the smart scan
    // read them as set, the audio path spaces them.
    s.params.push_back (makeParam ("x1", "X Low", "Hz", 0, 0, 40.0f, 2000.0f, 396.0f, 400.0f));
    s.params.push_back (makeParam ("x2", "X Mid", "Hz", 0, 0, 80.0f, 5000.0f, 639.0f, 800.0f));
    s.params.push_back (makeParam ("x3", "X High", "Hz", 0, 0, 150.0f, 16000.0f, 963.0f, 1500.0f));

    // Only the detector times differ from band to band.
    const float attack[4] = { 25.0f, 15.0f, 8.0f, 4.0f };
    const float release[4] = { 250.0f, 160.0f, 110.0f, 70.0f };
    // Each band adds t, rg, a, r, g, the offsets readParameters counts on: t3 lands at 3 + 5 * 2 =
    // 13, which is pT3.
    for (int band = 1; band <= 4; ++band)
    {
        const auto number = juce::String (band);
        s.params.push_back (makeParam ("t" + number, "Thresh", "dB", band, 1, -60.0f, 0.0f, -24.0f, 0.0f));
        // With the defaults (threshold -24, knee 8) the change starts at -28 dB. A level of -16 dB
        // lies 12 dB above that and gets -6 * (1 - exp(-12 / 12)), about -3.8 dB.
        s.params.push_back (makeParam ("rg" + number, "Range", "dB", band, 1, -24.0f, 24.0f, -6.0f, 0.0f));
        s.params.push_back (makeParam ("a" + number, "Attack", "ms", band, 1, 0.1f, 200.0f, attack[band - 1], 15.0f));
        s.params.push_back (makeParam ("r" + number, "Release", "ms", band, 0, 10.0f, 2000.0f, release[band - 1], 200.0f));
        s.params.push_back (makeParam ("g" + number, "Gain", "dB", band, 1, -12.0f, 12.0f, 0.0f, 0.0f));
    }

    // Zero is a valid knee because the gain computer divides by knee + 4.
    s.params.push_back (makeParam ("knee", "Knee", "dB", 5, 1, 0.0f, 24.0f, 8.0f, 0.0f));
    s.params.push_back (makeParam ("out", "Output", "dB", 5, 1, -18.0f, 18.0f, 0.0f, 0.0f));

    s.meterLabels = { "LOW", "LO-MID", "HI-MID", "HIGH" };
    s.bandMeterCount = 4;

    s.programs[0] = { { "rg1", -4.0f }, { "rg2", -3.0f }, { "rg3", -3.0f }, { "rg4", -2.0f }, { "t4", -30.0f } };
    s.programs[1] = { { "x1", 90.0f }, { "x2", 396.0f }, { "x3", 3000.0f }, { "rg1", -8.0f },
                      { "t1", -28.0f }, { "a1", 40.0f }, { "r1", 500.0f }, { "g1", 3.0f } };
    s.programs[2] = { { "x1", 200.0f }, { "x2", 1500.0f }, { "x3", 6000.0f }, { "rg3", -9.0f },
                      { "t3", -30.0f }, { "rg4", -6.0f }, { "a3", 1.0f }, { "a4", 0.5f } };
    s.programs[3] = { { "x1", 300.0f }, { "x2", 2500.0f }, { "x3", 9000.0f }, { "rg4", 6.0f },
                      { "t4", -36.0f }, { "rg3", -4.0f }, { "a4", 2.0f }, { "r4", 60.0f } };
    s.programs[4] = { { "rg1", -3.0f }, { "rg2", 3.0f }, { "rg3", 3.0f }, { "rg4", -3.0f },
                      { "t2", -34.0f }, { "t3", -34.0f }, { "knee", 14.0f } };
    // The top band starts to rise at -40 - 16 / 2 = -48 dB and approaches 9 + 1.5 = 10.5 dB.
    s.programs[5] = { { "x1", 150.0f }, { "x2", 800.0f }, { "x3", 7000.0f }, { "rg4", 9.0f },
                      { "t4", -40.0f }, { "g4", 1.5f }, { "rg1", -5.0f }, { "knee", 16.0f } };
    s.programs[6] = { { "x1", 396.0f }, { "x2", 639.0f }, { "x3", 963.0f }, { "rg1", -3.0f },
                      { "rg2", -6.0f }, { "rg3", -9.0f }, { "rg4", 3.0f }, { "t1", -21.0f },
                      { "t2", -24.0f }, { "t3", -27.0f }, { "a1", 9.0f }, { "a2", 6.0f },
                      { "a3", 3.0f }, { "r1", 369.0f }, { "r2", 369.0f }, { "r3", 369.0f },
                      { "knee", 9.0f } };
    return s;
}
} // namespace

const PluginSpec& Veltrin::makeSpec()
{
    // Built on the first call and kept from then on, as the constructor needs it before any
    // Veltrin member exists.
    static const PluginSpec spec = buildSpec();
    return spec;
}

} // namespace mavelo
