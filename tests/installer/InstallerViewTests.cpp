// The installer view headless: its 16 ms tick against a stub worker and a test-set clock, the
// button's handler, what paint draws (read back through the recording context), the candy
// button, the installer's own images, the snapshot's preparation and the view's destruction.
#include <gtest/gtest.h>

#include "FakeSystem.h"
#include "InstallerTestSupport.h"
#include "InstallerView.h"
#include "MessagePump.h"
#include "RecordingContext.h"
#include "Snapshot.h"

#include <cstdlib>

using namespace mavelo::installer;
using namespace installertest;

namespace
{
// Catalogue order. makeView takes the first count names, which is why knob i can be expected to
// carry product index i.
const juce::StringArray allNames { "Ozzamar", "Veltrin", "Moravin", "Quenzel", "Ulmenor", "Ebrisk",
                                   "Ysandor", "Idrovane", "Jastrel", "Hollisar", "Nimbrel", "Zoravel" };

// Runs idle until the predicate holds, a test-side worker never touches the view.
struct StubWorker : Worker
{
    using Worker::Worker;
    // The thread has to end before this part of the object goes, because run belongs to this
    // class. Leaving the stop to a base destructor would be too late.
    ~StubWorker() override { stopAndWait(); }
    void run() override
    {
        // A wait of -1 sleeps until the thread is notified, and the loop sends it back to sleep
        // unless it was asked to exit. Progress comes from the tests writing productsDone and
        // finished themselves.
        while (! threadShouldExit())
            wait (-1);
    }
};

// Drives a real view by hand. makeView replaces its clock, quit action and worker factory with
// lambdas that use the members below, and tick then stands in for the timer, so a test decides
// exactly when time passes and when products complete.
struct ViewTest : ::testing::Test
{
    TempFolder temp;
    FakeSystem system;
    std::unique_ptr<mavelo::ScopedInstallerSystem> scope;
    std::unique_ptr<InstallerView> view;
    // The view reads this through its clock lambda, so setting it moves the view's time, also for
    // a paint without a tick.
    float t = 0.0f;
    // Non-owning: the view owns the workers. A pointer goes stale once the view drops its worker,
    // as it does after a failure.
    std::vector<StubWorker*> stubs;
    // A copy of each product list given to the factory, kept so that tests can check what a retry
    // starts with.
    std::vector<std::vector<Product>> handedOver;
    int quits = 0;

    void SetUp() override
    {
        system.home = temp / "home";
        system.home.createDirectory();
        // Only the folder is created, not the file. The path matters because the payload is looked
        // for beside the executable.
        system.executable = temp / "kit/MaveloInstaller";
        (temp / "kit").createDirectory();
        scope = std::make_unique<mavelo::ScopedInstallerSystem> (system);
    }
    // stubs and handedOver are declared after view and would be destroyed before it. Resetting the
    // view here ends its worker and its lambdas while everything they use still exists.
    void TearDown() override { view = nullptr; }

    juce::File payload() const { return temp / "kit/Payload"; }

    // A view over a payload holding the first count products, with the seams set.
    InstallerView& makeView (int count, bool stub = true)
    {
        // Bundles are only added, not removed. A test that builds several views has to delete the
        // payload itself, or a smaller count would still find the earlier products.
        for (int i = 0; i < count; ++i)
            makeBundle (payload().getChildFile ("VST3/" + allNames[i] + ".vst3"));
        // The constructor reads the payload, so the bundles must already be there. On reassignment
        // the new view is built before the old one is destroyed, which is why the looping tests
        // clear view first.
        view = std::make_unique<InstallerView>();
        view->stopTimer(); // the test ticks it
        view->clock = [this] { return t; };
        view->quit = [this] { ++quits; };
        // With stub set to false the view keeps its own factory and a click starts a real
        // installation into the fake system's home.
        if (stub)
            view->makeWorker = [this] (std::vector<Product> list) {
                // The copy has to come before the move below, which leaves list without its
                // contents.
                handedOver.push_back (list);
                auto w = std::make_unique<StubWorker> (std::move (list));
                // The address is noted while it is still at hand; after the return the view holds
                // the only owning pointer.
                stubs.push_back (w.get());
                return std::unique_ptr<Worker> (std::move (w));
            };
        return *view;
    }

    // Time is set first because the callback reads the clock. The call is direct, so its effects
    // are complete on return without running the message loop.
    void tick (float at)
    {
        t = at;
        view->timerCallback();
    }

    // Valid only after a click has created a worker; on an empty vector, back() is undefined.
    StubWorker& stub() { return *stubs.back(); }
};

// Gives the states as numbers so that a whole row compares, and prints, at once: 0 is waiting and
// 2 is landed in the lists below.
juce::StringArray states (const InstallerView& v)
{
    juce::StringArray s;
    for (const auto& k : v.knobs)
        s.add (juce::String ((int) k.state));
    return s;
}
} // namespace

//==============================================================================
TEST_F (ViewTest, ConstructionBuildsOneKnobPerProductAndTheButton)
{
    auto& v = makeView (3);
    EXPECT_EQ (v.getWidth(), 780);
    EXPECT_EQ (v.getHeight(), 560);
    // The button is centred: 270 on either side of a width of 240 makes 780.
    EXPECT_EQ (v.installButton.getBounds(), juce::Rectangle<int> (270, 462, 240, 64));
    EXPECT_EQ (v.installButton.getButtonText(), "INSTALL");
    EXPECT_TRUE (v.installButton.isEnabled());
    EXPECT_EQ (v.installButton.colour, 0xffd9006fu);
    EXPECT_EQ (v.installButton.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    ASSERT_EQ (v.knobs.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (v.knobs[(size_t) i].productIndex, i);
        // The cap is held at 128 pixels, twice the 64 units it covers in the row, which matches
        // the snapshot's double scale.
        EXPECT_EQ (v.knobs[(size_t) i].image.getWidth(), 128);
    }
    EXPECT_TRUE (v.logoImage.isValid() && v.trayImage.isValid() && v.cloudImage.isValid() && v.badgeImage.isValid());
    EXPECT_EQ (v.worker, nullptr);
}

TEST_F (ViewTest, ReduceMotionIsReadOnceAtConstruction)
{
    const auto config = temp / "config";
    // The setting has to be on disk before the view is built, since the constructor is where it is
    // read.
    writeFile (config.getChildFile ("gtk-3.0/settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
    const auto* old = std::getenv ("XDG_CONFIG_HOME");
    // Copied at once, because the pointer getenv returned may not survive the setenv that follows.
    const juce::String saved = old != nullptr ? old : "";

    ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE (makeView (1).animate);
    writeFile (config.getChildFile ("gtk-3.0/settings.ini"), "[Settings]\n");
    EXPECT_FALSE (view->animate); // not asked again
    // A new view must ask again, and without the key in the file the default is to animate.
    view = std::make_unique<InstallerView>();
    EXPECT_TRUE (view->animate);

    // Later tests read the same environment. The checks above are EXPECTs, so a failure still
    // reaches this restoration, and a variable that was unset is removed and not left empty.
    if (old != nullptr)
        ::setenv ("XDG_CONFIG_HOME", saved.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_CONFIG_HOME");
}

TEST_F (ViewTest, WithReduceMotionEachCompletedKnobLandsWithinOneTick)
{
    auto& v = makeView (12);
    // Overrides whatever the constructor read, so the test does not depend on the machine's
    // desktop settings.
    v.animate = false;
    v.installButtonClicked();
    ASSERT_EQ (stubs.size(), 1u);
    EXPECT_FALSE (v.installButton.isEnabled());
    stub().productsDone = 3;

    const float start = 5.0f;
    // The ticks fall at 5.000, 5.016, 5.032, 5.048 and 5.064. Although three products are ready at
    // once, one knob starts per tick, so the first three ticks give the start times checked below.
    for (int i = 0; i < 5; ++i)
        tick (start + 0.016f * (float) i);

    for (int i = 0; i < 3; ++i)
    {
        const auto& k = v.knobs[(size_t) i];
        EXPECT_EQ (k.state, KnobState::landed) << i;
        EXPECT_EQ (k.order, i);
        EXPECT_FLOAT_EQ (k.startTime, start + 0.016f * (float) i); // consecutive ticks
    }
    // The two remaining ticks had nothing to launch: launched is held back by productsDone.
    EXPECT_EQ (v.knobs[3].state, KnobState::waiting); // its product is not complete
    EXPECT_EQ (v.launched, 3);
}

TEST_F (ViewTest, FlightsStartAtLeast03SecondsApartAndNeverBeforeTheirProduct)
{
    auto& v = makeView (12);
    v.animate = true;
    v.installButtonClicked();
    stub().productsDone = 4; // four products complete at once

    std::vector<float> launches;
    // 151 ticks cover 2.4 seconds. Four flights 0.3 apart, each 0.45 long, need less than 1.5, so
    // all four have landed by the end.
    for (int i = 0; i <= 150; ++i)
    {
        const float now = 0.016f * (float) i;
        tick (now);
        // Rebuilt on each tick, so after the loop it holds the start times as the last tick left
        // them, in knob order.
        launches.clear();
        for (const auto& k : v.knobs)
            if (k.state != KnobState::waiting)
                launches.push_back (k.startTime);
        for (const auto& k : v.knobs)
        {
            if (k.state == KnobState::flying)
            {
                // A knob still marked as flying must be younger than the flight's 0.45 seconds, so
                // the change to landed has to come in the very tick that reaches that age.
                EXPECT_LT (now - k.startTime, 0.45f);
            }
        }
    }

    ASSERT_EQ (launches.size(), 4u);
    for (size_t i = 1; i < launches.size(); ++i)
    {
        // Launches can happen only on ticks. The first tick past 0.3 is the 19th, at 0.304, so the
        // gap may exceed 0.3 by up to one tick; 1e-4 absorbs float rounding.
        EXPECT_GE (launches[i] - launches[i - 1], 0.3f - 1e-4f);
        EXPECT_LT (launches[i] - launches[i - 1], 0.3f + 0.016f + 1e-4f);
    }
    EXPECT_EQ (states (v), juce::StringArray ({ "2", "2", "2", "2", "0", "0", "0", "0", "0", "0", "0", "0" }));

    // One more product completes: its knob follows.
    stub().productsDone = 5;
    // The last launch was far more than 0.3 seconds ago, so the newly completed product starts its
    // knob in this tick.
    tick (3.0f);
    EXPECT_EQ (v.knobs[4].state, KnobState::flying);
    EXPECT_EQ (v.knobs[4].order, 4);
}

TEST_F (ViewTest, DoneOnlyOnceTheLastKnobHasLanded)
{
    auto& v = makeView (2);
    v.installButtonClicked();
    // The worker is already finished before the first tick, so anything that delays DONE from here
    // on is the view waiting for its knobs.
    stub().productsDone = 2;
    stub().finished = true;

    // Negative means not yet seen. The loop ends as soon as done is noticed, and the 120 ticks,
    // 1.92 seconds, keep a view that never finishes from hanging the test.
    float landedAt = -1.0f, doneAt = -1.0f;
    for (int i = 0; i <= 120 && doneAt < 0.0f; ++i)
    {
        const float now = 0.016f * (float) i;
        tick (now);
        if (landedAt < 0.0f && v.knobs[1].state == KnobState::landed)
            landedAt = now;
        if (v.done)
        {
            doneAt = now;
        }
        else
        {
            EXPECT_EQ (v.installButton.getButtonText(), "INSTALL");
        }
    }
    ASSERT_GT (doneAt, 0.0f);
    // Both are noted from the same tick: the view turns to DONE in the tick that lands the last
    // knob, not one later.
    EXPECT_FLOAT_EQ (doneAt, landedAt);
    EXPECT_LE (doneAt - v.knobs[1].startTime, 0.45f + 0.016f + 1e-4f);
    EXPECT_EQ (v.installButton.getButtonText(), "DONE");
    EXPECT_TRUE (v.installButton.isEnabled());

    // A click on DONE quits; the successful worker stays in place.
    v.installButtonClicked();
    // The same handler serves both captions. After success it calls quit, and no second worker is
    // created.
    EXPECT_EQ (quits, 1);
    EXPECT_NE (v.worker, nullptr);
    EXPECT_EQ (stubs.size(), 1u);
}

TEST_F (ViewTest, AFailureSendsTheKnobsBackAndTheNextClickStartsOver)
{
    auto& v = makeView (12);
    v.animate = false;
    v.installButtonClicked();
    stub().productsDone = 3;
    // Three ticks launch the three knobs and a fourth leaves room for the last one to land.
    for (int i = 0; i < 4; ++i)
        tick (1.0f + 0.016f * (float) i);
    EXPECT_EQ (v.launched, 3);

    // A click while the worker runs does nothing.
    v.installButtonClicked();
    EXPECT_EQ (stubs.size(), 1u);

    {
        // The lock guards the message, which is a string shared between threads. finished is set
        // after it, so a tick that sees the end also finds the reason.
        const juce::ScopedLock sl (stub().lock);
        stub().errorMessage = "Couldn't copy Quenzel.vst3";
        stub().finished = true;
    }
    // This tick takes over the message and then drops the worker, so the first stub must not be
    // used after it.
    tick (2.0f);
    EXPECT_EQ (v.statusMessage, "Couldn't copy Quenzel.vst3");
    EXPECT_EQ (v.installButton.getButtonText(), "TRY AGAIN");
    EXPECT_TRUE (v.installButton.isEnabled());
    EXPECT_EQ (v.worker, nullptr);
    EXPECT_EQ (v.launched, 0);
    EXPECT_EQ (states (v), juce::StringArray ({ "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0" }));

    mavelo::test::RecordingContext rec;
    // Painting the view into the recorder checks that the message is really drawn, in the failure
    // colour, and not merely stored.
    rec.record (v);
    const auto* status = rec.findText ("Couldn't copy Quenzel.vst3");
    ASSERT_NE (status, nullptr) << rec.allTexts().joinIntoString (" | ");
    EXPECT_EQ (status->colour, juce::Colour (0xffb00040));

    // Try again: every product from the first, launched counting from 0.
    v.installButtonClicked();
    ASSERT_EQ (stubs.size(), 2u);
    EXPECT_TRUE (v.statusMessage.isEmpty());
    // The retry gets all twelve products and not the nine left over, so its counting starts at
    // zero again.
    ASSERT_EQ (handedOver.back().size(), 12u);
    EXPECT_EQ (handedOver.back().front().productIndex, 0);
    stub().productsDone = 1;
    // With animation off one tick both launches and lands the knob, and its order is 0, not a
    // continuation from 3.
    tick (3.0f);
    EXPECT_EQ (v.knobs[0].state, KnobState::landed);
    EXPECT_EQ (v.knobs[0].order, 0);
    EXPECT_EQ (v.launched, 1);
}

TEST_F (ViewTest, AnEmptyPayloadShowsTwelvePlaceholdersAndNeverStarts)
{
    auto& v = makeView (0);
    EXPECT_TRUE (v.products.empty());
    // products stays empty, yet there are twelve knobs: they are placeholders, one for each
    // catalogue entry.
    ASSERT_EQ (v.knobs.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (v.knobs[(size_t) i].productIndex, i);
    EXPECT_EQ (v.installButton.getButtonText(), "INSTALL");
    EXPECT_FALSE (v.installButton.isEnabled());

    // A click on the disabled button goes nowhere.
    v.installButton.triggerClick();
    // triggerClick only posts a message, so without pumping the checks below would pass before the
    // click had a chance to act.
    mavelo::test::pumpMessages (30);
    EXPECT_EQ (v.worker, nullptr);
    EXPECT_TRUE (stubs.empty());

    // Ticks keep repainting without a worker.
    tick (1.0f);
    // There is no worker at this point, so the callback has to cope with a null one and leave the
    // knobs waiting.
    EXPECT_EQ (states (v), juce::StringArray ({ "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0" }));
}

TEST_F (ViewTest, AButtonClickReachesTheHandler)
{
    auto& v = makeView (2);
    v.installButton.triggerClick();
    // The click arrives through the message loop, which proves that the button is wired to the
    // handler the other tests call directly.
    mavelo::test::pumpMessages (30);
    EXPECT_EQ (stubs.size(), 1u);
    EXPECT_NE (v.worker, nullptr);
}

//==============================================================================
TEST_F (ViewTest, StatusTexts)
{
    struct Case
    {
        const char* what;
        int products;
        // May be empty, for cases that are checked as constructed. It runs after makeView, because
        // it needs the finished view and its factory.
        std::function<void (InstallerView&)> arrange;
        juce::String text;
        juce::uint32 colour;
    };
    const juce::uint32 ink = 0xff1b1030;
    // No tick runs in these cases, so the progress text follows the worker's counter. One product
    // done names the second, Veltrin, as being placed. With all twelve done but the worker not
    // finished, it stays at Zoravel and 11 of 12, so 12 appears only with the done text.
    const Case cases[] = {
        { "empty payload", 0, {}, "Couldn't find the plugins. Unzip the whole download first, then open the installer again.", ink },
        { "one product", 1, {}, "1 mavelo is ready to move in. Press INSTALL!", ink },
        { "twelve products", 12, {}, "12 mavelos are ready to move in. Press INSTALL!", ink },
        { "installing", 12, [this] (InstallerView& v) { v.installButtonClicked(); stub().productsDone = 1; }, "Placing Veltrin into the tray...  1 of 12", ink },
        { "final steps", 12, [this] (InstallerView& v) { v.installButtonClicked(); stub().productsDone = 12; }, "Placing Zoravel into the tray...  11 of 12", ink },
        { "done", 12, [] (InstallerView& v) { v.done = true; }, "All 12 in the tray! Open your DAW and rescan its VST3 plug-ins.", ink },
    };
    for (const auto& c : cases)
    {
        // The old view goes first, and its worker with it. The payload is then emptied so that the
        // next case starts from its own number of products.
        view = nullptr;
        payload().deleteRecursively();
        auto& v = makeView (c.products);
        if (c.arrange)
            c.arrange (v);
        // The text is checked twice, as computed here and as drawn below, so a wrong string can be
        // told from a painting fault.
        EXPECT_EQ (v.statusText(), c.text) << c.what;
        mavelo::test::RecordingContext rec;
        rec.record (v);
        const auto* drawn = rec.findText (c.text);
        ASSERT_NE (drawn, nullptr) << c.what << ": " << rec.allTexts().joinIntoString (" | ");
        EXPECT_EQ (drawn->colour, juce::Colour (c.colour)) << c.what;
        EXPECT_FLOAT_EQ (drawn->fontHeight, 17.0f) << c.what;
        EXPECT_TRUE (rec.hasText ("INSTALLER  -  v0.2.0")) << c.what;
        EXPECT_TRUE (rec.hasText ("Installs to ~/.vst3 (VST3) and ~/.local/bin (ZORAVEL). Nothing else is changed.")) << c.what;
    }
}

TEST_F (ViewTest, ALongFailureWrapsOntoTwoLinesAtMost)
{
    auto& v = makeView (1);
    // The message is set directly, without a worker. Six repeats make it far longer than two lines
    // hold, which forces the limit to act.
    v.statusMessage = "Couldn't replace the old MAVELO Ozzamar with a really very long bundle name indeed.vst3. "
                      "Close your DAW and try again. " + juce::String::repeatedString ("Still more words to squeeze in. ", 6);
    mavelo::test::RecordingContext rec;
    rec.record (v);
    const auto* drawn = rec.findText ("Couldn't replace the old", true);
    ASSERT_NE (drawn, nullptr);
    EXPECT_EQ (drawn->colour, juce::Colour (0xffb00040));
    // The height of the drawn text divided by the font height rounds to the number of lines.
    const auto lines = juce::roundToInt (drawn->ink.getHeight() / drawn->fontHeight);
    EXPECT_EQ (lines, 2);
    // The text area runs from 30 to 750 across and 418 to 462 down, where the button begins. One
    // unit of slack allows for glyphs reaching slightly past the edge.
    EXPECT_GE (drawn->ink.getY(), 418.0f - 1.0f);
    EXPECT_LE (drawn->ink.getBottom(), 418.0f + 44.0f + 1.0f);
    EXPECT_GE (drawn->ink.getX(), 30.0f - 1.0f);
    EXPECT_LE (drawn->ink.getRight(), 750.0f + 1.0f);
}

//==============================================================================
namespace
{
// The knob caps paint drew: square images no bigger than a knob, in knob order.
std::vector<juce::Rectangle<float>> knobImages (const mavelo::test::RecordingContext& rec)
{
    std::vector<juce::Rectangle<float>> boxes;
    // A cap is 64 wide in the row, 52 in the tray and about 60 when squashed, so 64.5 admits them
    // all. A waiting cap's top lies near 168, so the y limit drops small images higher up without
    // losing any cap.
    for (const auto& f : rec.fills())
        if (f.kind == mavelo::test::RecordedFill::Kind::image && f.bounds.getWidth() <= 64.5f && f.bounds.getY() > 150.0f)
            boxes.push_back (f.bounds);
    return boxes;
}

int sparkles (const mavelo::test::RecordingContext& rec, juce::uint32 colour)
{
    int n = 0;
    // Sparkles are recognised as paths filled with one plain colour, so gradient fills and other
    // colours are not counted.
    for (const auto& f : rec.fills())
        n += f.kind == mavelo::test::RecordedFill::Kind::path && f.isColour() && f.colour() == juce::Colour (colour) ? 1 : 0;
    return n;
}
} // namespace

TEST (InstallerGeometry, RowAndTrayAt780)
{
    // Twelve knobs share the 680 units between the margins, 56.67 each, which puts the first
    // centre at 78.33 and the last at 701.67.
    for (int j = 0; j < 12; ++j)
        EXPECT_NEAR (geometry::rowCentreX (j, 12, 780.0f), 50.0f + (680.0f / 12.0f) * ((float) j + 0.5f), 1e-3f);
    EXPECT_NEAR (geometry::rowCentreX (0, 12, 780.0f) - 680.0f / 24.0f, 50.0f, 1e-3f);
    EXPECT_NEAR (geometry::rowCentreX (11, 12, 780.0f) + 680.0f / 24.0f, 730.0f, 1e-3f);
    // With four knobs an even share would be 170, but the spacing is held at 60 and the group is
    // centred on 390.
    const float four[] = { 300, 360, 420, 480 };
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_NEAR (geometry::rowCentreX (j, 4, 780.0f), four[j], 1e-3f);
        // Few knobs land in the middle of the tray: (12 - 4) / 2 gives a first slot of 4. For one
        // knob 11 / 2 rounds down to 5.
        EXPECT_EQ (geometry::traySlot (j, 4), 4 + j);
    }
    EXPECT_NEAR (geometry::rowCentreX (0, 1, 780.0f), 390.0f, 1e-3f);
    EXPECT_EQ (geometry::traySlot (0, 1), 5);
    for (int s = 0; s < 11; ++s)
        EXPECT_NEAR (geometry::landingCentre (s + 1, 780.0f).x - geometry::landingCentre (s, 780.0f).x, 52.1f, 0.01f);
    // Symmetric about the tray's centre, at 0.36 of its height.
    EXPECT_NEAR (geometry::landingCentre (0, 780.0f).x + geometry::landingCentre (11, 780.0f).x, 780.0f, 1e-3f);
    // The tray image, 900 by 165, is drawn 680 wide and so 124.67 high. Its top is at 276, and
    // 0.36 of the height puts the centres at y = 320.88.
    EXPECT_NEAR (geometry::landingCentre (3, 780.0f).y, 276.0f + 0.36f * 680.0f * 165.0f / 900.0f, 1e-3f);
}

TEST_F (ViewTest, PaintPutsTheKnobsInTheRowAndTheTray)
{
    struct Case
    {
        int products;
        bool landed;
        std::vector<juce::Point<float>> centres;
        float size;
    };
    std::vector<juce::Point<float>> twelveRow, fourTray, oneTray;
    for (int j = 0; j < 12; ++j)
        twelveRow.push_back ({ 50.0f + 680.0f / 12.0f * ((float) j + 0.5f), 200.0f });
    for (int s = 4; s < 8; ++s)
        fourTray.push_back (geometry::landingCentre (s, 780.0f));
    oneTray.push_back (geometry::landingCentre (5, 780.0f));
    const Case cases[] = {
        { 12, false, twelveRow, 64.0f },
        { 4, false, { { 300, 200 }, { 360, 200 }, { 420, 200 }, { 480, 200 } }, 64.0f },
        { 4, true, fourTray, 52.0f },
        { 1, false, { { 390, 200 } }, 64.0f },
        { 1, true, oneTray, 52.0f },
    };
    for (const auto& c : cases)
    {
        view = nullptr;
        payload().deleteRecursively();
        auto& v = makeView (c.products);
        // Without animation the waiting knobs do not bob, so their centres can be expected at
        // exactly y = 200.
        v.animate = false;
        // A start time of -10 is 13 seconds before the painted moment, so the squash has ended and
        // the caps have their resting size of 52.
        if (c.landed)
            for (size_t j = 0; j < v.knobs.size(); ++j)
                v.knobs[j] = { v.knobs[j].productIndex, v.knobs[j].image, KnobState::landed, (int) j, -10.0f };
        t = 3.0f;
        mavelo::test::RecordingContext rec;
        rec.record (v);
        const auto boxes = knobImages (rec);
        // Stops before the loop below, which indexes both lists by the same number.
        ASSERT_EQ (boxes.size(), c.centres.size()) << c.products;
        for (size_t j = 0; j < boxes.size(); ++j)
        {
            EXPECT_NEAR (boxes[j].getCentreX(), c.centres[j].x, 0.01f) << c.products << " knob " << j;
            EXPECT_NEAR (boxes[j].getCentreY(), c.centres[j].y, 0.01f) << c.products << " knob " << j;
            EXPECT_NEAR (boxes[j].getWidth(), c.size, 0.01f);
            EXPECT_NEAR (boxes[j].getHeight(), c.size, 0.01f);
        }
    }
}

TEST_F (ViewTest, LandingSquashesThenSparklesInTheProductColour)
{
    auto& v = makeView (1);
    // The knob is put straight into its landed state with a launch at 10, so each case needs only
    // a clock value and no ticks.
    v.knobs[0] = { 0, v.knobs[0].image, KnobState::landed, 0, 10.0f };
    const auto colour = productCatalogue[0].colour;

    struct Case
    {
        bool animate;
        float after; // seconds after launch
        bool squashed;
        int sparkleCount;
    };
    // Effects count from the end of the flight at 0.45. The squash shows at 0.50 and 0.56 and is
    // over by 0.70, while the six sparkles last beyond 1.00 and are gone by 1.10. Reduced motion
    // keeps the squash but drops the sparkles.
    const Case cases[] = {
        { true, 0.40f, false, 0 }, { true, 0.50f, true, 6 },  { true, 0.56f, true, 6 },   { true, 0.70f, false, 6 },
        { true, 1.00f, false, 6 }, { true, 1.10f, false, 0 }, { false, 0.56f, true, 0 },  { false, 0.80f, false, 0 },
    };
    for (const auto& c : cases)
    {
        v.animate = c.animate;
        t = 10.0f + c.after;
        mavelo::test::RecordingContext rec;
        rec.record (v);
        const auto boxes = knobImages (rec);
        ASSERT_EQ (boxes.size(), 1u);
        // The cap is fitted into the squashed box: it shrinks to the box's height.
        EXPECT_EQ (boxes[0].getHeight() < 51.9f, c.squashed) << c.after << " animate " << c.animate;
        EXPECT_EQ (sparkles (rec, colour), c.sparkleCount) << c.after << " animate " << c.animate;
    }

    // At the middle of the squash the box is 16 % lower with its bottom edge kept.
    t = 10.0f + 0.45f + 0.11f;
    // The box is 0.11 seconds past landing, where it is 43.68 high and 60.32 wide. The bottom
    // stays at 26 below the landing centre, so the knob seems to press into its seat.
    const auto box = geometry::knobBox (v.knobs[0], 0, 1, 780.0f, t, true);
    const auto land = geometry::landingCentre (5, 780.0f);
    EXPECT_NEAR (box.getHeight(), 52.0f * 0.84f, 0.01f);
    EXPECT_NEAR (box.getWidth(), 52.0f * 1.16f, 0.01f);
    EXPECT_NEAR (box.getBottom(), land.y + 26.0f, 0.01f);
}

TEST_F (ViewTest, WithoutAnimationCloudsAndWaitingKnobsStandStill)
{
    auto& v = makeView (3);
    // Collects the place of every image painted at a given time. Comparing two lists exactly shows
    // whether anything moved, without knowing which image is which.
    auto snapshotOf = [&] (float at) {
        t = at;
        mavelo::test::RecordingContext rec;
        rec.record (v);
        std::vector<juce::Rectangle<float>> images;
        for (const auto& f : rec.fills())
            if (f.kind == mavelo::test::RecordedFill::Kind::image)
                images.push_back (f.bounds);
        return images;
    };
    // No knob has been launched, so clouds and waiting caps are all that could change between the
    // two times.
    v.animate = false;
    EXPECT_EQ (snapshotOf (1.0f), snapshotOf (7.3f));
    v.animate = true;
    EXPECT_NE (snapshotOf (1.0f), snapshotOf (7.3f)); // the clouds drift, the knobs bob
}

//==============================================================================
TEST (CandyButton, DisabledIsLightGreyWithoutHaloAndPressedCaptionDrops)
{
    CandyButton button;
    button.setButtonText ("INSTALL");
    button.setSize (240, 64);
    // paintButton is called directly with the mouse state as arguments, so no real pointer or
    // window is needed, and the software image lets the pixels be read back.
    auto render = [&] (bool highlighted, bool down) {
        juce::Image image (juce::Image::ARGB, 240, 64, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        button.paintButton (g, highlighted, down);
        return image;
    };

    const auto lit = render (true, false);
    EXPECT_GT (lit.getPixelAt (120, 2).getAlpha(), 0) << "enabled: a halo under the mouse";
    EXPECT_GT (lit.getPixelAt (120, 30).getSaturation(), 0.5f);

    button.setEnabled (false);
    // Highlighted is still passed as true, so the button itself has to suppress the halo while it
    // is disabled.
    const auto grey = render (true, false);
    EXPECT_EQ (grey.getPixelAt (120, 2).getAlpha(), 0) << "disabled: no halo under the mouse";
    EXPECT_EQ (grey.getPixelAt (2, 32).getAlpha(), 0);
    const auto body = grey.getPixelAt (40, 44);
    EXPECT_LT (body.getSaturation(), 0.05f);
    EXPECT_GT (body.getBrightness(), 0.6f);

    // The pill's body gradient starts from the light grey itself, brightened as for any colour;
    // the halo rings, drawn in the button's brightened pink, are missing.
    auto recordedFills = [&] {
        // Painting into a recorder gives exact colours for each fill, which a rendered pixel would
        // show only after blending.
        mavelo::test::RecordingContext rec;
        juce::Graphics g (rec);
        button.paintButton (g, true, false);
        int greyBodies = 0, haloRings = 0;
        for (const auto& f : rec.fills())
        {
            if (f.fill.isGradient() && f.fill.gradient->getColour (0) == juce::Colour (0xffd3d3d3).brighter (0.3f))
                ++greyBodies;
            // The alpha is levelled to 255 before comparing, so rings of different transparency
            // still count by their colour.
            if (f.isColour() && f.colour().withAlpha ((juce::uint8) 255) == juce::Colour (0xffd9006f).brighter (0.4f))
                ++haloRings;
        }
        return std::make_pair (greyBodies, haloRings);
    };
    // The pairs are grey bodies, then halo rings: one and none while disabled, none and three when
    // enabled.
    EXPECT_EQ (recordedFills(), std::make_pair (1, 0));
    button.setEnabled (true);
    EXPECT_EQ (recordedFills(), std::make_pair (0, 3));
    button.setEnabled (false);

    // A parent's disabled state counts too.
    juce::Component parent;
    // A JUCE parent does not own its children. It is declared after the button and destroyed
    // first, which detaches the button cleanly.
    parent.addChildComponent (button);
    button.setEnabled (true);
    parent.setEnabled (false);
    EXPECT_LT (render (true, false).getPixelAt (40, 44).getSaturation(), 0.05f);
    // The caption checks below expect an enabled button, so the parent has to be switched on
    // again.
    parent.setEnabled (true);

    auto caption = [&] (bool down) {
        mavelo::test::RecordingContext rec;
        juce::Graphics g (rec);
        button.paintButton (g, false, down);
        const auto* text = rec.findText ("INSTALL");
        // Returned by value because the recorder it points into ends with the lambda. If the
        // caption was not drawn, an empty record makes the colour and size checks fail instead of
        // dereferencing null.
        return text != nullptr ? *text : mavelo::test::RecordedText {};
    };
    const auto up = caption (false), down = caption (true);
    EXPECT_EQ (up.colour, juce::Colours::white);
    EXPECT_FLOAT_EQ (up.fontHeight, 20.0f);
    EXPECT_FLOAT_EQ (down.fontHeight, 20.0f);
    // The pressed caption moves down by 2 units and not sideways, with the same font size.
    EXPECT_NEAR (down.ink.getY() - up.ink.getY(), 2.0f, 0.01f);
    EXPECT_NEAR (down.ink.getX(), up.ink.getX(), 0.01f);
}

TEST (InstallerImages, LookedUpByExactName)
{
    const std::tuple<const char*, int, int> images[] = { { "logo.png", 480, 142 }, { "tray.png", 900, 165 }, { "cloud.png", 300, 165 } };
    for (const auto& [name, w, h] : images)
    {
        const auto image = loadInstallerImage (name);
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), w) << name;
        EXPECT_EQ (image.getHeight(), h) << name;
        EXPECT_TRUE (image.hasAlphaChannel()) << name;
        // Equal pixel data pointers mean that both images share one decoded copy.
        EXPECT_EQ (loadInstallerImage (name).getPixelData(), image.getPixelData()) << "decoded once";
    }
    // A name that differs only in case, an image outside the installer's own set, the underscore
    // form of a resource identifier and an empty name each give an invalid image.
    EXPECT_FALSE (loadInstallerImage ("Logo.png").isValid());
    EXPECT_FALSE (loadInstallerImage ("mavelo_badge_128.png").isValid());
    EXPECT_FALSE (loadInstallerImage ("logo_png").isValid());
    EXPECT_FALSE (loadInstallerImage ({}).isValid());
}

TEST (InstallerImages, TheTrayHasTwelvePlacesWhereKnobsLand)
{
    const auto tray = loadInstallerImage ("tray.png");
    ASSERT_TRUE (tray.isValid());
    // Landing centres in tray pixels: the view stretches the tray over W - 100.
    const float y = 0.36f * 165.0f;
    for (int s = 0; s < 12; ++s)
    {
        // At a width of 1000 the tray is drawn 900 wide, its own pixel width, starting at x = 50.
        // Subtracting 50 therefore gives the column in the image directly.
        const auto x = geometry::landingCentre (s, 1000.0f).x - 50.0f; // W - 100 = 900
        const auto seat = tray.getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
        EXPECT_EQ (seat.getAlpha(), 255) << s;
        EXPECT_NEAR (seat.getHue(), juce::Colour (0xff8d84d2).getHue(), 0.05f) << s;
        if (s < 11)
        {
            // Landing centres are 52.1 * 900 / 680, about 69 pixels, apart, so 34.5 is the middle
            // of the ridge between two seats.
            const auto gap = tray.getPixelAt (juce::roundToInt (x + 34.5f), juce::roundToInt (y));
            EXPECT_GT (gap.getBrightness() - seat.getBrightness(), 0.1f) << "between places " << s << " and " << s + 1;
        }
    }
    // Outside the row of places the tray has no seat.
    EXPECT_GT (tray.getPixelAt (juce::roundToInt (geometry::landingCentre (0, 1000.0f).x - 50.0f - 40.0f), juce::roundToInt (y)).getBrightness(),
               0.85f);
}

TEST (InstallerImages, CommittedImagesAreWhatTheGeneratorDraws)
{
    TempFolder out;
    juce::ChildProcess generator;
    // The generator writes into a temporary folder, so the images in the source tree stay as they
    // are while they are compared.
    ASSERT_TRUE (generator.start (juce::StringArray { MAVELO_ASSET_GENERATOR, out.folder.getFullPathName() }));
    ASSERT_TRUE (generator.waitForProcessToFinish (60000));
    ASSERT_EQ (generator.getExitCode(), 0u);
    const auto committed = juce::File (MAVELO_SOURCE_DIR).getChildFile ("assets/images/installer");
    // The exact list also fails if a stray file is added to the folder, not only if one is
    // missing.
    EXPECT_EQ (namesIn (committed), juce::StringArray ({ "cloud.png", "logo.png", "tray.png" }));
    for (const auto* name : { "logo.png", "tray.png", "cloud.png" })
    {
        juce::FileInputStream fresh (out.folder.getChildFile ("installer").getChildFile (name)), kept (committed.getChildFile (name));
        ASSERT_TRUE (fresh.openedOk() && kept.openedOk()) << name;
        const auto a = juce::PNGImageFormat().decodeImage (fresh), b = juce::PNGImageFormat().decodeImage (kept);
        ASSERT_TRUE (a.isValid() && b.isValid()) << name;
        // The sizes have to match before the loop, which walks the first image's bounds and reads
        // the second at the same places.
        ASSERT_EQ (a.getBounds(), b.getBounds()) << name;
        // Decoded pixels are compared, not file bytes, so a different PNG compression of the same
        // picture does not count as a change.
        int differing = 0;
        for (int yy = 0; yy < a.getHeight(); ++yy)
            for (int xx = 0; xx < a.getWidth(); ++xx)
                differing += a.getPixelAt (xx, yy) != b.getPixelAt (xx, yy) ? 1 : 0;
        EXPECT_EQ (differing, 0) << name << " differs: re-run mavelo_asset_generator assets/images";
    }
}

//==============================================================================
TEST_F (ViewTest, SnapshotPreparation)
{
    struct Case
    {
        int products;
        const char* count;
        int placed;
        const char* button;
        juce::String text;
    };
    // The count is limited to the range from zero to the number of products: -4 becomes 0, 99
    // becomes 12, and text that is not a number counts as 0. Placing 5 names Ebrisk, the product
    // at index 5, as the next one. An empty payload is treated as twelve products.
    const Case cases[] = {
        { 12, "", 0, "INSTALL", "12 mavelos are ready to move in. Press INSTALL!" },
        { 12, "5", 5, "INSTALL", "Placing Ebrisk into the tray...  5 of 12" },
        { 12, "99", 12, "DONE", "All 12 in the tray! Open your DAW and rescan its VST3 plug-ins." },
        { 12, "-4", 0, "INSTALL", "12 mavelos are ready to move in. Press INSTALL!" },
        { 12, "x3", 0, "INSTALL", "12 mavelos are ready to move in. Press INSTALL!" },
        { 3, "2", 2, "INSTALL", "Placing Moravin into the tray...  2 of 3" },
        { 0, "", 0, "INSTALL", "12 mavelos are ready to move in. Press INSTALL!" },
        { 0, "3", 3, "INSTALL", "Placing Quenzel into the tray...  3 of 12" },
    };
    for (const auto& c : cases)
    {
        view = nullptr;
        payload().deleteRecursively();
        auto& v = makeView (c.products);
        // makeView stopped the timer, so it is started again here; otherwise the check that the
        // preparation stops it would prove nothing.
        v.startTimer (16);
        prepareSnapshot (v, c.count);
        const auto what = juce::String (c.products) + " products, count '" + c.count + "'";
        EXPECT_FALSE (v.isTimerRunning()) << what;
        EXPECT_EQ ((int) v.products.size(), c.products == 0 ? 12 : c.products) << what;
        EXPECT_EQ (v.launched, c.placed) << what;
        EXPECT_EQ (v.shownPlaced, c.placed) << what;
        EXPECT_EQ (v.installButton.getButtonText(), c.button) << what;
        // This includes the empty payload, whose button is disabled when the view is built.
        EXPECT_TRUE (v.installButton.isEnabled()) << what;
        for (int j = 0; j < (int) v.knobs.size(); ++j)
        {
            const auto& k = v.knobs[(size_t) j];
            EXPECT_EQ (k.state, j < c.placed ? KnobState::landed : KnobState::waiting) << what << " knob " << j;
            if (j < c.placed)
            {
                EXPECT_EQ (k.order, j);
                // With the test clock at 0 these knobs landed long ago, so the picture shows them
                // at rest, without squash or sparkles.
                EXPECT_FLOAT_EQ (k.startTime, -10.0f);
            }
        }
        mavelo::test::RecordingContext rec;
        rec.record (v);
        EXPECT_TRUE (rec.hasText (c.text)) << what << ": " << rec.allTexts().joinIntoString (" | ");
        EXPECT_TRUE (rec.hasText (c.button)) << what;
        EXPECT_EQ (sparkles (rec, productCatalogue[0].colour), 0) << what;

        const auto image = renderSnapshot (v);
        // The view's 780 by 560 is rendered at double scale.
        EXPECT_EQ (image.getWidth(), 1560);
        EXPECT_EQ (image.getHeight(), 1120);
        EXPECT_TRUE (image.hasAlphaChannel());
    }
}

TEST_F (ViewTest, SnapshotFilesAreWrittenWholeOrNotAtAll)
{
    const juce::Image image (juce::Image::ARGB, 8, 8, true);
    const auto path = temp / "shots/shot.png";
    (temp / "shots").createDirectory();
    writeFile (path, "the previous file");

    // An empty string means success; any other text is the reason for the failure.
    EXPECT_EQ (writeSnapshot (image, path), "");
    juce::FileInputStream in (path);
    EXPECT_TRUE (juce::PNGImageFormat().canUnderstand (in));
    // With the picture as the only entry, no temporary file was left behind.
    EXPECT_EQ (namesIn (temp / "shots"), juce::StringArray ("shot.png"));

    // A missing parent folder is an error and is not created.
    EXPECT_NE (writeSnapshot (image, temp / "missing/shot.png"), "");
    EXPECT_FALSE ((temp / "missing").exists());
    // The target is a folder. It has to be refused, with the picture already inside it left in
    // place.
    EXPECT_NE (writeSnapshot (image, temp / "shots"), "");
    EXPECT_TRUE ((temp / "shots").isDirectory());
    EXPECT_EQ (namesIn (temp / "shots"), juce::StringArray ("shot.png"));
}

//==============================================================================
TEST_F (ViewTest, ClosingDuringAnInstallStopsTheWorkerInItsPause)
{
    // This test uses the real worker, which copies the three bundles into the temporary home.
    auto& v = makeView (3, false);
    v.installButtonClicked();
    ASSERT_NE (v.worker, nullptr);
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    // Polls until the first product is complete, for at most ten seconds, so a worker that gets
    // stuck fails the check below instead of blocking.
    while (v.worker->productsDone.load() < 1 && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (1);
    ASSERT_EQ (v.worker->productsDone.load(), 1);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Destroying the view has to stop and join its worker. Staying under 150 ms shows that the
    // pause between products is interrupted and not slept through.
    view = nullptr;
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 150.0);
    EXPECT_EQ (system.registrarRestarts.load(), 0);
    // Exactly one bundle is in place: the second was not begun, no partial copy remains, and the
    // registrar was not restarted.
    EXPECT_EQ (namesIn (system.home / ".vst3"), juce::StringArray ("Ozzamar.vst3"));
}
