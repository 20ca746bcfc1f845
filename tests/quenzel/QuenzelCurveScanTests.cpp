// What the curve screen and the smart scan get from the harmonic enhancer.
#include <gtest/gtest.h>

#include "AudioMeasure.h"
#include "QuenzelRig.h"
#include "RecordingContext.h"
#include "ScanTargets.h"
#include "board/MaveloBoard.h"
#include "screens/CurveDisplay.h"

#include <cmath>
#include <limits>

using mavelo::test::QuenzelRig;

// The curve is a staircase of the levels at the raw crossovers: a frequency on a crossover
// belongs to the band above; where the audio path has to space the crossovers apart, the curve
// does not, so x2 below x1 leaves band 2 no step at all.
TEST (QuenzelCurve, StaircaseAtTheRawCrossovers)
{
    QuenzelRig rig;
    EXPECT_TRUE (rig.q.hasResponseCurve());
    rig.set ({ { "l1", -3.0f }, { "l2", 7.0f }, { "l3", 5.0f }, { "l4", -9.0f } });

    // The live raw values: a host's 396 Hz reaches the parameter as 396.00003 (float rounding
    // through the skewed range), so the steps are checked at the values the curve reads.
    const auto at = rig.q.curveMarkers();
    ASSERT_EQ (at.size(), 3u);
    EXPECT_NEAR (at[0], 396.0, 1e-3);
    EXPECT_NEAR (at[1], 639.0, 1e-3);
    EXPECT_NEAR (at[2], 963.0, 1e-3);
    const std::pair<double, double> defaults[] = { { 20.0, -3.0 },       { at[0] * 0.9999, -3.0 }, { at[0], 7.0 },
                                                   { at[1] * 0.9999, 7.0 }, { at[1], 5.0 },          { at[2] * 0.9999, 5.0 },
                                                   { at[2], -9.0 },      { 20000.0, -9.0 } };
    for (const auto& [f, db] : defaults)
        EXPECT_NEAR (rig.q.responseDb (f), db, 1e-6) << f << " Hz";

    rig.set ({ { "x1", 2000.0f }, { "x2", 80.0f }, { "x3", 5000.0f } });
    for (int k = 0; k <= 60; ++k)
    {
        const double f = 20.0 * std::pow (1000.0, k / 60.0);
        const double db = rig.q.responseDb (f);
        EXPECT_NE (db, 7.0) << f << " Hz shows the l2 step";
        EXPECT_NEAR (db, f < 2000.0 ? -3.0 : f < 5000.0 ? 5.0 : -9.0, 1e-6) << f << " Hz";
    }
    const auto markers = rig.q.curveMarkers();
    ASSERT_EQ (markers.size(), 3u);
    EXPECT_NEAR (markers[0], 2000.0, 0.01);
    EXPECT_NEAR (markers[1], 80.0, 0.01);
    EXPECT_NEAR (markers[2], 5000.0, 0.01);
}

//==============================================================================
namespace
{
mavelo::SmartScanResult flatResult()
{
    mavelo::SmartScanResult r;
    r.bands.fill (1.0e-4); // -40 dB in every analysis band
    r.crestDb = 12.0;
    r.valid = true;
    return r;
}

// Band 4's octave at the default crossovers (3.1 to 6.2 kHz) touches only analysis bands above
// the reference octaves; scaling those moves band 4 alone. Returns the band's expected level
// below the reference, 3 dB per octave above 2 kHz.
double raiseTopBand (mavelo::SmartScanResult& r, double db)
{
    const double centre = std::sqrt (963.0 * 20000.0);
    for (int j = 0; j < mavelo::SmartScanResult::numBands; ++j)
        if (mavelo::smartScanBandEdge (j + 1) > centre / std::sqrt (2.0) && mavelo::smartScanBandEdge (j) < centre * std::sqrt (2.0))
        {
            EXPECT_GT (mavelo::smartScanBandEdge (j), 2828.43) << "a reference octave moved";
            r.bands[(size_t) j] *= std::pow (10.0, db / 10.0);
        }
    return 3.0 * std::log2 (centre / 2000.0);
}
} // namespace

TEST (QuenzelSmartScan, FlatSpectrumAtTheDefaultCrossovers)
{
    mavelo::Quenzel q;
    juce::StringArray order;
    const auto t = mavelo::test::targetsById (q.smartScanTargets (flatResult()), &order);
    EXPECT_EQ (order.joinIntoString (","), "d1,l1,d2,l2,d3,l3,d4,l4,char");
    for (const char* id : { "d1", "d2", "d3" })
        EXPECT_NEAR (t.at (id), 25.0f, 1e-4) << id;
    for (const char* id : { "l1", "l2", "l3" })
        EXPECT_NEAR (t.at (id), 0.0f, 1e-4) << id;
    EXPECT_NEAR (t.at ("d4"), 5.0f, 1e-4);
    EXPECT_NEAR (t.at ("l4"), -1.02f, 0.005);
    EXPECT_NEAR (t.at ("char"), 35.0f, 1e-6);
    for (const char* id : { "x1", "x2", "x3", "out" })
        EXPECT_EQ (t.count (id), 0u) << id;
}

// A band above its expected level gets less Zevo and level, one below gets more, within bounds.
TEST (QuenzelSmartScan, BandsAboveAndBelowTheirExpectedLevel)
{
    mavelo::Quenzel q;
    struct Case
    {
        double aboveDb;
        float d, l;
    };
    for (const auto& c : { Case { 5.0, 5.0f, -1.5f }, Case { -10.0, 80.0f, 3.0f }, Case { 1.0, 19.0f, -0.3f } })
    {
        auto r = flatResult();
        const double expectedBelow = raiseTopBand (r, 0.0);
        raiseTopBand (r, c.aboveDb - expectedBelow);
        const auto t = mavelo::test::targetsById (q.smartScanTargets (r));
        EXPECT_NEAR (t.at ("d4"), c.d, 1e-3) << c.aboveDb;
        EXPECT_NEAR (t.at ("l4"), c.l, 1e-4) << c.aboveDb;
        EXPECT_NEAR (t.at ("d1"), 25.0f, 1e-4) << "the other bands stay at the reference";
    }
}

TEST (QuenzelSmartScan, CharacterFollowsTheCrest)
{
    mavelo::Quenzel q;
    for (auto [crest, character] : { std::pair { 14.0, 35.0f }, std::pair { 14.01, 60.0f }, std::pair { 30.0, 60.0f },
                                     std::pair { 3.0, 35.0f }, std::pair { std::numeric_limits<double>::quiet_NaN(), 35.0f } })
    {
        auto r = flatResult();
        r.crestDb = crest;
        EXPECT_EQ (mavelo::test::targetsById (q.smartScanTargets (r)).at ("char"), character) << crest;
    }
}

// The band edges are the live raw crossovers: moving x3 moves band 4's window and its verdict,
// and silent analysis bands leave every band at or below 2 kHz at d 25, l 0.
TEST (QuenzelSmartScan, EdgesFollowTheLiveCrossoversAndSilenceIsNeutral)
{
    QuenzelRig rig;
    rig.set ({ { "x1", 100.0f }, { "x2", 300.0f }, { "x3", 1000.0f } });
    mavelo::SmartScanResult silent;
    silent.valid = true;
    const auto t = mavelo::test::targetsById (rig.q.smartScanTargets (silent));
    for (const char* id : { "d1", "d2", "d3" })
        EXPECT_NEAR (t.at (id), 25.0f, 1e-4) << id;
    for (const char* id : { "l1", "l2", "l3" })
        EXPECT_NEAR (t.at (id), 0.0f, 1e-4) << id;
    // Band 4 from 1 kHz to 20 kHz: centre 4472 Hz, 3 log2 (4472 / 2000) = 3.48 dB.
    EXPECT_NEAR (t.at ("l4"), -0.3f * 3.0f * (float) std::log2 (std::sqrt (1000.0 * 20000.0) / 2000.0), 1e-4);
}

//==============================================================================
// The board shows the curve screen, whose captions carry the four residue meters.
TEST (QuenzelBoard, CurveScreenWithTheFourMeterCaptions)
{
    QuenzelRig rig;
    rig.set ({ { "d4", 80.0f }, { "d1", 50.0f } });
    rig.prepare (48000.0);
    rig.run (mavelo::measure::sine (5000.0, 48000.0, 4096, 0.5));
    const float high = rig.meter (3);
    ASSERT_GT (high, 5.0f);

    mavelo::MaveloBoard board (rig.q);
    auto* screen = dynamic_cast<mavelo::CurveDisplay*> (board.screen.get());
    ASSERT_NE (screen, nullptr);
    mavelo::test::RecordingContext rec;
    rec.record (*screen);
    EXPECT_TRUE (rec.hasText ("HIGH  " + juce::String (high, 1))) << rec.allTexts().joinIntoString (" | ");
    for (const char* label : { "LOW  ", "LO-MID  ", "HI-MID  " })
        EXPECT_TRUE (rec.hasText (label, true)) << label;
}

// The parts of the description the host never sees: texts, palette, groups, captions and flags.
// One description per process, shared by every instance and outliving any of them.
TEST (QuenzelDescription, OneSharedDescriptionForTheCurveScreen)
{
    auto first = std::make_unique<mavelo::Quenzel>();
    const auto* spec = first->spec;
    {
        mavelo::Quenzel second;
        EXPECT_EQ (second.spec, spec);
    }
    EXPECT_EQ (spec->name, "QUENZEL");
    EXPECT_EQ (spec->slug, "quenzel");
    EXPECT_EQ (spec->kind, "harmonic enhancer");
    EXPECT_EQ (spec->tagline, "anti-aliased harmonics in four bands");
    const juce::uint32 colours[] = { 0xffff7a00, 0xffffa63d, 0xffffe600, 0xffd4146a, 0xff2a1000, 0xff3a1600 };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (spec->colours[i], colours[i]) << i;
    EXPECT_EQ (spec->displayKind, mavelo::DisplayKind::curve);
    EXPECT_EQ (spec->groups.joinIntoString (","), "Crossover,Low,Lo-Mid,Hi-Mid,High,Global");
    EXPECT_EQ (spec->meterLabels.joinIntoString (","), "LOW,LO-MID,HI-MID,HIGH");
    EXPECT_EQ (spec->bandMeterCount, 0) << "no band bars";
    EXPECT_FALSE (spec->numberedMarkers);
    EXPECT_FALSE (spec->monoToStereo);
    EXPECT_FALSE (spec->paletteRing);
    first.reset();
    EXPECT_EQ (mavelo::Quenzel::makeSpec().name, "QUENZEL");
}
