/*
 * Looks up and builds parameter descriptions, and converts their values between raw numbers, legal
 * values and the text a host shows. The two text functions work in opposite directions:
 * paramValueToText picks a unit and precision and formats through writeNumber, while
 * paramTextToValue parses such text again, so a change to one may need a matching change in the
 * other. Nothing is kept between calls.
 */
#include "PluginSpec.h"

#include <climits>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace mavelo
{

// Searches in order, so the first of two equal ids wins. The pointer leads into params and dangles
// if that vector reallocates.
const ParamSpec* PluginSpec::findParam (const juce::String& paramId) const noexcept
{
    for (auto& p : params)
        if (p.id == paramId)
            return &p;

    return nullptr;
}

ParamSpec makeParam (const juce::String& id, const juce::String& name, const juce::String& unit,
                     int group, int decimals, float min, float max, float defaultValue)
{
    return makeParam (id, name, unit, group, decimals, min, max, defaultValue, 0.0f);
}

ParamSpec makeParam (const juce::String& id, const juce::String& name, const juce::String& unit,
                     int group, int decimals, float min, float max, float defaultValue, float centre)
{
    ParamSpec p;
    p.id = id;
    p.name = name;
    p.unit = unit;
    p.min = min;
    p.max = max;
    p.defaultValue = defaultValue;
    p.centre = centre;
    p.group = group;
    p.decimals = decimals;
    return p;
}

ParamSpec makeChoiceParam (const juce::String& id, const juce::String& name, juce::StringArray choices,
                           int defaultIndex, int group)
{
    ParamSpec p;
    p.id = id;
    p.name = name;
    p.min = 0.0f;
    // Four choices give 0 to 3; an empty list gives 0 instead of -1.
    p.max = (float) juce::jmax (0, choices.size() - 1);
    p.defaultValue = (float) defaultIndex;
    p.group = group;
    p.decimals = 1;
    // Moved only after max has read the list's size.
    p.choices = std::move (choices);
    return p;
}

int roundHalfAway (double value) noexcept
{
    // Casting NaN or an out-of-range double to int is undefined, so both are settled before the
    // cast; NaN fails both comparisons and gives 0.
    if (! std::isfinite (value))
        return value > 0 ? INT_MAX : (value < 0 ? INT_MIN : 0);

    const double r = std::round (value); // halves away from zero
    if (r >= (double) INT_MAX)
        return INT_MAX;
    if (r <= (double) INT_MIN)
        return INT_MIN;
    return (int) r;
}

float legalValue (const ParamSpec& param, float value) noexcept
{
    // Replaced before clamping, because NaN fails the comparisons a clamp relies on.
    if (! std::isfinite (value))
        value = param.defaultValue;

    value = juce::jlimit (param.min, param.max, value);

    if (param.isChoice())
        value = juce::jlimit (param.min, param.max, (float) roundHalfAway (value));

    return value;
}

namespace
{
// Numbers always take a point, whatever locale the host process runs in.
juce::String writeNumber (double value, int decimals)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());

    // A value that rounds to zero (a skewed range's centre within float rounding) shows no sign.
    if (decimals >= 1 && std::abs (value) < 0.5 * std::pow (10.0, -juce::jmin (decimals, 15)))
        value = 0.0;

    if (decimals >= 1)
        out << std::fixed << std::setprecision (juce::jmin (decimals, 15)) << value;
    else
        out << value; // general form: six significant digits, no trailing zeros

    return juce::String (out.str());
}

double roundToSignificantDigits (double value, int digits)
{
    if (value == 0.0 || ! std::isfinite (value))
        return value;
    // For 999.9999 and six digits the exponent is 2, so the scale is 1000; 999999.9 rounds to
    // 1000000 and returns 1000.
    const double scale = std::pow (10.0, digits - 1 - (int) std::floor (std::log10 (std::abs (value))));
    return std::round (value * scale) / scale;
}

} // namespace

int parseLeadingInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    long long magnitude = 0;
    constexpr long long limit = (long long) INT_MAX + 1;

    while (*p >= '0' && *p <= '9')
    {
        // Saturating at every digit keeps the next multiplication by ten within long long, however
        // many digits follow.
        magnitude = juce::jmin (limit, magnitude * 10 + (long long) (p.getAndAdvance() - '0'));
    }

    // The limit is one above INT_MAX, so a negative number can reach INT_MIN while a positive one
    // is capped here.
    return (int) (negative ? -magnitude : juce::jmin (magnitude, (long long) INT_MAX));
}

juce::String paramValueToText (const ParamSpec& param, float value, int /*maximumStringLength*/)
{
    const double v = (double) value;

    if (param.isChoice())
    {
        const int index = juce::jlimit (0, param.choices.size() - 1, roundHalfAway (v));
        return param.choices[index];
    }

    if (param.unit == "Hz")
    {
        // The unit and decimals follow the value at six significant digits, so a skewed value
        // that is 1000 within float rounding (999.9999) reads "1.00 kHz", not "1000 Hz".
        const double r = roundToSignificantDigits (v, 6);
        if (r >= 1000.0)
            return writeNumber (v / 1000.0, r >= 10000.0 ? 1 : 2) + " kHz";

        // Zero decimals selects writeNumber's general form, not whole numbers: 440.5 reads "440.5
        // Hz".
        return writeNumber (v, r < 100.0 ? 1 : 0) + " Hz";
    }

    if (param.unit == ":1")
        return writeNumber (v, 1) + ":1";

    auto text = writeNumber (v, param.decimals);
    return param.unit.isEmpty() ? text : text + " " + param.unit;
}

float paramTextToValue (const ParamSpec& param, const juce::String& text, float currentValue)
{
    if (param.isChoice())
    {
        // Names go before numbers: with choices "2", "4" and "8", the text "4" gives index 1, not
        // 4.
        for (int i = 0; i < param.choices.size(); ++i)
            if (param.choices[i].equalsIgnoreCase (text))
                return (float) i;

        // Text without a leading number gives 0 here, not currentValue, and the integer is not
        // clamped to the list.
        return (float) parseLeadingInteger (text);
    }

    // The leading number, read with a point whatever the locale.
    const std::string s = text.trim().toStdString();
    std::istringstream in (s);
    in.imbue (std::locale::classic());
    double v = 0.0;
    if (! (in >> v) || ! std::isfinite (v))
        return currentValue;

    // On a frequency, "k" and "kHz" multiply by 1000; every other unit reads as shown.
    std::string rest;
    // "1.5 kHz" leaves " kHz" here and becomes 1500; a bare number leaves rest empty.
    std::getline (in, rest);
    if (param.unit == "Hz" && juce::String (rest).trimStart().startsWithIgnoreCase ("k"))
        v *= 1000.0;

    // Checked again because multiplying by 1000 can overflow a double.
    return std::isfinite (v) ? (float) v : currentValue;
}

juce::String hostParameterName (const PluginSpec& spec, const ParamSpec& param)
{
    // The count includes the parameter itself, so 2 means the name is shared.
    int sameName = 0;
    for (const auto& other : spec.params)
        if (other.name == param.name)
            ++sameName;

    if (sameName < 2 || param.group < 0 || param.group >= spec.groups.size())
        return param.name;

    return spec.groups[param.group] + " " + param.name;
}

} // namespace mavelo
