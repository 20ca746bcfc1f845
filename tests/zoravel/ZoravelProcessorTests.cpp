// The key detector's processor in process: what reaches the analyser, settings, programs,
// value texts and the state chunk.

#include "Zoravel.h"

#include <gtest/gtest.h>

using mavelo::Zoravel;

namespace
{
// Constructs the processor and prepares it at once; listening stays as the processor left it, so a
// test that wants audio analysed sets it itself.
struct Prepared
{
    explicit Prepared (double rate = 44100.0, int block = 512) { z.prepareToPlay (rate, block); }
    Zoravel z;
};

// Sample i of channel c is scale * (i + 1) * (c + 1), so a value found later in the scratch tells
// which input sample it came from. Counting from 1 keeps a real first sample distinct from a
// cleared one, and at scale 1 the values are whole numbers that float holds exactly, which allows
// EXPECT_EQ.
juce::AudioBuffer<float> ramp (int channels, int n, float scale = 1.0f)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, scale * (float) (i + 1) * (float) (c + 1));
    return b;
}

void process (Zoravel& z, juce::AudioBuffer<float>& b)
{
    juce::MidiBuffer midi;
    z.processBlock (b, midi);
}

float value (Zoravel& z, const char* id) { return z.apvts.getRawParameterValue (id)->load(); }

// Takes v in the parameter's own units and sends it through the normalised 0 to 1 range, as a host
// would. That round trip can cost a little float precision, so values set this way are compared
// with EXPECT_NEAR.
void setValue (Zoravel& z, const char* id, float v)
{
    auto* p = z.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (v));
}

// Wraps XML in the same binary form that getXmlFromBinary reads, so a test can edit a state and
// hand it back as a chunk.
juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock m;
    juce::AudioProcessor::copyXmlToBinary (xml, m);
    return m;
}
} // namespace

TEST (ZoravelProcessor, ChunksOfTheScratchReachTheAnalyser)
{
    // The block handed over below is longer than the prepared 512, which forces processBlock to
    // split it.
    Prepared p (44100.0, 512);
    ASSERT_EQ (p.z.monoScratch.size(), 512u);
    p.z.listening = true;
    auto b = ramp (1, 2000);
    process (p.z, b);
    // 2000 input samples in all; the scratch holds the last chunk (464) over the tail of the
    // third (512): 512, 512, 512, 464.
    EXPECT_EQ (p.z.analyser->samplesSinceReset * p.z.analyser->decimationFactor + p.z.analyser->decimationPhase, 2000);
    // The last chunk starts at input index 3 * 512 = 1536, and the ramp holds index + 1 there.
    EXPECT_EQ (p.z.monoScratch[0], 1537.0f);
    EXPECT_EQ (p.z.monoScratch[463], 2000.0f);
    // Past the 464 new samples the third chunk is still in place: it began at index 1024, so slot
    // 464 holds 1024 + 465 = 1489.
    EXPECT_EQ (p.z.monoScratch[464], 1024.0f + 465.0f);
    EXPECT_EQ (p.z.monoScratch[511], 1536.0f);

    Prepared tiny (44100.0, 8);
    EXPECT_EQ (tiny.z.monoScratch.size(), 32u) << "at least 32";
}

TEST (ZoravelProcessor, MonoMixOfTheFirstTwoChannels)
{
    // expectedAtOne is the mix where channel 0 holds 1. Two channels give (1 + 2) / 2 = 1.5; with
    // three it stays 1.5, where averaging them all would give 2.
    struct Case { int channels; float expectedAtOne; };
    // ramp: channel c holds (i + 1) (c + 1)
    const Case cases[] = { { 1, 1.0f }, { 2, 1.5f }, { 3, 1.5f }, { 4, 1.5f } };
    for (const auto& c : cases)
    {
        Prepared p;
        p.z.listening = true;
        auto b = ramp (c.channels, 100);
        // A deep copy taken before processing, as processBlock works on b in place.
        const auto before = b;
        process (p.z, b);
        EXPECT_EQ (p.z.monoScratch[0], c.expectedAtOne) << c.channels;
        EXPECT_EQ (p.z.monoScratch[99], 100.0f * c.expectedAtOne) << c.channels;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ (b.getSample (ch, i), before.getSample (ch, i)) << "the audio is never written";
    }
    Prepared none;
    none.z.listening = true;
    // A leftover value, so that reading 0 afterwards proves the scratch was written and not merely
    // untouched.
    none.z.monoScratch[0] = 5.0f;
    juce::AudioBuffer<float> empty (0, 64);
    process (none.z, empty);
    EXPECT_EQ (none.z.monoScratch[0], 0.0f) << "no channels: zeros";

    // The double overload must reach the same float scratch: (0.25 + 0.5) / 2 = 0.375, which is
    // exact in binary and can be compared with EXPECT_EQ.
    Prepared dbl;
    dbl.z.listening = true;
    juce::AudioBuffer<double> d (2, 10);
    for (int i = 0; i < 10; ++i)
    {
        d.setSample (0, i, 0.25);
        d.setSample (1, i, 0.5);
    }
    juce::MidiBuffer midi;
    dbl.z.processBlock (d, midi);
    EXPECT_EQ (dbl.z.monoScratch[9], 0.375f);
}

TEST (ZoravelProcessor, SettingsFollowOnlyWhileListening)
{
    Prepared p;
    setValue (p.z, "bass", 80.0f);
    setValue (p.z, "low", 100.0f);
    setValue (p.z, "high", 3000.0f);
    setValue (p.z, "memory", 12.0f);
    auto b = ramp (2, 256, 0.001f);
    process (p.z, b);
    // These four are the parameter defaults in the analyser's units, bass 50 % being 0.5: the
    // values set above have not been passed on yet.
    EXPECT_EQ (p.z.analyser->bassWeight.load(), 0.5);
    EXPECT_EQ (p.z.analyser->lowLimit.load(), 50.0);
    EXPECT_EQ (p.z.analyser->highLimit.load(), 2100.0);
    EXPECT_EQ (p.z.analyser->memorySeconds.load(), 0.0);
    EXPECT_EQ (p.z.analyser->samplesSinceReset, 0) << "nothing fed while not listening";

    p.z.listening = true;
    process (p.z, b);
    // The next block after listening is switched on carries the settings over, with percent turned
    // into a fraction: 80 becomes 0.8.
    EXPECT_NEAR (p.z.analyser->bassWeight.load(), 0.8, 1e-6);
    EXPECT_NEAR (p.z.analyser->lowLimit.load(), 100.0, 1e-3);
    EXPECT_NEAR (p.z.analyser->highLimit.load(), 3000.0, 1e-2);
    EXPECT_NEAR (p.z.analyser->memorySeconds.load(), 12.0, 1e-4);
    // The analyser counts decimated samples: 256 inputs at a factor of 4 make 64. The first block
    // would have doubled that had it been fed.
    EXPECT_EQ (p.z.analyser->samplesSinceReset, 64);
}

TEST (ZoravelProcessor, Programs)
{
    Zoravel z;
    EXPECT_EQ (z.getNumPrograms(), 7);
    EXPECT_EQ (z.getProgramName (0), "P1 Forest Rain");
    EXPECT_EQ (z.getProgramName (6), "P7 Triad Resonance");
    EXPECT_EQ (z.getProgramName (7), "");
    EXPECT_EQ (z.getProgramName (-1), "");

    z.setCurrentProgram (6);
    EXPECT_EQ (z.getCurrentProgram(), 6);
    EXPECT_NEAR (value (z, "bass"), 36.9f, 1e-3);
    EXPECT_NEAR (value (z, "low"), 39.6f, 1e-3);
    EXPECT_NEAR (value (z, "high"), 1926.0f, 0.05);
    EXPECT_EQ (value (z, "memory"), 0.0f);

    // Program 3 is the baseline. An index outside 0 to 6 must leave both the current program and
    // its four values alone, and 7 is the first one past the end.
    z.setCurrentProgram (3);
    for (int ignored : { 7, -1, 100 })
    {
        z.setCurrentProgram (ignored);
        EXPECT_EQ (z.getCurrentProgram(), 3);
        EXPECT_NEAR (value (z, "bass"), 10.0f, 1e-3);
        EXPECT_NEAR (value (z, "low"), 200.0f, 1e-3);
        EXPECT_NEAR (value (z, "high"), 5000.0f, 0.05);
        EXPECT_NEAR (value (z, "memory"), 20.0f, 1e-3);
    }
}

TEST (ZoravelProcessor, ParameterTableAndValueTexts)
{
    Zoravel z;
    struct Row { const char* id; const char* name; float min, max, def; };
    const Row rows[] = { { "bass", "Bass Weight", 0, 100, 50 }, { "low", "Low Limit", 30, 250, 50 },
                         { "high", "High Limit", 500, 5000, 2100 }, { "memory", "Memory", 0, 60, 0 } };
    auto params = z.getParameters();
    // Fatal on mismatch, because the loop below indexes four entries.
    ASSERT_EQ (params.size(), 4);
    for (int i = 0; i < 4; ++i)
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), rows[i].id);
        EXPECT_EQ (p->getName (100), rows[i].name);
        // The unit is part of the value text, as the texts below show, so the label stays empty.
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->range.start, rows[i].min);
        EXPECT_EQ (p->range.end, rows[i].max);
        EXPECT_EQ (p->range.interval, 0.0f);
        EXPECT_EQ (p->get(), rows[i].def);
    }
    // "high" is skewed by 0.5: its middle is a quarter of the way up the range.
    auto* high = z.apvts.getParameter ("high");
    // A skew of 0.5 squares the proportion: 0.5 becomes 0.25, giving 500 + 1125 = 1625.
    EXPECT_NEAR (high->convertFrom0to1 (0.5f), 500.0f + 4500.0f * 0.25f, 1e-2);

    struct Text { const char* id; float v; const char* text; };
    // Texts keep at most two decimals and drop trailing zeros: 1234.5678 reads 1234.57, while 2100
    // has no decimal point.
    const Text texts[] = { { "high", 2100.0f, "2100 Hz" }, { "bass", 36.9f, "36.9 %" },
                           { "high", 1234.5678f, "1234.57 Hz" }, { "memory", 0.0f, "0 s" },
                           { "low", 39.6f, "39.6 Hz" } };
    for (const auto& t : texts)
    {
        auto* p = z.apvts.getParameter (t.id);
        EXPECT_EQ (p->getText (p->convertTo0to1 (t.v), 100), t.text);
    }
}

TEST (ZoravelProcessor, StateRoundTripAndForeignChunks)
{
    Zoravel a;
    a.setCurrentProgram (4);
    // Edited after the program is chosen, since choosing a program sets the parameters and would
    // overwrite it.
    setValue (a, "bass", 77.0f);
    juce::MemoryBlock state;
    a.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZORAVEL");
    EXPECT_EQ (xml->getIntAttribute ("program", -1), 4);

    Zoravel b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (b.getCurrentProgram(), 4);
    EXPECT_NEAR (value (b, "bass"), 77.0f, 1e-3);
    EXPECT_NEAR (value (b, "memory"), 30.0f, 1e-3);

    // Each call alters its own copy of the saved XML, so the cases stay independent; a null
    // program removes the attribute.
    auto variant = [&] (const juce::String& tag, const char* program) {
        juce::XmlElement e (*xml);
        e.setTagName (tag);
        if (program == nullptr)
            e.removeAttribute ("program");
        else
            e.setAttribute ("program", program);
        return chunkOf (e);
    };
    // applied tells whether the saved parameters should arrive. Where they do, bass is 77 even
    // with program 6, whose own bass is 36.9: the program number is restored without loading that
    // program's values.
    struct Case { const char* name; juce::MemoryBlock chunk; int program; bool applied; };
    const Case cases[] = {
        { "program 9 clamps to 6", variant ("ZORAVEL", "9"), 6, true },
        { "no program reads 0", variant ("ZORAVEL", nullptr), 0, true },
        { "the tag in another case", variant ("zoravel", "2"), 2, true },
        { "another root changes nothing", variant ("MAVELO", "5"), 1, false },
        { "garbage changes nothing", juce::MemoryBlock ("not a chunk", 11), 1, false },
    };
    for (const auto& c : cases)
    {
        Zoravel z;
        // Starting from program 1, with bass 90 and high 1200, makes an ignored chunk
        // distinguishable from an applied one and from a fresh processor at program 0.
        z.setCurrentProgram (1);
        z.setStateInformation (c.chunk.getData(), (int) c.chunk.getSize());
        EXPECT_EQ (z.getCurrentProgram(), c.program) << c.name;
        EXPECT_NEAR (value (z, "bass"), c.applied ? 77.0f : 90.0f, 1e-3) << c.name;
        EXPECT_NEAR (value (z, "high"), c.applied ? 2100.0f : 1200.0f, 0.05) << c.name;
    }
    Zoravel z;
    z.setStateInformation (nullptr, 0);
    EXPECT_EQ (z.getCurrentProgram(), 0);
}

TEST (ZoravelProcessor, ProcessBlockBeforePrepareReturns)
{
    Zoravel z;
    // Listening is on, so the empty analyser below cannot be explained by the listening switch.
    z.listening = true;
    auto b = ramp (2, 4096);
    const auto before = b;
    process (z, b);   // would spin on chunks of length 0
    EXPECT_EQ (z.analyser->samplesSinceReset, 0);
    EXPECT_EQ (b.getSample (1, 4095), before.getSample (1, 4095));
}

TEST (ZoravelProcessor, BusLayouts)
{
    Zoravel z;
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (z.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (z.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (z.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (z.checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
    // Asks the override directly; checkBusesLayoutSupported would first compare the number of
    // buses.
    EXPECT_TRUE (z.isBusesLayoutSupported (layout (Set::disabled(), Set::disabled())));
    EXPECT_EQ (z.getName(), "ZORAVEL");
    EXPECT_TRUE (z.supportsDoublePrecisionProcessing());
    EXPECT_EQ (z.getTailLengthSeconds(), 0.0);
}
