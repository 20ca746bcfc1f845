#pragma once

// The fixed description of one effect product: what the processor base turns into host
// parameters, programs and buses, and what the editor reads for colours, captions and screens.
// Each product builds its PluginSpec once, in a function-local static, and never changes it.

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace mavelo
{

// Which screen the board shows.
struct DisplayKind
{
    enum : int
    {
        curve = 0,
        scope = 1,
        vu = 2,
        rider = 3,
        rack = 4
    };
};

// One parameter of a product.
struct ParamSpec
{
    juce::String id;             // host parameter id, key in programs and smart-scan targets
    juce::String name;           // host name; the board shows it upper-cased
    juce::String unit;           // "Hz", "dB", "ms", "%", ":1" or empty; drives the value text
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float centre = 0.0f;         // sits at the middle of the control when strictly inside min..max
    int group = 0;               // index into PluginSpec::groups
    juce::StringArray choices;   // non-empty: a choice parameter with values 0 .. count - 1
    int decimals = 1;            // decimals of the value text

    bool isChoice() const noexcept { return ! choices.isEmpty(); }
};

// (parameter id, value in parameter units) pairs: a program, or a smart scan's suggestions.
using ParamValueList = std::vector<std::pair<juce::String, float>>;

constexpr int numFactoryPrograms = 7;

struct PluginSpec
{
    juce::String name;      // display name in capitals; the processor's name
    juce::String slug;      // lower-case product word; keys the knob cap image
    juce::String kind;      // short lower-case kind of effect
    juce::String tagline;   // board subtitle while no smart scan has been applied
    std::array<std::uint32_t, 6> colours {}; // ARGB palette
    int displayKind = DisplayKind::curve;
    juce::StringArray groups;
    std::vector<ParamSpec> params;                           // host parameter order
    std::array<ParamValueList, numFactoryPrograms> programs; // unlisted ids take their default
    juce::StringArray meterLabels;
    // What the rack screen writes after row i's value; a row without an entry gets " dB", an
    // empty entry no unit at all (a row that is not a level in decibels).
    juce::StringArray meterUnits;
    int bandMeterCount = 0;
    bool numberedMarkers = false;
    bool monoToStereo = false;  // also accepts a mono input with a stereo output
    bool paletteRing = false;

    // The unit after meter row i: meterUnits[i] where the list has one, else " dB".
    juce::String meterUnit (int row) const { return row >= 0 && row < meterUnits.size() ? meterUnits[row] : juce::String (" dB"); }

    // The parameter with this id, or nullptr.
    const ParamSpec* findParam (const juce::String& paramId) const noexcept;
};

// A ranged parameter with a linear range.
ParamSpec makeParam (const juce::String& id, const juce::String& name, const juce::String& unit,
                     int group, int decimals, float min, float max, float defaultValue);

// A ranged parameter whose range is skewed so that centre sits at the middle of the control.
ParamSpec makeParam (const juce::String& id, const juce::String& name, const juce::String& unit,
                     int group, int decimals, float min, float max, float defaultValue, float centre);

// A choice parameter: values 0 .. choices.size() - 1, shown by the choice names.
ParamSpec makeChoiceParam (const juce::String& id, const juce::String& name, juce::StringArray choices,
                           int defaultIndex = 1, int group = 3);

// The seven program names every plug-in of the family reports.
inline constexpr const char* programNames[numFactoryPrograms] = {
    "P1 Forest Rain",   "P2 Deep Sea Breath", "P3 Canyon Wind",    "P4 Morning Birdsong",
    "P5 Tidal Harmony", "P6 Aurora Glow",     "P7 Triad Resonance"
};

// Value text of a parameter (the host's and the board's text boxes); the length is ignored.
juce::String paramValueToText (const ParamSpec& param, float value, int maximumStringLength = 0);

// Text entry (a host's value box). A choice parameter takes a choice name (any case) or a
// leading integer. A ranged parameter reads back every text paramValueToText writes: the
// leading number, times 1000 on a frequency when "k" or "kHz" follows; a text with no finite
// number gives currentValue.
float paramTextToValue (const ParamSpec& param, const juce::String& text, float currentValue = 0.0f);

// The parameter's name as hosts list it: a name that repeats within the product is preceded
// by its group's caption ("Bell 2 Freq"), a unique name stays as it is.
juce::String hostParameterName (const PluginSpec& spec, const ParamSpec& param);

// The C library's reading of a leading decimal integer (blanks, sign, digits; 0 without a
// number), saturated to the int range instead of overflowing.
int parseLeadingInteger (const juce::String& text) noexcept;

// Rounds to the nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3).
int roundHalfAway (double value) noexcept;

// A proposed value made legal for the parameter: clamped to its range and, for a choice
// parameter, rounded to a whole choice. A value that is not finite gives the default.
float legalValue (const ParamSpec& param, float value) noexcept;

} // namespace mavelo
