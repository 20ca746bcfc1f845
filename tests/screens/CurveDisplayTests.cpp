// The curve screen: the analyser measured on sines and silence, and what paint draws from the
// product's hooks and published values.
#include "look/PaintHelpers.h"
#include "screens/CurveDisplay.h"
#include "ScreenTestProcessor.h"

using namespace mavelo;
using namespace mavelo::test;

namespace
{
// A 420 x 232 curve screen: plot 400 x 200 from (10, 16), bottom 216, response centre 116.
constexpr float pw = 400.0f, yB = 216.0f, yc = 116.0f, half = 100.0f;

// Places a frequency on a logarithmic axis that runs from 20 Hz at x = 10 to 20 kHz at x = 410. 1
// kHz gives 10 + 400 x 0.566 = 236.5. Nothing is clamped, so a frequency above 20 kHz lands to the
// right of the plot; the 30 kHz handle is expected there.
float xOf (double f) { return (float) (10.0 + pw * std::log (f / 20.0) / std::log (1000.0)); }
// The same axis cut into 160 equal steps, 2.5 units each, with the cast rounding down: 1 kHz gives
// 90.6, so band 90. Use it from 20 Hz to just under 20 kHz, since 20 kHz itself gives 160, one
// past the last band.
int bandOf (double f) { return (int) (160.0 * std::log (f / 20.0) / std::log (1000.0)); }

struct CurveRig : ScreenRig<CurveDisplay>
{
    // The size must stay 420 x 232, because the plot constants and xOf hold for that size alone.
    explicit CurveRig (PluginSpec s = makeScreenSpec (DisplayKind::curve)) : ScreenRig (std::move (s), 420, 232) {}

    // The rate given here shapes the sine only. It has to match the processor's own rate, set by
    // setRate, or the tone is measured in another band than bandOf says.
    void pushSine (double freq, double fs, float amplitude = 1.0f)
    {
        processor->pushSamples (MaveloProcessor::scopeSize, [=] (int n) {
            auto v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * n / fs);
            return std::pair (v, v);
        });
    }
    void pushSilence() { processor->pushSamples (MaveloProcessor::scopeSize, [] (int) { return std::pair (0.0f, 0.0f); }); }
};

// The result points at fills held by the recording, in the order fillsOfColour gives them, so use
// it while that recording is still current.
std::vector<const RecordedFill*> pathsOf (const RecordingContext& rec, juce::Colour colour)
{
    std::vector<const RecordedFill*> result;
    for (auto* f : rec.fillsOfColour (colour))
        if (f->kind == RecordedFill::Kind::path)
            result.push_back (f);
    return result;
}

// The analyser's fill: the one path filled with the gradient from P2 a=0x8c.
const RecordedFill* analyserFill (const RecordingContext& rec)
{
    const RecordedFill* found = nullptr;
    for (auto& f : rec.fills())
        if (f.kind == RecordedFill::Kind::path && f.fill.isGradient()
            && f.fill.gradient->getColour (0) == juce::Colour (testColours[2]).withAlpha ((juce::uint8) 0x8c))
        {
            // A second match is reported but does not end the search, so the later fill is
            // returned. An ASSERT would not compile here, as it needs a function returning void.
            EXPECT_EQ (found, nullptr) << "more than one analyser fill";
            found = &f;
        }
    return found;
}

// Returns copies of the bounds, kept in recorded order. The tests compare them by index, so they
// also fix the order in which bars and lines are drawn.
std::vector<juce::Rectangle<float>> rectanglesOf (const RecordingContext& rec, juce::Colour colour)
{
    std::vector<juce::Rectangle<float>> result;
    for (auto* f : rec.fillsOfColour (colour))
        if (f->kind == RecordedFill::Kind::rectangle)
            result.push_back (f->bounds);
    return result;
}
} // namespace

TEST (CurveDisplay, FullScaleSineReadsInItsBandAndSilenceFallsByTheDecay)
{
    CurveRig rig;
    for (auto b : rig.screen->bandDb)
        ASSERT_EQ (b, -120.0f);

    auto* fill = analyserFill (rig.record()); // bands below -96 dB: the fill lies on the plot bottom
    ASSERT_NE (fill, nullptr);
    // The height is 0 because levels under -96 dB are held at the bottom edge rather than drawn
    // below it.
    EXPECT_EQ (fill->bounds, juce::Rectangle<float> (10, yB, pw, 0));

    rig.pushSine (1000.0, 48000.0);
    rig.screen->tick();
    // A reference to the screen's own array, so the reads further down see each later tick without
    // fetching it again.
    const auto& bands = rig.screen->bandDb;
    const int b1k = bandOf (1000.0);
    EXPECT_GT (bands[(size_t) b1k], -1.5f); // within the Hann window's scalloping loss
    EXPECT_LT (bands[(size_t) b1k], 0.1f);
    // One tick takes 1.2 dB off the starting -120 dB. The stored level is not held at -120; it
    // goes on falling below it.
    EXPECT_FLOAT_EQ (bands[(size_t) bandOf (100.0)], -121.2f); // far bands only decay
    EXPECT_FLOAT_EQ (bands[(size_t) bandOf (10000.0)], -121.2f);

    // Drawn: the fill peaks at the 1 kHz band, near the plot's 0 dB top.
    fill = analyserFill (rig.record());
    ASSERT_NE (fill, nullptr);
    const float peak = *std::max_element (bands.begin(), bands.end());
    // The loudest band must be the sine's own, which makes the peak used for the drawn height
    // below that of the 1 kHz band.
    EXPECT_EQ (peak, bands[(size_t) b1k]);
    // The plot's 200 units cover -96 to 0 dB: 0 dB lies at y = 16 and -48 dB at y = 116.
    EXPECT_NEAR (fill->bounds.getY(), yB - (peak + 96.0f) / 96.0f * 200.0f, 1e-3f);
    // The bounds give only the height of the peak. A point 4 units under the top at x = 10 + 90 x
    // 2.5 = 235 shows that it also stands at the right frequency.
    EXPECT_TRUE (fill->path.contains (10.0f + (float) b1k * pw / 160.0f, fill->bounds.getY() + 4.0f));

    // A quieter sine does not pull the band down faster than the decay.
    rig.pushSine (1000.0, 48000.0, 0.01f);
    rig.screen->tick();
    auto level = bands[(size_t) b1k];

    rig.pushSilence();
    // No samples are pushed between these ticks, so the fall depends on ticks alone: five of them
    // take off 6 dB in equal steps.
    for (int t = 0; t < 5; ++t)
    {
        rig.screen->tick();
        EXPECT_NEAR (level - bands[(size_t) b1k], 1.2f, 1e-4f) << t;
        level = bands[(size_t) b1k];
    }
}

TEST (CurveDisplay, SineBandFollowsTheSampleRateAndEmptyBandsKeepFalling)
{
    // At 32 kHz a sine of 4 kHz lands in its own band; bands from 16 kHz up hold no bins.
    CurveRig rig;
    rig.processor->setRate (32000.0);
    rig.pushSine (4000.0, 32000.0);
    // The fixed seed gives the same noise on each run, so the level checks cannot vary.
    juce::Random random (7);
    rig.processor->pushSamples (MaveloProcessor::scopeSize, [&] (int n) {
        auto v = 0.7f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 4000.0 * n / 32000.0)
                 + 0.1f * (random.nextFloat() - 0.5f);
        return std::pair (v, v);
    });
    rig.screen->tick();
    const auto& bands = rig.screen->bandDb;
    // The expected level is -3.1 dB, that of the second push. If the full-scale sine pushed before
    // it still counted, the band would read near 0 dB and miss the 1.5 dB tolerance.
    EXPECT_NEAR (bands[(size_t) bandOf (4000.0)], 20.0f * std::log10 (0.7f), 1.5f);
    EXPECT_GT (bands[154], -100.0f);      // lower edge 15.4 kHz: the last band with bins hears the noise
    // Half the sample rate is 16 kHz, below this band's lower edge. A band without bins must still
    // take the 1.2 dB decay instead of keeping its old level.
    EXPECT_FLOAT_EQ (bands[155], -121.2f); // lower edge 16.1 kHz: no bins
    EXPECT_FLOAT_EQ (bands[159], -121.2f);
}

TEST (CurveDisplay, ReductionBarsSpanTheBandsAndAreClampedTo24)
{
    struct Case
    {
        const char* name;
        std::vector<double> markers;
        int bandCount;
        std::vector<juce::Rectangle<float>> bars;
    };
    // Reduction uses the response scale, 27 dB to half the plot: 24 dB is 88.9 units and 12 dB is
    // 44.4, measured downwards from the centre line.
    const float h24 = 24.0f * half / 27.0f, h12 = 12.0f * half / 27.0f;
    // Markers are the borders between bands, and the plot's edges close the outer two. Each bar is
    // inset by 1 unit on both sides, so the first is xOf (100) - 10 - 2 wide. The third band is
    // absent from the four-band case because its value is -5. With no markers the first band fills
    // the plot: 400 - 2 = 398.
    const Case cases[] = {
        { "four bands", { 100, 1000, 5000 }, 4,
          { { 11, yc, xOf (100) - 12, h24 }, { xOf (100) + 1, yc, xOf (1000) - xOf (100) - 2, h24 },
            { xOf (5000) + 1, yc, 410 - xOf (5000) - 2, h12 } } },
        // A band whose lower marker is missing has no place on the axis and is skipped.
        { "missing markers", {}, 3, { { 11, yc, 398, h24 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto spec = makeScreenSpec (DisplayKind::curve);
        spec.bandMeterCount = c.bandCount;
        CurveRig rig (spec);
        rig.processor->markers = c.markers;
        rig.processor->setDisplayValues ({ 30.0f, 24.0f, -5.0f, 12.0f }); // 30 draws as 24, -5 draws nothing
        auto bars = rectanglesOf (rig.record(), juce::Colour (testColours[3]).withAlpha ((juce::uint8) 0x59));
        // Stops here on a wrong count, since the loop below indexes both lists with the same i.
        ASSERT_EQ (bars.size(), c.bars.size());
        for (size_t i = 0; i < bars.size(); ++i)
        {
            EXPECT_NEAR (bars[i].getX(), c.bars[i].getX(), 1e-3f) << i;
            EXPECT_NEAR (bars[i].getY(), c.bars[i].getY(), 1e-3f) << i;
            EXPECT_NEAR (bars[i].getWidth(), c.bars[i].getWidth(), 1e-3f) << i;
            EXPECT_NEAR (bars[i].getHeight(), c.bars[i].getHeight(), 1e-3f) << i;
        }
    }
}

TEST (CurveDisplay, NoiseFloorCurveAndLabelOnlyOnceReady)
{
    CurveRig rig;
    for (int j = 0; j < MaveloProcessor::displayCurveSize; ++j)
        rig.processor->displayCurve[j] = -48.0f; // drawn at yB - 0.5 * 200 = 116
    rig.processor->response = [] (double) { return -27.0; }; // the response scale's bottom
    auto whitePaths = [] (RecordingContext& rec) { // wider than the sparkle decoration
        auto paths = pathsOf (rec, juce::Colour (0xffffffff));
        paths.erase (std::remove_if (paths.begin(), paths.end(), [] (auto* p) { return p->bounds.getWidth() < 100.0f; }), paths.end());
        return paths;
    };

    auto& notReady = rig.record();
    EXPECT_FALSE (notReady.hasText ("NOISE FLOOR"));
    auto paths = whitePaths (notReady);
    ASSERT_EQ (paths.size(), 1u); // the response curve only
    EXPECT_NEAR (paths[0]->bounds.getCentreY(), yB, 0.5f);

    rig.processor->displayCurveReady = true;
    rig.processor->displayCurve[5] = notANumber; // reads as 0 dB: the plot's top
    auto& ready = rig.record();
    auto* label = ready.findText ("NOISE FLOOR");
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->box, juce::Rectangle<float> (10, yB - 14, 100, 14));
    EXPECT_EQ (label->colour, juce::Colour (0xffffffff));
    EXPECT_EQ (ready.countText ("NOISE FLOOR"), 1);

    paths = whitePaths (ready);
    // Order matters: the published curve is recorded first and the response second, and the checks
    // below rely on it.
    ASSERT_EQ (paths.size(), 2u);
    EXPECT_NEAR (paths[0]->bounds.getX(), 10.0f, 1.5f); // the published curve spans the plot
    EXPECT_NEAR (paths[0]->bounds.getRight(), 410.0f, 1.5f);
    // The top edge comes from the single NaN point, drawn at 0 dB; the bottom edge comes from the
    // other points at -48 dB.
    EXPECT_NEAR (paths[0]->bounds.getY(), 16.0f, 1.5f);
    EXPECT_NEAR (paths[0]->bounds.getBottom(), 116.0f, 1.5f);
    // At -27 dB the response lay at y = 216 in the first recording. With the label shown it stops
    // at 202, the top of the label's box.
    EXPECT_NEAR (paths[1]->bounds.getCentreY(), yB - 14.0f, 0.5f); // the response clears the label
}

TEST (CurveDisplay, ResponseCurveIsLimitedBelowNyquistAndHandlesSitOnIt)
{
    for (double fs : { 48000.0, 32000.0, 0.0 })
    {
        SCOPED_TRACE (fs);
        auto spec = makeScreenSpec (DisplayKind::curve);
        spec.numberedMarkers = true;
        CurveRig rig (spec);
        rig.processor->setRate (fs);
        rig.processor->markers = { 100.0, 1000.0, 30000.0 };
        // Each marker falls on a different step: 100 Hz reads 13.5 dB, 1 kHz reads -13.5 dB and 30
        // kHz reads 99 dB, beyond the scale.
        rig.processor->response = [] (double f) { return f < 500.0 ? 13.5 : (f < 5000.0 ? -13.5 : 99.0); };
        auto& rec = rig.record();

        // A rate of 0 is treated as 48 kHz: 0.49 x 48000 = 23520. Only the 32 kHz case has a limit
        // inside the axis, at 15680 Hz.
        const double nyq = fs > 0 ? 0.49 * fs : 23520.0;
        auto& calls = rig.processor->responseCalls;
        ASSERT_EQ (calls.size(), 201u + 3u); // every second unit of the plot, then the handles
        EXPECT_DOUBLE_EQ (calls[0], 20.0);
        // The count stays at 201 for 32 kHz too, so plot points above the limit are asked for at
        // 15680 Hz rather than left out.
        EXPECT_DOUBLE_EQ (*std::max_element (calls.begin(), calls.begin() + 201), std::min (nyq, 20000.0));
        EXPECT_DOUBLE_EQ (calls.back(), 30000.0); // handles are not limited

        auto handles = litPills (rec, juce::Colour (testColours[2]));
        ASSERT_EQ (handles.size(), 3u);
        // 13.5 dB is half of 27, so those handles sit 50 units above and below the centre.
        // Subtracting 7 turns a centre into the corner of a 14 x 14 box.
        const juce::Rectangle<float> expected[] = { { xOf (100) - 7, yc - 50 - 7, 14, 14 },
                                                    { xOf (1000) - 7, yc + 50 - 7, 14, 14 },
                                                    { xOf (30000) - 7, 16 - 7, 14, 14 } }; // 99 dB clamps to 27
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR (handles[(size_t) j].getX(), expected[j].getX(), 1e-3f);
            EXPECT_NEAR (handles[(size_t) j].getY(), expected[j].getY(), 1e-3f);
            int numbers = 0; // centred in its handle, white
            // The axis has its own "3" label at 396 Hz, so the text alone does not identify a
            // handle's number; it must also lie within 2 units of the handle's centre.
            for (auto& t : rec.texts())
                if (t.text == juce::String (j + 1) && t.ink.getCentre().getDistanceFrom (handles[(size_t) j].getCentre()) < 2.0f)
                    numbers += t.colour == juce::Colour (0xffffffff) ? 1 : 0;
            EXPECT_EQ (numbers, 1) << j;
        }
    }
}

TEST (CurveDisplay, MarkersAreDashedLinesOrHandlesOnlyWithAResponse)
{
    {
        CurveRig rig;
        rig.processor->markers = { 100.0, 1000.0 };
        auto& rec = rig.record();
        auto dashes = rec.fillsOfColour (juce::Colour (0x99ffffff));
        ASSERT_FALSE (dashes.empty());
        int atFirst = 0, atSecond = 0;
        for (auto* d : dashes)
        {
            ASSERT_LE (d->bounds.getHeight(), 4.5f); // dashes, not a solid line
            atFirst += std::abs (d->bounds.getCentreX() - xOf (100)) < 1.0f ? 1 : 0;
            atSecond += std::abs (d->bounds.getCentreX() - xOf (1000)) < 1.0f ? 1 : 0;
        }
        // The two lines are 133 units apart, so no dash can count for both. The sum equalling the
        // total means no dash lies anywhere else.
        EXPECT_EQ (atFirst + atSecond, (int) dashes.size());
        EXPECT_EQ (atFirst, 25); // 200 units: 25 dashes of 4 on, 4 off
        EXPECT_EQ (atSecond, 25);
    }
    {
        auto spec = makeScreenSpec (DisplayKind::curve);
        spec.numberedMarkers = true;
        CurveRig rig (spec);
        rig.processor->markers = { 100.0, 1000.0 };
        auto& rec = rig.record(); // no response curve: neither lines nor handles
        EXPECT_TRUE (rec.fillsOfColour (juce::Colour (0x99ffffff)).empty());
        EXPECT_TRUE (litPills (rec, juce::Colour (testColours[2])).empty());
        EXPECT_FALSE (rec.hasText ("1"));
    }
}

TEST (CurveDisplay, GridAnchorsAndMeterChips)
{
    auto spec = makeScreenSpec (DisplayKind::curve);
    spec.meterLabels = { "LOW", "MID", "HIGH" };
    CurveRig rig (spec);
    // One decimal is shown: 3.04 becomes 3.0 and -1.26 becomes -1.3. Negative values keep their
    // sign here, unlike in the reduction bars.
    rig.processor->setDisplayValues ({ 3.04f, notANumber, -1.26f });
    auto& rec = rig.record();

    const std::pair<double, const char*> grid[] = { { 50, "50" },     { 100, "100" }, { 200, "200" }, { 500, "500" },
                                                    { 1000, "1k" },   { 2000, "2k" }, { 5000, "5k" }, { 10000, "10k" } };
    for (auto [f, label] : grid)
    {
        auto* t = rec.findText (label);
        ASSERT_NE (t, nullptr) << label;
        // The line position is cut to a whole unit before the 28-wide box is centred on it: 50 Hz
        // at 63.06 gives 63, so the box starts at 49.
        EXPECT_EQ (t->box, juce::Rectangle<float> (std::trunc (xOf (f)) - 14, yB, 28, 14)) << label;
        EXPECT_EQ (t->colour, juce::Colour (0x59ffffff));
    }

    auto gridLines = rectanglesOf (rec, juce::Colour (0x14ffffff));
    ASSERT_EQ (gridLines.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (gridLines[i], juce::Rectangle<float> (std::trunc (xOf (grid[i].first)), 16, 1, 200)) << grid[i].second;

    // Level lines at +-24 and +-12 dB of the response scale, brighter at 0 dB.
    const auto faint = rectanglesOf (rec, juce::Colour (0x0fffffff)), zero = rectanglesOf (rec, juce::Colour (0x29ffffff));
    ASSERT_EQ (faint.size(), 4u);
    ASSERT_EQ (zero.size(), 1u);
    // Positive entries lie below the centre because y grows downwards, so the lines are expected
    // from bottom to top: 24 gives 116 + 88.9, cut to 204, and -24 gives 27.
    const float levels[] = { 24, 12, -12, -24 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (faint[i], juce::Rectangle<float> (10, std::trunc (yc + levels[i] * half / 27.0f), pw, 1)) << levels[i];
    EXPECT_EQ (zero[0], juce::Rectangle<float> (10, yc, pw, 1));

    const std::pair<double, const char*> anchors[] = { { 396, "3" }, { 639, "6" }, { 963, "9" } };
    const auto anchorLines = rectanglesOf (rec, juce::Colour (0x40ffd400));
    ASSERT_EQ (anchorLines.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        auto [f, label] = anchors[i];
        auto* t = rec.findText (label);
        ASSERT_NE (t, nullptr) << label;
        EXPECT_NEAR (t->box.getCentreX(), xOf (f), 1.0f) << label;
        EXPECT_EQ (t->colour, juce::Colour (anchorYellow));
        EXPECT_EQ (anchorLines[i], juce::Rectangle<float> (std::trunc (xOf (f)), 16, 1, 200)) << label;
    }

    // Chips 118 wide from x = 28; unusable values read as 0.
    const char* chips[] = { "LOW  3.0", "MID  0.0", "HIGH  -1.3" };
    for (int i = 0; i < 3; ++i)
    {
        auto* t = rec.findText (chips[i]);
        ASSERT_NE (t, nullptr) << chips[i];
        // Each text box is its chip less 3 units on either side, 118 - 6 = 112, so the three start
        // at 31, 149 and 267.
        EXPECT_EQ (t->box, juce::Rectangle<float> (28 + 118 * i + 3, 6, 112, 18)) << chips[i];
    }
}

TEST (CurveDisplay, EmptyPlotDrawsNoResponseCurve)
{
    CurveRig rig;
    rig.screen->setSize (20, 232); // plot width 0
    // Set after the resize, so a recorded call could only come from painting the empty plot.
    rig.processor->response = [] (double) { return 6.0; };
    rig.processor->markers = { 100.0 };
    rig.record();
    EXPECT_TRUE (rig.processor->responseCalls.empty());
}
