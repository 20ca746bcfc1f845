// The key detector's board on a real prepared processor: timer logic called directly, drops,
// layout and frame, painting read back through the recording context and the listen button.
// Writes PNGs of the editor to the build folder for a person to look at.

#include "MessagePump.h"
#include "RecordingContext.h"
#include "SyntheticMusic.h"
#include "Zoravel.h"
#include "ZoravelBoard.h"
#include "look/FramedEditor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

using namespace mavelo;
using mavelo::test::pumpMessages;
using mavelo::test::RecordingContext;

namespace
{
// A prepared processor with its editor, set up so that a test decides when each tick happens. The
// audio, the clicks and the ticks all run on the test's own thread; only a file analysis needs
// waiting for.
struct Fixture
{
    Fixture()
    {
        processor.prepareToPlay (44100.0, 512);
        editor.reset (processor.createEditor());
        frame = dynamic_cast<FramedEditor*> (editor.get());
        // Both casts can fail, and board then stays null. Tests that dereference it without a
        // check rely on the editor being a FramedEditor around a ZoravelBoard.
        board = frame != nullptr ? dynamic_cast<ZoravelBoard*> (frame->getContent()) : nullptr;
        if (board != nullptr)
            board->stopTimer();   // the tests tick by hand
    }

    // Plays a cadence through processBlock as a host would (stereo, 512-sample blocks).
    void play (int tonic, bool minor, double seconds = 3.0)
    {
        const auto mono = synth::render ({ synth::Material::cadence, tonic, minor, 0.0, false, 44100.0 }, 5);
        const int total = (int) (seconds * 44100.0);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        for (int start = 0; start < total; start += 512)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, 0.5f * mono[(size_t) ((start + i) % (int) mono.size())]);
            processor.processBlock (block, midi);
        }
    }

    // Polls until the analysis reports done or failed, sleeping 2 ms at a time for up to 3000
    // rounds, about 6 seconds. A timeout is not reported here; it shows in the checks that follow.
    // The board must already have an analysis, since the pointer is not tested.
    void waitForFile()
    {
        for (int i = 0; i < 3000 && ! (board->analysis->done.load() || board->analysis->failed.load()); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    // Declared before the editor so that it is destroyed after it: members go in reverse order,
    // and an editor must not outlive its processor.
    Zoravel processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // Neither this pointer nor the next owns anything. Both point into the editor and die with it.
    FramedEditor* frame = nullptr;
    ZoravelBoard* board = nullptr;
};

// Writes a 16-bit stereo file and returns its path. The writer is destroyed on return, which
// completes the file before the caller drops it on the board.
juce::File writeCadence (const juce::String& name, int tonic, bool minor, double seconds)
{
    const auto mono = synth::render ({ synth::Material::cadence, tonic, minor, 0.0, false, 44100.0 }, 9);
    juce::AudioBuffer<float> audio (2, (int) (seconds * 44100.0));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, 0.5f * mono[(size_t) (i % (int) mono.size())]);
    auto dir = juce::File (MAVELO_BUILD_DIR).getChildFile ("zoravel-board-files");
    dir.createDirectory();
    auto file = dir.getChildFile (name);
    // A JUCE file stream starts at the end of an existing file, so a file left by an earlier run
    // has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
    if (writer != nullptr)
    {
        // A writer that was created owns the stream from then on, so the unique_ptr must let go or
        // the stream would be deleted twice. When creation fails the stream stays with the
        // unique_ptr.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return file;
}

// Builds a full ranking without any audio: C major first, then up the chromatic scale, majors
// before minors. The probabilities add up to 1, with 0.6 for the first and 0.4 shared by the other
// 23. The seconds decide whether the board shows the ranking at all.
KeyEstimate rankingOf (double seconds, double cents = 0.0)
{
    KeyEstimate e;
    for (int i = 0; i < 24; ++i)
        e.candidates.push_back ({ i % 12, i >= 12, 0.9 - 0.01 * i, i == 0 ? 0.6 : 0.4 / 23.0 });
    e.seconds = seconds;
    e.cents = cents;
    return e;
}

// Finds the first recorded fill whose position and size all lie within the tolerance, or null. The
// result points into the recording, so it is valid only as long as that is.
const test::RecordedFill* fillWithBounds (const RecordingContext& rec, juce::Rectangle<float> b, float tol = 0.05f)
{
    for (const auto& f : rec.fills())
        if (std::abs (f.bounds.getX() - b.getX()) < tol && std::abs (f.bounds.getY() - b.getY()) < tol
            && std::abs (f.bounds.getWidth() - b.getWidth()) < tol && std::abs (f.bounds.getHeight() - b.getHeight()) < tol)
            return &f;
    return nullptr;
}

bool writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (MAVELO_BUILD_DIR).getChildFile (name);
    // Without this, the new picture would be appended to the old one, for the same reason as in
    // writeCadence.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

// Builds its own editor instead of using Fixture, which would have stopped the timer checked here.
// No messages are pumped, so everything seen was set by construction and not by a tick.
TEST (ZoravelBoard, FreshEditorBeforeAnyTick)
{
    Zoravel processor;
    processor.prepareToPlay (44100.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* frame = dynamic_cast<FramedEditor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    auto* board = dynamic_cast<ZoravelBoard*> (frame->getContent());
    ASSERT_NE (board, nullptr);
    EXPECT_EQ (board->statusText, "Press the zoravel to listen");
    EXPECT_TRUE (board->presetButtons[0]->getToggleState());
    for (int i = 1; i < 7; ++i)
        EXPECT_FALSE (board->presetButtons[i]->getToggleState());
    EXPECT_TRUE (board->isTimerRunning());
    EXPECT_EQ (board->getTimerInterval(), 100);
    EXPECT_EQ (board->getLookAndFeel().getTypefaceForFont (juce::Font()) != nullptr, true);
    EXPECT_EQ (board->presetButtons[0]->getButtonText(), "Forest Rain");
    EXPECT_EQ (board->presetButtons[6]->getButtonText(), "Triad Resonance");
    EXPECT_EQ (board->presetButtons[3]->getTooltip(), "P4 Morning Birdsong");
    EXPECT_EQ ((int) board->presetButtons[5]->getProperties()["popIcon"], 2);
    EXPECT_EQ (board->knobs[2]->getProperties()["knob"].toString(), "zoravel");
    EXPECT_EQ (board->knobs[2]->getTextFromValue (2100.0), "2100 Hz");
    EXPECT_EQ (board->knobLabels[3]->getText(), "MEMORY");
    EXPECT_EQ (board->listenButton.getName(), "LISTEN");
}

// The board keeps its natural 920 x 620 coordinates although the editor opens smaller. The frame
// adds 52 to the width and 90 to the height.
TEST (ZoravelBoard, LayoutAndFrame)
{
    Fixture f;
    ASSERT_NE (f.board, nullptr);
    EXPECT_EQ (f.board->getBounds(), juce::Rectangle<int> (0, 0, 920, 620));
    // Buttons of 109 with gaps of 6 give the step of 115; the last one ends at 93 + 690 + 109 =
    // 892.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (f.board->presetButtons[i]->getBounds(), juce::Rectangle<int> (93 + 115 * i, 96, 109, 28));
    EXPECT_EQ (f.board->listenButton.getBounds(), juce::Rectangle<int> (44, 140, 260, 260));
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (f.board->knobs[k]->getBounds(), juce::Rectangle<int> (622 + 72 * k, 492, 72, 96));
        EXPECT_EQ (f.board->knobLabels[k]->getBounds(), juce::Rectangle<int> (622 + 72 * k, 476, 72, 16));
    }
    EXPECT_EQ (f.frame->getNaturalWidth(), 972);
    EXPECT_EQ (f.frame->getNaturalHeight(), 710);
    // The opening size is 0.84 of the natural one, rounded down: 972 * 0.84 = 816.48 and 710 *
    // 0.84 = 596.4.
    EXPECT_EQ (f.editor->getWidth(), 816);
    EXPECT_EQ (f.editor->getHeight(), 596);
    auto* c = f.editor->getConstrainer();
    ASSERT_NE (c, nullptr);
    // Resizing runs from 0.5 to 1.5 times the natural size, with the aspect ratio fixed.
    EXPECT_EQ (c->getMinimumWidth(), 486);
    EXPECT_EQ (c->getMinimumHeight(), 355);
    EXPECT_EQ (c->getMaximumWidth(), 1458);
    EXPECT_EQ (c->getMaximumHeight(), 1065);
    EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), 972.0 / 710.0);
}

// Walks through every status text. A tick derives the text from the source, the listening flag and
// the state of the analysis, and it also decides whether the shown estimate is replaced.
TEST (ZoravelBoard, StatusTable)
{
    Fixture f;
    auto& b = *f.board;

    // Live: listening, then held.
    b.listenButtonClicked();
    EXPECT_TRUE (f.processor.listening.load());
    f.play (0, false, 2.0);
    b.timerCallback();
    const double seconds = b.shownEstimate.seconds;
    // The 88576 samples played hold the first frame at 16384 and eight more at steps of 8192. Each
    // frame counts as one hop of 2048 decimated samples, so 9 frames make about 1.67 s.
    EXPECT_NEAR (seconds, 9.0 * 2048.0 / 11025.0, 1e-9);   // 173 blocks of 512: 9 frames
    EXPECT_EQ (b.statusText, "Listening...  " + juce::String (seconds, 1) + " s");
    EXPECT_EQ (b.statusText, "Listening...  1.7 s");
    b.listenButtonClicked();
    b.timerCallback();
    EXPECT_EQ (b.statusText, "Held. Press to listen again.");
    EXPECT_EQ (b.shownEstimate.seconds, seconds) << "the held key stays";

    // File states, on an analysis that is not started.
    struct Case { double progress; bool done, failed; double fileSeconds; const char* status; };
    const Case cases[] = {
        { 0.0, false, false, 0.0, "Analysing take.wav  0%" },
        { 0.42, false, false, 0.0, "Analysing take.wav  42%" },
        { 0.999, false, false, 0.0, "Analysing take.wav  99%" },
        { 1.0, true, false, 183.456, "take.wav  (183.456 s analysed)" },
        { 0.5, true, true, 0.0, "Could not read take.wav" },
    };
    for (const auto& c : cases)
    {
        b.analysis = std::make_unique<FileAnalysis> (juce::File ("/tmp/take.wav"), 0.5, 50.0, 2100.0);
        b.source = AnalysisSource::file;
        b.analysis->progress = c.progress;
        b.analysis->result = rankingOf (c.fileSeconds);
        b.analysis->failed = c.failed;
        b.analysis->done = c.done;
        // The 77 seconds are a marker: they must survive the tick unless the analysis is done and
        // has not failed, so an old ranking stays visible while a file is being read.
        b.shownEstimate = rankingOf (77.0);
        b.timerCallback();
        EXPECT_EQ (b.statusText, c.status);
        EXPECT_EQ (b.shownEstimate.seconds, c.done && ! c.failed ? c.fileSeconds : 77.0) << c.status;
    }
}

// The decision rests on the number of files and the extension, compared without regard to case.
// Exactly one file is accepted, so two valid ones are refused, as is an empty list.
TEST (ZoravelBoard, DropRules)
{
    Fixture f;
    struct Case { juce::StringArray files; bool accepted; };
    const Case cases[] = {
        { { "/music/A.WAV" }, true },
        { { "/music/take.flac" }, true },
        { { "/music/take.Mp3" }, true },
        { { "/music/a.aif" }, true },
        { { "/music/a.caf" }, true },
        { { "/music/a.m4a" }, true },
        { { "/music/a.ogg" }, true },
        { { "/music/a.wav", "/music/b.wav" }, false },
        { { "/music/notes.txt" }, false },
        { { "/music/noextension" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (f.board->isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (",");
}

// Follows one board through live input, two drops and back to live. The order matters, since each
// step checks what the one before it left behind, such as the nine live frames that outlast both
// drops.
TEST (ZoravelBoard, DropsAndListening)
{
    Fixture f;
    auto& b = *f.board;
    const auto first = writeCadence ("first.wav", 7, false, 30.0);
    const auto second = writeCadence ("second.wav", 4, true, 3.0);

    // A drop while listening stops listening; the button goes idle at the next tick.
    b.listenButtonClicked();
    f.play (0, false, 2.0);
    b.timerCallback();
    EXPECT_TRUE (b.listenButton.showsListening);
    EXPECT_EQ (f.processor.analyser->frames.load(), 9);
    // The file analysis must take its bass weight from the parameter at the moment of the drop, so
    // the value is moved away from the default of 0.5 first.
    f.processor.apvts.getParameter ("bass")->setValueNotifyingHost (0.8f);
    b.filesDropped ({ first.getFullPathName() }, 10, 10);
    EXPECT_FALSE (f.processor.listening.load());
    EXPECT_EQ (b.source, AnalysisSource::file);
    EXPECT_NEAR (b.analysis->bassWeight, 0.8, 1e-6);
    // A file is weighted evenly from start to end, with no decay of its earlier parts.
    EXPECT_EQ (b.analysis->memorySeconds, 0.0);
    b.timerCallback();
    EXPECT_FALSE (b.listenButton.showsListening);
    // The analysis runs on its own while the test goes on, so it may or may not have finished by
    // this tick. Both texts are right.
    EXPECT_TRUE (b.statusText.startsWith ("Analysing first.wav  ") || b.statusText.startsWith ("first.wav  ("))
        << b.statusText;

    // A second drop replaces the first: only the second file's result is shown.
    b.filesDropped ({ second.getFullPathName() }, 10, 10);
    EXPECT_EQ (b.analysis->file, second);
    // The wait only makes the result available; the tick after it is what copies the result into
    // the shown estimate.
    f.waitForFile();
    b.timerCallback();
    EXPECT_EQ (b.statusText, "second.wav  (" + juce::String (b.shownEstimate.seconds) + " s analysed)");
    ASSERT_EQ (b.shownEstimate.candidates.size(), 24u);
    EXPECT_EQ (b.shownEstimate.candidates[0].tonic, 4);
    EXPECT_TRUE (b.shownEstimate.candidates[0].minor);

    // A listen click returns to the live source with a cleared analyser.
    f.play (0, false, 2.0);   // not listening: nothing reaches the analyser
    EXPECT_EQ (f.processor.analyser->frames.load(), 9) << "the live history is kept through a drop";
    b.listenButtonClicked();
    EXPECT_EQ (b.analysis, nullptr);
    EXPECT_EQ (b.source, AnalysisSource::live);
    EXPECT_TRUE (f.processor.listening.load());
    // The click merely raises the request. It is still pending here because no audio block has
    // arrived to act on it.
    EXPECT_TRUE (f.processor.analyser->resetRequest.load());
    // Five blocks, 2560 samples: enough to consume the reset but far short of the 16384 that the
    // first frame needs, so the seconds read zero.
    f.play (0, false, 0.05);
    b.timerCallback();
    EXPECT_EQ (b.shownEstimate.seconds, 0.0);
    EXPECT_EQ (b.statusText, "Listening...  0.0 s");
}

// The board learns of a program change by polling: the toggle still shows the old preset until a
// tick compares it with the processor.
TEST (ZoravelBoard, HostProgramChangeMovesTheToggleAtTheNextTick)
{
    Fixture f;
    f.processor.setCurrentProgram (4);
    EXPECT_FALSE (f.board->presetButtons[4]->getToggleState());
    f.board->timerCallback();
    EXPECT_TRUE (f.board->presetButtons[4]->getToggleState());
    EXPECT_FALSE (f.board->presetButtons[0]->getToggleState());
    f.board->presetButtons[2]->triggerClick();
    // In JUCE, triggerClick only posts a message, so the click does not arrive until the message
    // loop has run.
    pumpMessages (20);
    EXPECT_EQ (f.processor.getCurrentProgram(), 2);
}

// A major key and its relative minor share a number, with B for major and A for minor: C major is
// 8B and A minor 8A. Going up a fifth adds one, so G major is 9B.
TEST (ZoravelPaint, KeyWheelCodes)
{
    struct Case { int tonic; bool minor; const char* code; };
    const Case cases[] = { { 0, false, "8B" }, { 9, true, "8A" }, { 7, false, "9B" },
                           { 4, true, "9A" }, { 5, false, "7B" }, { 2, true, "7A" } };
    for (const auto& c : cases)
        EXPECT_EQ (keyWheelCode ({ c.tonic, c.minor, 0.0, 0.0 }), c.code);
    // Two keys with the same code would collapse into one set entry, so a size of 24 proves that
    // all the codes differ.
    std::set<juce::String> codes;
    for (int i = 0; i < 24; ++i)
        codes.insert (keyWheelCode ({ i % 12, i >= 12, 0.0, 0.0 }));
    EXPECT_EQ (codes.size(), 24u);
}

// The ranking appears from exactly 1.0 second on; below that, the listening flag picks the prompt.
// The estimate and the flag are set directly and painted without a tick, which would overwrite the
// estimate.
TEST (ZoravelPaint, PromptOrRanking)
{
    Fixture f;
    auto& b = *f.board;
    struct Case { double seconds; bool listening; bool ranking; const char* prompt; };
    const Case cases[] = {
        { 0.99, false, false, "Press the zoravel and play your track, or drop an audio file here." },
        { 0.99, true, false, "listening... play at least a few bars" },
        { 1.0, false, true, nullptr },
    };
    for (const auto& c : cases)
    {
        b.shownEstimate = rankingOf (c.seconds);
        f.processor.listening = c.listening;
        RecordingContext rec;
        rec.record (b);
        EXPECT_EQ (rec.hasText ("C major"), c.ranking) << c.seconds;
        if (c.prompt != nullptr)
        {
            EXPECT_TRUE (rec.hasText (c.prompt)) << rec.allTexts().joinIntoString (" | ");
        }
    }
    // Enough seconds alone must not start the ranking: painting rows from an empty candidate list
    // has to be avoided.
    b.shownEstimate = KeyEstimate {};
    b.shownEstimate.seconds = 5.0;
    RecordingContext empty;
    empty.record (b);
    EXPECT_TRUE (empty.hasText ("Press the zoravel", true)) << "no candidates: the prompt";
}

// Finds the rows by the halos around their badges and bars, each 3 larger on every side than the
// shape it surrounds. Rows are 50.4 apart, so the second row's positions are the first's moved
// down by that amount.
TEST (ZoravelPaint, RowsBarsAndNames)
{
    Fixture f;
    auto& b = *f.board;
    const juce::Colour pink (0xffff2d95);
    // The bars start at x = 682.4, and T is the length of a bar at probability 1.
    const float trackX = 374.0f + 42.4f + 12.0f + 190.0f + 52.0f + 12.0f, T = 189.6f;
    for (double p : { 0.001, 0.5, 1.0 })
    {
        b.shownEstimate = rankingOf (3.0);
        b.shownEstimate.candidates[0].probability = p;
        RecordingContext rec;
        rec.record (b);
        // Bars are never shorter than 20: a probability of 0.001 would give 0.19, while 0.5 gives
        // 94.8.
        const float width = std::max (20.0f, (float) p * T);
        // drawPill's halo: the bar grown by 3, in the bar's colour at alpha 0x73.
        const auto* halo = fillWithBounds (rec, { trackX - 3.0f, 179.2f - 3.0f, width + 6.0f, 26.0f });
        ASSERT_NE (halo, nullptr) << p;
        EXPECT_EQ (halo->colour(), pink.withAlpha ((juce::uint8) 0x73));
        EXPECT_TRUE (rec.hasText (juce::String (100.0 * p, 1) + "%")) << p;
    }
    RecordingContext rec;
    rec.record (b);
    const auto* firstName = rec.findText ("C major");
    // Accepts either spelling of the second key, since only its font size matters here.
    const auto* secondName = rec.findText ("C# major") != nullptr ? rec.findText ("C# major") : rec.findText ("Db major");
    ASSERT_NE (firstName, nullptr);
    ASSERT_NE (secondName, nullptr);
    EXPECT_NEAR (firstName->fontHeight, 28.0f, 0.01f);
    EXPECT_NEAR (secondName->fontHeight, 21.0f, 0.01f);
    const auto* badge = fillWithBounds (rec, { 371.0f, 165.0f, 48.4f, 48.4f });
    ASSERT_NE (badge, nullptr);
    EXPECT_EQ (badge->colour(), pink.withAlpha ((juce::uint8) 0x73));
    const auto* secondBadge = fillWithBounds (rec, { 371.0f, 165.0f + 50.4f, 48.4f, 48.4f });
    ASSERT_NE (secondBadge, nullptr);
    EXPECT_EQ (secondBadge->colour(), juce::Colour (0xff3a5a2a).withAlpha ((juce::uint8) 0x73));
    // The second key's share of about 0.017 gives 3.3, so its bar is drawn at the minimum of 20.
    const auto* secondBar = fillWithBounds (rec, { trackX - 3.0f, 179.2f + 50.4f - 3.0f, std::max (20.0f, (float) (0.4 / 23.0) * T) + 6.0f, 26.0f });
    ASSERT_NE (secondBar, nullptr);
    EXPECT_EQ (secondBar->colour(), juce::Colour (0xff8fe02a).withAlpha ((juce::uint8) 0x73));
    EXPECT_TRUE (rec.hasText ("8B"));
    // Exactly one text reads just "1", the rank of the first row.
    EXPECT_EQ (rec.countText ("1"), 1);
    EXPECT_TRUE (rec.hasText ("5"));
    EXPECT_FALSE (rec.hasText ("6")) << "five rows";
}

TEST (ZoravelPaint, TuningLine)
{
    Fixture f;
    struct Case { double cents; const char* line; };
    const Case cases[] = { { -12.5, "TUNING  A4 = 436.8 Hz  (-12.5 c)" }, { 0.0, "TUNING  A4 = 440.0 Hz  (+0 c)" },
                           { 25.0, "TUNING  A4 = 446.4 Hz  (+25 c)" } };
    for (const auto& c : cases)
    {
        f.board->shownEstimate = rankingOf (3.0, c.cents);
        RecordingContext rec;
        rec.record (*f.board);
        EXPECT_TRUE (rec.hasText (c.line)) << rec.allTexts().joinIntoString (" | ");
    }
}

// The dots lie on the circle of fifths, so position i stands for pitch class 7i mod 12; for D that
// is 14 mod 12 = 2. The one sounding note gets the full radius of 22 and full opacity, the silent
// ones 9 and 0.35.
TEST (ZoravelPaint, ChromaWheelDots)
{
    Fixture f;
    f.board->shownEstimate = KeyEstimate {};
    f.board->shownEstimate.chroma[2] = 0.7;   // D: wheel position 2
    RecordingContext rec;
    rec.record (*f.board);
    for (int i = 0; i < 12; ++i)
    {
        // Subtracting a quarter turn puts position 0 at the top, and since y grows downwards the
        // positions run clockwise.
        const float a = (float) i * 2.0f * juce::MathConstants<float>::pi / 12.0f - juce::MathConstants<float>::halfPi;
        const juce::Point<float> c (170.0f + 52.0f * std::cos (a), 530.0f + 52.0f * std::sin (a));
        const float radius = i == 2 ? 22.0f : 9.0f;
        const auto* dot = fillWithBounds (rec, juce::Rectangle<float> (2 * radius, 2 * radius).withCentre (c), 0.2f);
        ASSERT_NE (dot, nullptr) << "position " << i;
        EXPECT_NEAR (dot->colour().getFloatAlpha(), i == 2 ? 1.0f : 0.35f, 0.01f) << "position " << i;
        EXPECT_NEAR (dot->colour().getHue(), (float) i / 12.0f, 0.01f);
        EXPECT_TRUE (rec.hasText (fifthsLabels[(size_t) i]));
    }
}

TEST (ZoravelPaint, LongStatusWrapsOnTwoLinesAtMost)
{
    Fixture f;
    // Set directly and painted without a tick, because a tick would replace the text.
    f.board->statusText = "Analysing a file with a very long name indeed, far too long for one line of the box.wav  42%";
    RecordingContext rec;
    rec.record (*f.board);
    const test::RecordedText* status = nullptr;
    for (const auto& t : rec.texts())
        if (t.text.startsWith ("Analysing"))
            status = &t;
    ASSERT_NE (status, nullptr);
    // Two lines of ink stand between 1.5 and 2.5 font heights tall, which rules out both a single
    // squeezed line and a third one.
    EXPECT_GT (status->ink.getHeight(), 1.5f * status->fontHeight);
    EXPECT_LT (status->ink.getHeight(), 2.5f * status->fontHeight);
    EXPECT_TRUE (juce::Rectangle<float> (20.0f, 405.0f, 310.0f, 50.0f).contains (status->ink));
}

// The image starts fully transparent, so an alpha of 0 means that nothing was painted there. The
// board has to leave its rounded corners untouched, or whatever lies behind it would be hidden by
// square ones.
TEST (ZoravelPaint, OutsideTheCornersStaysTransparent)
{
    Fixture f;
    juce::Image image (juce::Image::ARGB, 920, 620, true);
    {
        juce::Graphics g (image);
        f.board->paintEntireComponent (g, false);
    }
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (4, 4), juce::Point<int> (919, 0), juce::Point<int> (0, 619),
                    juce::Point<int> (917, 617) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.x << "," << p.y;
    EXPECT_EQ (image.getPixelAt (460, 300).getAlpha(), 255);
    // Just past the curve of the corner, the top edge must already be opaque.
    EXPECT_EQ (image.getPixelAt (34, 2).getAlpha(), 255);
}

// --- the listen button --------------------------------------------------------------------

namespace
{
// Paints one button in a chosen state on construction and keeps the recording. No board or
// processor takes part, and hover and press are passed straight to paintButton, so no mouse is
// needed.
struct ButtonPaint
{
    ButtonPaint (bool listening, bool highlighted, bool down, float phase = 0.0f, bool reduce = false,
                 const char* slug = "zoravel")
    {
        button.setSize (260, 260);
        button.showsListening = listening;
        button.pulsePhase = phase;
        button.reduceMotionSetting = [reduce] { return reduce; };
        button.capSlug = slug;
        juce::Graphics g (rec);
        button.paintButton (g, highlighted, down);
    }

    // Returns the first picture drawn, which is the cap, or null when none was. Tests use the null
    // to tell a missing cap from a misplaced one.
    const test::RecordedFill* image() const
    {
        for (const auto& f : rec.fills())
            if (f.kind == test::RecordedFill::Kind::image)
                return &f;
        return nullptr;
    }

    ZoravelButton button;
    RecordingContext rec;
};
} // namespace

// All sizes follow from the face, which is 260 less a margin of 8 on each side, so 244. The cap
// picture is 1.25 times that, 305, and the shadow 0.65 by 0.15 of it, 158.6 x 36.6.
TEST (ZoravelListenButton, GeometryAt260)
{
    ButtonPaint idle (false, false, false);
    EXPECT_EQ (fillWithBounds (idle.rec, { 2, 2, 256, 256 }), nullptr) << "no glow while idle";
    const auto* img = idle.image();
    ASSERT_NE (img, nullptr);
    EXPECT_NEAR (img->bounds.getWidth(), 305.0f, 0.01f);
    EXPECT_NEAR (img->bounds.getCentreX(), 130.0f, 0.01f);
    EXPECT_NEAR (img->bounds.getCentreY(), 144.64f, 0.01f);
    const auto* shadow = fillWithBounds (idle.rec, juce::Rectangle<float> (158.6f, 36.6f).withCentre ({ 130.0f, 237.36f }));
    ASSERT_NE (shadow, nullptr);
    EXPECT_EQ (shadow->colour(), juce::Colour (0x24000000));
    const auto* caption = idle.rec.findText ("LISTEN");
    ASSERT_NE (caption, nullptr);
    // The recorded box is the pill widened to whole pixels, here from 62 to 198 across.
    EXPECT_EQ (caption->box, juce::Rectangle<float> (62.9f, 200.0f, 134.2f, 44.0f).getSmallestIntegerContainer().toFloat());
    EXPECT_NEAR (caption->fontHeight, 22.0f, 0.01f);

    ButtonPaint listening (true, false, false);
    // The glow reaches 6 beyond the face on every side: 244 + 12 = 256.
    const auto* glow = fillWithBounds (listening.rec, { 2, 2, 256, 256 });
    ASSERT_NE (glow, nullptr);
    EXPECT_EQ (glow->colour(), juce::Colour (0x40ff2d95));

    ButtonPaint pressed (false, true, true);
    // Pressing insets the face by 0.04 of 244, which is 9.76 per side and leaves 224.48. The
    // picture and the pill shrink with it, and the caption moves down by 2.
    const float e = 9.76f, face = 244.0f - 2.0f * e, rad = face / 2.0f;
    ASSERT_NE (pressed.image(), nullptr);
    EXPECT_NEAR (pressed.image()->bounds.getWidth(), 1.25f * face, 0.01f);
    const auto* pressedCaption = pressed.rec.findText ("LISTEN!");
    ASSERT_NE (pressedCaption, nullptr);
    const auto pill = juce::Rectangle<float> (1.1f * rad, 44.0f).withCentre ({ 130.0f, 8.0f + e + face - 30.0f });
    EXPECT_EQ (pressedCaption->box, pill.translated (0.0f, 2.0f).getSmallestIntegerContainer().toFloat());
}

// Listening outranks the pointer: STOP stays the same under hover and press, while the idle
// caption gains its exclamation mark from hover.
TEST (ZoravelListenButton, CaptionTable)
{
    struct Case { bool listening, highlighted, down; const char* caption; };
    const Case cases[] = {
        { false, false, false, "LISTEN" }, { false, true, false, "LISTEN!" }, { false, true, true, "LISTEN!" },
        { true, false, false, "STOP" },    { true, true, false, "STOP" },     { true, true, true, "STOP" },
    };
    for (const auto& c : cases)
    {
        ButtonPaint p (c.listening, c.highlighted, c.down);
        EXPECT_TRUE (p.rec.hasText (c.caption)) << p.rec.allTexts().joinIntoString (" | ");
        EXPECT_EQ (p.rec.texts().size(), 1u);
    }
}

// At a phase of 0.7 the cap grows by 0.035 * sin (1.4), from 305 to about 315.5. Reduced motion
// drops the growth but must keep the glow and the caption, which then are all that tells listening
// from idle.
TEST (ZoravelListenButton, PulseAndReduceMotion)
{
    const float phase = 0.7f;
    ButtonPaint moving (true, false, false, phase, false);
    ASSERT_NE (moving.image(), nullptr);
    EXPECT_NEAR (moving.image()->bounds.getWidth(), 305.0f * (1.0f + 0.035f * std::sin (2.0f * phase)), 0.01f);

    ButtonPaint still (true, false, false, phase, true);
    ASSERT_NE (still.image(), nullptr);
    EXPECT_NEAR (still.image()->bounds.getWidth(), 305.0f, 0.01f);
    EXPECT_NE (fillWithBounds (still.rec, { 2, 2, 256, 256 }), nullptr) << "the glow still shows";
    EXPECT_TRUE (still.rec.hasText ("STOP"));

    ButtonPaint idle (false, false, false, phase, false);
    EXPECT_NEAR (idle.image()->bounds.getWidth(), 305.0f, 0.01f) << "no pulse while idle";
}

// Each tick while listening adds 0.08 to the phase, beginning with the first tick after the click,
// so five ticks give 0.4. Held ticks leave it alone, which lets the cap carry on without a jump.
TEST (ZoravelListenButton, PulseResumesFromItsPhase)
{
    Fixture f;
    auto& b = *f.board;
    b.listenButtonClicked();
    for (int i = 0; i < 5; ++i)
        b.timerCallback();
    EXPECT_NEAR (b.listenButton.pulsePhase, 0.4f, 1e-6);
    b.listenButtonClicked();
    b.timerCallback();
    b.timerCallback();
    EXPECT_NEAR (b.listenButton.pulsePhase, 0.4f, 1e-6) << "kept while held";
    b.listenButtonClicked();
    b.timerCallback();
    EXPECT_NEAR (b.listenButton.pulsePhase, 0.48f, 1e-6);
}

// A slug without a picture must not stop the painting. The shadow goes along with the cap it
// belongs to, but the button remains usable through its glow and caption.
TEST (ZoravelListenButton, MissingCapDrawsGlowPillAndCaptionOnly)
{
    ButtonPaint p (true, false, false, 0.0f, false, "no-such-product");
    EXPECT_EQ (p.image(), nullptr);
    EXPECT_NE (fillWithBounds (p.rec, { 2, 2, 256, 256 }), nullptr);
    EXPECT_EQ (fillWithBounds (p.rec, juce::Rectangle<float> (158.6f, 36.6f).withCentre ({ 130.0f, 237.36f })), nullptr)
        << "no shadow without an image";
    EXPECT_TRUE (p.rec.hasText ("STOP"));
}

// --- the whole editor ---------------------------------------------------------------------

TEST (ZoravelEditor, PicturesForAPerson)
{
    Fixture f;
    auto& b = *f.board;
    // At the natural size the board is drawn at a scale of 1, so the pictures show its real
    // pixels.
    f.editor->setSize (f.frame->getNaturalWidth(), f.frame->getNaturalHeight());
    b.timerCallback();
    EXPECT_TRUE (writePng (f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, 1.0f), "zoravel-editor-idle.png"));

    b.listenButtonClicked();
    f.play (9, true, 4.0);
    for (int i = 0; i < 8; ++i)
        b.timerCallback();
    // Guards the next line: below one second the board would show a prompt, and the candidate list
    // might be empty.
    ASSERT_GE (b.shownEstimate.seconds, 1.0);
    EXPECT_EQ (b.shownEstimate.candidates[0].tonic, 9);
    EXPECT_TRUE (writePng (f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, 1.0f), "zoravel-editor-listening.png"));

    const auto file = writeCadence ("Night Drive.wav", 2, false, 6.0);
    // The board is still listening here, so this drop also switches the source from live to file
    // before the last picture.
    b.filesDropped ({ file.getFullPathName() }, 0, 0);
    f.waitForFile();
    b.timerCallback();
    EXPECT_TRUE (b.statusText.startsWith ("Night Drive.wav  (")) << b.statusText;
    EXPECT_EQ (b.shownEstimate.candidates[0].tonic, 2);
    EXPECT_TRUE (writePng (f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, 1.0f), "zoravel-editor-file.png"));
}
