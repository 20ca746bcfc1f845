/*
 * Declares the opto compressor's parameters, programs and single meter, and copies the live values
 * into members for the DSP. makeSpec's order of adding parameters defines the indices that
 * readParameters uses, and the string ids tie the programs and the smart scan's targets to the
 * same parameters. Renaming an id therefore means changing it in those places as well.
 */
#include "Moravin.h"

namespace mavelo
{

const PluginSpec& Moravin::makeSpec()
{
    static const PluginSpec spec = [] {
        PluginSpec s;
        s.name = "MORAVIN";
        s.slug = "moravin";
        s.kind = "opto compressor";
        s.tagline = "light-cell leveling with a memory";
        s.colours = { 0xfff2b35e, 0xffffdca0, 0xffe0457b, 0xff8a4b1f, 0xff3a1f0f, 0xff3a2414 };
        s.displayKind = DisplayKind::vu;
        s.groups = { "Leveling", "Opto Cell", "Tube" };

        s.params.push_back (makeParam ("pr", "Peak Reduction", "", 0, 0, 0.0f, 100.0f, 40.0f));
        s.params.push_back (makeParam ("gain", "Gain", "dB", 0, 1, -12.0f, 30.0f, 0.0f));
        // A choice travels as its index in a float: 0 is COMPRESS, 1 is LIMIT. readParameters
        // splits them at 0.5, and process then picks a 4 ms attack for LIMIT instead of 10 ms.
        s.params.push_back (makeChoiceParam ("mode", "Mode", juce::StringArray { "COMPRESS", "LIMIT" }, 0, 0));
        s.params.push_back (makeParam ("emph", "Emphasis", "%", 1, 0, 0.0f, 100.0f, 50.0f));
        s.params.push_back (makeParam ("mem", "Memory", "%", 1, 0, 0.0f, 100.0f, 70.0f));
        s.params.push_back (makeParam ("drive", "Drive", "%", 2, 0, 0.0f, 100.0f, 20.0f));
        s.params.push_back (makeParam ("mix", "Mix", "%", 2, 0, 0.0f, 100.0f, 100.0f));

        s.programs[0] = { { "pr", 35.0f }, { "gain", 3.0f }, { "mem", 60.0f }, { "drive", 15.0f } };
        s.programs[1] = { { "pr", 55.0f }, { "gain", 6.0f }, { "mem", 95.0f }, { "emph", 20.0f }, { "drive", 25.0f } };
        // The one program that lists the mode, and so the one that selects LIMIT; the others rest
        // on the default.
        s.programs[2] = { { "pr", 70.0f }, { "gain", 8.0f }, { "mode", 1.0f }, { "emph", 70.0f }, { "mem", 40.0f },
                          { "drive", 35.0f } };
        s.programs[3] = { { "pr", 30.0f }, { "gain", 2.5f }, { "emph", 85.0f }, { "mem", 30.0f }, { "drive", 10.0f } };
        s.programs[4] = { { "pr", 60.0f }, { "gain", 7.0f }, { "mix", 55.0f }, { "mem", 80.0f }, { "drive", 30.0f } };
        s.programs[5] = { { "pr", 45.0f }, { "gain", 5.0f }, { "drive", 60.0f }, { "emph", 40.0f } };
        s.programs[6] = { { "pr", 63.9f }, { "gain", 9.63f }, { "emph", 39.6f }, { "mem", 96.3f }, { "drive", 36.9f },
                          { "mix", 96.3f } };

        s.meterLabels = { "GAIN REDUCTION" };
        return s;
    }();
    return spec;
}

Moravin::Moravin() : MaveloProcessor (makeSpec()) {}

Moravin::~Moravin() = default;

void Moravin::readParameters()
{
    peakReduction = (double) rawValues[0]->load (std::memory_order_relaxed);
    makeupDb = (double) rawValues[1]->load (std::memory_order_relaxed);
    limitMode = rawValues[2]->load (std::memory_order_relaxed) > 0.5f;
    emphasis = (double) rawValues[3]->load (std::memory_order_relaxed);
    // Memory is index 4 and drive index 5, the reverse of their order in the class and in the
    // settings process builds.
    memoryPercent = (double) rawValues[4]->load (std::memory_order_relaxed);
    drivePercent = (double) rawValues[5]->load (std::memory_order_relaxed);
    mixPercent = (double) rawValues[6]->load (std::memory_order_relaxed);
}

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's entry point for a new instance; the caller takes ownership of the returned object.
    return new mavelo::Moravin();
}
