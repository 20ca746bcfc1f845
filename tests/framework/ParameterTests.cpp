// Product description, host parameters, value texts and text entry, driven through the host
// parameters of a real processor.

#include "TestProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>

using namespace mavelo;
using mavelo::testing::TestProduct;
using mavelo::testing::testProductSpec;

namespace
{
// Throws on an unknown id, so a typing error fails the test with that id in the message instead of
// dereferencing null. The reference is valid only as long as the processor lives.
juce::RangedAudioParameter& hostParam (MaveloProcessor& p, const char* id)
{
    auto* param = p.apvts.getParameter (id);
    if (param == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *param;
}

// The value in units that the host's text entry gives.
float valueForText (MaveloProcessor& p, const char* id, const juce::String& text)
{
    // The host's text entry yields a normalised value, which is converted back to units here.
    // Nothing is set, so the parameter keeps its current value.
    auto& param = hostParam (p, id);
    return param.convertFrom0to1 (param.getValueForText (text));
}

// A description of one ranged parameter, for range checks.
PluginSpec singleParamSpec (float min, float max, float centre)
{
    // The default is placed at the minimum so that it is in range whatever limits are given; the
    // centre is the last argument.
    PluginSpec s;
    s.name = "ONE";
    s.params.push_back (makeParam ("p", "P", "", 0, 1, min, max, min, centre));
    return s;
}
} // namespace

TEST (ProductDescription, MakersFillEveryField)
{
    // The centre is left out here, and the field then reads 0. Whether that 0 means a skew depends
    // on the range, as the skew test below shows.
    const auto ranged = makeParam ("freq", "Frequency", "Hz", 2, 0, 20.0f, 20000.0f, 1000.0f);
    EXPECT_EQ (ranged.id, "freq");
    EXPECT_EQ (ranged.name, "Frequency");
    EXPECT_EQ (ranged.unit, "Hz");
    EXPECT_EQ (ranged.group, 2);
    EXPECT_EQ (ranged.decimals, 0);
    EXPECT_EQ (ranged.min, 20.0f);
    EXPECT_EQ (ranged.max, 20000.0f);
    EXPECT_EQ (ranged.defaultValue, 1000.0f);
    EXPECT_EQ (ranged.centre, 0.0f);
    EXPECT_FALSE (ranged.isChoice());

    EXPECT_EQ (makeParam ("f", "F", "Hz", 0, 1, 20.0f, 20000.0f, 1000.0f, 640.0f).centre, 640.0f);

    // The arguments after the choices are the default index and the group. The range follows from
    // the list: three choices give 0..2, so a value is an index into the names.
    const auto fiveArgs = makeChoiceParam ("mode", "Mode", { "A", "B", "C" }, 2, 1);
    EXPECT_EQ (fiveArgs.unit, "");
    EXPECT_EQ (fiveArgs.min, 0.0f);
    EXPECT_EQ (fiveArgs.max, 2.0f);
    EXPECT_EQ (fiveArgs.defaultValue, 2.0f);
    EXPECT_EQ (fiveArgs.group, 1);
    EXPECT_EQ (fiveArgs.decimals, 1);
    EXPECT_EQ (fiveArgs.choices, juce::StringArray ({ "A", "B", "C" }));

    // With both left out, the default is index 1, here ON, and the group is 3.
    const auto threeArgs = makeChoiceParam ("sw", "Switch", { "OFF", "ON" });
    EXPECT_EQ (threeArgs.defaultValue, 1.0f);
    EXPECT_EQ (threeArgs.group, 3);
    EXPECT_EQ (threeArgs.max, 1.0f);

    const PluginSpec fresh;
    EXPECT_TRUE (fresh.name.isEmpty() && fresh.params.empty() && fresh.groups.isEmpty());
    for (auto c : fresh.colours)
        EXPECT_EQ (c, 0u);
    EXPECT_EQ (fresh.displayKind, DisplayKind::curve);
    EXPECT_FALSE (fresh.monoToStereo || fresh.numberedMarkers || fresh.paletteRing);

    EXPECT_STREQ (programNames[0], "P1 Forest Rain");
    EXPECT_STREQ (programNames[6], "P7 Triad Resonance");
}

TEST (ParameterLayout, OneHostParameterPerParamSpecInOrder)
{
    TestProduct p;
    const auto& params = p.getParameters();
    const auto& spec = testProductSpec();
    ASSERT_EQ (params.size(), (int) spec.params.size());
    ASSERT_EQ (p.rawValues.size(), spec.params.size());

    for (size_t i = 0; i < spec.params.size(); ++i)
    {
        // Choices are float parameters with a step of 1, so code that looks for
        // AudioParameterChoice would find none. Index i means the same parameter in the spec, in
        // the host's list and in rawValues, and this loop holds all three to that order.
        auto* param = dynamic_cast<juce::AudioParameterFloat*> (params[(int) i]);
        ASSERT_NE (param, nullptr) << "every parameter, choices included, is a float parameter";
        EXPECT_EQ (param->getParameterID(), spec.params[i].id);
        EXPECT_EQ (param->getName (100), spec.params[i].name);
        EXPECT_EQ (param->getLabel(), spec.params[i].unit);
        EXPECT_FLOAT_EQ (param->get(), spec.params[i].defaultValue);
        EXPECT_FLOAT_EQ (p.rawValues[i]->load(), spec.params[i].defaultValue);
        EXPECT_EQ (param->range.interval, spec.params[i].isChoice() ? 1.0f : 0.0f);
        // The base class is the view a host has, and AudioParameterFloat keeps its getNumSteps
        // private, so the question has to go through this reference.
        const juce::AudioProcessorParameter& asHostSeesIt = *param;
        EXPECT_EQ (asHostSeesIt.isDiscrete(), spec.params[i].isChoice());
        if (spec.params[i].isChoice())
        {
            EXPECT_EQ (asHostSeesIt.getNumSteps(), spec.params[i].choices.size());
        }
    }

    EXPECT_EQ (p.getName(), "FRAMEWORK TEST");
    EXPECT_EQ (p.apvts.state.getType().toString(), "MAVELO");
}

TEST (ParameterLayout, SkewPutsTheCentreAtTheMiddle)
{
    TestProduct p;
    EXPECT_NEAR (hostParam (p, "freq").getNormalisableRange().convertFrom0to1 (0.5f), 1000.0f, 0.05f);

    struct Case
    {
        float min, max, centre, valueAtHalf;
    };
    // A linear 20..20000 range has its middle at (20 + 20000) / 2 = 10010, which marks the rows
    // where the centre is not used. For -12..24 with centre 0 the centre lies 12 / 36 = 1/3 of the
    // way up, so the skew is log 0.5 / log(1/3), about 0.63.
    const Case cases[] = {
        { 20.0f, 20000.0f, 0.0f, 10010.0f },  // 0 outside the range: linear
        { -12.0f, 24.0f, 0.0f, 0.0f },        // 0 strictly inside: skewed
        { -18.0f, 18.0f, 0.0f, 0.0f },        // symmetric: a skew of exactly 1
        { 20.0f, 20000.0f, 20.0f, 10010.0f }, // centre at min: linear
        { 20.0f, 20000.0f, 20000.0f, 10010.0f },
        { 20.0f, 20000.0f, 40000.0f, 10010.0f },
    };

    for (const auto& c : cases)
    {
        const auto spec = singleParamSpec (c.min, c.max, c.centre);
        TestProduct product (spec);
        const auto range = hostParam (product, "p").getNormalisableRange();
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.valueAtHalf, 0.01f)
            << c.min << ".." << c.max << " centre " << c.centre;
        // The -18..18 row is the exception: its centre is strictly inside, but already at the
        // middle, so log 0.5 / log 0.5 leaves the skew at 1.
        if (c.min == -18.0f || ! (c.min < c.centre && c.centre < c.max))
            EXPECT_EQ (range.skew, 1.0f);
        else
            EXPECT_NE (range.skew, 1.0f);
    }
}

TEST (ValueText, TextsAtTheSeams)
{
    struct Case
    {
        const char* unit;
        int decimals;
        float value;
        const char* text;
    };
    // For "Hz" the value picks the band: one decimal below 100, no trailing zeros up to 1000, then
    // kHz with two decimals, and from 10000 with one. The band is chosen before rounding, so 9999
    // reads "10.00 kHz" and not "10.0 kHz". The unit is matched by case, which leaves "hz" an
    // ordinary unit. ":1" shows one decimal whatever the parameter asks for, and an empty unit
    // gives up to six significant digits, hence 1.23457e+06.
    const Case cases[] = {
        { "Hz", 1, 39.6f, "39.6 Hz" },      { "Hz", 1, 99.94f, "99.9 Hz" },
        { "Hz", 1, 100.0f, "100 Hz" },      { "Hz", 1, 396.0f, "396 Hz" },
        { "Hz", 1, 999.5f, "999.5 Hz" },    { "Hz", 1, 1000.0f, "1.00 kHz" },
        { "Hz", 1, 1500.0f, "1.50 kHz" },   { "Hz", 1, 9999.0f, "10.00 kHz" },
        { "Hz", 1, 10000.0f, "10.0 kHz" },  { "Hz", 1, 12500.0f, "12.5 kHz" },
        { "hz", 1, 1000.0f, "1000.0 hz" },  { ":1", 2, 20.0f, "20.0:1" },
        { ":1", 0, 3.0f, "3.0:1" },         { "dB", 1, -18.0f, "-18.0 dB" },
        { "ms", 0, 120.0f, "120 ms" },      { "%", 0, 30.0f, "30 %" },
        { "", 2, 0.25f, "0.25" },           { "", 0, 396.5f, "396.5" },
        { "", 0, 1234567.0f, "1.23457e+06" }, { "dB", 3, 0.0f, "0.000 dB" },
        { "dB", 1, -4.7e-7f, "0.0 dB" },      { "dB", 1, -0.049f, "0.0 dB" }, // no sign on a zero
        { "dB", 1, -0.06f, "-0.1 dB" },
        // A value at a seam within float rounding takes the unit of the value it stands for.
        { "Hz", 1, 999.9999f, "1.00 kHz" },   { "Hz", 1, 99.99999f, "100 Hz" },
        { "Hz", 1, 9999.999f, "10.0 kHz" },
    };

    for (const auto& c : cases)
    {
        // The range is wide enough to hold every value in the table. The 3 is a text length, and
        // the longer texts expected show that it cuts nothing.
        const auto param = makeParam ("x", "X", c.unit, 0, c.decimals, -1.0e7f, 1.0e7f, 0.0f);
        EXPECT_EQ (paramValueToText (param, c.value, 3), c.text) << c.unit << " " << c.value;
    }

    // The same texts reach the host through the parameters.
    TestProduct p;
    // The value passes through the normalised form and back, which can shift it by a float
    // rounding step; that is how values just under a seam arise in practice.
    auto& freq = hostParam (p, "freq");
    EXPECT_EQ (freq.getText (freq.convertTo0to1 (12500.0f), 0), "12.5 kHz");
    auto& ratio = hostParam (p, "ratio");
    EXPECT_EQ (ratio.getText (ratio.convertTo0to1 (3.0f), 0), "3.0:1");
    auto& gain = hostParam (p, "gain");
    EXPECT_EQ (gain.getText (gain.convertTo0to1 (-6.0f), 2), "-6.0 dB") << "the length is ignored";
}

TEST (ValueText, ChoiceNamesRoundHalvesAwayFromZero)
{
    const auto twoChoices = makeChoiceParam ("m", "M", { "OFF", "ON" }, 0, 0);
    // The value is rounded first and then held to the list: 1.7 becomes 2 and then 1, and -3
    // becomes 0.
    const std::pair<float, const char*> two[] = { { 0.49f, "OFF" }, { 0.5f, "ON" },  { 1.7f, "ON" },
                                                  { -3.0f, "OFF" }, { 0.0f, "OFF" }, { 9.0f, "ON" } };
    for (auto [v, text] : two)
        EXPECT_EQ (paramValueToText (twoChoices, v), text) << v;

    const auto four = makeChoiceParam ("s", "S", { "A", "B", "C", "D" });
    // Rounding halves to even would turn 2.5 into 2 and show "C".
    EXPECT_EQ (paramValueToText (four, 2.5f), "D");
    EXPECT_EQ (paramValueToText (four, 1.5f), "C");
    EXPECT_EQ (paramValueToText (four, 1.49f), "B");

    EXPECT_EQ (roundHalfAway (2.5), 3);
    EXPECT_EQ (roundHalfAway (-2.5), -3);
    EXPECT_EQ (roundHalfAway (0.5), 1);
    // Converting a double outside the int range, or a NaN, to int is undefined in C++, so the
    // helper has to settle both cases itself.
    EXPECT_EQ (roundHalfAway (1e30), std::numeric_limits<int>::max());
    EXPECT_EQ (roundHalfAway (std::numeric_limits<double>::quiet_NaN()), 0);
}

namespace
{
// Only the decimal point changes; the rest of the number punctuation is inherited.
struct CommaDecimals : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};
} // namespace

TEST (ValueText, NumbersTakeAPointWhateverTheLocale)
{
    // The locale object takes over the facet and frees it. The texts are made while the comma is
    // in force and compared only after the old locale is back, so that no failed check can leave
    // the comma behind for other tests.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimals));
    const auto hz = makeParam ("f", "F", "Hz", 0, 1, 20.0f, 20000.0f, 1000.0f);
    const auto db = makeParam ("g", "G", "dB", 0, 2, -24.0f, 24.0f, 0.0f);
    const auto khz = paramValueToText (hz, 1500.0f);
    const auto dbText = paramValueToText (db, -3.25f);
    SmartScanResult r;
    r.valid = true;
    // 6796.4 Hz is shown as 6.8 kHz: the summary uses one decimal where a parameter text would use
    // two.
    r.sibilanceHz = 6796.4;
    const auto status = MaveloProcessor::scanSummary (r);
    std::locale::global (previous);

    EXPECT_EQ (khz, "1.50 kHz");
    EXPECT_EQ (dbText, "-3.25 dB");
    EXPECT_TRUE (status.endsWith ("sibilance 6.8 kHz")) << status;
}

TEST (TextEntry, ChoiceNamesAndIntegers)
{
    TestProduct p;
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };
    // A name is matched without regard to case; other text is read as a leading whole number used
    // as the index. So "2.7" stops at the point and gives 2 rather than rounding to 3, and text
    // without a number gives 0.
    const Case cases[] = {
        { "mode", "on", 1.0f },   { "mode", "ON", 1.0f },   { "mode", "Off", 0.0f },
        { "mode", "1", 1.0f },    { "mode", "x", 0.0f },    { "mode", "", 0.0f },
        { "shape", "fold", 3.0f }, { "shape", "2.7", 2.0f }, { "shape", "  +2abc", 2.0f },
        { "shape", "-1", 0.0f },
        { "shape", "99999999999999999999999", 3.0f }, // saturates, then clamps
        { "shape", "-99999999999999999999999", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (valueForText (p, c.id, c.text), c.value) << c.id << " '" << c.text << "'";

    // Both inputs lie one past the limits of int, where a plain accumulation would overflow.
    EXPECT_EQ (parseLeadingInteger ("2147483648"), std::numeric_limits<int>::max());
    EXPECT_EQ (parseLeadingInteger ("-2147483649"), std::numeric_limits<int>::min());
    EXPECT_EQ (parseLeadingInteger ("\t-42 dB"), -42);
}

TEST (TextEntry, RangedParametersReadTheirOwnTextsAndRefuseNonFiniteText)
{
    TestProduct p;
    struct Case { const char* id; const char* text; float value; };
    // For frequencies a k in either case multiplies by 1000, with or without the Hz after it; a
    // bare number is taken in the parameter's own unit.
    const Case cases[] = {
        { "gain", "1.5 kHz", 1.5f },   // the kilo prefix belongs to frequencies
        { "gain", "-30", -24.0f },     // clamped to the range
        { "gain", "-3.25 dB", -3.25f },
        { "gain", " +4", 4.0f },
        { "freq", "1.50 kHz", 1500.0f },
        { "freq", "1.5k", 1500.0f },
        { "freq", "2 KHZ", 2000.0f },
        { "freq", "440 Hz", 440.0f },
        { "freq", "440", 440.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (valueForText (p, c.id, c.text), c.value, 1e-3f) << c.id << " '" << c.text << "'";

    auto& gain = hostParam (p, "gain");
    // 5 dB differs from the default of 0 dB, so the check below can tell keeping the current value
    // from falling back to the default.
    gain.setValueNotifyingHost (gain.convertTo0to1 (5.0f));

    // "1e999" looks like an ordinary number but is too large for a double, so it has to be refused
    // by its value and not by its spelling.
    for (const char* text : { "nan", "NaN", "inf", "-inf", "1e999" })
    {
        const float v = valueForText (p, "gain", text);
        EXPECT_TRUE (std::isfinite (v)) << text;
        EXPECT_NEAR (v, 5.0f, 1e-4f) << text << " keeps the current value";
    }
}
