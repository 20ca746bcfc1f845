// The screen base: the screen chosen per display kind, its 33 ms timer, the initial ticks, and
// every screen's drawing on bad values and degenerate sizes.
#include "screens/CurveDisplay.h"
#include "screens/RackDisplay.h"
#include "screens/RiderDisplay.h"
#include "screens/ScopeDisplay.h"
#include "screens/VUDisplay.h"
#include "ScreenTestProcessor.h"

using namespace mavelo;
using namespace mavelo::test;

namespace
{
// The spec is declared before the processor because members are initialised in declaration order
// and destroyed in reverse. Screens point into this spec's colours, so it has to live longer than
// the processor and any screen built on it.
struct Processor
{
    explicit Processor (int kind) : spec (makeScreenSpec (kind)), processor (std::make_unique<ScreenTestProcessor> (spec)) {}
    PluginSpec spec;
    std::unique_ptr<ScreenTestProcessor> processor;
};
} // namespace

TEST (ScreenView, ScreenFollowsTheDisplayKindAndRunsA33msTimer)
{
    struct Case
    {
        int kind;
        std::function<bool (ScreenView*)> isRight;
    };
    // Each row pairs a kind with a cast that succeeds only for the expected screen class. The bare
    // 9 in the last row is expected to give the curve screen.
    const Case cases[] = {
        { DisplayKind::curve, [] (ScreenView* s) { return dynamic_cast<CurveDisplay*> (s) != nullptr; } },
        { DisplayKind::scope, [] (ScreenView* s) { return dynamic_cast<ScopeDisplay*> (s) != nullptr; } },
        { DisplayKind::vu, [] (ScreenView* s) { return dynamic_cast<VUDisplay*> (s) != nullptr; } },
        { DisplayKind::rider, [] (ScreenView* s) { return dynamic_cast<RiderDisplay*> (s) != nullptr; } },
        { DisplayKind::rack, [] (ScreenView* s) { return dynamic_cast<RackDisplay*> (s) != nullptr; } },
        { 9, [] (ScreenView* s) { return dynamic_cast<CurveDisplay*> (s) != nullptr; } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        Processor p (c.kind);
        auto screen = createScreen (*p.processor);
        ASSERT_NE (screen, nullptr);
        EXPECT_TRUE (c.isRight (screen.get()));
        EXPECT_TRUE (screen->isTimerRunning());
        EXPECT_EQ (screen->getTimerInterval(), 33);
        // Both checks compare addresses, not contents: the screen must refer to this very
        // processor and to the colour array inside its spec, so equal copies would fail.
        EXPECT_EQ (&screen->processor, p.processor.get());
        EXPECT_EQ (screen->colours, p.spec.colours.data());
    }
}

TEST (ScreenView, TimerCallbackTicksTheScreen)
{
    Processor p (DisplayKind::rider);
    p.processor->displayValues[1] = -7.0f;
    RiderDisplay rider (*p.processor);
    rider.setSize (200, 100);
    rider.stopTimer(); // driven by hand

    rider.timerCallback();
    rider.timerCallback();
    // Each tick writes one history entry and moves the index on by one, so after two ticks entries
    // 0 and 1 are filled and the index stands at 2.
    EXPECT_EQ (rider.writeIndex, 2);
    EXPECT_FLOAT_EQ (rider.history[1].level, -7.0f);
}

TEST (ScreenView, InitialTicksGiveTwelveFramesOfData)
{
    Processor p (DisplayKind::vu);
    p.processor->displayValues[0] = 10.0f;
    VUDisplay vu (*p.processor);
    vu.runInitialTicks();
    // The needle starts at 0 and covers half the remaining distance per tick: 5, 7.5, 8.75 and so
    // on, reaching about 9.9976 after twelve. Eleven ticks would give about 9.9951, well outside
    // the tolerance, so the tick count is checked too.
    EXPECT_NEAR (vu.needleDb, 10.0f * (1.0f - std::pow (0.5f, 12.0f)), 1e-4f);

    Processor q (DisplayKind::rider);
    RiderDisplay rider (*q.processor);
    rider.runInitialTicks();
    EXPECT_EQ (rider.writeIndex, 12);

    Processor c (DisplayKind::curve);
    CurveDisplay curve (*c.processor);
    curve.runInitialTicks();
    // With nothing pushed into the rings, the band falls 1.2 dB per tick from -120, which makes
    // -134.4 after twelve.
    EXPECT_NEAR (curve.bandDb[0], -120.0f - 12 * 1.2f, 1e-3f);
}

TEST (ScreenView, BadValuesAndDegenerateSizesNeverReachGeometry)
{
    const juce::Point<int> sizes[] = { { 0, 0 }, { 10, 10 }, { 30, 30 }, { 40, 40 }, { 60, 28 }, { 20, 232 }, { 236, 200 }, { 400, 240 } };
    // The curve screen appears twice so that it is drawn both with and without numbered markers.
    const std::pair<int, bool> configs[] = { { DisplayKind::curve, false }, { DisplayKind::curve, true }, { DisplayKind::scope, false },
                                             { DisplayKind::vu, false },    { DisplayKind::rider, false }, { DisplayKind::rack, false } };
    for (auto [kind, numbered] : configs)
    {
        auto spec = makeScreenSpec (kind);
        spec.meterLabels = { "A", "B", "C" };
        spec.bandMeterCount = 3;
        spec.numberedMarkers = numbered;
        spec.params = { makeParam ("on1", "On", "", 0, 1, 0.0f, 1.0f, 1.0f), makeParam ("range", "Range", "dB", 0, 1, 0.0f, 12.0f, 6.0f) };
        ScreenTestProcessor processor (spec);
        // Called directly because setRate() would fix the block size at 512; here both the rate
        // and the block size are zero.
        processor.setRateAndBufferSizeDetails (0.0, 0);
        for (auto& v : processor.displayValues)
            v = notANumber;
        for (auto& v : processor.displayCurve)
            v = std::numeric_limits<float>::infinity();
        processor.displayCurveReady = true;
        // In the first 1024 samples, even ones carry minus infinity on the left and odd ones NaN,
        // with ordinary values on the right. In the rest, 3e38 + 3e38 exceeds the largest float,
        // about 3.4e38.
        processor.pushSamples (2048, [] (int k) {
            if (k < 1024)
                return k % 2 ? std::pair (notANumber, 1.0f) : std::pair (-std::numeric_limits<float>::infinity(), 0.5f);
            return std::pair (3e38f, 3e38f); // finite, but the mid sum overflows
        });
        processor.response = [] (double) { return std::numeric_limits<double>::quiet_NaN(); };
        processor.markers = { std::numeric_limits<double>::quiet_NaN(), 0.0, -100.0, 1000.0 };

        auto screen = createScreen (processor);
        // The ticks run after the bad values are in place and before this test gives the screen a
        // size.
        screen->runInitialTicks();
        if (auto* curve = dynamic_cast<CurveDisplay*> (screen.get()))
        {
            // Band levels carry over from one tick to the next, so a non-finite value let in once
            // could stay there.
            for (auto b : curve->bandDb)
                ASSERT_TRUE (std::isfinite (b));
        }
        // One screen goes through all the sizes in turn without further ticks, so each drawing
        // uses the same ticked state.
        for (auto size : sizes)
        {
            SCOPED_TRACE (juce::String (kind) + " at " + size.toString());
            screen->setSize (size.x, size.y);
            RecordingContext rec;
            rec.record (*screen);
            if (size.x == 0)
            {
                EXPECT_TRUE (rec.fills().empty());
            }
            // finiteRect() also rejects negative widths and heights, which small sizes can produce
            // once margins are subtracted.
            for (auto& f : rec.fills())
                ASSERT_TRUE (finiteRect (f.bounds)) << f.bounds.toString() << " kind " << (int) f.kind;
            for (auto& t : rec.texts())
            {
                ASSERT_TRUE (finiteRect (t.ink)) << t.text;
                // This is a plain substring search, so a harmless label such as "Resonance" or
                // "Info" would fail it as well.
                ASSERT_FALSE (t.text.containsIgnoreCase ("nan") || t.text.containsIgnoreCase ("inf")) << t.text;
            }
        }
    }
}
