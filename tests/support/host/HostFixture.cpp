/*
 * Loads a built VST3 bundle through JUCE's own hosting code and compares what a host sees with a
 * table of expected values. A HostedPlugin owns the instance and translates between the table's
 * text ids and units and the host's numeric ids and 0..1 values. The check functions at the end
 * build on it: they load, set values or a program, let the changes settle, then compare values,
 * saved state or rendered sound. Settling sends silence through the plug-in, so checks that
 * compare sound call prepare() again before they render. Expected values travel as vectors in
 * table order, which lets one index serve the table, the expectation and the host.
 */
#include "HostFixture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace mavelo::host
{
namespace
{
constexpr juce::uint32 bypassParamId = 0x62797073;  // 'byps', the wrapper's own bypass
constexpr juce::uint32 programParamId = 0x70727374; // 'prst', the wrapper's program switch
constexpr juce::uint32 chunkMagic = 0x21324356;     // JUCE's binary XML wrapper

// Packs the characters with the first in the top byte, so "Abcd" gives 0x41626364. The loop reads
// four characters without looking at the length, so the code must have at least four. The cast to
// uint8 keeps a character from spilling into the bytes beside it.
juce::uint32 fourCc (const juce::String& code)
{
    juce::uint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | (juce::uint32) (juce::uint8) code[i];
    return v;
}

// The allowance grows with the range because values pass through a 0..1 float on their way to the
// host and back. A range of 0 to 1 allows about 0.0001 and one of 0 to 20000 about 2. A list of
// seven choices allows about 0.0006, so neighbouring choices stay distinct.
float tolerance (const HostParam& p) { return 1.0e-4f * (p.max - p.min) + 1.0e-6f; }

juce::String describe (const Settings& s)
{
    juce::String t;
    for (auto& [id, v] : s)
        t << id << "=" << v << " ";
    return t;
}

// The table's value of every parameter after `settings` were applied over the defaults.
std::vector<float> valuesAfter (const HostExpectation& e, const Settings& settings)
{
    // Defaults go in first and the settings overwrite them in the order listed, so the later of
    // two entries for one id wins. Ids that the table lacks are passed over here, while
    // HostedPlugin::set() reports them as failures.
    std::vector<float> v;
    for (auto& p : e.params)
        v.push_back (p.defaultValue);
    for (auto& [id, value] : settings)
        if (auto i = e.indexOf (id); i >= 0)
            v[(size_t) i] = e.params[(size_t) i].legalise (value);
    return v;
}

// Every parameter's value as the host sees it now, in table order.
std::vector<float> currentValues (const HostedPlugin& h)
{
    std::vector<float> v;
    for (auto& p : h.expectation().params)
        v.push_back (h.value (p.id));
    return v;
}

// The quiet form of expectValues(), made to be polled by settle() while changes are still on their
// way. `expected` must be in table order and hold at least as many entries as the table.
bool valuesMatch (const HostedPlugin& h, const std::vector<float>& expected)
{
    auto& params = h.expectation().params;
    for (size_t i = 0; i < params.size(); ++i)
        if (std::abs (h.value (params[i].id) - expected[i]) > tolerance (params[i]))
            return false;
    return true;
}

// Goes on after a mismatch, so one run lists each parameter that is off. A parameter the host does
// not have reads as NaN, which EXPECT_NEAR rejects.
void expectValues (const HostedPlugin& h, const std::vector<float>& expected, const juce::String& when)
{
    auto& params = h.expectation().params;
    for (size_t i = 0; i < params.size(); ++i)
        EXPECT_NEAR (h.value (params[i].id), expected[i], tolerance (params[i]))
            << params[i].id << " " << when;
}

// A hosted plug-in prepared at 48 kHz with the active settings in place.
std::unique_ptr<HostedPlugin> loadActive (const HostExpectation& e)
{
    auto h = std::make_unique<HostedPlugin> (e);
    // An instance that failed to load goes back as it is, so the caller's assertion can print
    // error(). Going on would fail, as settle() uses the plug-in without testing it for null.
    if (! h->loaded())
        return h;
    h->applyActiveSettings();
    h->settle ([&] { return valuesMatch (*h, valuesAfter (e, e.activeSettings)); });
    return h;
}

juce::MemoryBlock binaryXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock m;
    juce::AudioProcessor::copyXmlToBinary (xml, m);
    return m;
}
} // namespace

// --- tables ---------------------------------------------------------------------------------
juce::NormalisableRange<float> HostParam::range() const
{
    juce::NormalisableRange<float> r (min, max, choices.isEmpty() ? 0.0f : 1.0f);
    // Picks the skew that puts `centre` at 0.5 on the normalised scale: from 0 to 4 with centre 1,
    // log 0.5 / log 0.25 = 0.5, and 0.25 to the power 0.5 is 0.5. The strict comparisons keep out
    // a centre on either end, where the formula would take the log of 0 or divide by log 1 = 0.
    // Such a range stays linear.
    if (min < centre && centre < max)
        r.skew = std::log (0.5f) / std::log ((centre - min) / (max - min));
    return r;
}

float HostParam::legalise (float v) const
{
    // Clamping comes before rounding, and rounding applies only to choices. With choices from 0 to
    // 4, 2.6 becomes 3 and 9 becomes 4.
    v = juce::jlimit (min, max, v);
    return choices.isEmpty() ? v : (float) std::round (v);
}

juce::StringArray HostExpectation::defaultProgramNames()
{
    return { "P1 Forest Rain",   "P2 Deep Sea Breath", "P3 Canyon Wind",     "P4 Morning Birdsong",
             "P5 Tidal Harmony", "P6 Aurora Glow",     "P7 Triad Resonance" };
}

int HostExpectation::indexOf (const juce::String& id) const
{
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].id == id)
            return (int) i;
    return -1;
}

// A program lists just what differs from the defaults, so an id it does not mention yields the
// default, and the last entry for an id wins. The result is legalised because the host reads back
// the value after clamping and rounding. Neither index is checked.
float HostExpectation::programValue (int program, int paramIndex) const
{
    auto& p = params[(size_t) paramIndex];
    float v = p.defaultValue;
    for (auto& [id, value] : programs[(size_t) program])
        if (id == p.id)
            v = value;
    return p.legalise (v);
}

// Must give the same number as the plug-in side, since the constructor files parameters under the
// ids the host reports and parameter() looks them up by this hash. The mask clears the top bit, as
// VST3 keeps ids from 0x80000000 up for the host: a hash of 0x80000001 becomes 1.
juce::uint32 vst3ParamId (const juce::String& id)
{
    return (juce::uint32) id.hashCode() & 0x7fffffffu;
}

int expectedUniqueId (const juce::String& manufacturerCode, const juce::String& pluginCode)
{
    // The wrapper's component class id is (0xABCDEF01, 0x9182FAEB, maker code, plug-in code).
    const juce::uint32 words[] = { 0xABCDEF01u, 0x9182FAEBu, fourCc (manufacturerCode), fourCc (pluginCode) };
    // Each round multiplies by 31 before adding, so the order of the words counts: words 1 and 2
    // alone would give 33, and 2 and 1 would give 63. The arithmetic is unsigned because it
    // overflows with these words, and unsigned overflow wraps where signed overflow would be
    // undefined.
    juce::uint32 h = 0;
    for (auto w : words)
        h = h * 31u + w;
    return (int) h;
}

// --- signals --------------------------------------------------------------------------------
juce::AudioBuffer<float> sine (double freqHz, double sampleRate, int numSamples, float amplitude,
                               int numChannels)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    const double w = juce::MathConstants<double>::twoPi * freqHz / sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        // The phase comes from the sample index rather than a running sum, so rounding errors do
        // not build up over a long signal. `amplitude` is the peak value, and the channels are
        // identical.
        const auto v = (float) (amplitude * std::sin (w * i));
        for (int c = 0; c < numChannels; ++c)
            b.setSample (c, i, v);
    }
    return b;
}

juce::AudioBuffer<float> noise (int numSamples, float amplitude, int numChannels, juce::uint32 seed)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    // A fixed seed makes the signal repeatable between runs and instances. Channels are filled one
    // after another from a single generator, so they differ from each other, and a mono buffer
    // equals the first channel of a stereo one with the same seed and length.
    juce::Random random ((juce::int64) seed);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return b;
}

juce::AudioBuffer<float> constant (float value, int numSamples, int numChannels)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, numSamples);
    return b;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                        int startSample)
{
    float d = 0.0f;
    // Only the channels and samples that both buffers have are compared, so a mono buffer is
    // measured against the left channel of a stereo one. With nothing in common the result is 0.
    const int channels = juce::jmin (a.getNumChannels(), b.getNumChannels());
    const int n = juce::jmin (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < channels; ++c)
        for (int i = startSample; i < n; ++i)
        {
            const float x = std::abs (a.getSample (c, i) - b.getSample (c, i));
            // NaN would slip through jmax, so it becomes infinity, which stays the largest value
            // for the rest of the loop and fails any finite limit. Two equal infinities at the
            // same place also end up here, because their difference is NaN.
            d = std::isnan (x) ? std::numeric_limits<float>::infinity() : juce::jmax (d, x);
        }
    return d;
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples)
{
    double sum = 0.0;
    for (int i = startSample; i < startSample + numSamples; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    // The floor of 1e-24 makes digital silence read as -240 dB instead of minus infinity. A
    // constant 0.1 has a mean square of 0.01 and gives -20 dB.
    return 10.0 * std::log10 (juce::jmax (1.0e-24, sum / juce::jmax (1, numSamples)));
}

double toneLevelDb (const juce::AudioBuffer<float>& signal, int channel, double freqHz,
                    double sampleRate, int startSample)
{
    const int n = signal.getNumSamples() - startSample;
    const double w = juce::MathConstants<double>::twoPi * freqHz / sampleRate;
    double re = 0.0, im = 0.0, wsum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // The Hann window fades both ends of the stretch, so the tone need not fit a whole number
        // of cycles and other frequencies leak less into the result. Its first weight is 0, so at
        // least two samples must follow startSample, or the weights add up to 0.
        const double win = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / n);
        const double x = signal.getSample (channel, startSample + i) * win;
        const double phase = w * (startSample + i);
        re += x * std::cos (phase);
        im -= x * std::sin (phase);
        wsum += win;
    }
    // Correlating with one frequency collects half the peak amplitude times the sum of the window
    // weights, hence the factor 2 and the division. A sine with a peak of 0.25 reads as about
    // -12.04 dB, whatever its phase.
    const double amplitude = 2.0 * std::hypot (re, im) / wsum;
    return 20.0 * std::log10 (juce::jmax (1.0e-12, amplitude));
}

// --- HostedPlugin ---------------------------------------------------------------------------
HostedPlugin::HostedPlugin (const HostExpectation& expectation, double sampleRate, int blockSize)
    : exp (expectation), rate (sampleRate), block (blockSize)
{
    formats.addDefaultFormats();
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> types;
    vst3.findAllTypesForFile (types, exp.bundlePath);
    // Anything but exactly one class ends the load here with the reason in loadError and `plugin`
    // still null. This also protects the access to types[0] below.
    if (types.size() != 1)
    {
        loadError = "expected one plug-in class in " + exp.bundlePath + ", found "
                    + juce::String (types.size());
        return;
    }
    desc = *types[0];
    plugin = formats.createPluginInstance (desc, rate, block, loadError);
    if (plugin == nullptr)
        return;
    // The host names parameters by their numeric id written as text. Turning it back into a number
    // gives the key that parameter(), bypassParameter() and programParameter() search for.
    for (auto* p : plugin->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            byId[(juce::uint32) hosted->getParameterID().getLargeIntValue()] = p;
    prepare (rate, block, 2);
}

HostedPlugin::~HostedPlugin()
{
    if (plugin != nullptr)
        plugin->releaseResources();
}

juce::AudioProcessorParameter* HostedPlugin::parameter (const juce::String& id) const
{
    auto it = byId.find (vst3ParamId (id));
    return it == byId.end() ? nullptr : it->second;
}

// Bypass and program switch belong to the wrapper and have fixed numbers, so they are looked up
// directly and not through the hash of a text id. Null means the host was given no such parameter.
juce::AudioProcessorParameter* HostedPlugin::bypassParameter() const
{
    auto it = byId.find (bypassParamId);
    return it == byId.end() ? nullptr : it->second;
}

juce::AudioProcessorParameter* HostedPlugin::programParameter() const
{
    auto it = byId.find (programParamId);
    return it == byId.end() ? nullptr : it->second;
}

// The host knows just a 0..1 value, so the table's own range turns it into units. An id missing
// from the table or from the plug-in gives NaN.
float HostedPlugin::value (const juce::String& id) const
{
    auto i = exp.indexOf (id);
    auto* p = parameter (id);
    if (i < 0 || p == nullptr)
        return std::numeric_limits<float>::quiet_NaN();
    return exp.params[(size_t) i].range().convertFrom0to1 (p->getValue());
}

void HostedPlugin::set (const juce::String& id, float v)
{
    auto i = exp.indexOf (id);
    auto* p = parameter (id);
    if (i < 0 || p == nullptr)
    {
        ADD_FAILURE() << "no hosted parameter " << id;
        return;
    }
    auto& spec = exp.params[(size_t) i];
    // The value is legalised first so that a choice lands exactly on its step. The change needs a
    // processed block and a turn of the message loop to take effect throughout, which settle()
    // provides.
    p->setValueNotifyingHost (spec.range().convertTo0to1 (spec.legalise (v)));
}

void HostedPlugin::apply (const Settings& settings)
{
    for (auto& [id, v] : settings)
        set (id, v);
}

bool HostedPlugin::prepare (double sampleRate, int blockSize, int numChannels,
                            juce::AudioProcessor::ProcessingPrecision precision)
{
    rate = sampleRate;
    block = blockSize;
    // The order matters: resources are released before the bus layout changes, and layout and
    // precision are both in place before prepareToPlay() reads them.
    plugin->releaseResources();
    bool ok = true;
    // Zero channels leaves the layout as it is, 1 asks for mono and any other positive count for
    // stereo. A refused layout gives false, yet the plug-in is still prepared with the layout it
    // had.
    if (numChannels > 0)
    {
        auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ok = plugin->setBusesLayout (layout);
    }
    plugin->setNonRealtime (false);
    plugin->setProcessingPrecision (precision);
    plugin->prepareToPlay (rate, block);
    return ok;
}

namespace
{
template <typename Sample>
void processInHostBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<Sample>& buffer, int hostBlock)
{
    juce::MidiBuffer midi;
    for (int pos = 0; pos < buffer.getNumSamples(); pos += hostBlock)
    {
        const int len = juce::jmin (hostBlock, buffer.getNumSamples() - pos);
        // The view points into the caller's buffer, so the output replaces the input without a
        // copy. 1000 samples in blocks of 512 arrive as 512 and 488. hostBlock must be above 0, or
        // the position would not advance.
        juce::AudioBuffer<Sample> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, len);
        plugin.processBlock (view, midi);
        // Events the plug-in may have left in the buffer must not come back as input with the next
        // block.
        midi.clear();
    }
}
} // namespace

void HostedPlugin::process (juce::AudioBuffer<float>& buffer) { process (buffer, block); }

void HostedPlugin::process (juce::AudioBuffer<float>& buffer, int hostBlock)
{
    // `block` is the largest size announced in prepareToPlay(), so a larger request is cut down to
    // it.
    processInHostBlocks (*plugin, buffer, juce::jmin (hostBlock, block));
}

// Needs a plug-in prepared with double precision, as the bypass check does through prepare().
void HostedPlugin::process (juce::AudioBuffer<double>& buffer) { processInHostBlocks (*plugin, buffer, block); }

void HostedPlugin::setBypassed (bool bypassed)
{
    if (auto* p = bypassParameter())
        p->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
    else
        ADD_FAILURE() << "the host sees no bypass parameter";
}

// Works on a copy, so one input can be rendered again and again for comparison. The plug-in goes
// on from whatever it processed last, so two renders are comparable only if each follows the same
// preparation.
juce::AudioBuffer<float> HostedPlugin::render (const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> out;
    out.makeCopyOf (input);
    process (out);
    return out;
}

bool HostedPlugin::settle (const std::function<bool()>& done)
{
    // Processing is in place, so the buffer needs enough channels for the wider side, as with mono
    // in and stereo out. Blocks of at most 64 samples keep the polling cheap.
    const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> silence (juce::jmax (1, channels), juce::jmin (block, 64));
    // A step needs both halves: the block carries parameter changes to the processor, and the
    // message loop delivers what is reported back. The buffer is cleared again because the last
    // block's output was written into it.
    auto step = [&] {
        silence.clear();
        process (silence);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    };
    // One step runs before the condition is looked at, since it may hold already from values the
    // host has set but the processor has not yet received. Without a condition there are three
    // steps in all. With one, up to 400 more follow, at least two seconds of message loop, before
    // the answer is false.
    step();
    if (! done)
    {
        step();
        step();
        return true;
    }
    for (int i = 0; i < 400 && ! done(); ++i)
        step();
    return done();
}

bool HostedPlugin::selectProgram (int index)
{
    std::vector<float> expected;
    for (size_t i = 0; i < exp.params.size(); ++i)
        expected.push_back (exp.programValue (index, (int) i));
    plugin->setCurrentProgram (index);
    // Waits for the index and the values together, because the index alone would not show that the
    // parameters have followed. False means that they did not arrive in time.
    return settle ([&] { return plugin->getCurrentProgram() == index && valuesMatch (*this, expected); });
}

void HostedPlugin::setOnly (const Settings& settings)
{
    // The defaults come first and the settings after them, so apply() sets a named parameter twice
    // and the later value stays. Whatever an earlier call left behind is gone.
    Settings all;
    for (auto& p : exp.params)
        all.emplace_back (p.id, p.defaultValue);
    for (auto& s : settings)
        all.push_back (s);
    apply (all);
    settle ([&] {
        // The value is compared as it was given, before legalising, so settings must be legal and
        // name an id once; otherwise the wait runs to its end. The allowance for 1000 is about 1.
        // The parameters that went back to their defaults are not waited for.
        for (auto& [id, v] : settings)
            if (std::abs (value (id) - v) > 1.0e-3f * std::abs (v) + 1.0e-4f)
                return false;
        return true;
    });
    prepare (rate, block);
}

double HostedPlugin::gainDb (double freqHz, int channel, float amplitude, double seconds)
{
    const int channels = plugin->getTotalNumOutputChannels();
    auto in = sine (freqHz, rate, (int) (seconds * rate), amplitude, channels);
    auto out = render (in);
    // The first third is left out so that the onset does not colour the result: 1.5 s at 48 kHz
    // renders 72000 samples and measures from 24000. Input and output are measured over the same
    // stretch, so a tone that goes in at a peak of 0.25 and comes out at 0.125 gives about -6.02
    // dB.
    const int start = (int) (seconds * rate / 3.0);
    return toneLevelDb (out, channel, freqHz, rate, start) - toneLevelDb (in, 0, freqHz, rate, start);
}

juce::MemoryBlock HostedPlugin::saveState()
{
    juce::MemoryBlock m;
    plugin->getStateInformation (m);
    return m;
}

void HostedPlugin::restoreState (const juce::MemoryBlock& state)
{
    plugin->setStateInformation (state.getData(), (int) state.getSize());
}

// The host's state is XML with the plug-in's bytes as text inside one element. The text is in
// MemoryBlock's own encoding, not standard base64, so it has to be read and written with this pair
// of functions. A state that cannot be read, or lacks the element, gives an empty block.
juce::MemoryBlock HostedPlugin::pluginChunk (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());
    return chunk;
}

juce::MemoryBlock HostedPlugin::withPluginChunk (const juce::MemoryBlock& hostState,
                                                 const juce::MemoryBlock& chunk)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr)
        return {};
    if (auto* component = xml->getChildByName ("IComponent"))
    {
        // The old text has to go first, because reading joins the text nodes of the element and
        // would return both chunks. The rest of the host's state stays as it was, so a test
        // changes the plug-in's part alone.
        component->deleteAllChildElements();
        component->addTextElement (chunk.toBase64Encoding());
    }
    return binaryXml (*xml);
}

// --- shared checks --------------------------------------------------------------------------
void checkIdentity (const HostExpectation& e)
{
    // Checks what a host learns from scanning before it looks at a running instance. As in the
    // other checks, a failed ASSERT leaves this function only, and the calling test goes on.
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> types;
    vst3.findAllTypesForFile (types, e.bundlePath);
    ASSERT_EQ (types.size(), 1) << e.bundlePath;
    auto& d = *types[0];
    EXPECT_EQ (d.name, e.className);
    EXPECT_EQ (d.manufacturerName, e.vendor);
    EXPECT_EQ (d.category, e.category);
    EXPECT_EQ (d.version, e.version);
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_EQ (d.uniqueId, expectedUniqueId (e.manufacturerCode, e.pluginCode))
        << "class id not derived from " << e.manufacturerCode << "/" << e.pluginCode;

    HostedPlugin h (e);
    ASSERT_TRUE (h.loaded()) << h.error();
    auto& p = h.instance();
    EXPECT_EQ (p.getName(), e.className);
    EXPECT_EQ (p.getLatencySamples(), e.latencySamples);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

void checkParameterTable (const HostExpectation& e)
{
    HostedPlugin h (e);
    ASSERT_TRUE (h.loaded()) << h.error();
    auto params = h.instance().getParameters();
    const int n = (int) e.params.size();
    // The positions are part of the check: the table's parameters in order, then the wrapper's
    // two. The indexing below relies on this count, so a mismatch ends the check.
    ASSERT_EQ (params.size(), n + 2) << "the product's parameters, then Bypass and Program";

    for (int i = 0; i < n; ++i)
    {
        auto& x = e.params[(size_t) i];
        auto* p = params[i];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        SCOPED_TRACE ("parameter " + x.id);
        EXPECT_EQ (hosted->getParameterID(), juce::String (vst3ParamId (x.id))) << "order or id";
        EXPECT_EQ (p->getName (100), x.name);
        EXPECT_EQ (p->getLabel(), x.unit);
        const auto range = x.range();
        EXPECT_NEAR (p->getDefaultValue(), range.convertTo0to1 (x.defaultValue), 1.0e-5);
        EXPECT_NEAR (h.value (x.id), x.defaultValue, tolerance (x)) << "fresh value";
        if (x.defaultText.isNotEmpty())
            EXPECT_EQ (p->getText (p->getDefaultValue(), 100), x.defaultText);
        for (auto& [v, text] : x.texts)
            EXPECT_EQ (p->getText (range.convertTo0to1 (v), 100), text) << "at " << v;
        if (! x.choices.isEmpty())
        {
            EXPECT_EQ (p->getNumSteps(), x.choices.size());
            for (int c = 0; c < x.choices.size(); ++c)
            {
                EXPECT_EQ (p->getText (range.convertTo0to1 ((float) c), 100), x.choices[c]);
                EXPECT_NEAR (p->getValueForText (x.choices[c].toLowerCase()), range.convertTo0to1 ((float) c), 1.0e-5)
                    << "choice names parse in any case";
            }
        }
        else
        {
            // The host's normalised scale: typing a number lands where the skewed range puts it.
            const float probe = range.convertFrom0to1 (0.37f);
            // With a range from 0 to 4 and centre 1, 0.37 stands for 4 x 0.37² = 0.5476. Typing
            // that must give 0.37 again, while a linear mapping would give 0.1369. The allowance
            // covers the rounding to four decimals.
            EXPECT_NEAR (p->getValueForText (juce::String (probe, 4)), 0.37f, 2.0e-4) << "mapping";
            // A value a whole range above the top (ten times the top lies below the bottom when
            // the top is negative).
            const float above = x.max + (x.max - x.min);
            // For a range from -60 to -6 the typed value is -6 + 54 = 48, and the answer must
            // convert back to -6.
            EXPECT_NEAR (range.convertFrom0to1 (p->getValueForText (juce::String (above))), x.max, tolerance (x))
                << "typed values are clamped";
            // What the plug-in shows, typed back into a host's value box, shows the same again.
            for (float normalised : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
            {
                const auto shown = p->getText (normalised, 100);
                // Texts are compared rather than values, since the display may round and the exact
                // position can be lost on the way.
                EXPECT_EQ (p->getText (p->getValueForText (shown), 100), shown) << "typed back at " << normalised;
            }
            // Products differ here, so the table says which behaviour holds: the current value is
            // kept, or the text reads as 0 and is clamped. From -60 to -6, that 0 becomes -6, the
            // top of the range.
            if (e.textWithoutNumberKeepsValue)
                EXPECT_NEAR (p->getValueForText ("no number"), p->getValue(), 1.0e-6) << "text without a number";
            else
                EXPECT_NEAR (p->getValueForText ("no number"), range.convertTo0to1 (juce::jlimit (x.min, x.max, 0.0f)), 1.0e-6)
                    << "JUCE's own parsing reads a text without a number as 0";
        }
    }

    auto* bypass = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[n]);
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), juce::String (bypassParamId));
    EXPECT_EQ (params[n]->getName (100), "Bypass");
    EXPECT_EQ (params[n]->getValue(), 0.0f);
    auto* program = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[n + 1]);
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (program->getParameterID(), juce::String (programParamId));
    EXPECT_EQ (params[n + 1]->getNumSteps(), 7);
}

void checkPrograms (const HostExpectation& e)
{
    HostedPlugin h (e);
    ASSERT_TRUE (h.loaded()) << h.error();
    auto& p = h.instance();
    ASSERT_EQ (p.getNumPrograms(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (p.getProgramName (i), e.programNames[i]);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    // Each program is selected from a different one (the wrapper ignores re-selecting the
    // current program), so values left over from the one before would show.
    for (int program : { 1, 2, 3, 4, 5, 6, 0 })
    {
        SCOPED_TRACE ("program " + juce::String (program + 1) + " " + describe (e.programs[(size_t) program]));
        EXPECT_TRUE (h.selectProgram (program)) << "values did not arrive";
        EXPECT_EQ (p.getCurrentProgram(), program);
        // The expectation is worked out again although selectProgram() has compared the same
        // values, so that a timeout is followed by the names of the parameters that are wrong.
        std::vector<float> expected;
        for (size_t i = 0; i < e.params.size(); ++i)
            expected.push_back (e.programValue (program, (int) i));
        expectValues (h, expected, "after selecting the program");
    }
}

void checkStateRoundTrip (const HostExpectation& e)
{
    auto h = std::make_unique<HostedPlugin> (e);
    ASSERT_TRUE (h->loaded()) << h->error();
    ASSERT_TRUE (h->selectProgram (2));
    h->applyActiveSettings(); // edited after the selection: the state must keep the edits
    h->settle();
    // The reference is what the host reads at this moment, not the table, so the check is about
    // the state alone. The edits sit on top of program 2, and a restore that merely selected the
    // program again would show.
    const auto saved = currentValues (*h);

    const auto input = noise ((int) (0.25 * h->sampleRate()), 0.3f);
    // settle() has just sent silence through the plug-in. Preparing here and again before the
    // later renders gives them the same starting point, which makes a limit of 1e-6 possible.
    h->prepare (h->sampleRate(), h->blockSize());
    const auto reference = h->render (input);
    const auto state = h->saveState();

    // The plug-in's own chunk: magic, length, XML text, closing zero.
    const auto chunk = HostedPlugin::pluginChunk (state);
    ASSERT_GT (chunk.getSize(), 9u);
    auto* bytes = static_cast<const juce::uint8*> (chunk.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), chunkMagic);
    // The wrapper appends its own private data after the processor's chunk.
    const auto textBytes = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    // The text starts after eight bytes of magic and length. A length of 100 puts it at 8 to 107
    // and the closing zero at 108, so the chunk needs 109 bytes. The checks below then show that
    // the length leaves out the zero: the byte before it is still text.
    ASSERT_LE (textBytes + 9, chunk.getSize());
    EXPECT_EQ (bytes[textBytes + 8], 0);
    EXPECT_NE (bytes[textBytes + 7], 0);
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MAVELO");
    EXPECT_EQ (xml->getIntAttribute ("program", -1), 2);
    EXPECT_EQ (xml->getNumChildElements(), (int) e.params.size());
    for (auto& p : e.params)
        EXPECT_NE (xml->getChildByAttribute ("id", p.id), nullptr) << p.id << " missing from the chunk";

    // Something else is played, then the project is restored.
    ASSERT_TRUE (h->selectProgram (5));
    auto between = noise ((int) (0.1 * h->sampleRate()), 0.5f, 2, 7);
    h->process (between);
    h->restoreState (state);
    EXPECT_TRUE (h->settle ([&] { return valuesMatch (*h, saved); }));
    expectValues (*h, saved, "after restoring into the same instance");
    EXPECT_EQ (h->instance().getCurrentProgram(), 2);
    h->prepare (h->sampleRate(), h->blockSize());
    EXPECT_LT (maxAbsDifference (h->render (input), reference), 1.0e-6f) << "restored sound differs";

    // A fresh instance, as when a project is opened.
    h.reset();
    HostedPlugin fresh (e);
    ASSERT_TRUE (fresh.loaded()) << fresh.error();
    // No program or setting is applied to this instance first, so the values can have come from
    // the state alone.
    fresh.restoreState (state);
    EXPECT_TRUE (fresh.settle ([&] { return valuesMatch (fresh, saved); }));
    expectValues (fresh, saved, "after restoring into a fresh instance");
    EXPECT_EQ (fresh.instance().getCurrentProgram(), 2);
    fresh.prepare (fresh.sampleRate(), fresh.blockSize());
    EXPECT_LT (maxAbsDifference (fresh.render (input), reference), 1.0e-6f) << "fresh instance sounds different";
}

void checkGarbageState (const HostExpectation& e)
{
    auto h = loadActive (e);
    ASSERT_TRUE (h->loaded()) << h->error();
    ASSERT_TRUE (h->selectProgram (3));
    h->applyActiveSettings();
    h->settle();
    const auto before = currentValues (*h);
    const auto input = noise ((int) (0.2 * h->sampleRate()), 0.3f);
    h->prepare (h->sampleRate(), h->blockSize());
    const auto reference = h->render (input);
    const auto state = h->saveState();
    const auto chunk = HostedPlugin::pluginChunk (state);
    ASSERT_GT (chunk.getSize(), 9u);

    juce::Random random (42);
    juce::MemoryBlock randomBytes (777);
    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = (char) random.nextInt (256);
    juce::MemoryBlock truncated (chunk.getData(), chunk.getSize() / 2);
    juce::MemoryBlock badMagic (chunk);
    // XOR with a nonzero constant changes the byte whatever it was, so the magic is certain to be
    // wrong.
    badMagic[0] = (char) (badMagic[0] ^ 0x5a);
    juce::MemoryBlock hugeLength (chunk);
    // The length is stored low byte first, so these bytes read as 0x7fffffff, or 2147483647, the
    // largest signed 32-bit value.
    hugeLength[4] = hugeLength[5] = hugeLength[6] = (char) 0xff;
    hugeLength[7] = (char) 0x7f;
    // Well-formed XML under a root name that is not ours, with known ids at their maximum and
    // program 6. Were it accepted, the values and the program, which is 3, would move visibly.
    juce::XmlElement other ("ZORAVEL");
    other.setAttribute ("program", 6);
    for (auto& p : e.params)
    {
        auto* child = other.createNewChildElement ("PARAM");
        child->setAttribute ("id", p.id);
        child->setAttribute ("value", (double) p.max);
    }
    juce::XmlElement notXmlOfOurs ("MAVELO_X");
    notXmlOfOurs.setAttribute ("program", 6);

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "random bytes", randomBytes },
        { "half a chunk", truncated },
        { "wrong magic", badMagic },
        { "length beyond the data", hugeLength },
        { "another state type", binaryXml (other) },
        { "another root element", binaryXml (notXmlOfOurs) },
        { "one zero byte", juce::MemoryBlock (1, true) },
    };
    for (auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        h->restoreState (HostedPlugin::withPluginChunk (state, bytes));
        // No condition is given because nothing is expected to change; the three steps give an
        // unwanted change time to show. The cases share one instance, so each must leave it as the
        // one before did.
        h->settle();
        expectValues (*h, before, "after a corrupt chunk");
        EXPECT_EQ (h->instance().getCurrentProgram(), 3);
        h->prepare (h->sampleRate(), h->blockSize());
        EXPECT_LT (maxAbsDifference (h->render (input), reference), 1.0e-6f);
    }
    // The wrapper's trailer (private data length and marker) damaged in front of an intact
    // chunk of ours: no crash, and the chunk's values come back.
    {
        const size_t marker = std::strlen ("JUCEPrivateData");
        // Keeps the unsigned subtractions below from wrapping past zero.
        ASSERT_GT (chunk.getSize(), marker + 24);
        // The length takes the eight bytes in front of the 15-character marker at the very end. In
        // a chunk of 1000 bytes it starts at 977 and the marker at 985.
        const size_t lengthAt = chunk.getSize() - marker - 8;
        const juce::uint64 fits = chunk.getSize() - marker - 16;
        // The lengths run from none at all to values near the limits of 64 bits, where adding 1 to
        // the last one wraps to 0. The trace prints them as signed, so that last one appears as
        // -1.
        for (juce::uint64 length : { (juce::uint64) 0, fits + 1, (juce::uint64) 1 << 63, ~(juce::uint64) 0 })
        {
            SCOPED_TRACE ("trailer length " + juce::String ((juce::int64) length));
            juce::MemoryBlock damaged (chunk);
            for (int b = 0; b < 8; ++b)
                damaged[lengthAt + (size_t) b] = (char) ((length >> (8 * b)) & 0xff);
            // Unlike the cases above, this chunk must be loaded. Moving to another program first
            // makes the return of the values proof of that, and not of values merely left in
            // place.
            ASSERT_TRUE (h->selectProgram (5));
            h->restoreState (HostedPlugin::withPluginChunk (state, damaged));
            h->settle ([&] { return valuesMatch (*h, before); });
            expectValues (*h, before, "after a damaged wrapper trailer");
            EXPECT_EQ (h->instance().getCurrentProgram(), 3);
            h->prepare (h->sampleRate(), h->blockSize());
            EXPECT_LT (maxAbsDifference (h->render (input), reference), 1.0e-6f);
        }
    }

    // A host blob that is not a hosted state at all.
    h->restoreState (randomBytes);
    h->settle();
    expectValues (*h, before, "after a host blob of noise");

    // A readable chunk of the right type whose values no parameter can take: whatever is
    // kept, every parameter stays a legal number and the sound stays finite and audible.
    juce::XmlElement hostile ("MAVELO");
    hostile.setAttribute ("program", 99);
    const char* nonsense[] = { "nan", "inf", "-inf", "1e30", "-1e30", "banana" };
    for (size_t i = 0; i < e.params.size(); ++i)
    {
        auto* child = hostile.createNewChildElement ("PARAM");
        child->setAttribute ("id", e.params[i].id);
        // The six texts go round the parameters in turn, so the seventh parameter gets "nan"
        // again.
        child->setAttribute ("value", nonsense[i % 6]);
    }
    h->restoreState (HostedPlugin::withPluginChunk (state, binaryXml (hostile)));
    h->settle();
    for (auto& p : e.params)
    {
        const float v = h->value (p.id);
        EXPECT_TRUE (std::isfinite (v) && v >= p.min - tolerance (p) && v <= p.max + tolerance (p))
            << p.id << " = " << v << " after a chunk of nonsense values";
    }
    EXPECT_EQ (h->instance().getCurrentProgram(), 6) << "a saved program index is clamped";
    h->prepare (h->sampleRate(), h->blockSize());
    const auto out = h->render (input);
    EXPECT_TRUE (allFinite (out));
    // Measures the second half only, to leave out the start of the render. The input noise lies
    // near -15 dB, so -60 dB is far below any ordinary level change.
    EXPECT_GT (rmsDb (out, 0, out.getNumSamples() / 2, out.getNumSamples() / 2), -60.0)
        << "nonsense values silenced the plug-in";
}

void checkRatesAndBlockSizes (const HostExpectation& e)
{
    auto h = loadActive (e);
    ASSERT_TRUE (h->loaded()) << h->error();
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto input = noise (20000, 0.3f, 2, 3); // no block size divides it
        h->prepare (rate, 512);
        // One reference for each rate, in blocks of 512, serves the sizes below. Cut into 512s,
        // 20000 samples end with a block of 32, and cut into 8192s with one of 3616, so short last
        // blocks are covered as well.
        const auto reference = h->render (input);
        ASSERT_TRUE (allFinite (reference));
        EXPECT_GT (rmsDb (reference, 0, 0, reference.getNumSamples()), -60.0) << "silent at " << rate;
        for (int blockSize : { 1, 32, 512, 8192 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            h->prepare (rate, blockSize);
            EXPECT_DOUBLE_EQ (h->instance().getSampleRate(), rate);
            const auto out = h->render (input);
            EXPECT_TRUE (allFinite (out));
            // A product that is not marked as independent of the block size is held only to finite
            // output.
            if (e.blockSizeInvariant)
                EXPECT_LT (maxAbsDifference (out, reference), 1.0e-6f);
            // Blocks shorter than the prepared maximum, of changing length.
            h->prepare (rate, blockSize);
            auto ragged = input;
            juce::MidiBuffer midi;
            for (int pos = 0, len = 1; pos < ragged.getNumSamples(); pos += len, len = len * 3 % 509 + 1)
            {
                // The lengths start 1, 4, 13, 40, 121, 364, 75 when nothing limits them. The next
                // length grows from the limited one: with blocks of 32 the fourth becomes 32. The
                // formula gives at least 1, so the loop moves on. processBlock() is called
                // directly because process() cuts equal blocks.
                len = juce::jmin (len, blockSize, ragged.getNumSamples() - pos);
                juce::AudioBuffer<float> view (ragged.getArrayOfWritePointers(), 2, pos, len);
                h->instance().processBlock (view, midi);
            }
            EXPECT_TRUE (allFinite (ragged));
            if (e.blockSizeInvariant)
                EXPECT_LT (maxAbsDifference (ragged, reference), 1.0e-6f) << "ragged blocks";
        }
    }
}

void checkLayouts (const HostExpectation& e)
{
    auto h = loadActive (e);
    ASSERT_TRUE (h->loaded()) << h->error();
    auto& p = h->instance();
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    p.releaseResources();
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_EQ (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())), e.monoToStereo);
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));

    const auto mono = noise (9000, 0.3f, 1, 5);
    // The same signal on both sides lets the left output of the stereo run stand as the reference
    // for the mono run.
    juce::AudioBuffer<float> dual (2, mono.getNumSamples());
    dual.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    dual.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());

    ASSERT_TRUE (h->prepare (48000.0, 512, 2));
    const auto stereoOut = h->render (dual);
    ASSERT_TRUE (h->prepare (48000.0, 512, 1)) << "mono layout refused";
    EXPECT_EQ (p.getTotalNumInputChannels(), 1);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
    const auto monoOut = h->render (mono);
    EXPECT_TRUE (allFinite (monoOut));
    EXPECT_GT (rmsDb (monoOut, 0, 0, monoOut.getNumSamples()), -60.0);
    if (e.monoMatchesStereo)
        EXPECT_LT (maxAbsDifference (monoOut, stereoOut), 1.0e-6f) << "mono differs from stereo's left";

    if (e.monoToStereo)
    {
        p.releaseResources();
        // Set directly because prepare() gives input and output the same channel set.
        ASSERT_TRUE (p.setBusesLayout (layout (Set::mono(), Set::stereo())));
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, mono.getNumSamples());
        // The right channel starts silent, so a signal found there afterwards was written by the
        // plug-in.
        buffer.clear();
        buffer.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
        h->process (buffer);
        EXPECT_TRUE (allFinite (buffer));
        EXPECT_GT (rmsDb (buffer, 1, 0, buffer.getNumSamples()), -60.0) << "right output silent";

        // Bypassed, a mono track comes out as itself on both sides, not on the left alone.
        buffer.clear();
        buffer.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
        h->setBypassed (true);
        h->process (buffer);
        h->setBypassed (false);
        for (int c = 0; c < 2; ++c)
        {
            // Moving the pointer array along by c gives a one-channel view of that side without
            // copying, which maxAbsDifference() can compare with the mono input.
            juce::AudioBuffer<float> side (buffer.getArrayOfWritePointers() + c, 1, mono.getNumSamples());
            EXPECT_EQ (maxAbsDifference (side, mono), 0.0f) << "bypassed output channel " << c;
        }
    }
    ASSERT_TRUE (h->prepare (48000.0, 512, 2)) << "stereo again";
    // Going through the other layouts and back must leave no trace in the stereo sound.
    EXPECT_LT (maxAbsDifference (h->render (dual), stereoOut), 1.0e-6f);
}

void checkNonFiniteInput (const HostExpectation& e)
{
    auto h = loadActive (e);
    ASSERT_TRUE (h->loaded()) << h->error();
    const double rate = h->sampleRate();
    // At 48 kHz this is sample 4900, which in blocks of 512 lies 292 samples into the tenth block.
    const int bad = (int) (0.1 * rate) + 100; // inside a block, not at its start
    const int n = bad + 512 + (int) ((e.settleSeconds + 0.1) * rate);
    auto input = sine (997.0, rate, n, 0.25f);
    input.addFrom (0, 0, noise (n, 0.05f, 1, 9), 0, 0, n);

    h->prepare (rate, h->blockSize());
    const auto reference = h->render (input);
    ASSERT_TRUE (allFinite (reference));

    auto poisoned = input;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The left channel gets single bad samples, with both infinities side by side because their
    // sum is NaN. The right one gets 512 bad samples in a row, so a brief fault and a lasting one
    // are tried in one run.
    poisoned.setSample (0, bad, nan);
    poisoned.setSample (0, bad + 50, inf);
    poisoned.setSample (0, bad + 51, -inf);
    for (int i = bad; i < bad + 512; ++i)
        poisoned.setSample (1, i, i % 2 ? nan : inf);

    h->prepare (rate, h->blockSize());
    const auto out = h->render (poisoned);
    EXPECT_TRUE (allFinite (out)) << "non-finite samples reached the host";

    // The sound comes back: once the product has settled after the bad stretch, it plays as
    // if nothing had happened.
    const int from = bad + 512 + (int) (e.settleSeconds * rate);
    const int len = n - from;
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + juce::String (c));
        // The level shows whether the channel came back at all, and the limit on single samples
        // below shows whether it plays the same signal. NaN would pass jmax unnoticed, but
        // allFinite() has covered that above.
        EXPECT_NEAR (rmsDb (out, c, from, len), rmsDb (reference, c, from, len), 0.1) << "did not recover";
        float d = 0.0f;
        for (int i = from; i < n; ++i)
            d = juce::jmax (d, std::abs (out.getSample (c, i) - reference.getSample (c, i)));
        EXPECT_LT (d, 1.0e-3f);
    }
}

void checkDoublePrecision (const HostExpectation& e)
{
    auto h = loadActive (e);
    ASSERT_TRUE (h->loaded()) << h->error();
    auto& p = h->instance();
    ASSERT_TRUE (p.supportsDoublePrecisionProcessing());
    const auto input = noise (6000, 0.3f, 2, 17);
    h->prepare (48000.0, 512);
    const auto floatOut = h->render (input);

    p.releaseResources();
    // The precision has to change between releasing and preparing, since prepareToPlay() sets the
    // plug-in up for the one then in force.
    p.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<double> buffer;
    buffer.makeCopyOf (input);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < buffer.getNumSamples(); pos += 512)
    {
        const int len = juce::jmin (512, buffer.getNumSamples() - pos);
        juce::AudioBuffer<double> view (buffer.getArrayOfWritePointers(), 2, pos, len);
        p.processBlock (view, midi);
    }
    double d = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
            d = juce::jmax (d, std::abs (buffer.getSample (c, i) - (double) floatOut.getSample (c, i)));
        }
    EXPECT_LT (d, 1.0e-6) << "double buffers sound different from float ones";
    p.releaseResources();
    p.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
}

void checkBypass (const HostExpectation& e)
{
    // Through the host's bypass the output is the input exactly `latencySamples` late, from the
    // block the switch reaches (a product with latency may fade for up to 20 ms first, its line
    // holding what came in while it processed), in both layouts and precisions. Without latency
    // that is JUCE's own pass-through, untouched from the first bypassed sample.
    auto h = loadActive (e);
    ASSERT_TRUE (h->loaded()) << h->error();
    ASSERT_NE (h->bypassParameter(), nullptr);
    const int latency = e.latencySamples;
    // 960 samples are 20 ms at 48 kHz, the rate prepared below. Without latency no fade is allowed
    // for, and the comparison starts at the switch itself.
    const int fade = latency > 0 ? 960 : 0;
    // The switch comes at sample 12388, after a block of only 100 samples. The next run starts a
    // new block there, so the first bypassed sample is known exactly.
    const int switchAt = 24 * 512 + 100, total = switchAt + fade + latency + 9000;

    for (auto precision : { juce::AudioProcessor::singlePrecision, juce::AudioProcessor::doublePrecision })
        for (int channels : { 2, 1 })
        {
            const bool isDouble = precision == juce::AudioProcessor::doublePrecision;
            SCOPED_TRACE (juce::String (channels) + " channel(s), " + (isDouble ? "double" : "float"));
            ASSERT_TRUE (h->prepare (48000.0, 512, channels, precision));
            ASSERT_EQ (h->instance().getLatencySamples(), latency);
            const auto input = noise (total, 0.4f, channels, 29);
            juce::AudioBuffer<double> out;
            out.makeCopyOf (input);

            auto run = [&] (int from, int to) {
                if (isDouble)
                {
                    juce::AudioBuffer<double> part (out.getArrayOfWritePointers(), channels, from, to - from);
                    h->process (part);
                }
                else
                {
                    // The float path goes through a copy, while the double path works on `out`
                    // directly. Input and plug-in output are floats here, which a double holds
                    // exactly, so the conversions cannot disturb the exact comparison below.
                    juce::AudioBuffer<float> part (channels, to - from);
                    for (int c = 0; c < channels; ++c)
                        for (int i = from; i < to; ++i)
                            part.setSample (c, i - from, (float) out.getSample (c, i));
                    h->process (part);
                    for (int c = 0; c < channels; ++c)
                        for (int i = from; i < to; ++i)
                            out.setSample (c, i, (double) part.getSample (c, i - from));
                }
            };
            h->setBypassed (false);
            run (0, switchAt);
            h->setBypassed (true);
            run (switchAt, total);
            // Switched off again so that the next layout or precision starts with the product
            // processing.
            h->setBypassed (false);

            int wrong = 0, first = -1;
            for (int c = 0; c < channels; ++c)
                for (int i = switchAt + fade; i < total; ++i)
                    if (out.getSample (c, i) != (double) input.getSample (c, i - latency))
                    {
                        first = first < 0 ? i : juce::jmin (first, i);
                        ++wrong;
                    }
            EXPECT_EQ (wrong, 0) << "bypassed samples not the input " << latency << " samples late, the first at "
                                 << first << " (switched at " << switchAt << ")";
        }
    h->prepare (48000.0, 512, 2);
}
} // namespace mavelo::host
