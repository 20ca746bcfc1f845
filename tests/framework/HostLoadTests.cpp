// The test product's VST3 bundle loaded through JUCE's own VST3 hosting: the wrapper must see
// the parameters with their texts, the seven programs and the state.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace
{
// Gives null both when the bundle holds no plug-in type and when creation fails, so callers must
// check. The instance comes back already prepared for 48 kHz and 512 samples, the block size that
// the helpers below play.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& formats)
{
    juce::OwnedArray<juce::PluginDescription> types;
    juce::VST3PluginFormat vst3;
    vst3.findAllTypesForFile (types, FRAMEWORKTESTPRODUCT_BUNDLE);
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = formats.createPluginInstance (*types[0], 48000.0, 512, error);
    if (instance != nullptr)
        instance->prepareToPlay (48000.0, 512);
    return instance;
}

// Parameter and program changes need both halves of this: blocks to carry them through the wrapper
// and a turn of the message loop to deliver what was posted. Playing blocks alone would leave the
// posted part waiting.
void processSilence (juce::AudioPluginInstance& p, int blocks = 2)
{
    juce::AudioBuffer<float> b (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        b.clear();
        p.processBlock (b, midi);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// A program selection reaches the host's cached values through the plug-in's own message thread,
// so how long it takes depends on the machine's load: keep playing silence until it has arrived.
template <typename Condition>
bool settle (juce::AudioPluginInstance& p, Condition arrived)
{
    // Each round runs the message loop for about 20 ms, so the wait ends after roughly four
    // seconds at the latest. The condition is tested before the first block, so a state that has
    // already arrived costs nothing. Callers may ignore the result, since their own expectations
    // then fail and show the values.
    for (int i = 0; i < 200 && ! arrived(); ++i)
        processSilence (p, 1);
    return arrived();
}

// Keyed by the name shown to the host, so a misspelt name looked up with [] yields a null pointer.
// The parameters belong to the plug-in instance, and the map must not outlive it.
std::map<juce::String, juce::AudioProcessorParameter*> byName (juce::AudioPluginInstance& p)
{
    std::map<juce::String, juce::AudioProcessorParameter*> m;
    for (auto* param : p.getParameters())
        m[param->getName (100)] = param;
    return m;
}

// Measures the gain actually applied to the left channel by comparing one sample well inside the
// block with the constant input. The input of 0.25 stays below full scale even at +12 dB, where it
// becomes about 0.995.
float gainOf (juce::AudioPluginInstance& p)
{
    juce::AudioBuffer<float> b (2, 512);
    for (int i = 0; i < 512; ++i)
        b.setSample (0, i, 0.25f), b.setSample (1, i, 0.25f);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
    return b.getSample (0, 300) / 0.25f;
}
} // namespace

class HostedFramework : public ::testing::Test
{
protected:
    // The formats must be registered before load can create anything. A fatal failure here keeps
    // the test body from running with a null plug-in.
    void SetUp() override
    {
        formats.addDefaultFormats();
        plugin = load (formats);
        ASSERT_NE (plugin, nullptr) << "bundle " << FRAMEWORKTESTPRODUCT_BUNDLE;
    }

    // Declared before the plug-in, so it is destroyed after it.
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (HostedFramework, ParametersWithTheirTexts)
{
    auto params = byName (*plugin);
    // The first five are the product's own parameters; JUCE's VST3 wrapper adds Bypass and Program
    // behind them.
    const juce::StringArray expected { "Frequency", "Gain", "Ratio", "Mode", "Shape", "Bypass", "Program" };
    ASSERT_EQ (plugin->getParameters().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (plugin->getParameters()[i]->getName (100), expected[i]);

    EXPECT_EQ (params["Frequency"]->getText (1.0f, 100), "20.0 kHz");
    EXPECT_EQ (params["Frequency"]->getText (0.0f, 100), "20.0 Hz");
    EXPECT_NEAR (params["Frequency"]->getValue(), 0.5f, 1e-4f) << "the skew centre sits at the middle";
    EXPECT_EQ (params["Gain"]->getCurrentValueAsText(), "0.0 dB");
    EXPECT_EQ (params["Ratio"]->getCurrentValueAsText(), "3.0:1");
    EXPECT_EQ (params["Mode"]->getCurrentValueAsText(), "OFF");
    EXPECT_EQ (params["Shape"]->getCurrentValueAsText(), "WARM");
    EXPECT_EQ (params["Shape"]->getNumSteps(), 4);
    EXPECT_EQ (params["Mode"]->getNumSteps(), 2);
    // Lower-case entry is accepted, and the text that comes back is the choice's own spelling.
    EXPECT_EQ (params["Mode"]->getText (params["Mode"]->getValueForText ("on"), 100), "ON");
    EXPECT_EQ (params["Shape"]->getText (params["Shape"]->getValueForText ("hard"), 100), "HARD");

    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "MAVELO");
    EXPECT_TRUE (plugin->getPluginDescription().category.contains ("Fx"));
    EXPECT_EQ (plugin->getPluginDescription().version, "0.2.0");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    // -6.02 dB is 10^(-6.02 / 20), or 0.500. The silence in between lets the change reach the
    // processor before the gain is measured.
    params["Gain"]->setValueNotifyingHost (params["Gain"]->getValueForText ("-6.02"));
    processSilence (*plugin);
    EXPECT_NEAR (gainOf (*plugin), 0.5f, 1e-3f);
}

TEST_F (HostedFramework, SevenProgramsSetTheirValues)
{
    ASSERT_EQ (plugin->getNumPrograms(), 7);
    EXPECT_EQ (plugin->getProgramName (0), "P1 Forest Rain");
    EXPECT_EQ (plugin->getProgramName (6), "P7 Triad Resonance");

    plugin->setCurrentProgram (6);
    auto params = byName (*plugin);
    // Waits for the program number and for two of its values, because they need not arrive
    // together.
    settle (*plugin, [&] { return plugin->getCurrentProgram() == 6 && params["Mode"]->getCurrentValueAsText() == "ON"
                                  && params["Frequency"]->getCurrentValueAsText() == "250 Hz"; });
    EXPECT_EQ (plugin->getCurrentProgram(), 6);
    EXPECT_NEAR (gainOf (*plugin), std::pow (10.0f, 12.0f / 20.0f), 1e-3f);
    EXPECT_EQ (params["Mode"]->getCurrentValueAsText(), "ON");
    EXPECT_EQ (params["Frequency"]->getCurrentValueAsText(), "250 Hz");
}

TEST_F (HostedFramework, StateTravelsToAFreshInstance)
{
    auto params = byName (*plugin);
    plugin->setCurrentProgram (3);
    settle (*plugin, [&] { return plugin->getCurrentProgram() == 3 && params["Shape"]->getCurrentValueAsText() == "FOLD"; });
    // The gain is moved only once the program has settled; otherwise the program's own values
    // could still arrive and replace it. The saved state thus holds a program number plus an edit
    // made after it.
    params["Gain"]->setValueNotifyingHost (params["Gain"]->getValueForText ("-12"));
    processSilence (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    auto fresh = load (formats);
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    auto freshParams = byName (*fresh);
    settle (*fresh, [&] { return fresh->getCurrentProgram() == 3 && freshParams["Shape"]->getCurrentValueAsText() == "FOLD"; });

    EXPECT_EQ (fresh->getCurrentProgram(), 3);
    EXPECT_NEAR (gainOf (*fresh), std::pow (10.0f, -12.0f / 20.0f), 1e-3f);
    EXPECT_EQ (freshParams["Shape"]->getCurrentValueAsText(), "FOLD");

    // The plug-in's own chunk sits, base64-encoded, inside the hosting side's state.
    auto hostXml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (hostXml, nullptr);
    // There are two layers: the outer XML is written by the hosting side, and the decoded text of
    // this child is again binary-wrapped XML, this time the plug-in's.
    auto* component = hostXml->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock chunk;
    chunk.fromBase64Encoding (component->getAllSubText());
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MAVELO");
    // The fallback of -1 keeps a missing attribute from passing as a program number.
    EXPECT_EQ (xml->getIntAttribute ("program", -1), 3);
    // One child for each of the product's own parameters; the wrapper's Bypass and Program are not
    // among them.
    EXPECT_EQ (xml->getNumChildElements(), 5);
}
