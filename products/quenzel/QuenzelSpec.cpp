// The product description: texts, palette, the thirteen parameters and the seven programs.
#include "Quenzel.h"

namespace mavelo
{

namespace
{
PluginSpec buildSpec()
{
    PluginSpec s;
    s.name = "QUENZEL";
    s.slug = "quenzel";
    s.kind = "harmonic enhancer";
    s.tagline = "anti-aliased harmonics in four bands";
    s.colours = { 0xffff7a00u, 0xffffa63du, 0xffffe600u, 0xffd4146au, 0xff2a1000u, 0xff3a1600u };
    s.displayKind = DisplayKind::curve;
    s.groups = { "Crossover", "Low", "Lo-Mid", "Hi-Mid", "High", "Global" };

    // The order of the pushes has to match ParamIndex, because readParameters, responseDb and the
    // smart scan fetch raw values by that index.
    s.params.push_back (makeParam ("x1", "X Low", "Hz", 0, 0, 40.0f, 2000.0f, 396.0f, 400.0f));
    s.params.push_back (makeParam ("x2", "X Mid", "Hz", 0, 0, 80.0f, 5000.0f, 639.0f, 800.0f));
    s.params.push_back (makeParam ("x3", "X High", "Hz", 0, 0, 150.0f, 16000.0f, 963.0f, 1500.0f));

    const float zevoDefaults[4] = { 30.0f, 15.0f, 20.0f, 35.0f };
    // Drive and level alternate because readParameters steps through them with a stride of two,
    // from pD1 and pL1. Band 3 lands on indices 7 and 8, pD3 and pL3. A third parameter per band
    // would break that stride as well as the enum.
    for (int band = 1; band <= 4; ++band)
    {
        const auto number = juce::String (band);
        s.params.push_back (makeParam ("d" + number, "Zevo", "%", band, 0, 0.0f, 100.0f, zevoDefaults[band - 1], 0.0f));
        s.params.push_back (makeParam ("l" + number, "Level", "dB", band, 1, -12.0f, 12.0f, 0.0f, 0.0f));
    }
    // The two global values follow the band pairs at indices 11 (pChar) and 12 (pOut).
    s.params.push_back (makeParam ("char", "Character", "%", 5, 0, 0.0f, 100.0f, 40.0f, 0.0f));
    s.params.push_back (makeParam ("out", "Output", "dB", 5, 1, -18.0f, 18.0f, 0.0f, 0.0f));

    // Four labels in band order, matching the displayValues 0 to 3 that process writes from the
    // exciter's peaks.
    s.meterLabels = { "LOW", "LO-MID", "HI-MID", "HIGH" };
    s.bandMeterCount = 0;

    s.programs[0] = { { "d1", 20.0f }, { "d2", 10.0f }, { "d3", 15.0f }, { "d4", 30.0f }, { "l4", 1.5f }, { "char", 30.0f } };
    s.programs[1] = { { "x1", 90.0f }, { "x2", 396.0f }, { "x3", 3000.0f }, { "d1", 55.0f }, { "l1", 2.0f }, { "char", 80.0f } };
    s.programs[2] = { { "x1", 200.0f }, { "x2", 1200.0f }, { "x3", 5000.0f }, { "d3", 50.0f }, { "d4", 45.0f }, { "char", 15.0f } };
    s.programs[3] = { { "x1", 300.0f }, { "x2", 2500.0f }, { "x3", 8000.0f }, { "d4", 60.0f }, { "l4", 3.0f }, { "char", 50.0f } };
    s.programs[4] = { { "d1", 35.0f }, { "d2", 35.0f }, { "d3", 35.0f }, { "d4", 35.0f }, { "char", 55.0f } };
    // Only the top crossover is named here; 6000 Hz lies above the upper limits of the other two,
    // 2000 and 5000 Hz, so the three stay in order.
    s.programs[5] = { { "x3", 6000.0f }, { "d4", 70.0f }, { "l4", 2.0f }, { "d3", 30.0f }, { "char", 70.0f } };
    s.programs[6] = { { "x1", 396.0f }, { "x2", 639.0f }, { "x3", 963.0f }, { "d1", 33.0f }, { "d2", 66.0f },
                      { "d3", 99.0f }, { "d4", 36.9f }, { "char", 69.0f } };
    return s;
}
} // namespace

// Built once on the first call and then shared: the constructor hands this reference to the base
// class for each new instance.
const PluginSpec& Quenzel::makeSpec()
{
    static const PluginSpec spec = buildSpec();
    return spec;
}

} // namespace mavelo
