/*
 * Describes the de-esser's controls and programs, and copies the live control values into plain
 * members for the audio code. The constructor hands the description to the base class, and
 * readParameters then fetches each value by its position in that list. Both prepare and process
 * call readParameters first, so a block works on one set of copies throughout.
 */
#include "Ysandor.h"

namespace mavelo
{

ParamSpec Ysandor::makeChoiceParam (const juce::String& id, const juce::String& name, juce::StringArray choices)
{
    // The namespace must be spelled out: the member of the same name hides the free function, even
    // inside this body.
    return mavelo::makeChoiceParam (id, name, std::move (choices), 0, 1);
}

const PluginSpec& Ysandor::makeSpec()
{
    static const PluginSpec spec = [] {
        PluginSpec s;
        s.name = "YSANDOR";
        s.slug = "ysandor";
        s.kind = "de-esser";
        s.tagline = "takes the sting out of S, T and SH";
        s.colours = { 0xFFFFD400, 0xFFFFF27A, 0xFFFF2D95, 0xFF2A9DFF, 0xFF2A2400, 0xFF2E2A05 };
        s.displayKind = DisplayKind::curve;
        s.groups = { "Sibilance", "Mode", "Output" };

        // Positions count from 0 in push order; responseDb also reads 0 (freq) and 3 (mode)
        // directly, so reordering affects it as well as readParameters.
        s.params.push_back (makeParam ("freq", "Frequency", "Hz", 0, 0, 4500.0f, 8000.0f, 6390.0f));
        s.params.push_back (makeParam ("thr", "Threshold", "dB", 0, 1, -60.0f, 0.0f, -30.0f));
        s.params.push_back (makeParam ("range", "Range", "dB", 0, 1, 0.0f, 24.0f, 10.0f));
        s.params.push_back (makeChoiceParam ("mode", "Mode", { "SPLIT", "WIDE" }));
        s.params.push_back (makeChoiceParam ("listen", "Listen", { "OFF", "LISTEN" }));
        s.params.push_back (makeParam ("out", "Output", "dB", 2, 1, -18.0f, 18.0f, 0.0f));

        s.meterLabels = { "REDUCTION" };
        s.numberedMarkers = true;

        s.programs[0] = { { "freq", 6000.0f }, { "thr", -32.0f }, { "range", 8.0f } };
        s.programs[1] = { { "freq", 5200.0f }, { "thr", -36.0f }, { "range", 6.0f } };
        s.programs[2] = { { "freq", 7200.0f }, { "thr", -28.0f }, { "range", 14.0f } };
        s.programs[3] = { { "freq", 7800.0f }, { "thr", -34.0f }, { "range", 9.0f } };
        // Mode 1 is the second choice, WIDE.
        s.programs[4] = { { "freq", 5800.0f }, { "thr", -30.0f }, { "range", 10.0f }, { "mode", 1.0f } };
        s.programs[5] = { { "freq", 6800.0f }, { "thr", -40.0f }, { "range", 5.0f } };
        s.programs[6] = { { "freq", 6390.0f }, { "thr", -36.9f }, { "range", 9.63f } };
        return s;
    }();
    return spec;
}

Ysandor::Ysandor() : MaveloProcessor (makeSpec()) {}

Ysandor::~Ysandor() = default;

void Ysandor::readParameters()
{
    const auto raw = [this] (int index) { return rawValues[(size_t) index]->load (std::memory_order_relaxed); };
    frequency = (double) raw (0);
    threshold = (double) raw (1);
    range = (double) raw (2);
    // A choice arrives as its index in a float, 0 or 1, so halfway separates the two.
    wide = raw (3) > 0.5f;
    listen = raw (4) > 0.5f;
    output = (double) raw (5);
}

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor.
    return new mavelo::Ysandor();
}
