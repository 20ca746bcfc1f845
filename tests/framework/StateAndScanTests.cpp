// Programs, the saved state chunk and the smart scan, with a listener standing in for the host.

#include "TestProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <random>

using namespace mavelo;
using mavelo::testing::TestProduct;

namespace
{
// Records what the host would be told.
struct HostSpy : juce::AudioProcessorListener
{
    // The spy registers itself here and unregisters in its destructor, so it must be declared
    // after the processor it watches, which then outlives it. Whatever happens before it is
    // constructed is not recorded.
    explicit HostSpy (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostSpy() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    // One notification can carry several flags, so program changes and parameter information
    // changes are counted separately.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
    {
        programChanges += d.programChanged ? 1 : 0;
        infoChanges += d.parameterInfoChanged ? 1 : 0;
    }
    // Depth counts the gestures open at this moment and maxDepth remembers the most at once. A
    // maximum of 1 means each gesture was closed before the next was opened.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        begins.push_back (index);
        ++depth;
        maxDepth = std::max (maxDepth, depth);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ends.push_back (index);
        --depth;
    }

    juce::AudioProcessor& processor;
    std::vector<int> changed, begins, ends;
    int programChanges = 0, infoChanges = 0, depth = 0, maxDepth = 0;
};

// Sets a plain value through the parameter's normalised range, without opening a change gesture,
// so gestures seen by a spy come from the processor.
void setValue (MaveloProcessor& p, const char* id, float v)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (v));
}

juce::MemoryBlock save (MaveloProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

// Lays a chunk out as the processor saves it: a magic number, the byte length of the text, the
// UTF-8 text and a closing zero. The length leaves out the header and the zero, so a chunk is 9
// bytes longer than its text.
juce::MemoryBlock chunkOf (const juce::String& xml)
{
    juce::MemoryBlock m;
    juce::MemoryOutputStream out (m, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return m;
}

void restore (MaveloProcessor& p, const juce::MemoryBlock& m) { p.setStateInformation (m.getData(), (int) m.getSize()); }

// Reads the bytes as little-endian whatever the machine's own order, since the layout of the chunk
// is fixed.
juce::uint32 le32 (const juce::MemoryBlock& m, size_t at)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (m.getData()) + at);
}

// Sends whole blocks of 512, so the total is rounded up: 20000 samples become 40 blocks, or 20480.
// The sine continues across the blocks of one call and starts at zero phase on the next; the right
// channel is 0.8 of the left.
void feed (MaveloProcessor& p, int samples, float amplitude, double freq, double rate)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> b (2, 512);
    for (int done = 0; done < samples; done += 512)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * (done + i) / rate);
            b.setSample (0, i, v);
            b.setSample (1, i, 0.8f * v);
        }
        p.processBlock (b, midi);
    }
}

// The position is cleared before listening begins, then the timer is started. The tests call
// timerCallback themselves, so they don't wait for the interval to pass.
void startScan (MaveloProcessor& p)
{
    p.captureWrite.store (0);
    p.scanState.store (ScanState::listening);
    p.startTimer (MaveloProcessor::scanTimerMs);
}
} // namespace

TEST (Programs, NamesAndCount)
{
    TestProduct p;
    EXPECT_EQ (p.getNumPrograms(), 7);
    EXPECT_EQ (p.getProgramName (0), "P1 Forest Rain");
    EXPECT_EQ (p.getProgramName (3), "P4 Morning Birdsong");
    EXPECT_EQ (p.getProgramName (6), "P7 Triad Resonance");
    EXPECT_EQ (p.getProgramName (7), "");
    EXPECT_EQ (p.getProgramName (-1), "");
    // Renaming is accepted and ignored: the program names are fixed.
    p.changeProgramName (2, "Mine");
    EXPECT_EQ (p.getProgramName (2), "P3 Canyon Wind");
}

TEST (Programs, SelectionSetsEveryParameterWithoutGestures)
{
    TestProduct p;
    HostSpy host (p);

    struct Case
    {
        int program;
        float freq, gain, ratio, mode, shape;
    };
    const Case cases[] = {
        { 1, 1000.0f, -3.0f, 3.0f, 0.0f, 1.0f },   // the later pair for one id wins
        { 2, 20000.0f, 0.0f, 1.0f, 0.0f, 1.0f },   // clamped; an unknown id is ignored
        { 3, 1000.0f, 0.0f, 3.0f, 1.0f, 3.0f },    // choices round halves away from zero
        { 6, 250.0f, 12.0f, 3.0f, 1.0f, 1.0f },
        { 0, 1000.0f, 0.0f, 3.0f, 0.0f, 1.0f },    // lists nothing: every default
    };

    int updates = 0;
    for (const auto& c : cases)
    {
        // Moves two parameters off their defaults before every selection, so those a program does
        // not list must be seen to return. Program 6 lists no ratio, so 15 has to go back to 3.
        setValue (p, "gain", 7.0f);
        setValue (p, "ratio", 15.0f);
        p.sprinkled.store (1);
        p.setCurrentProgram (c.program);
        ++updates;

        EXPECT_EQ (p.getCurrentProgram(), c.program);
        EXPECT_EQ (p.sprinkled.load(), 0);
        EXPECT_NEAR (p.value ("freq"), c.freq, c.freq * 1e-5f) << c.program;
        EXPECT_NEAR (p.value ("gain"), c.gain, 1e-4f) << c.program;
        EXPECT_NEAR (p.value ("ratio"), c.ratio, 1e-4f) << c.program;
        // Choices are compared exactly because they must end on whole steps: program 3 asks for
        // 0.5 and 2.5 and gets 1 and 3.
        EXPECT_EQ (p.value ("mode"), c.mode) << c.program;
        EXPECT_EQ (p.value ("shape"), c.shape) << c.program;
        // Each selection sends a single program change, however many parameters it sets.
        EXPECT_EQ (host.programChanges, updates);
    }
    EXPECT_TRUE (host.begins.empty() && host.ends.empty());
    EXPECT_FALSE (host.changed.empty()) << "the host hears each value";
}

TEST (Programs, OutOfRangeIndexChangesNothing)
{
    TestProduct p;
    p.setCurrentProgram (6);
    setValue (p, "gain", -9.0f);
    p.sprinkled.store (1);
    // Attached after the setup, so the selection and the edit above are not counted and any event
    // seen comes from the refused indices.
    HostSpy host (p);

    for (int index : { 7, -1, 100, std::numeric_limits<int>::min() })
        p.setCurrentProgram (index);

    EXPECT_EQ (p.getCurrentProgram(), 6);
    EXPECT_NEAR (p.value ("gain"), -9.0f, 1e-4f);
    EXPECT_EQ (p.sprinkled.load(), 1);
    EXPECT_EQ (host.programChanges, 0);
    EXPECT_TRUE (host.changed.empty());
}

TEST (Programs, SelectionKeepsTheScanStateAndStatus)
{
    TestProduct p;
    p.scanState.store (ScanState::done);
    p.scanStatus = "SPRINKLED  something";
    p.sprinkled.store (1);
    p.setCurrentProgram (2);
    EXPECT_EQ (p.scanState.load(), ScanState::done);
    EXPECT_EQ (p.scanStatus, "SPRINKLED  something");
    // Selecting a program clears the sprinkled mark, but neither the scan's state nor its text.
    EXPECT_EQ (p.sprinkled.load(), 0);
}

TEST (State, ChunkLayoutAndDefaultXmlText)
{
    TestProduct p;
    p.setCurrentProgram (6);
    const auto m = save (p);

    ASSERT_GT (m.getSize(), 9u);
    EXPECT_EQ (le32 (m, 0), 0x21324356u);
    // The size less 9 is the text alone: 8 bytes of header before it and one closing zero after
    // it.
    EXPECT_EQ (le32 (m, 4), (juce::uint32) m.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (m.getData())[m.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (m.getData()) + 8, (int) m.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MAVELO program=\"6\">\r\n")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"gain\" value=\"12.0\"/>")) << text;

    // Exactly JUCE's default writer on the tree with the program property.
    auto tree = p.apvts.copyState();
    // The program number is not part of the parameter tree; it is added to a copy for the
    // comparison, as saving must do it.
    tree.setProperty ("program", 6, nullptr);
    EXPECT_EQ (text, tree.createXml()->toString());
    EXPECT_FALSE (p.apvts.state.hasProperty ("program")) << "saving leaves the processor's tree alone";
}

TEST (State, RoundTripByteForByte)
{
    TestProduct a;
    a.setCurrentProgram (6);
    // Program 6 sets the gain to 12, so restoring must not apply the program again after the
    // values: the edited -7.5 has to win while the index still reads 6.
    setValue (a, "gain", -7.5f); // edited after the selection
    setValue (a, "shape", 2.0f);
    const auto saved = save (a);

    TestProduct b;
    HostSpy host (b);
    b.sprinkled.store (1);
    restore (b, saved);
    EXPECT_EQ (b.getCurrentProgram(), 6);
    EXPECT_NEAR (b.value ("gain"), -7.5f, 1e-4f);
    EXPECT_EQ (b.value ("shape"), 2.0f);
    EXPECT_NEAR (b.value ("freq"), 250.0f, 0.01f);
    EXPECT_EQ (b.sprinkled.load(), 1) << "restoring leaves the sprinkled mark alone";
    EXPECT_EQ (host.programChanges + host.infoChanges, 0) << "restoring sends no host-display update";
    EXPECT_TRUE (host.begins.empty()) << "and opens no change gesture";

    // Saving right after a restore gives identical bytes, so repeated saving and loading does not
    // let the values drift.
    EXPECT_EQ (save (b), saved);
}

TEST (State, ProgramAttributeAndRootName)
{
    const juce::String params = "<PARAM id=\"gain\" value=\"4.5\"/><PARAM id=\"mode\" value=\"1\"/>";
    struct Case
    {
        juce::String xml;
        bool accepted;
        int program;
    };
    // The root name matches in any letter case, but another name is refused. The program is
    // clamped to 0..6: 12 gives 6 and -3 gives 0. A missing or non-numeric one gives 0, and a
    // number too large for an int still ends at 6.
    const Case cases[] = {
        { "<MAVELO program=\"3\">" + params + "</MAVELO>", true, 3 },
        { "<mavelo program=\"2\">" + params + "</mavelo>", true, 2 },
        { "<MAVELO>" + params + "</MAVELO>", true, 0 },
        { "<MAVELO program=\"12\">" + params + "</MAVELO>", true, 6 },
        { "<MAVELO program=\"-3\">" + params + "</MAVELO>", true, 0 },
        { "<MAVELO program=\"abc\">" + params + "</MAVELO>", true, 0 },
        { "<MAVELO program=\"99999999999999999999\">" + params + "</MAVELO>", true, 6 },
        { "<ZORAVEL program=\"3\">" + params + "</ZORAVEL>", false, 5 },
        { "<OTHER program=\"3\">" + params + "</OTHER>", false, 5 },
    };

    for (const auto& c : cases)
    {
        TestProduct p;
        // Starts from program 5 and a frequency of 500, so a refused chunk shows both untouched,
        // while an accepted one replaces the program and returns the unlisted frequency to 1000.
        p.setCurrentProgram (5);
        setValue (p, "freq", 500.0f);
        restore (p, chunkOf (c.xml));
        EXPECT_EQ (p.getCurrentProgram(), c.program) << c.xml;
        EXPECT_NEAR (p.value ("gain"), c.accepted ? 4.5f : 0.0f, 1e-4f) << c.xml;
        EXPECT_EQ (p.value ("mode"), c.accepted ? 1.0f : 0.0f) << c.xml;
        EXPECT_NEAR (p.value ("freq"), c.accepted ? 1000.0f : 500.0f, 0.01f)
            << "an accepted chunk brings unlisted parameters back at their default: " << c.xml;
        if (c.accepted)
        {
            // A lower-case root is accepted but not adopted: the live tree keeps its own type
            // name.
            EXPECT_EQ (p.apvts.state.getType().toString(), "MAVELO");
        }
    }
}

TEST (State, UnusableSavedValuesBecomeDefaultsOrClamp)
{
    TestProduct p;
    setValue (p, "gain", 3.0f);
    // NaN and both infinities give no usable position in a range, so those parameters take their
    // defaults of 0, 3 and 1. The finite 1000000 is only too large and is clamped to 20000.
    restore (p, chunkOf ("<MAVELO program=\"1\"><PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"ratio\" value=\"inf\"/>"
                         "<PARAM id=\"freq\" value=\"1000000\"/><PARAM id=\"shape\" value=\"-inf\"/></MAVELO>"));
    EXPECT_EQ (p.value ("gain"), 0.0f);
    EXPECT_EQ (p.value ("ratio"), 3.0f);
    EXPECT_NEAR (p.value ("freq"), 20000.0f, 0.01f);
    EXPECT_EQ (p.value ("shape"), 1.0f);
    for (auto* v : p.rawValues)
        EXPECT_TRUE (std::isfinite (v->load()));
}

TEST (State, BrokenChunksChangeNothing)
{
    TestProduct p;
    p.setCurrentProgram (6);
    setValue (p, "gain", -2.0f);
    const auto good = save (p);

    // Saving again and comparing bytes covers every parameter and the program at once. A failing
    // ASSERT leaves only this lambda, so the test goes on with its next input.
    auto expectUnchanged = [&] (const void* data, int size, const char* what)
    {
        p.setStateInformation (data, size);
        ASSERT_EQ (save (p), good) << what << " (" << size << " bytes)";
        ASSERT_EQ (p.getCurrentProgram(), 6) << what;
    };

    // Truncated anywhere inside the text.
    for (int cut = 0; cut < (int) good.getSize() - 1; cut += 3)
        expectUnchanged (good.getData(), cut, "truncated");

    // A length that claims more than is there, and one that is negative.
    auto longer = good;
    // The second 32-bit word is the length. The whole chunk's size is 9 more than the text holds,
    // so it reaches past the end.
    static_cast<juce::uint32*> (longer.getData())[1] = (juce::uint32) good.getSize();
    expectUnchanged (longer.getData(), (int) longer.getSize(), "length beyond the data");
    // Read as a signed int this is the lowest possible value, so a check against the upper limit
    // alone would let it through.
    static_cast<juce::uint32*> (longer.getData())[1] = 0x80000000u;
    expectUnchanged (longer.getData(), (int) longer.getSize(), "negative length");

    // Random bytes, with and without the magic number.
    std::mt19937 rng (7);
    // The fixed seed repeats the same bytes on every run. Even rounds of at least 8 bytes get a
    // correct header, so the refusal there must come from the random text itself.
    for (int round = 0; round < 200; ++round)
    {
        std::vector<unsigned char> bytes ((size_t) (1 + rng() % 300));
        for (auto& b : bytes)
            b = (unsigned char) rng();
        if (round % 2 == 0 && bytes.size() >= 8)
        {
            const juce::uint32 magic = 0x21324356, length = (juce::uint32) bytes.size() - 8;
            std::memcpy (bytes.data(), &magic, 4);
            std::memcpy (bytes.data() + 4, &length, 4);
        }
        expectUnchanged (bytes.data(), (int) bytes.size(), "random");
    }

    // Well-formed XML carrying a byte that is not UTF-8.
    const std::string latin1 = "<MAVELO program=\"2\"><PARAM id=\"gain\" value=\"4\" note=\"\xe9t\xe9\"/></MAVELO>";
    // The byte 0xe9 opens a three-byte UTF-8 sequence, but a plain "t" follows it. Header and
    // length are correct and the XML would set program 2 and a gain of 4, so only a check of the
    // encoding keeps the state unchanged.
    std::vector<char> raw (8 + latin1.size() + 1, 0);
    const juce::uint32 magic = 0x21324356, length = (juce::uint32) latin1.size();
    std::memcpy (raw.data(), &magic, 4);
    std::memcpy (raw.data() + 4, &length, 4);
    std::memcpy (raw.data() + 8, latin1.data(), latin1.size());
    expectUnchanged (raw.data(), (int) raw.size(), "not UTF-8");

    expectUnchanged (nullptr, 100, "null data");
    expectUnchanged (good.getData(), -5, "negative size");
    expectUnchanged ("", 0, "empty");
    expectUnchanged (chunkOf ("<MAVELO program=\"1\"><PARAM id=\"gain\"").getData(), 30, "malformed xml");
}

TEST (SmartScan, ExampleStatusLine)
{
    TestProduct p;
    HostSpy host (p);
    SmartScanResult r;
    r.valid = true;
    r.seconds = 6.0;
    r.levelDb = -14.2;
    r.p10Db = -22.4;
    r.p95Db = -9.6;
    r.noiseDb = -61.3;
    r.sibilanceHz = 6796.4;
    p.applySmartScan (r);

    // Dynamics is the distance between the two percentiles: -9.6 - (-22.4) = 12.8, shown as 13.
    // Levels are rounded to whole decibels, and 6796.4 Hz becomes 6.8 kHz.
    EXPECT_EQ (p.scanStatus, "SPRINKLED  6 s heard: level -14 dBFS, dynamics 13 dB, noise -61 dBFS, sibilance 6.8 kHz");
    EXPECT_EQ (p.sprinkled.load(), 1) << "an empty target list still counts as applied";
    EXPECT_EQ (p.targetCalls, 1);
    EXPECT_EQ (host.infoChanges, 1);
}

TEST (SmartScan, TargetsAreMadeLegalAndSetInOneGestureEach)
{
    TestProduct p;
    HostSpy host (p);
    p.targets = { { "shape", 2.5f },   { "mode", -1.0f },  { "gain", 30.0f }, { "missing", 1.0f },
                  { "ratio", std::numeric_limits<float>::quiet_NaN() },        { "gain", -5.0f },
                  { "freq", 440.0f } };
    // Mode starts at 1 so that the target of -1, clamped to 0, makes a visible change.
    setValue (p, "mode", 1.0f);
    SmartScanResult r;
    r.valid = true;
    p.applySmartScan (r);

    EXPECT_EQ (p.value ("shape"), 3.0f);
    EXPECT_EQ (p.value ("mode"), 0.0f);
    EXPECT_NEAR (p.value ("gain"), -5.0f, 1e-4f) << "the later value for one id stays";
    EXPECT_EQ (p.value ("ratio"), 3.0f) << "a target that is no number is skipped";
    EXPECT_NEAR (p.value ("freq"), 440.0f, 0.01f);

    // The gain appears twice because both of its targets are set, each in a gesture of its own.
    // The unknown id and the NaN ratio, index 2, open none.
    const std::vector<int> expected = { 4, 3, 1, 1, 0 }; // parameter indices, in target order
    EXPECT_EQ (host.begins, expected);
    EXPECT_EQ (host.ends, expected);
    EXPECT_EQ (host.maxDepth, 1);
}

TEST (SmartScan, SilenceKeepsEverything)
{
    TestProduct p;
    HostSpy host (p);
    p.targets = { { "gain", 6.0f } };
    for (int before : { 0, 1 })
    {
        p.sprinkled.store (before);
        // A default result is not valid. It must stop before the product is asked for targets, so
        // the waiting gain of 6 is not applied and only the status text changes.
        p.applySmartScan (SmartScanResult {});
        EXPECT_EQ (p.sprinkled.load(), before) << "the mark stays as it was";
    }
    EXPECT_EQ (p.scanStatus, "SPRINKLE heard only silence: play the track and press again");
    EXPECT_EQ (p.value ("gain"), 0.0f);
    EXPECT_EQ (p.targetCalls, 0);
    EXPECT_EQ (host.infoChanges, 0);
    EXPECT_TRUE (host.begins.empty());
}

TEST (SmartScan, FullScanThroughTheTimer)
{
    constexpr double rate = 8000.0;
    TestProduct p;
    // The timer analyses at the rate held by the base class, which calling prepareToPlay directly
    // does not set. Without this line the six seconds would not be measured as six.
    p.setRateAndBufferSizeDetails (rate, 512);
    p.prepareToPlay (rate, 512);
    p.targets = { { "gain", -4.0f } };

    startScan (p);
    // 40 blocks give 20480 of the 48000 samples needed, so the first timer call has nothing to
    // analyse yet.
    feed (p, 20000, 0.3f, 440.0, rate);
    p.timerCallback(); // not full yet: keeps listening
    EXPECT_EQ (p.scanState.load(), ScanState::listening);
    EXPECT_TRUE (p.isTimerRunning());
    EXPECT_EQ (p.targetCalls, 0);

    // Another 59 blocks bring the total to 50688, past the capacity; the capture stops at exactly
    // 48000, which at 8000 Hz is the 6.0 seconds checked below.
    feed (p, 30000, 0.3f, 440.0, rate);
    ASSERT_EQ (p.captureWrite.load(), p.captureCapacity.load());
    p.timerCallback();

    EXPECT_EQ (p.scanState.load(), ScanState::done);
    EXPECT_FALSE (p.isTimerRunning());
    ASSERT_EQ (p.targetCalls, 1);
    EXPECT_TRUE (p.lastResult.valid);
    EXPECT_NEAR (p.lastResult.seconds, 6.0, 1e-9);
    EXPECT_NEAR (p.value ("gain"), -4.0f, 1e-4f);
    EXPECT_EQ (p.sprinkled.load(), 1);
    EXPECT_TRUE (p.scanStatus.startsWith ("SPRINKLED  6 s heard: level ")) << p.scanStatus;

    // Starting again from done begins a fresh capture.
    startScan (p);
    EXPECT_EQ (p.captureWrite.load(), 0);
    feed (p, 1024, 0.3f, 440.0, rate);
    EXPECT_EQ (p.captureWrite.load(), 1024);
    p.timerCallback();
    EXPECT_EQ (p.scanState.load(), ScanState::listening);
}

TEST (SmartScan, QuietTrackEndsWithTheSilenceText)
{
    constexpr double rate = 8000.0;
    TestProduct p;
    p.prepareToPlay (rate, 512); // no rate given to the base: the timer analyses at 48 kHz
    startScan (p);
    // The peak of 2.0e-4 is about -74 dBFS. Each block holds about 19 cycles, so every one passes
    // the 1e-4 threshold and the capture fills, yet the analysis still finds only silence.
    feed (p, 48000, 2.0e-4f, 300.0, rate); // above the capture threshold, below the -70 dB gate
    ASSERT_EQ (p.captureWrite.load(), p.captureCapacity.load());
    p.timerCallback();
    EXPECT_EQ (p.scanState.load(), ScanState::done);
    EXPECT_EQ (p.scanStatus, MaveloProcessor::silenceStatus);
    EXPECT_EQ (p.sprinkled.load(), 0);
}

TEST (SmartScan, CancelLeavesEverythingAlone)
{
    TestProduct p;
    p.prepareToPlay (8000.0, 512);
    p.targets = { { "gain", 9.0f } };
    startScan (p);
    feed (p, 4096, 0.3f, 440.0, 8000.0);

    // Cancelling means these two steps, going idle and stopping the timer. The samples captured so
    // far may stay, because the next start resets the write position.
    p.scanState.store (ScanState::idle);
    p.stopTimer();
    p.captureWrite.store (p.captureCapacity.load()); // even a full capture is not analysed
    p.timerCallback();

    EXPECT_EQ (p.scanState.load(), ScanState::idle);
    EXPECT_EQ (p.targetCalls, 0);
    EXPECT_EQ (p.value ("gain"), 0.0f);
    EXPECT_EQ (p.sprinkled.load(), 0);
    EXPECT_TRUE (p.scanStatus.isEmpty());

    // A timer left running after the scan stopped stops itself.
    p.startTimer (100);
    p.timerCallback();
    EXPECT_FALSE (p.isTimerRunning());

    // While the host is stopped the capture does not grow and the scan keeps listening.
    startScan (p);
    // Zero amplitude stands for a stopped host: no block passes the threshold, so the scan waits
    // for sound instead of ending in silence.
    feed (p, 4096, 0.0f, 440.0, 8000.0);
    p.timerCallback();
    EXPECT_EQ (p.captureWrite.load(), 0);
    EXPECT_EQ (p.scanState.load(), ScanState::listening);
}
