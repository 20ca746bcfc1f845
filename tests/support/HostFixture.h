// Host-level test fixture: loads a built effect bundle through JUCE's own VST3 hosting, as a
// DAW does, and checks it against a table of what the host must see (identity, parameters,
// programs) and against the behaviour every effect of the family shares (state, rates and
// block sizes, layouts, non-finite input, double-precision hosts, the host's bypass).
//
// A product's host suite fills one HostExpectation and instantiates the shared checks:
//
//     static const mavelo::host::HostExpectation& expectation() { static auto e = ...; return e; }
//     MAVELO_HOST_TESTS (HollisarHost, expectation)
//
// and adds its own audio checks with HostedPlugin (set parameters, render, measure).
//
// Things JUCE 7.0.5's VST3 hosting does that the helpers take care of:
// - a hosted parameter's id is the VST3 ParamID (JUCE's hash of the string id) in decimal;
//   parameters are looked up by that hash;
// - parameter changes and program selections reach the plug-in with the next process call, and
//   the host's cached values follow later still: settle() processes and pumps the message loop;
// - the wrapper copies every block into a buffer of the prepared size, so a host block longer
//   than the prepared maximum is never sent here (long blocks belong in in-process suites).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace mavelo::host
{
using Settings = std::vector<std::pair<juce::String, float>>;

// One product parameter as the host must see it, in the product's own units.
struct HostParam
{
    juce::String id;
    juce::String name;
    juce::String unit;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float centre = 0.0f;            // skew centre; a value not strictly inside min..max is linear
    juce::StringArray choices;      // non-empty: a choice parameter with step 1
    juce::String defaultText;       // the host's text at the default value (empty: not checked)
    std::vector<std::pair<float, juce::String>> texts; // further value -> text pairs

    // The host's normalised mapping of this parameter.
    juce::NormalisableRange<float> range() const;
    // v clamped to the range and, for a choice, rounded to the nearest index.
    float legalise (float v) const;
};

// Everything a host must find in one effect bundle.
struct HostExpectation
{
    juce::String bundlePath;
    juce::String className;                 // VST3 class name, e.g. "Hollisar"
    juce::String pluginCode;                // four letters, e.g. "Hlsr"
    juce::String manufacturerCode = "Mvlo";
    juce::String vendor = "MAVELO";
    juce::String category = "Fx";
    juce::String version = "0.2.0";
    std::vector<HostParam> params;          // in the product's parameter order
    juce::StringArray programNames = defaultProgramNames();
    std::array<Settings, 7> programs;       // the product's program lists, as written
    bool monoToStereo = false;              // mono in / stereo out accepted as well
    // A typed text without a number leaves the value (the effects); false for a product that
    // keeps JUCE's own text parsing, which reads such a text as 0.
    bool textWithoutNumberKeepsValue = true;
    int latencySamples = 0;

    // Settings under which the product audibly works, used by the audio checks (state,
    // rates and block sizes, layouts, non-finite input). Leave empty to use the defaults.
    Settings activeSettings;
    // Output at fixed settings does not depend on how the host cuts the stream into blocks.
    bool blockSizeInvariant = true;
    // A mono run gives the left output of a stereo run fed the same signal on both channels.
    bool monoMatchesStereo = true;
    // How long the product takes to reach its steady response after a prepare, in seconds;
    // the recovery check after non-finite input compares audio after this time.
    double settleSeconds = 0.05;

    static juce::StringArray defaultProgramNames();

    int indexOf (const juce::String& id) const; // -1 when the table has no such id
    // The value, in units, that program p must give parameter i (default, listed pairs in
    // order, clamped).
    float programValue (int program, int paramIndex) const;
};

// The VST3 ParamID that JUCE's wrapper gives a parameter with this string id.
juce::uint32 vst3ParamId (const juce::String& id);
// The PluginDescription::uniqueId JUCE's hosting derives from the wrapper's class id.
int expectedUniqueId (const juce::String& manufacturerCode, const juce::String& pluginCode);

// --- signals ------------------------------------------------------------------------------
juce::AudioBuffer<float> sine (double freqHz, double sampleRate, int numSamples, float amplitude,
                               int numChannels = 2);
juce::AudioBuffer<float> noise (int numSamples, float amplitude, int numChannels = 2,
                                juce::uint32 seed = 1);
juce::AudioBuffer<float> constant (float value, int numSamples, int numChannels = 2);
bool allFinite (const juce::AudioBuffer<float>& buffer);
float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                        int startSample = 0);
double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples);
// Level of freqHz in `signal` from startSample on (Hann-windowed projection), in dB.
double toneLevelDb (const juce::AudioBuffer<float>& signal, int channel, double freqHz,
                    double sampleRate, int startSample);

// --- one hosted instance ----------------------------------------------------------------
class HostedPlugin
{
public:
    // Scans and loads the bundle; check loaded() (error() tells why not).
    explicit HostedPlugin (const HostExpectation& expectation, double sampleRate = 48000.0,
                           int blockSize = 512);
    ~HostedPlugin();

    bool loaded() const { return plugin != nullptr; }
    const juce::String& error() const { return loadError; }
    juce::AudioPluginInstance& instance() { return *plugin; }
    const juce::PluginDescription& description() const { return desc; }
    const HostExpectation& expectation() const { return exp; }

    // Hosted parameters: the product's by string id, and the wrapper's own two.
    juce::AudioProcessorParameter* parameter (const juce::String& id) const;
    juce::AudioProcessorParameter* bypassParameter() const;
    juce::AudioProcessorParameter* programParameter() const;

    // Parameter values in the product's units, through the expected mapping. set() reaches the
    // plug-in with the next process call.
    float value (const juce::String& id) const;
    void set (const juce::String& id, float value);
    void apply (const Settings& settings);
    void applyActiveSettings() { apply (exp.activeSettings); }

    // Releases and prepares again with these figures (states start from scratch); channels
    // is 1 for mono in and out, 2 for stereo, -1 to keep the current layout. A double-precision
    // host processes double buffers.
    bool prepare (double sampleRate, int blockSize, int numChannels = -1,
                  juce::AudioProcessor::ProcessingPrecision precision = juce::AudioProcessor::singlePrecision);
    double sampleRate() const { return rate; }
    int blockSize() const { return block; }

    // Processes the buffer in place in blocks of at most blockSize().
    void process (juce::AudioBuffer<float>& buffer);
    void process (juce::AudioBuffer<float>& buffer, int hostBlock);
    void process (juce::AudioBuffer<double>& buffer);

    // The host's bypass switch: it reaches the plug-in with the next process call.
    void setBypassed (bool bypassed);
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input);

    // Processes a silent block, then pumps the message loop until done() holds (or up to
    // about two seconds); returns done(). Without a predicate it settles for a short while.
    bool settle (const std::function<bool()>& done = {});

    // Selects a program as a host does, and settles until every parameter shows its value.
    bool selectProgram (int index);

    // Only the given settings differ from the defaults, they have reached the plug-in, and its
    // states start from scratch (prepared again at the current figures).
    void setOnly (const Settings& settings);

    // Steady-state gain in dB of a sine at freqHz fed to every channel, measured on one
    // output channel.
    double gainDb (double freqHz, int channel = 0, float amplitude = 0.25f, double seconds = 0.6);

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

    // The plug-in's own chunk inside a hosted state, and a hosted state carrying other bytes
    // in its place (to hand the plug-in a corrupt chunk as a host would).
    static juce::MemoryBlock pluginChunk (const juce::MemoryBlock& hostState);
    static juce::MemoryBlock withPluginChunk (const juce::MemoryBlock& hostState,
                                              const juce::MemoryBlock& chunk);

private:
    const HostExpectation& exp;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription desc;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String loadError;
    double rate = 48000.0;
    int block = 512;
    std::map<juce::uint32, juce::AudioProcessorParameter*> byId;
};

// --- the checks every effect shares (each a complete test body) ---------------------------
void checkIdentity (const HostExpectation&);
void checkParameterTable (const HostExpectation&);
void checkPrograms (const HostExpectation&);
void checkStateRoundTrip (const HostExpectation&);
void checkGarbageState (const HostExpectation&);
void checkRatesAndBlockSizes (const HostExpectation&);
void checkLayouts (const HostExpectation&);
void checkNonFiniteInput (const HostExpectation&);
void checkDoublePrecision (const HostExpectation&);
void checkBypass (const HostExpectation&);
} // namespace mavelo::host

// The shared host suite for one product; `expectationFn` returns a const HostExpectation&.
#define MAVELO_HOST_TESTS(Suite, expectationFn)                                               \
    TEST (Suite, IdentityAsTheHostSeesIt) { mavelo::host::checkIdentity (expectationFn()); }   \
    TEST (Suite, ParameterTable) { mavelo::host::checkParameterTable (expectationFn()); }      \
    TEST (Suite, ProgramsSetTheirValues) { mavelo::host::checkPrograms (expectationFn()); }    \
    TEST (Suite, StateRoundTripWithAudioBetween)                                              \
    {                                                                                          \
        mavelo::host::checkStateRoundTrip (expectationFn());                                  \
    }                                                                                          \
    TEST (Suite, GarbageStateChangesNothing) { mavelo::host::checkGarbageState (expectationFn()); } \
    TEST (Suite, RatesAndBlockSizes) { mavelo::host::checkRatesAndBlockSizes (expectationFn()); } \
    TEST (Suite, StereoAndMonoLayouts) { mavelo::host::checkLayouts (expectationFn()); }       \
    TEST (Suite, NonFiniteInputNeverLeaks) { mavelo::host::checkNonFiniteInput (expectationFn()); } \
    TEST (Suite, DoublePrecisionHost) { mavelo::host::checkDoublePrecision (expectationFn()); } \
    TEST (Suite, BypassKeepsTheLatency) { mavelo::host::checkBypass (expectationFn()); }
