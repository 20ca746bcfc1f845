/*
 * Builds a five-parameter plug-in description and a processor whose hooks log what they are
 * handed, so that tests can check the frame calling them. Two constant descriptions, alike except
 * for the mono-to-stereo flag, are built once and handed out by reference. A process call records
 * the incoming samples before it changes them, then applies the gain and lastly plants the
 * requested bad sample. Parameter order ties the parts together: a position in the description's
 * list is also the index of that parameter's live value.
 */
#include "TestProduct.h"

#include <cmath>
#include <limits>
#include <xmmintrin.h>

namespace mavelo::testing
{

namespace
{
PluginSpec buildSpec (bool monoToStereo)
{
    PluginSpec s;
    s.name = "FRAMEWORK TEST";
    s.slug = "fwtest";
    s.kind = "test";
    s.tagline = "drives the framework";
    s.colours = { 0xff112233, 0xff223344, 0xff334455, 0xff445566, 0xff556677, 0xff667788 };
    s.displayKind = DisplayKind::curve;
    s.groups = { "TONE", "LEVEL", "DYNAMICS", "SWITCHES" };
    s.params.push_back (makeParam ("freq", "Frequency", "Hz", 0, 1, 20.0f, 20000.0f, 1000.0f, 1000.0f));
    s.params.push_back (makeParam ("gain", "Gain", "dB", 1, 1, -24.0f, 24.0f, 0.0f));
    s.params.push_back (makeParam ("ratio", "Ratio", ":1", 2, 2, 1.0f, 20.0f, 3.0f));
    s.params.push_back (makeChoiceParam ("mode", "Mode", { "OFF", "ON" }, 0, 3));
    s.params.push_back (makeChoiceParam ("shape", "Shape", { "SOFT", "WARM", "HARD", "FOLD" }));
    // Programs 1 to 3 hold entries outside the plain case: a gain listed twice, a frequency above
    // its 20000 maximum, an id no parameter has, a ratio below its minimum of 1 and fractional
    // values for choices. Program 6 stays in range throughout.
    s.programs[1] = { { "gain", 6.0f }, { "gain", -3.0f } };
    s.programs[2] = { { "freq", 30000.0f }, { "nothing", 5.0f }, { "ratio", -4.0f } };
    s.programs[3] = { { "shape", 2.5f }, { "mode", 0.5f } };
    s.programs[6] = { { "gain", 12.0f }, { "mode", 1.0f }, { "freq", 250.0f } };
    s.meterLabels = { "LEVEL" };
    s.monoToStereo = monoToStereo;
    return s;
}
} // namespace

const PluginSpec& testProductSpec (bool monoToStereo)
{
    static const PluginSpec stereoOnly = buildSpec (false);
    static const PluginSpec monoToo = buildSpec (true);
    return monoToStereo ? monoToo : stereoOnly;
}

TestProduct::TestProduct (const PluginSpec& productSpec) : MaveloProcessor (productSpec) {}

void TestProduct::prepare (double sampleRate, int blockSize)
{
    ++prepareCalls;
    preparedRate = sampleRate;
    preparedBlock = blockSize;
}

void TestProduct::process (double** channels, int numChannels, int numSamples)
{
    // Calls past the 64th are counted but not stored, so numCalls can exceed the array and must be
    // bounded before it is used as an index.
    if (numCalls < maxRecorded)
    {
        auto& c = calls[(size_t) numCalls];
        c.numChannels = numChannels;
        c.numSamples = numSamples;
        c.mxcsr = _mm_getcsr();
        c.channelsEqual = numChannels == 2;
        c.inputFinite = true;
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
            {
                c.inputFinite = c.inputFinite && std::isfinite (channels[ch][i]);
                if (ch == 1 && channels[1][i] != channels[0][i])
                    c.channelsEqual = false;
            }
    }
    ++numCalls;

    // Index 1 is the gain because buildSpec adds it second; 6 dB gives a factor of about 1.995.
    const double gain = std::pow (10.0, (double) rawValues[1]->load() / 20.0);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            channels[ch][i] *= gain;

    if (emit != Emit::nothing)
    {
        const double bad = emit == Emit::nan        ? std::numeric_limits<double>::quiet_NaN()
                           : emit == Emit::infinity ? std::numeric_limits<double>::infinity()
                                                    : 1.0e39; // finite, but no float
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][0] = (ch == 0 || emit != Emit::infinity) ? bad : -bad;
    }

    displayValues[0].exchange (1.0f);
}

ParamValueList TestProduct::smartScanTargets (const SmartScanResult& result)
{
    ++targetCalls;
    lastResult = result;
    return targets;
}

float TestProduct::value (const juce::String& id) const
{
    for (size_t i = 0; i < spec->params.size(); ++i)
        if (spec->params[i].id == id)
            return rawValues[i]->load();

    // NaN compares unequal to everything, so an equality check on a misspelt id fails.
    return std::numeric_limits<float>::quiet_NaN();
}

} // namespace mavelo::testing
