/*
 * The plug-in processor: it listens to the passing audio, feeds a mono mix to the analyser and
 * leaves the sound itself unchanged. Four parameters, held in the value tree state, are copied
 * into the analyser's atomics with each block while listening. Presets and saved sessions only
 * change the parameters, so they reach the analyser by that same route. prepareToPlay must have
 * run before any block is analysed.
 */
#include "Zoravel.h"

namespace mavelo
{

const std::array<const char*, 7> Zoravel::presetNames {
    "P1 Forest Rain", "P2 Deep Sea Breath", "P3 Canyon Wind", "P4 Morning Birdsong",
    "P5 Tidal Harmony", "P6 Aurora Glow", "P7 Triad Resonance"
};

// The columns follow parameterIds: bass in percent, low and high limit in Hz, memory in seconds.
// setCurrentProgram pairs them by index.
const std::array<std::array<float, 4>, 7> Zoravel::presetValues { {
    { 50.0f, 50.0f, 2100.0f, 0.0f },
    { 90.0f, 40.0f, 1200.0f, 0.0f },
    { 20.0f, 120.0f, 4000.0f, 0.0f },
    { 10.0f, 200.0f, 5000.0f, 20.0f },
    { 50.0f, 60.0f, 2100.0f, 30.0f },
    { 40.0f, 50.0f, 2500.0f, 60.0f },
    { 36.9f, 39.6f, 1926.0f, 0.0f },
} };

const std::array<const char*, 4> Zoravel::parameterIds { "bass", "low", "high", "memory" };

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeParameter (const char* id, const char* name, float min,
                                                          float max, float skew, float defaultValue,
                                                          const char* suffix)
{
    // Captured by value, as the text function outlives this call.
    const juce::String tail (suffix);
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (min, max, 0.0f, skew), defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [tail] (float v, int) { return juce::String ((double) v, 0) + tail; }));
}

juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    l.add (makeParameter ("bass", "Bass Weight", 0.0f, 100.0f, 1.0f, 50.0f, " %"));
    l.add (makeParameter ("low", "Low Limit", 30.0f, 250.0f, 1.0f, 50.0f, " Hz"));
    // The skew of 0.5 gives the lower frequencies more travel: the middle of the range is 500 +
    // 4500 * 0.25 = 1625 Hz.
    l.add (makeParameter ("high", "High Limit", 500.0f, 5000.0f, 0.5f, 2100.0f, " Hz"));
    l.add (makeParameter ("memory", "Memory", 0.0f, 60.0f, 1.0f, 0.0f, " s"));
    return l;
}
} // namespace

Zoravel::Zoravel()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "ZORAVEL", layout()),
      analyser (std::make_unique<ChromaAnalyser>())
{
    // Looked up once, so the audio thread reads plain atomics instead of searching by name. Each
    // id must exist in layout(), since an unknown one yields a null pointer that analyse would
    // dereference.
    for (size_t i = 0; i < parameterIds.size(); ++i)
        rawValues[i] = apvts.getRawParameterValue (parameterIds[i]);
}

Zoravel::~Zoravel() = default;

void Zoravel::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    analyser->prepareAnalyser (sampleRate);
    // The scratch is allocated here to keep the audio thread free of allocations; at least 32
    // samples keep the chunk size positive even if the host announces 0.
    monoScratch.assign ((size_t) std::max (32, samplesPerBlock), 0.0f);
}

void Zoravel::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { analyse (buffer); }
void Zoravel::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { analyse (buffer); }

template <typename Sample>
void Zoravel::analyse (const juce::AudioBuffer<Sample>& buffer) noexcept
{
    // While listening is off, nothing reaches the analyser, so a pending reset also waits until it
    // is on again.
    if (! listening.load (std::memory_order_relaxed))
        return;

    // The parameter is a percentage and the analyser wants a factor: 50 becomes 0.5.
    analyser->bassWeight.store (rawValues[0]->load() / 100.0, std::memory_order_relaxed);
    analyser->lowLimit.store (rawValues[1]->load(), std::memory_order_relaxed);
    analyser->highLimit.store (rawValues[2]->load(), std::memory_order_relaxed);
    analyser->memorySeconds.store (rawValues[3]->load(), std::memory_order_relaxed);

    const int n = buffer.getNumSamples();
    // Before the first prepare there is no scratch: nothing can be analysed yet.
    if (n < 1 || monoScratch.empty())
        return;

    const int channels = buffer.getNumChannels();
    const Sample* left = channels > 0 ? buffer.getReadPointer (0) : nullptr;
    const Sample* right = channels > 1 ? buffer.getReadPointer (1) : nullptr;
    // Two or more channels use the mean of the first two, a single one passes as it is, and none
    // counts as silence.
    const double divisor = channels >= 2 ? 2.0 : 1.0;
    const int chunk = (int) monoScratch.size();

    // A block longer than announced is split to fit the scratch: 1000 samples with a chunk of 512
    // go in as 512 and 488. The analyser keeps its state between calls, so the split does not
    // alter the result.
    for (int start = 0; start < n; start += chunk)
    {
        const int len = std::min (chunk, n - start);
        float* mono = monoScratch.data();
        for (int i = 0; i < len; ++i)
        {
            double sum = left != nullptr ? (double) left[start + i] : 0.0;
            if (right != nullptr)
                sum += (double) right[start + i];
            mono[i] = (float) (sum / divisor);
        }
        analyser->pushSamples (mono, len);
    }
}

void Zoravel::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;
    currentProgram.store (index);
    for (size_t i = 0; i < parameterIds.size(); ++i)
        if (auto* p = apvts.getParameter (parameterIds[i]))
            p->setValueNotifyingHost (p->convertTo0to1 (presetValues[(size_t) index][i]));
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String Zoravel::getProgramName (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return {};
    return presetNames[(size_t) index];
}

void Zoravel::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    // The program number is no parameter, so it is added to the copied tree and the live state
    // stays as it is.
    state.setProperty ("program", currentProgram.load(), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void Zoravel::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    // Only the key detector's own chunk: another plug-in's state must not overwrite ours.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("ZORAVEL"))
        return;
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;
    // A missing number reads as 0 and one out of range is clamped. The preset itself is not
    // applied: the parameter values come from the saved tree, so settings changed after choosing a
    // preset survive.
    currentProgram.store (juce::jlimit (0, getNumPrograms() - 1, (int) tree.getProperty ("program", 0)));
    // replaceState wants the tree's own type; the tag may differ in case.
    juce::ValueTree own (apvts.state.getType());
    own.copyPropertiesAndChildrenFrom (tree, nullptr);
    apvts.replaceState (own);
}

bool Zoravel::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Input and output must match, either both stereo or both disabled; mono is refused.
    const auto out = layouts.getMainOutputChannelSet();
    return layouts.getMainInputChannelSet() == out
           && (out.isDisabled() || out == juce::AudioChannelSet::stereo());
}

juce::AudioProcessorEditor* Zoravel::createEditor() { return createZoravelEditor (*this); }

} // namespace mavelo

// Entry point the JUCE plug-in wrapper calls for each instance; the caller owns the returned
// processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new mavelo::Zoravel(); }
