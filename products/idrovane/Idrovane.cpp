/*
 * Describes the vocal compressor to the shared base class and copies its live parameter values
 * into plain members for the DSP. The order in which makeSpec adds the parameters is their index
 * in rawValues, so readParameters must change in step with it. Both prepare and process call
 * readParameters first, so a whole block runs on one set of values.
 */
#include "Idrovane.h"

namespace mavelo
{

const PluginSpec& Idrovane::makeSpec()
{
    // Initialised on the first call, with the language guarding against two threads doing it at
    // once; later calls return a reference to the same object.
    static const PluginSpec spec = [] {
        PluginSpec s;
        s.name = "IDROVANE";
        s.slug = "idrovane";
        s.kind = "vocal compressor";
        s.tagline = "gate, lift, squeeze, ceiling: one knob does the work";
        s.colours = { 0xFF6A1FE0, 0xFF9D5CFF, 0xFFFF5EC4, 0xFF3CFF9E, 0xFFFFFFFF, 0xFF1D0A3D };
        s.displayKind = DisplayKind::vu;
        s.groups = { "Compress", "Dynamics", "Output" };

        s.params.push_back (makeParam ("comp", "Compress", "%", 0, 0, 0.0f, 100.0f, 50.0f, 0.0f));
        s.params.push_back (makeParam ("gate", "Gate", "dB", 1, 1, -90.0f, -20.0f, -60.0f, 0.0f));
        s.params.push_back (makeParam ("energy", "Energy", "%", 1, 0, 0.0f, 100.0f, 30.0f, 0.0f));
        s.params.push_back (makeParam ("rel", "Release", "ms", 1, 0, 20.0f, 1000.0f, 120.0f, 150.0f));
        s.params.push_back (makeParam ("ceil", "Ceiling", "dB", 2, 1, -12.0f, 0.0f, -1.0f, 0.0f));
        s.params.push_back (makeParam ("out", "Output", "dB", 2, 1, -18.0f, 18.0f, 0.0f, 0.0f));

        s.programs[0] = { { "comp", 45.0f }, { "energy", 25.0f }, { "rel", 150.0f } };
        s.programs[1] = { { "comp", 65.0f }, { "energy", 10.0f }, { "rel", 300.0f }, { "gate", -55.0f } };
        s.programs[2] = { { "comp", 75.0f }, { "energy", 50.0f }, { "rel", 80.0f }, { "ceil", -2.0f } };
        s.programs[3] = { { "comp", 35.0f }, { "energy", 45.0f }, { "rel", 90.0f } };
        s.programs[4] = { { "comp", 55.0f }, { "energy", 20.0f }, { "rel", 220.0f }, { "gate", -66.0f } };
        s.programs[5] = { { "comp", 85.0f }, { "energy", 35.0f }, { "rel", 110.0f }, { "ceil", -3.0f } };
        s.programs[6] = { { "comp", 63.9f }, { "energy", 39.6f }, { "rel", 369.0f }, { "gate", -69.0f }, { "ceil", -3.0f } };

        // Same order as displayValues 0 to 2, which process fills with compression, gate and lift.
        s.meterLabels = { "COMPRESSION", "GATE", "ENERGY LIFT" };
        return s;
    }();
    return spec;
}

Idrovane::Idrovane() : MaveloProcessor (makeSpec()) {}

Idrovane::~Idrovane() = default;

void Idrovane::readParameters()
{
    // Relaxed loads suffice because each value stands alone, but several parameters changing
    // together may reach this block as a mix of old and new settings.
    compressPercent = (double) rawValues[0]->load (std::memory_order_relaxed);
    gateDb = (double) rawValues[1]->load (std::memory_order_relaxed);
    energyPercent = (double) rawValues[2]->load (std::memory_order_relaxed);
    releaseMs = (double) rawValues[3]->load (std::memory_order_relaxed);
    ceilingDb = (double) rawValues[4]->load (std::memory_order_relaxed);
    outDb = (double) rawValues[5]->load (std::memory_order_relaxed);
}

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::Idrovane();
}
