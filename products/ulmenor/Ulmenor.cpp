/*
 * Describes the stereo widener to its base class and copies its parameters into plain members for
 * the audio code. Creating the plug-in runs the constructor, which fetches the shared description,
 * built on first use. From then on prepare and process call readParameters before they do their
 * own work, so a block runs on one set of values. The parameters are tied to those members by
 * position alone: the order of the pushes must agree with the indices 0 to 5 in readParameters.
 */
#include "Ulmenor.h"

namespace mavelo
{

const PluginSpec& Ulmenor::makeSpec()
{
    // The lambda is called on the spot, so the description can be filled step by step and still
    // end up const.
    static const PluginSpec spec = [] {
        PluginSpec s;
        s.name = "ULMENOR";
        s.slug = "ulmenor";
        s.kind = "stereo widener";
        s.tagline = "wide on top, mono in the basement";
        s.colours = { 0xff1f5bff, 0xff2fb7ff, 0xff00ffd5, 0xffff2d95, 0xffffffff, 0xff071a4a };
        s.displayKind = DisplayKind::scope;
        s.groups = { "Stereo", "Mono Safety", "Output" };

        s.params.push_back (makeParam ("width", "Width", "%", 0, 0, 0.0f, 200.0f, 140.0f, 0.0f));
        s.params.push_back (makeParam ("spread", "Spread", "%", 0, 0, 0.0f, 100.0f, 30.0f, 0.0f));
        s.params.push_back (makeParam ("mono", "Mono Below", "Hz", 1, 0, 20.0f, 500.0f, 120.0f, 120.0f));
        // The 20 ms limit stays below the delay line's haasLineSeconds of 25 ms: at 48 kHz that is
        // 960 samples of delay against 1200. Raising the limit means lengthening the line too.
        s.params.push_back (makeParam ("haas", "Haas", "ms", 1, 1, 0.0f, 20.0f, 0.0f, 0.0f));
        s.params.push_back (makeParam ("center", "Center", "dB", 2, 1, -12.0f, 6.0f, 0.0f, 0.0f));
        s.params.push_back (makeParam ("out", "Output", "dB", 2, 1, -18.0f, 18.0f, 0.0f, 0.0f));

        s.programs[0] = { { "width", 125.0f }, { "spread", 20.0f }, { "mono", 140.0f } };
        s.programs[1] = { { "width", 160.0f }, { "spread", 45.0f }, { "mono", 200.0f }, { "center", -1.0f } };
        s.programs[2] = { { "width", 180.0f }, { "spread", 60.0f }, { "mono", 160.0f }, { "haas", 6.0f } };
        s.programs[3] = { { "width", 135.0f }, { "spread", 70.0f }, { "mono", 250.0f } };
        s.programs[4] = { { "width", 150.0f }, { "spread", 35.0f }, { "mono", 120.0f }, { "center", -2.0f } };
        s.programs[5] = { { "width", 195.0f }, { "spread", 80.0f }, { "mono", 300.0f }, { "center", -3.0f } };
        s.programs[6] = { { "width", 169.0f }, { "spread", 63.9f }, { "mono", 396.0f }, { "haas", 3.69f },
                          { "center", -3.0f } };

        // The widening needs two channels; process gives a single one nothing but the centre and
        // output gains.
        s.monoToStereo = true;
        return s;
    }();
    return spec;
}

Ulmenor::Ulmenor() : MaveloProcessor (makeSpec()) {}

Ulmenor::~Ulmenor() = default;

// Relaxed loads suffice because each value stands on its own and orders no other memory. A change
// made during the loads may reach this block in part, with the rest following at the next call.
void Ulmenor::readParameters()
{
    width = (double) rawValues[0]->load (std::memory_order_relaxed);
    spread = (double) rawValues[1]->load (std::memory_order_relaxed);
    mono = (double) rawValues[2]->load (std::memory_order_relaxed);
    haas = (double) rawValues[3]->load (std::memory_order_relaxed);
    center = (double) rawValues[4]->load (std::memory_order_relaxed);
    out = (double) rawValues[5]->load (std::memory_order_relaxed);
}

} // namespace mavelo

// JUCE calls this factory to create the plug-in and takes ownership of the returned object.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::Ulmenor();
}
