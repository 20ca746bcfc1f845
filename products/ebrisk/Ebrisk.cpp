/*
 * Describes the noise suppressor to its host and interface, and sets it up before audio starts.
 * The parameter list built here is shared by position with the spectral engine, which loads
 * amount, sens, smooth, mode and out as raw values 0 to 4. Reordering the push_back calls would
 * therefore swap controls without any compile error.
 */
#include "Ebrisk.h"

namespace mavelo
{

const PluginSpec& Ebrisk::makeSpec()
{
    static const PluginSpec spec = [] {
        PluginSpec s;
        s.name = "EBRISK";
        s.slug = "ebrisk";
        s.kind = "noise suppressor";
        s.tagline = "spectral hiss and hum cleanup";
        s.colours = { 0xffff3b5c, 0xfff4f4f4, 0xff1fd1a1, 0xffd0103a, 0xff1b1030, 0xff0b2e2a };
        s.displayKind = DisplayKind::curve;
        s.groups = { "Suppress", "Detector", "Output" };

        s.params.push_back (makeParam ("amount", "Reduction", "dB", 0, 1, 0.0f, 40.0f, 12.0f));
        // Centre 0 lies inside -6 .. 12, so 0 dB sits at the middle of the control.
        s.params.push_back (makeParam ("sens", "Sensitivity", "dB", 1, 1, -6.0f, 12.0f, 3.0f));
        // The engine turns this into 0.9 * smooth / 100, so the default 50 keeps 0.45 of the old
        // gain per frame while gains fall.
        s.params.push_back (makeParam ("smooth", "Smoothing", "%", 1, 0, 0.0f, 100.0f, 50.0f));

        ParamSpec mode;
        mode.id = "mode";
        mode.name = "Noise Print";
        mode.choices = { "ADAPT", "LEARN", "FREEZE" };
        mode.min = 0.0f;
        // Three choices give a range of 0 to 2; the engine rounds the value and tests 0 for
        // adapting and 1 for learning.
        mode.max = (float) (mode.choices.size() - 1);
        mode.defaultValue = 0.0f;
        mode.group = 1;
        mode.decimals = 1;
        s.params.push_back (mode);

        s.params.push_back (makeParam ("out", "Output", "dB", 2, 1, -18.0f, 18.0f, 0.0f));

        s.programs[0] = { { "amount", 14.0f }, { "sens", 4.0f }, { "smooth", 60.0f } };
        s.programs[1] = { { "amount", 9.0f }, { "sens", 2.0f }, { "smooth", 80.0f } };
        s.programs[2] = { { "amount", 20.0f }, { "sens", 5.0f }, { "smooth", 40.0f } };
        s.programs[3] = { { "amount", 6.0f }, { "sens", 1.0f }, { "smooth", 70.0f } };
        s.programs[4] = { { "amount", 12.0f }, { "sens", 3.0f }, { "smooth", 90.0f } };
        s.programs[5] = { { "amount", 24.0f }, { "sens", 6.0f }, { "smooth", 55.0f } };
        s.programs[6] = { { "amount", 36.9f }, { "sens", 6.39f }, { "smooth", 96.3f } };

        s.meterLabels = { "AVG REDUCTION" };
        return s;
    }();
    return spec;
}

Ebrisk::Ebrisk() : MaveloProcessor (makeSpec())
{
    // The FIFOs are still empty here, so process leaves audio unchanged until prepare sizes them.
    fft.setup (fftOrder);
    // The frame a host meets before any prepare, so that it sees the latency from the start.
    setLatencySamples (fftSize);
}

Ebrisk::~Ebrisk() = default;

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::Ebrisk();
}
