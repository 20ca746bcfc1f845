// The board in process: assembly from the PluginSpec, the SPRINKLE, program and choice
// behaviour, click sparkles, meters and the painted texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BoardFixture.h"
#include "BoardTestSupport.h"
#include "RecordingContext.h"
#include "board/BoardLayout.h"
#include "board/MaveloBoard.h"
#include "look/FramedEditor.h"
#include "look/PaintHelpers.h"
#include "screens/CurveDisplay.h"
#include "screens/RackDisplay.h"
#include "screens/RiderDisplay.h"
#include "screens/ScopeDisplay.h"
#include "screens/VUDisplay.h"

namespace mavelo::test
{
namespace
{
using R = juce::Rectangle<int>;

constexpr int modeIndex = 6;   // the choice parameter of the fixture
constexpr int outputIndex = 8; // its fader
// The first knob of group 1. Factory program i sets it to 10 * (i + 1), so program 3 gives 40,
// which the program test reads back.
constexpr int driveIndex = 4;

// Points the desktop settings that reduceMotion reads at a folder of our own for one test.
struct ScopedConfigHome
{
    // The environment belongs to the whole process, so what is set here also reaches code outside
    // the board until the destructor runs. Declare this object before the first call that should
    // see the setting.
    explicit ScopedConfigHome (bool reduceMotion)
    {
        // The old value is copied into a string before setenv runs, because the pointer getenv
        // returns may not survive a change to the environment.
        if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
        {
            previous = old;
            hadPrevious = true;
        }
        // The folder is made in both cases. With reduceMotion false it stays empty, so the
        // settings of the user running the tests can't decide the result.
        dir.createDirectory();
        if (reduceMotion)
        {
            auto ini = dir.getChildFile ("gtk-3.0").getChildFile ("settings.ini");
            ini.create();
            ini.replaceWithText ("[Settings]\ngtk-enable-animations=false\n");
        }
        // The last argument tells setenv to overwrite a value that is already there.
        setenv ("XDG_CONFIG_HOME", dir.getFullPathName().toRawUTF8(), 1);
    }
    // A variable that was unset is removed again rather than set to an empty string; hadPrevious
    // keeps those two cases apart. The folder goes last, once nothing points at it.
    ~ScopedConfigHome()
    {
        if (hadPrevious)
            setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        dir.deleteRecursively();
    }

    // createTempFile picks an unused name and leaves the disk alone, which is why the constructor
    // has to create the directory itself.
    juce::File dir { juce::File::createTempFile ("board-config") };
    juce::String previous;
    bool hadPrevious = false;
};

// Builds a left-button press without any real input. The position is in the coordinates of c,
// which is both the event component and the originator, and the press time equals the event time,
// so it reads as a single click without a drag.
juce::MouseEvent clickAt (juce::Component& c, juce::Point<float> pos, juce::Time when)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return { source, pos, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, when, pos, when, 1, false };
}

// Each test gets a fresh fixture. The processor is declared before the board, so the board, which
// was built on it, is destroyed first; swapping the two members would leave the board outliving
// its processor.
struct BoardTest : ::testing::Test
{
    ExampleProcessor processor;
    std::unique_ptr<MaveloBoard> board;

    // Kept out of the fixture's setup so that a test can change the processor before the board
    // exists and check what the constructor makes of it.
    void makeBoard() { board = std::make_unique<MaveloBoard> (processor); }
    // At 44100 Hz the 6 s scan holds 264600 samples; the sample counts written to captureWrite in
    // these tests are fractions of that number. A processor that skips this call has no capacity
    // and can't start a scan.
    void prepare() { processor.prepareToPlay (44100.0, 512); }

    // Takes the value in the parameter's own units and converts it, since setValueNotifyingHost
    // expects 0 to 1. For the mode parameter the units are the index of the choice.
    void setRaw (int paramIndex, float unitsValue)
    {
        auto* p = processor.apvts.getParameter (spec().params[(size_t) paramIndex].id);
        p->setValueNotifyingHost (p->convertTo0to1 (unitsValue));
    }
    const PluginSpec& spec() const { return *processor.spec; }

    // How many of the fills painted over the children (sparkles, meters) satisfy `matches`.
    template <typename Predicate>
    int overlayFills (Predicate&& matches)
    {
        // The recorder stands in for a real renderer, and paintOverChildren is called directly, so
        // fills made by the background or by child components don't enter the count.
        RecordingContext rec;
        juce::Graphics g (rec);
        board->paintOverChildren (g);
        return (int) std::count_if (rec.fills().begin(), rec.fills().end(), matches);
    }

    // The number comes from the button's property, which holds the progress last shown, not from
    // the processor's current capture position. The two can differ by a small step.
    float progressShown() const { return (float) (double) board->sprinkleButton.getProperties()["progress"]; }
};
} // namespace

//==============================================================================
TEST_F (BoardTest, AssemblyBuildsEveryControlFromTheSpec)
{
    makeBoard();
    // The three groups need less than 980 pixels, so the board takes its smallest width, and a
    // single row of knobs gives the height of 650.
    EXPECT_EQ (board->getWidth(), 980);
    EXPECT_EQ (board->getHeight(), 650);

    const char* shortNames[] = { "Forest Rain", "Deep Sea Breath", "Canyon Wind", "Morning Birdsong",
                                 "Tidal Harmony", "Aurora Glow", "Triad Resonance" };
    ASSERT_EQ (board->presetButtons.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        auto* b = board->presetButtons[i];
        EXPECT_EQ (b->getButtonText(), shortNames[i]);
        EXPECT_EQ (b->getTooltip(), programNames[i]);
        EXPECT_EQ ((int) b->getProperties()["popIcon"], i % 3);
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), juce::Colour (spec().colours[2]));
        // Buttons are 118 wide with a gap of 6, hence the step of 124: the last one starts at 93 +
        // 124 * 6 = 837.
        EXPECT_EQ (b->getBounds(), R (93 + 124 * i, 96, 118, 28));
    }

    // Labels and sliders keep one slot per parameter, so a parameter index works for both. The
    // choice has a null slider, which leaves 8 attachments for 9 parameters.
    const auto n = (int) spec().params.size();
    EXPECT_EQ (board->labels.size(), n);
    EXPECT_EQ (board->sliders.size(), n);
    EXPECT_EQ (board->attachments.size(), n - 1);
    EXPECT_EQ (board->choiceParamIndex, std::vector<int> { modeIndex });
    ASSERT_EQ (board->choiceButtons.size(), 1);
    EXPECT_EQ (board->sliders[modeIndex], nullptr);
    EXPECT_EQ (board->labels[modeIndex]->getText(), "MODE");
    EXPECT_EQ (board->labels[0]->getText(), "LOW");
    EXPECT_EQ (board->labels[0]->findColour (juce::Label::textColourId), juce::Colour (spec().colours[4]));

    for (int i = 0; i < n; ++i)
    {
        auto* s = board->sliders[i];
        // The choice has no slider to inspect; without this skip the null check below would end
        // the test at index 6.
        if (i == modeIndex)
            continue;
        ASSERT_NE (s, nullptr);
        const bool fader = i == outputIndex;
        EXPECT_EQ (s->getSliderStyle(), fader ? juce::Slider::LinearVertical : juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (s->getProperties().contains ("knob"), ! fader);
        if (! fader)
        {
            EXPECT_EQ (s->getProperties()["knob"].toString(), "hollisar");
        }
        EXPECT_EQ (s->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (s->isTextBoxEditable());
        EXPECT_EQ (s->getTextBoxWidth(), 74);
        EXPECT_EQ (s->getTextBoxHeight(), 15);
        // A new JUCE slider runs from 0 to 10, so a maximum such as 12 or 20000 shows that the
        // attachment has set the range. The q parameter, whose own maximum is 10, can't tell the
        // difference.
        EXPECT_DOUBLE_EQ (s->getMaximum(), spec().params[(size_t) i].max); // bound by its attachment
    }
    EXPECT_EQ (board->sliders[driveIndex]->getTextFromValue (20.0), "20 %");

    // The placement lands on the real children.
    EXPECT_EQ (board->sprinkleButton.getBounds(), R (560, 12, 160, 48));
    EXPECT_EQ (board->screen->getBounds(), R (80, 146, 820, 206));
    EXPECT_EQ (board->choiceButtons[0]->getBounds(), R (657, 494, 84, 30));
    EXPECT_EQ (board->sliders[7]->getBounds(), R (771, 416, 99, 186));
    EXPECT_EQ (board->sliders[outputIndex]->getBounds(), R (877, 416, 70, 186));
    EXPECT_EQ (board->labels[outputIndex]->getBounds(), R (870, 400, 85, 16));
    EXPECT_EQ (board->screenPanel, R (20, 134, 940, 230));
    EXPECT_EQ (board->inMeterArea, R (34, 160, 34, 182));
    EXPECT_EQ (board->outMeterArea, R (912, 160, 34, 182));
    EXPECT_EQ (board->groupAreas.size(), 3u);

    auto& sb = board->sprinkleButton;
    EXPECT_EQ (sb.getButtonText(), "SPRINKLE");
    EXPECT_TRUE (sb.getProperties().contains ("sprinkle"));
    EXPECT_EQ (sb.getTooltip(), "Smart scan: play your track, press, and MAVELO listens for 6 s, then dials in a custom setting for it.");
    EXPECT_FALSE (sb.getToggleState());

    // The children inherit the look from the board, so the same object must come back from both.
    EXPECT_EQ (&board->getLookAndFeel(), &board->presetButtons[0]->getLookAndFeel());
}

TEST_F (BoardTest, ScreenFollowsDisplayKind)
{
    for (int kind = 0; kind <= 4; ++kind)
    {
        // A processor is tied to one PluginSpec at construction, so each display kind needs a pair
        // of its own. The fixture's processor and board stay out of this test.
        ExampleProcessor p (exampleSpec (kind));
        MaveloBoard b (p);
        auto* s = b.screen.get();
        ASSERT_NE (s, nullptr);
        EXPECT_TRUE (s->isVisible());
        EXPECT_EQ (s->getParentComponent(), &b);
        // The position in this array is the displayKind that should produce the class. The loop
        // then checks all five entries, so a screen that also passed as another kind would fail
        // too.
        const bool matches[] = { dynamic_cast<CurveDisplay*> (s) != nullptr, dynamic_cast<ScopeDisplay*> (s) != nullptr,
                                 dynamic_cast<VUDisplay*> (s) != nullptr, dynamic_cast<RiderDisplay*> (s) != nullptr,
                                 dynamic_cast<RackDisplay*> (s) != nullptr };
        for (int k = 0; k <= 4; ++k)
            EXPECT_EQ (matches[k], k == kind) << "displayKind " << kind << " screen " << k;
    }
}

TEST_F (BoardTest, ChoiceButtonShowsTheCurrentChoiceFromTheStart)
{
    // The value is set before the board exists and timerCallback isn't called, so the caption must
    // come from the constructor. Index 2 of SOFT, HARD, WARM gives WARM, and an index above 0
    // switches the button on.
    setRaw (modeIndex, 2.0f);
    makeBoard();
    EXPECT_EQ (board->choiceButtons[0]->getButtonText(), "WARM");
    EXPECT_TRUE (board->choiceButtons[0]->getToggleState());
}

//==============================================================================
TEST_F (BoardTest, SprinkleTextFollowsTheScan)
{
    struct Case { bool prepared; int state, written, sprinkled; const char* text; float progress; bool on; };
    const Case cases[] = {
        { true, 0, 0, 0, "SPRINKLE", 0.0f, false },
        { false, 1, 0, 0, "PRESS PLAY", 0.0f, true },        // not prepared: no capacity
        { true, 1, 0, 0, "PRESS PLAY", 0.0f, true },         // listening to silence
        { true, 1, 132300, 0, "LISTENING 50%", 0.5f, true }, // half of 264600
        { true, 1, 133358, 0, "LISTENING 50%", 0.504f, true },
        { true, 1, 264599, 1, "LISTENING 99%", 0.999996f, true },
        { true, 2, 264600, 1, "SPRINKLED!", 0.0f, true },
        { true, 2, 264600, 0, "SPRINKLE", 0.0f, false },     // done, then a program was chosen
        { true, 0, 1000, 1, "SPRINKLED!", 0.0f, true },      // cancelled after an applied scan
    };
    for (const auto& c : cases)
    {
        ExampleProcessor p;
        if (c.prepared)
            p.prepareToPlay (44100.0, 512);
        // The board is built while the processor is still idle, and the state is written
        // afterwards, so the text checked below has to come from timerCallback and not from the
        // constructor.
        MaveloBoard b (p);
        p.scanState = c.state;
        p.captureWrite = c.written;
        p.sprinkled = c.sprinkled;
        b.timerCallback();
        // The percentage is cut off, not rounded: 264599 of 264600 is 99.9996 % and must still
        // read 99%, so the button doesn't claim 100% while the scan is listening.
        EXPECT_EQ (b.sprinkleButton.getButtonText(), c.text) << c.text;
        EXPECT_NEAR ((double) b.sprinkleButton.getProperties()["progress"], c.progress, 1e-5) << c.text;
        EXPECT_EQ (b.sprinkleButton.getToggleState(), c.on) << c.text;
    }
}

TEST_F (BoardTest, SprinkleRepaintsOnlyWhenProgressMovesEnough)
{
    prepare();
    makeBoard();
    processor.scanState = 1;
    processor.captureWrite = 132300; // 0.5
    board->timerCallback();
    ASSERT_FLOAT_EQ (progressShown(), 0.5f);

    // 1058 / 264600 is just under 0.004. The percentage stays at 50, so neither the text nor the
    // step is reason enough to update the button.
    processor.captureWrite = 132300 + 1058; // +0.004, same text: left alone
    board->timerCallback();
    EXPECT_FLOAT_EQ (progressShown(), 0.5f);

    // 1588 / 264600 is about 0.006 from the 0.5 still on show, though only 0.002 from the previous
    // reading. The change is measured against what was last shown, so a slow scan adds up and
    // isn't ignored for good.
    processor.captureWrite = 132300 + 1588; // +0.006 in all: taken
    board->timerCallback();
    EXPECT_NEAR (progressShown(), 0.506f, 1e-5);
    // The text is the same as before, which shows that the progress alone caused this update.
    EXPECT_EQ (board->sprinkleButton.getButtonText(), "LISTENING 50%");
}

TEST_F (BoardTest, SprinkleClickStartsAndCancelsThroughTheProcessorTimer)
{
    makeBoard();
    // triggerClick posts a message instead of calling the handler at once, so the loop has to run
    // before the result can be checked.
    board->sprinkleButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (processor.scanState.load(), 0) << "an unprepared processor cannot scan";
    EXPECT_FALSE (processor.isTimerRunning());
    board->timerCallback();
    EXPECT_EQ (board->sprinkleButton.getButtonText(), "SPRINKLE");

    prepare();
    // Starting a scan has to reset this position; otherwise the new scan would open with the old
    // progress on the button instead of PRESS PLAY.
    processor.captureWrite = 5000; // left over from an earlier scan
    // State 2 is a finished scan. A click there starts a new one, whereas a click in state 1
    // cancels, as the end of this test shows.
    processor.scanState = 2;
    board->sprinkleButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (processor.scanState.load(), 1);
    EXPECT_EQ (processor.captureWrite.load(), 0);
    EXPECT_TRUE (processor.isTimerRunning());
    board->timerCallback();
    EXPECT_EQ (board->sprinkleButton.getButtonText(), "PRESS PLAY");

    // 26460 is a tenth of 264600.
    processor.captureWrite = 26460;
    board->timerCallback();
    EXPECT_EQ (board->sprinkleButton.getButtonText(), "LISTENING 10%");

    board->sprinkleButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (processor.scanState.load(), 0);
    EXPECT_FALSE (processor.isTimerRunning());
    board->timerCallback();
    EXPECT_EQ (board->sprinkleButton.getButtonText(), "SPRINKLE");
}

TEST_F (BoardTest, ProgramClickSelectsItAndClearsSprinkled)
{
    prepare();
    makeBoard();
    // Set by hand to stand for a completed and applied scan, without having to feed six seconds of
    // audio.
    processor.sprinkled = 1;
    processor.scanState = 2;
    board->timerCallback();
    EXPECT_EQ (board->sprinkleButton.getButtonText(), "SPRINKLED!");
    for (auto* b : board->presetButtons)
        EXPECT_FALSE (b->getToggleState()) << "no program is on after a smart scan";

    board->presetButtons[3]->triggerClick();
    pumpMessages (20);
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    // The program change has to clear this flag. If it stayed set, the button would go on saying
    // SPRINKLED! and no program button would light up.
    EXPECT_EQ (processor.sprinkled.load(), 0);
    // Program 3 sets drive to 10 * (3 + 1) = 40, so the click loaded the values as well as the
    // program number.
    EXPECT_FLOAT_EQ (processor.rawValues[driveIndex]->load(), 40.0f);

    board->timerCallback();
    EXPECT_EQ (board->sprinkleButton.getButtonText(), "SPRINKLE");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (board->presetButtons[i]->getToggleState(), i == 3) << i;
}

TEST_F (BoardTest, ChoiceClicksCycleWithOneGestureEach)
{
    makeBoard();
    auto* param = processor.apvts.getParameter ("mode");
    // Listens from here to the end of the test. The parameter belongs to the fixture's processor,
    // which outlives this local, so the listener can still be removed.
    GestureCounter counter (*param);
    auto& button = *board->choiceButtons[0];

    // The cycle starts from SOFT, so the clicks pass through the indices 1, 2, 0 and 1, which is
    // (click + 1) % 3, and the third one wraps.
    const char* shown[] = { "HARD", "WARM", "SOFT", "HARD" };
    for (int click = 0; click < 4; ++click)
    {
        button.triggerClick();
        pumpMessages (10);
        EXPECT_FLOAT_EQ (processor.rawValues[modeIndex]->load(), (float) ((click + 1) % 3));
        board->timerCallback();
        EXPECT_EQ (button.getButtonText(), shown[click]);
        EXPECT_EQ (button.getToggleState(), (click + 1) % 3 > 0);
    }
    // Four clicks must open and close exactly four gestures, with the value changes inside them,
    // because hosts use the gestures to group and record automation.
    EXPECT_EQ (counter.begins, 4);
    EXPECT_EQ (counter.ends, 4);
    EXPECT_EQ (counter.changesOutsideGesture, 0);
    // A lower bound, since a click may notify its listeners more than once; the number of gestures
    // is what has to be exact.
    EXPECT_GE (counter.changes, 4);

    // Values between choices count as the nearest one, halves away from zero.
    struct Case { float raw; const char* caption; bool on; float next; };
    // 1.6 rounds to 2, shows WARM and wraps to 0 on the next click. -0.4 rounds to 0, so the
    // button is off and the click gives 1. 0.5 rounds up to 1, shows HARD and goes on to 2.
    for (const auto& c : { Case { 1.6f, "WARM", true, 0.0f }, Case { -0.4f, "SOFT", false, 1.0f },
                           Case { 0.5f, "HARD", true, 2.0f } })
    {
        // Writes past the parameter, straight into the value the board reads. That is how a
        // fraction or a negative number gets there without the parameter's conversion.
        processor.rawValues[modeIndex]->store (c.raw);
        board->timerCallback();
        EXPECT_EQ (button.getButtonText(), c.caption) << c.raw;
        EXPECT_EQ (button.getToggleState(), c.on) << c.raw;
        button.triggerClick();
        pumpMessages (10);
        EXPECT_FLOAT_EQ (processor.rawValues[modeIndex]->load(), c.next) << c.raw;
    }
}

TEST_F (BoardTest, DeletingTheEditorLeavesTheScanRunning)
{
    prepare();
    {
        // createEditor returns the outer frame, and the board is its content. The block around
        // these lines is what deletes both while the scan is running.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* frame = dynamic_cast<FramedEditor*> (editor.get());
        ASSERT_NE (frame, nullptr);
        auto* b = dynamic_cast<MaveloBoard*> (frame->getContent());
        ASSERT_NE (b, nullptr);
        b->sprinkleButton.triggerClick();
        pumpMessages (20);
        ASSERT_EQ (processor.scanState.load(), 1);
    }
    EXPECT_EQ (processor.scanState.load(), 1);
    EXPECT_TRUE (processor.isTimerRunning());

    // The audio thread keeps capturing; a new editor shows the progress.
    juce::AudioBuffer<float> block (2, 512);
    // Must be real signal, because silence leaves the scan at PRESS PLAY. The phase runs on across
    // blocks through n * 512 + i, and the buffer is refilled for each pass since processBlock
    // works in place.
    juce::MidiBuffer midi;
    for (int n = 0; n < 52; ++n) // 26624 samples, just over 10 %
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                block.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (n * 512 + i)));
        processor.processBlock (block, midi);
    }
    // No timerCallback here: the new board has to read the running scan in its constructor. 26624
    // of 264600 samples is 10.06 %, shown as 10%.
    MaveloBoard again (processor);
    EXPECT_EQ (again.sprinkleButton.getButtonText(), "LISTENING 10%");
    EXPECT_TRUE (again.sprinkleButton.getToggleState());
}

//==============================================================================
TEST_F (BoardTest, ClicksLeaveAtMostEightSparklesUnlessMotionIsReduced)
{
    {
        // An empty settings folder means motion is allowed, whatever the desktop running the tests
        // is set to.
        ScopedConfigHome config (false);
        makeBoard();
        // The clicks are 1 ms apart because the board drops an event that it receives a second
        // time.
        const auto t0 = juce::Time::getCurrentTime();
        for (int i = 0; i < 9; ++i)
            board->mouseDown (clickAt (*board, { 100.0f + 10.0f * (float) i, 200.0f }, t0 + juce::RelativeTime::milliseconds (i)));
        // Nine clicks at x = 100 to 180 leave eight. The oldest, at 100, makes way for the newest,
        // so the list runs from 110 to 180 in order of arrival.
        ASSERT_EQ (board->clicks.size(), 8u);
        EXPECT_FLOAT_EQ (board->clicks.front().position.x, 110.0f);
        EXPECT_FLOAT_EQ (board->clicks.back().position.x, 180.0f);

        // Old clicks are dropped by the timer once they are 520 ms old.
        for (size_t i = 0; i < 4; ++i)
            board->clicks[i].timeMs -= 600.0;
        // 600 ms is past the limit of 520, so the clicks at 110 to 140 go and the one at 150
        // becomes the first.
        board->timerCallback();
        EXPECT_EQ (board->clicks.size(), 4u);
        EXPECT_FLOAT_EQ (board->clicks.front().position.x, 150.0f);
    }
    {
        // The same board is kept while the setting changes, so the click itself has to take notice
        // of the new value; a choice fixed at construction would fail here.
        ScopedConfigHome config (true);
        board->clicks.clear();
        board->mouseDown (clickAt (*board, { 50.0f, 50.0f }, juce::Time::getCurrentTime()));
        EXPECT_TRUE (board->clicks.empty());
    }
}

TEST_F (BoardTest, SparklesFadeOutWithin480Ms)
{
    makeBoard();
    // Two of the seven sparkles of a click are mint; count them over the board.
    const auto mintSparkles = [this]
    {
        // Compares the colour with its alpha forced to full, because sparkles fade by alpha. Fully
        // transparent fills are left out, as nothing of them can be seen.
        return overlayFills ([] (const RecordedFill& f) {
            return f.isColour() && f.colour().getAlpha() > 0 && f.colour().withAlpha ((juce::uint8) 0xff) == juce::Colour (0xff8de8c2);
        });
    };
    // Click times are kept on this millisecond counter, so the ages below are made by subtracting
    // from it.
    const double now = juce::Time::getMillisecondCounterHiRes();
    // Ages of 0 and 200 ms are both within the 480 ms on screen, so two mint sparkles each make 4.
    // The second click has 280 ms left for the test to finish its painting.
    board->clicks = { { { 200.0f, 200.0f }, now }, { { 400.0f, 200.0f }, now - 200.0 } };
    EXPECT_EQ (mintSparkles(), 4);
    board->clicks[0].timeMs = now - 490.0; // past its 480 ms on screen, still kept for repaints
    EXPECT_EQ (mintSparkles(), 2);
}

TEST_F (BoardTest, ClicksOnChildrenReachTheBoardOnce)
{
    ScopedConfigHome config (false);
    makeBoard();
    auto& knob = *board->sliders[0];
    const auto when = juce::Time::getCurrentTime();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> local (10.0f, 20.0f);
    const juce::MouseEvent onKnob (source, local, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                   &knob, &knob, when, local, when, 1, false);
    // The event's position is relative to the knob. The knob sits at (24, 416), so (10, 20) on it
    // must be stored as (34, 436) on the board.
    board->mouseDown (onKnob); // as the nested listener sees it
    ASSERT_EQ (board->clicks.size(), 1u);
    EXPECT_EQ (board->clicks[0].position, knob.getPosition().toFloat() + local);

    const auto direct = clickAt (*board, { 300.0f, 300.0f }, when + juce::RelativeTime::milliseconds (5));
    // The board hears its own clicks twice, once as the component and once as a listener. The
    // repeat of the same event must not add a sparkle, so one earlier click plus this one makes 2.
    board->mouseDown (direct); // as the component
    board->mouseDown (direct); // and again as its own listener
    EXPECT_EQ (board->clicks.size(), 2u);
}

TEST_F (BoardTest, MetersLightWithThePeaks)
{
    makeBoard();
    // Unlit LEDs are their colour at alpha 0x24; count them over both meters.
    const auto unlitCount = [this]
    {
        return overlayFills ([] (const RecordedFill& f) { return f.isColour() && f.colour().getAlpha() == 0x24; });
    };
    // The total is taken from a paint with silent meters, so the checks below compare shares of it
    // and don't depend on the number of LEDs in a column.
    const int allDark = unlitCount();
    EXPECT_GT (allDark, 4 * 4);

    processor.inPeak[0] = 1.0f; // 0 dB: all but the top LEDs
    // No timer call is needed in between, since painting the overlay reads the peaks from the
    // processor each time.
    const int oneLit = unlitCount();
    EXPECT_EQ (oneLit, allDark - allDark / 4) << "one column of four fully lit";

    processor.inPeak[0] = 0.0f; // silence is -240 dB: dark again
    EXPECT_EQ (unlitCount(), allDark);
}

//==============================================================================
TEST_F (BoardTest, PaintShowsTitleTextsAndTheScanStatus)
{
    prepare();
    makeBoard();
    RecordingContext rec;
    rec.record (*board);
    EXPECT_TRUE (rec.hasText ("MAVELO v0.2  |  64-bit DSP  |  3-6-9 anchors 396 / 639 / 963 Hz"));
    EXPECT_TRUE (rec.hasText ("PRESETS"));
    EXPECT_TRUE (rec.hasText ("TEST STRIP"));
    EXPECT_TRUE (rec.hasText ("MAVELO"));
    for (auto* t : { "IN", "OUT", "TONE", "CHARACTER", "FINISH" })
        EXPECT_TRUE (rec.hasText (t)) << t;
    EXPECT_TRUE (rec.hasText (spec().tagline));

    const auto boxOf = [&rec] (const juce::String& text)
    {
        // A missing text gives an empty rectangle, so the comparison fails with a readable message
        // instead of following a null pointer.
        const auto* t = rec.findText (text);
        return t != nullptr ? t->box : juce::Rectangle<float>();
    };
    EXPECT_EQ (boxOf ("MAVELO v0.2  |  64-bit DSP  |  3-6-9 anchors 396 / 639 / 963 Hz"), juce::Rectangle<float> (46.0f, 618.0f, 888.0f, 23.0f));
    EXPECT_EQ (boxOf ("MAVELO"), juce::Rectangle<float> (730.0f, 18.0f, 120.0f, 36.0f)); // the logo pill
    EXPECT_EQ (boxOf ("PRESETS"), juce::Rectangle<float> (20.0f, 96.0f, 70.0f, 28.0f));
    EXPECT_EQ (boxOf ("IN"), juce::Rectangle<float> (34.0f, 144.0f, 34.0f, 14.0f));
    EXPECT_EQ (boxOf ("OUT"), juce::Rectangle<float> (912.0f, 144.0f, 34.0f, 14.0f));
    // The width of this pill depends on how the font measures its text, so only its position is
    // fixed.
    const auto kindPill = boxOf ("TEST STRIP");
    EXPECT_EQ (kindPill.getPosition(), juce::Point<float> (22.0f, 66.0f));
    const auto subtitle = boxOf (spec().tagline);
    // The subtitle starts 12 pixels after the pill, at 22 + 12 + its width. It gives up as much
    // width as the pill takes, so it ends near x = 692 (34 + 658), apart from rounding.
    EXPECT_EQ (subtitle, juce::Rectangle<float> ((float) juce::roundToInt (34.0f + kindPill.getWidth()), 66.0f,
                                                 (float) juce::roundToInt (980.0f - 322.0f - kindPill.getWidth()), 20.0f));

    processor.sprinkled = 1;
    processor.scanStatus = "SPRINKLED  6 s heard: level -14 dBFS, dynamics 13 dB, noise -61 dBFS, sibilance 6.8 kHz";
    // The recorder keeps what it has seen. Without clearing it, the tagline from the first paint
    // would still be found and the check that it has gone would fail.
    rec.clear();
    rec.record (*board);
    EXPECT_TRUE (rec.hasText ("SPRINKLED  6 s heard", true));
    EXPECT_FALSE (rec.hasText (spec().tagline));

    // Choosing a program clears the sprinkled flag, which brings the tagline back in place of the
    // scan status.
    processor.setCurrentProgram (2);
    rec.clear();
    rec.record (*board);
    EXPECT_TRUE (rec.hasText (spec().tagline));
}

TEST_F (BoardTest, BadgeAndPaletteRingNeedRoom)
{
    struct TitleStrip { int images = 0; float badgeX = 0.0f, sparkleX = 0.0f; size_t candy = 0; };
    const auto titleStrip = [] (const PluginSpec& s)
    {
        ExampleProcessor p (s);
        MaveloBoard b (p);
        RecordingContext rec;
        rec.record (b);
        TitleStrip t; // images in the title strip (the knobs below draw images too)
        for (const auto& f : rec.fills())
        {
            // The limit at y = 90 keeps out the knob images further down, so what is counted here
            // is the badge.
            if (f.kind == RecordedFill::Kind::image && f.bounds.getBottom() < 90.0f)
            {
                ++t.images;
                t.badgeX = f.bounds.getX();
            }
            // The title's sparkle: white, size 8, centred at y 18.
            if (f.isColour() && f.colour() == juce::Colours::white && f.bounds.getY() == 10.0f
                && f.bounds.getHeight() == 16.0f && f.bounds.getX() < 560.0f)
                t.sparkleX = f.bounds.getX();
        }
        // Counted over the whole board. The check for zero on the plain board makes sure that
        // nothing else paints this colour, so finding it on the other board points to the ring.
        t.candy = rec.fillsOfColour (juce::Colour (candyPalette[2])).size();
        return t;
    };

    // The processor keeps a pointer to its spec, so these are named objects that outlive it, not
    // temporaries.
    static const PluginSpec plain = makeExampleSpec (0, "SAMPLO", false);
    static const PluginSpec ringed = makeExampleSpec (0, "SAMPLO", true);
    static const PluginSpec longName = makeExampleSpec (0, "SAMPLOSAMPLOSAMPLOSAMPLO", false);

    const auto plainStrip = titleStrip (plain), ringStrip = titleStrip (ringed), longStrip = titleStrip (longName);
    EXPECT_EQ (plainStrip.candy, 0u);
    EXPECT_GE (ringStrip.candy, 1u);
    // A value of 0 means that no sparkle was found, so this makes sure the difference below
    // compares real positions.
    EXPECT_GT (plainStrip.sparkleX, 0.0f);
    EXPECT_FLOAT_EQ (ringStrip.sparkleX - plainStrip.sparkleX, 52.0f) << "the ring pushes the title sparkle right";
    // The badge can be checked only if its image loads; without it there is nothing to count or
    // measure.
    if (loadSharedImage ("mavelo_badge_128.png").isValid())
    {
        EXPECT_EQ (plainStrip.images, 1);
        EXPECT_EQ (ringStrip.images, 1);
        // The badge moves 8 pixels further than the title's sparkle, which shifts by 52.
        EXPECT_FLOAT_EQ (ringStrip.badgeX - plainStrip.badgeX, 60.0f) << "and the badge beyond it";
    }
    EXPECT_EQ (longStrip.images, 0) << "a title that leaves no room drops the badge";
}

TEST_F (BoardTest, DecorationsAreFixedPerProductName)
{
    // The decorations are painted before the title, so the first fill where two boards differ
    // tells whether their decorations differ.
    const auto fills = [] (const PluginSpec& s)
    {
        ExampleProcessor p (s);
        MaveloBoard b (p);
        RecordingContext rec;
        rec.record (b);
        std::vector<juce::Rectangle<float>> out;
        for (const auto& f : rec.fills())
            out.push_back (f.bounds);
        return out;
    };
    const auto firstDifference = [] (const std::vector<juce::Rectangle<float>>& a, const std::vector<juce::Rectangle<float>>& b)
    {
        // Counts the equal fills at the start of both lists. If one list is a prefix of the other,
        // the result is the length of the shorter one.
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        return i;
    };

    // Only the low byte of the name's hash seeds the pattern: find another name sharing it.
    const juce::String base = exampleSpec().name;
    // Two added letters give 676 candidates for 256 possible low bytes, so a match is likely but
    // not certain; the assertion after the loops covers the case where none turns up.
    juce::String twin;
    for (char c1 = 'A'; c1 <= 'Z' && twin.isEmpty(); ++c1)
        for (char c2 = 'A'; c2 <= 'Z' && twin.isEmpty(); ++c2)
        {
            const auto candidate = base + juce::String::charToString (c1) + juce::String::charToString (c2);
            if ((candidate.hashCode() & 0xff) == (base.hashCode() & 0xff))
                twin = candidate;
        }
    ASSERT_TRUE (twin.isNotEmpty());
    static const PluginSpec twinSpec = makeExampleSpec (0, twin);
    // Turns SAMPLO into SAMPLA. The last letter drops by 14 and so does the hash, which means the
    // low byte, and with it the seed, is a different one.
    static const PluginSpec otherSpec = makeExampleSpec (0, base.substring (0, base.length() - 1) + "A");

    const auto a = fills (exampleSpec());
    EXPECT_EQ (a, fills (exampleSpec())) << "the same product paints the same board every time";
    // The twin's boards can't be equal throughout, since its longer name changes the title. With
    // the same seed the difference should come only after the decorations; with another seed it
    // should come among them.
    const auto sameSeed = firstDifference (a, fills (twinSpec));
    const auto otherSeed = firstDifference (a, fills (otherSpec));
    EXPECT_LT (otherSeed, sameSeed) << "a different name scatters the decorations differently";
}

TEST_F (BoardTest, BubblesSitWhereTheNameSeedPutsThem)
{
    // The generator is seeded with 17 + 7919 x the low byte of the name's hash; a name whose
    // low byte is 0 uses 17. Each bubble's body is a gradient-filled disc of its radius.
    const auto bubblesFound = [] (const PluginSpec& s, juce::int64 seed)
    {
        ExampleProcessor p (s);
        MaveloBoard b (p);
        RecordingContext rec;
        rec.record (b);
        // Replays the board's own sequence: the same generator with the same seed gives the same
        // numbers, so the expected bubbles can be worked out without access to the painting code.
        juce::Random random (seed);
        const auto W = (float) b.getWidth(), H = (float) b.getHeight();
        int found = 0;
        for (int i = 0; i < 14; ++i)
        {
            // The order of the draws matters: x, y, then radius for each bubble. A draw added or
            // swapped in the board's code shifts all later bubbles. Radii run from 4 up to 18.
            const float x = random.nextFloat() * W, y = random.nextFloat() * H, r = random.nextFloat() * 14.0f + 4.0f;
            const juce::Rectangle<float> disc (x - r, y - r, 2.0f * r, 2.0f * r);
            for (const auto& f : rec.fills())
                if (f.fill.isGradient() && f.bounds.getCentre().getDistanceFrom (disc.getCentre()) < 0.01f
                    && std::abs (f.bounds.getWidth() - disc.getWidth()) < 0.01f)
                {
                    // Counts a bubble once and stops looking, so several gradient fills on the
                    // same disc can't push the total past 14.
                    ++found;
                    break;
                }
        }
        return found;
    };

    // Three letters this time, 17576 candidates, because one exact low byte is wanted.
    juce::String zeroByte;
    for (char c1 = 'A'; c1 <= 'Z' && zeroByte.isEmpty(); ++c1)
        for (char c2 = 'A'; c2 <= 'Z' && zeroByte.isEmpty(); ++c2)
            for (char c3 = 'A'; c3 <= 'Z' && zeroByte.isEmpty(); ++c3)
            {
                const auto candidate = juce::String ("SAMPLO") + c1 + c2 + c3;
                if ((candidate.hashCode() & 0xff) == 0)
                    zeroByte = candidate;
            }
    ASSERT_TRUE (zeroByte.isNotEmpty());
    static const PluginSpec zeroSpec = makeExampleSpec (0, zeroByte);

    const auto lowByte = exampleSpec().name.hashCode() & 0xff;
    // With a low byte of 0 both seeds would be 17, and the two checks below would no longer test
    // different cases.
    ASSERT_NE (lowByte, 0);
    // The low byte is at most 255, so the seed stays at or below 17 + 7919 * 255 = 2019362 and
    // can't overflow an int.
    EXPECT_EQ (bubblesFound (exampleSpec(), 17 + 7919 * lowByte), 14);
    EXPECT_EQ (bubblesFound (zeroSpec, 17), 14) << zeroByte;
    // Also shows that the search tells patterns apart: a wrong seed must miss some discs, although
    // a few could match by chance.
    EXPECT_LT (bubblesFound (exampleSpec(), lowByte), 14) << "the low byte alone is not the seed";
}
} // namespace mavelo::test
