// Zoravel loaded from its bundle as a host loads it: identity, parameters, programs, the state
// chunk and the untouched audio path.

#include "HostFixture.h"

using namespace mavelo::host;

namespace
{
const HostExpectation& zoravel()
{
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = ZORAVEL_BUNDLE;
        x.className = "Zoravel";
        x.pluginCode = "Zrvl";
        x.textWithoutNumberKeepsValue = false;   // JUCE's default parsing, as the processor specifies
        // The last list in a row pairs values with their text: 1234.5678 becomes 1234.57 and 36.9
        // stays 36.9, so at most two decimals are shown and no trailing zeros. For high, 1625 is
        // 500 + 4500 * 0.5^2, the value at half travel.
        x.params = {
            { "bass", "Bass Weight", "", 0, 100, 50, 0, {}, "50 %", { { 36.9f, "36.9 %" }, { 100, "100 %" } } },
            { "low", "Low Limit", "", 30, 250, 50, 0, {}, "50 Hz", { { 39.6f, "39.6 Hz" } } },
            // skew 0.5: the middle of the control sits a quarter of the way up
            { "high", "High Limit", "", 500, 5000, 2100, 1625, {}, "2100 Hz", { { 1234.5678f, "1234.57 Hz" } } },
            { "memory", "Memory", "", 0, 60, 0, 0, {}, "0 s", { { 20, "20 s" } } },
        };
        x.programNames = { "P1 Forest Rain", "P2 Deep Sea Breath", "P3 Canyon Wind", "P4 Morning Birdsong",
                           "P5 Tidal Harmony", "P6 Aurora Glow", "P7 Triad Resonance" };
        // Columns are bass, low, high and memory; row p belongs to programNames[p], so the two
        // lists have to keep the same order. Row 0 holds the parameter defaults.
        const float values[7][4] = { { 50, 50, 2100, 0 }, { 90, 40, 1200, 0 }, { 20, 120, 4000, 0 },
                                     { 10, 200, 5000, 20 }, { 50, 60, 2100, 30 }, { 40, 50, 2500, 60 },
                                     { 36.9f, 39.6f, 1926, 0 } };
        for (size_t p = 0; p < 7; ++p)
            x.programs[p] = { { "bass", values[p][0] }, { "low", values[p][1] }, { "high", values[p][2] },
                              { "memory", values[p][3] } };
        return x;
    }();
    return e;
}

juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

template <typename Sample>
juce::AudioBuffer<Sample> noiseOf (int channels, int n, juce::uint32 seed)
{
    // nextDouble() lies in 0 to 1, 1 excluded, so samples run from -0.8 up to 0.8. The same seed
    // gives the same noise.
    juce::Random r ((juce::int64) seed);
    juce::AudioBuffer<Sample> b (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, (Sample) (r.nextDouble() * 1.6 - 0.8));
    return b;
}
} // namespace

TEST (ZoravelHost, IdentityAsTheHostSeesIt) { checkIdentity (zoravel()); }
TEST (ZoravelHost, ParameterTable) { checkParameterTable (zoravel()); }
TEST (ZoravelHost, ProgramsSetTheirValues) { checkPrograms (zoravel()); }

TEST (ZoravelHost, StereoAcceptedMonoRefused)
{
    HostedPlugin h (zoravel());
    ASSERT_TRUE (h.loaded()) << h.error();
    auto& p = h.instance();
    // Layouts may change only while the processor is released.
    p.releaseResources();
    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    // A refused layout must leave the old one in place, hence still two outputs.
    EXPECT_FALSE (p.setBusesLayout (layout (Set::mono(), Set::mono())));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ZoravelHost, OutputIsTheInputBitForBit)
{
    HostedPlugin h (zoravel());
    ASSERT_TRUE (h.loaded()) << h.error();
    auto& p = h.instance();
    // 7 and 1000 are no powers of two. With four rates and both precisions the seven sizes make 56
    // runs.
    const int blocks[] = { 1, 7, 64, 512, 1000, 4096, 8192 };
    juce::uint32 seed = 1;
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0 })
        for (int block : blocks)
            for (bool dbl : { false, true })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block) + (dbl ? " double" : " float"));
                // Release, set the precision, then prepare: the precision has to be settled before
                // prepareToPlay.
                p.releaseResources();
                p.setProcessingPrecision (dbl ? juce::AudioProcessor::doublePrecision : juce::AudioProcessor::singlePrecision);
                p.prepareToPlay (rate, block);
                // At least three blocks, and at least 2048 samples for small ones. Block 7 gives
                // 292 full blocks and a last one of 4, so a call shorter than the prepared size is
                // covered too.
                const int n = std::max (3 * block, 2048);
                juce::MidiBuffer midi;
                // Generic, so one body serves float and double. input stays untouched as the
                // reference while buffer is processed in place. ASSERT_EQ leaves only this lambda,
                // so the next combination still runs.
                auto check = [&] (auto input) {
                    auto buffer = input;
                    for (int start = 0; start < n; start += block)
                    {
                        const int len = std::min (block, n - start);
                        using B = decltype (input);
                        // view copies no samples: it points into buffer at start, so what
                        // processBlock writes is what the comparison sees.
                        B view (buffer.getArrayOfWritePointers(), 2, start, len);
                        p.processBlock (view, midi);
                    }
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << "sample " << i;
                };
                if (dbl)
                {
                    ASSERT_TRUE (p.supportsDoublePrecisionProcessing());
                    check (noiseOf<double> (2, n, seed++));
                }
                else
                    check (noiseOf<float> (2, n, seed++));
            }
}

TEST (ZoravelHost, StateRoundTripInAFreshInstance)
{
    juce::MemoryBlock state;
    {
        HostedPlugin h (zoravel());
        ASSERT_TRUE (h.loaded()) << h.error();
        // The program comes first, as selecting it sets the four parameters and would undo the two
        // edits. Bass and high then differ from program 5, while low and memory keep its values.
        ASSERT_TRUE (h.selectProgram (5));
        h.set ("bass", 12.5f);
        h.set ("high", 3333.0f);
        h.settle ([&] { return std::abs (h.value ("bass") - 12.5f) < 0.01f; });
        state = h.saveState();
        auto xml = juce::AudioProcessor::getXmlFromBinary (HostedPlugin::pluginChunk (state).getData(),
                                                          (int) HostedPlugin::pluginChunk (state).getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "ZORAVEL");
        // Edits do not change the program number. A missing attribute would read as -1, which is
        // no valid program.
        EXPECT_EQ (xml->getIntAttribute ("program", -1), 5);
    }
    HostedPlugin fresh (zoravel());
    ASSERT_TRUE (fresh.loaded()) << fresh.error();
    fresh.restoreState (state);
    EXPECT_TRUE (fresh.settle ([&] { return std::abs (fresh.value ("bass") - 12.5f) < 0.01f; }));
    EXPECT_NEAR (fresh.value ("bass"), 12.5f, 0.01f);
    EXPECT_NEAR (fresh.value ("low"), 50.0f, 0.01f);
    EXPECT_NEAR (fresh.value ("high"), 3333.0f, 0.5f);
    // Program 5 sets 60 and the default is 0, so a fresh instance can have this value only from
    // the state.
    EXPECT_NEAR (fresh.value ("memory"), 60.0f, 0.01f);
    EXPECT_EQ (fresh.instance().getCurrentProgram(), 5);

    // Another plug-in's chunk changes nothing.
    juce::XmlElement other ("MAVELO");
    // The program number, parameter id and value would be valid for Zoravel too; the root tag
    // alone tells that the chunk is not its own.
    other.setAttribute ("program", 1);
    auto* child = other.createNewChildElement ("PARAM");
    child->setAttribute ("id", "bass");
    child->setAttribute ("value", 99.0);
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (other, foreign);
    // The foreign chunk goes into the envelope of the real state, so it reaches the plug-in the
    // same way as its own.
    fresh.restoreState (HostedPlugin::withPluginChunk (state, foreign));
    fresh.settle();
    EXPECT_NEAR (fresh.value ("bass"), 12.5f, 0.01f);
    EXPECT_EQ (fresh.instance().getCurrentProgram(), 5);
}

TEST (ZoravelHost, OpensItsFramedBoard)
{
    HostedPlugin h (zoravel());
    ASSERT_TRUE (h.loaded()) << h.error();
    EXPECT_TRUE (h.instance().hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (h.instance().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // The board of 920 by 620 in its frame (natural 972 by 710) at the initial scale 0.84.
    EXPECT_EQ (editor->getWidth(), 816);
    // 972 * 0.84 = 816.48 and 710 * 0.84 = 596.4; whole pixels drop the fraction.
    EXPECT_EQ (editor->getHeight(), 596);
    // The editor refers to the processor, so it goes before the hosted plug-in does.
    editor.reset();
}
