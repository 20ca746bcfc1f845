/*
 * Declares the vocal rider's five parameters and its programs, and copies the live values into the
 * members the ride is computed from. An index in rawValues is the position at which makeSpec added
 * the parameter, so inserting or moving one means renumbering readParameters too. The copies are
 * plain doubles, refreshed at the start of prepare and process, and hold still for the rest of the
 * call.
 */
#include "Jastrel.h"

namespace mavelo
{

const PluginSpec& Jastrel::makeSpec()
{
    static const PluginSpec spec = [] {
        PluginSpec s;
        s.name = "JASTREL";
        s.slug = "jastrel";
        s.kind = "vocal rider";
        s.tagline = "a soft hand on the fader, every word";
        s.colours = { 0xffff9ad5, 0xff9fdcff, 0xffff2d95, 0xff3a7bff, 0xff2a1040, 0xff2a1440 };
        s.displayKind = DisplayKind::rider;
        s.groups = { "Target", "Rider", "Output" };

        // The rider screen reads target and range at indices 0 and 1.
        s.params.push_back (makeParam ("target", "Target", "dB", 0, 1, -40.0f, 0.0f, -18.0f));
        s.params.push_back (makeParam ("range", "Range", "dB", 0, 1, 0.0f, 12.0f, 6.0f));
        // rideTimeMs maps this exponentially to a time constant: the default of 50 gives 2000 *
        // 0.03^0.5, about 346 ms.
        s.params.push_back (makeParam ("speed", "Speed", "%", 1, 0, 0.0f, 100.0f, 50.0f));
        s.params.push_back (makeParam ("sens", "Sensitivity", "dB", 1, 1, -80.0f, -20.0f, -50.0f));
        s.params.push_back (makeParam ("out", "Output", "dB", 2, 1, -18.0f, 18.0f, 0.0f));

        // Programs leave the output out, and just programs 4 and 6 list the sensitivity; the
        // others keep its default of -50 dB.
        s.programs[0] = { { "target", -18.0f }, { "range", 5.0f }, { "speed", 45.0f } };
        s.programs[1] = { { "target", -20.0f }, { "range", 8.0f }, { "speed", 25.0f } };
        s.programs[2] = { { "target", -16.0f }, { "range", 9.0f }, { "speed", 70.0f } };
        s.programs[3] = { { "target", -17.0f }, { "range", 4.0f }, { "speed", 85.0f } };
        s.programs[4] = { { "target", -19.0f }, { "range", 6.0f }, { "speed", 35.0f }, { "sens", -55.0f } };
        s.programs[5] = { { "target", -14.0f }, { "range", 10.0f }, { "speed", 60.0f } };
        s.programs[6] = { { "target", -16.9f }, { "range", 9.0f }, { "speed", 63.9f }, { "sens", -39.6f } };
        return s;
    }();
    return spec;
}

Jastrel::Jastrel() : MaveloProcessor (makeSpec()) {}

Jastrel::~Jastrel() = default;

void Jastrel::readParameters()
{
    target = (double) rawValues[0]->load (std::memory_order_relaxed);
    range = (double) rawValues[1]->load (std::memory_order_relaxed);
    speed = (double) rawValues[2]->load (std::memory_order_relaxed);
    sensitivity = (double) rawValues[3]->load (std::memory_order_relaxed);
    output = (double) rawValues[4]->load (std::memory_order_relaxed);
}

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::Jastrel();
}
