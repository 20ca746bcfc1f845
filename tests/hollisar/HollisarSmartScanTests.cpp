// The equaliser's smart-scan mapping, on hand-built analyses and once end to end through a
// prepared processor.

#include "AudioMeasure.h"
#include "Hollisar.h"
#include "ScanTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using mavelo::Hollisar;
using mavelo::SmartScanResult;
using mavelo::test::targetsById;

namespace
{
// A valid analysis with equal power in each band, so a test that then changes a few bands knows
// what caused a target to move.
SmartScanResult flat (double power = 1.0)
{
    SmartScanResult r;
    r.bands.fill (power);
    r.valid = true;
    return r;
}

// Geometric centre of one of 48 bands spaced evenly in log frequency from 20 Hz to 20 kHz, each
// 1.155 times the one before. Band 24 gives 20 x 1000^(24.5 / 48) = 679.6 Hz.
double centre (int band) { return 20.0 * std::pow (1000.0, (band + 0.5) / 48.0); }
} // namespace

TEST (HollisarSmartScan, FlatSpectrum)
{
    Hollisar h;
    const auto targets = h.smartScanTargets (flat());
    const char* order[] = { "f1", "q1", "g1", "f2", "g2", "q2", "f3", "g3", "q3", "f4",
                            "g4", "q4", "f5", "g5", "q5", "f6", "q6", "g6", "hp" };
    // Stops the test on a wrong count, since the loop below indexes the 19 entries of order by
    // position.
    ASSERT_EQ (targets.size(), 19u);
    for (size_t i = 0; i < targets.size(); ++i)
        EXPECT_EQ (targets[i].first, order[i]);

    // Indexing the map inserts 0 for a missing id, which would satisfy the g1 check, so the ids
    // are compared in the list first.
    auto t = targetsById (targets);
    EXPECT_FLOAT_EQ (t["f1"], 80.0f);
    EXPECT_FLOAT_EQ (t["q1"], 0.7f);
    EXPECT_FLOAT_EQ (t["f6"], 10000.0f);
    EXPECT_FLOAT_EQ (t["q6"], 0.7f);
    EXPECT_NEAR (t["g1"], 0.0f, 0.05f);
    // At 10 kHz the reference lies 3 x log2 (10000 / 2000) = 6.97 dB down; half of that excess is
    // cut, giving -3.48 dB.
    EXPECT_NEAR (t["g6"], -3.48f, 0.05f) << "the reference falls 3 dB per octave above 2 kHz";
    for (const char* qId : { "q2", "q3", "q4", "q5" })
        EXPECT_FLOAT_EQ (t[qId], 1.2f) << qId;
    EXPECT_FLOAT_EQ (t["hp"], 10.0f);
    // Equal prominences: the lowest band centre of each region wins.
    EXPECT_NEAR (t["f2"], centre (14), 0.01);
    EXPECT_NEAR (t["f3"], centre (22), 0.01);
    EXPECT_NEAR (t["f4"], centre (28), 0.01);
    EXPECT_NEAR (t["f5"], centre (36), 0.01);

    // Only the band powers count: scaling the whole spectrum moves nothing.
    for (auto& [id, v] : h.smartScanTargets (flat (1.0e-3)))
        EXPECT_NEAR (v, t[id], 1.0e-4f) << id;
    // Every value is already inside its parameter's range.
    for (auto& [id, v] : targets)
    {
        auto* p = Hollisar::makeSpec().findParam (id);
        ASSERT_NE (p, nullptr);
        EXPECT_TRUE (v >= p->min && v <= p->max) << id;
    }
}

TEST (HollisarSmartScan, OneLoudBandPullsItsBell)
{
    Hollisar h;
    auto r = flat();
    r.bands[27] = 10.0; // 10 dB above its neighbours, about 1047 Hz
    auto t = targetsById (h.smartScanTargets (r));
    EXPECT_NEAR (t["f3"], 1046.6f, 0.1f);
    EXPECT_FLOAT_EQ (t["q3"], 3.0f);
    // At 0.6 dB of cut per dB, the 10 dB prominence asks for the full 6 dB before the octave's
    // excess is added.
    EXPECT_FLOAT_EQ (t["g3"], -6.0f) << "prominence and octave excess together hit the limit";
    EXPECT_FLOAT_EQ (t["q2"], 1.2f);

    // A clear resonance is one more than 3 dB above its neighbours.
    auto justClear = flat(), justNot = flat();
    justClear.bands[24] = 2.0; // 3.01 dB
    justNot.bands[24] = 1.9;   // 2.79 dB
    auto c = targetsById (h.smartScanTargets (justClear));
    auto d = targetsById (h.smartScanTargets (justNot));
    EXPECT_NEAR (c["f3"], centre (24), 0.01);
    // Even 2.79 dB moves the bell from band 22, its choice on a flat spectrum, to band 24. The 3
    // dB threshold decides only the Q.
    EXPECT_NEAR (d["f3"], centre (24), 0.01);
    EXPECT_FLOAT_EQ (c["q3"], 3.0f);
    EXPECT_FLOAT_EQ (d["q3"], 1.2f);
    EXPECT_LT (c["g3"], d["g3"]) << "the more prominent peak is cut deeper";

    // A peak on band 36 lies in the regions of bells 4 and 5 alike.
    auto shared = flat();
    // Band 36 is also the lowest of bell 5's region, as the flat case shows. One bell taking a
    // peak does not withhold it from the other.
    shared.bands[36] = 10.0;
    auto s = targetsById (h.smartScanTargets (shared));
    EXPECT_NEAR (s["f4"], centre (36), 0.01);
    EXPECT_NEAR (s["f5"], centre (36), 0.01);
    EXPECT_FLOAT_EQ (s["q4"], 3.0f);
    EXPECT_FLOAT_EQ (s["q5"], 3.0f);
}

TEST (HollisarSmartScan, LowCutFromTheLowestOctaves)
{
    Hollisar h;
    auto thin = flat();
    // Thins bands 0 to 10: band 10 is centred at 90.6 Hz and band 11 at 104.7 Hz.
    for (int m = 0; m < 48; ++m)
        if (centre (m) < 95.0)
            thin.bands[(size_t) m] = 1.0e-4; // 40 dB down
    auto rumbleToo = thin;
    // Raises bands 0 to 4, up to 38.2 Hz, and leaves bands 5 to 10 thin, so the conditions for the
    // 80 Hz and 30 Hz cuts meet in one spectrum and the 80 Hz one must win.
    for (int m = 0; m < 48; ++m)
        if (centre (m) < 40.0)
            rumbleToo.bands[(size_t) m] = 100.0;
    auto rumble = flat();
    for (int m = 0; m < 48; ++m)
        if (centre (m) < 40.0)
            rumble.bands[(size_t) m] = 10.0;

    auto t = targetsById (h.smartScanTargets (thin));
    EXPECT_FLOAT_EQ (t["hp"], 80.0f);
    EXPECT_GT (t["g1"], 0.0f) << "a hollow low octave is boosted";
    EXPECT_FLOAT_EQ (targetsById (h.smartScanTargets (rumbleToo))["hp"], 80.0f) << "whatever happens at 31.5 Hz";
    EXPECT_FLOAT_EQ (targetsById (h.smartScanTargets (rumble))["hp"], 30.0f);

    // Silence in part of the spectrum stays finite.
    auto holes = flat();
    // Zero power has no finite level in dB, and alternating the holes puts one beside each band
    // that still has power.
    for (int m = 0; m < 48; m += 2)
        holes.bands[(size_t) m] = 0.0;
    for (auto& [id, v] : h.smartScanTargets (holes))
        EXPECT_TRUE (std::isfinite (v)) << id;
}

TEST (HollisarSmartScan, SixSecondsThroughTheProcessor)
{
    Hollisar h;
    const double fs = 48000.0;
    h.prepareToPlay (fs, 512);
    auto* out = h.apvts.getParameter ("out");
    // Set before the scan so that the check at the end can tell an untouched output gain from one
    // the scan has written.
    out->setValueNotifyingHost (out->convertTo0to1 (2.0f));

    // Quiet noise with a strong resonance at band 27's centre.
    const int n = (int) (6.2 * fs);
    auto tone = mavelo::measure::sine (1046.6, fs, n, 0.3);
    auto hiss = mavelo::measure::noise (n, 0.02, 21);
    h.captureWrite = 0;
    h.scanState = mavelo::ScanState::listening;
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int pos = 0; pos + 512 <= n; pos += 512)
    {
        // The block is refilled on each pass because processBlock works in place and leaves its
        // output there.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, (float) (tone[(size_t) (pos + i)] + hiss[(size_t) (pos + i)]));
        h.processBlock (block, midi);
    }
    ASSERT_EQ (h.captureWrite.load(), h.captureCapacity.load());
    // Called directly so that the test needs no running message loop. The scan must be finished
    // and its values applied when this returns.
    h.timerCallback();
    EXPECT_EQ (h.scanState.load(), mavelo::ScanState::done);
    EXPECT_EQ (h.sprinkled.load(), 1);
    EXPECT_TRUE (h.scanStatus.startsWith ("SPRINKLED  ")) << h.scanStatus;

    // Reads the parameter in its own units, not the host's 0 to 1 range.
    auto value = [&] (const char* id) { return h.apvts.getRawParameterValue (id)->load(); };
    EXPECT_NEAR (value ("f3"), 1046.6f, 0.5f);
    EXPECT_FLOAT_EQ (value ("q3"), 3.0f);
    EXPECT_FLOAT_EQ (value ("g3"), -6.0f);
    EXPECT_FLOAT_EQ (value ("f1"), 80.0f);
    EXPECT_FLOAT_EQ (value ("f6"), 10000.0f);
    EXPECT_NEAR (value ("q1"), 0.7f, 1.0e-5f);
    EXPECT_FLOAT_EQ (value ("out"), 2.0f) << "the output gain is left alone";
    // The noise makes these gains inexact, so only their limits are checked; g3 is pinned above.
    for (const char* g : { "g1", "g2", "g4", "g5", "g6" })
    {
        EXPECT_GE (value (g), -6.0f) << g;
        EXPECT_LE (value (g), 6.0f) << g;
    }
}

TEST (HollisarSmartScan, WeightsAndLimitsOnShapedSpectra)
{
    // Spectra shaped by band centre; the figures were worked out by hand from the band powers.
    struct Shape
    {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture; they reach centre because
        // it is a namespace function.
        double (*power) (int band);
    };
    const Shape shapes[] = {
        { "band 24 at 1.9", [] (int m) { return m == 24 ? 1.9 : 1.0; } },
        { "lows 30 dB up", [] (int m) { return centre (m) < 150.0 ? 1.0e3 : 1.0; } },
        { "lows 60 dB down", [] (int m) { return centre (m) < 150.0 ? 1.0e-6 : 1.0; } },
        { "highs 40 dB down", [] (int m) { return centre (m) > 6000.0 ? 1.0e-4 : 1.0; } },
        { "a 30 dB hole at bands 22 to 27", [] (int m) { return m >= 22 && m <= 27 ? 1.0e-3 : 1.0; } },
    };
    struct Expect
    {
        // Index into shapes, so reordering that table means renumbering these rows.
        int shape;
        const char* id;
        float value;
    };
    // In case 0, band 24 stands 2.79 dB up: 0.6 x 2.79 = 1.67 dB of cut, plus 0.30 dB for its
    // octave's excess, gives g3 = -1.97. The same band lifts the level the octaves are compared
    // with, so g1 and g6 both rise by 0.077. In case 1 that lift is worth 2.88 dB, taking g6 from
    // -3.48 to -0.60. In case 3, f5 lands on band 39, the last one below the 6 kHz drop.
    const Expect expected[] = {
        { 0, "f3", 679.642f }, { 0, "g3", -1.9679f }, { 0, "q3", 1.2f }, // 0.5 per dB of excess, 0.6 per dB of prominence
        { 0, "g1", 0.0766f }, { 0, "g6", -3.4063f },
        { 1, "g1", -6.0f }, { 1, "f2", 248.188f }, { 1, "g2", 2.8826f }, { 1, "g6", -0.6003f }, { 1, "hp", 30.0f },
        { 2, "g1", 6.0f }, { 2, "g2", -6.0f }, { 2, "q2", 3.0f }, { 2, "g6", -4.0f }, { 2, "hp", 80.0f },
        { 3, "g6", 6.0f }, { 3, "f5", 5885.45f }, { 3, "hp", 10.0f },
        { 4, "f3", 679.642f }, { 4, "g3", 4.0f }, { 4, "q3", 1.2f }, { 4, "g1", -0.8522f }, // bands 24 and 25 tie: the lower wins
    };
    // One instance maps each shape in turn, so the figures also require that a call leaves nothing
    // behind for the next.
    Hollisar h;
    std::vector<std::map<juce::String, float>> targets;
    for (auto& s : shapes)
    {
        auto r = flat();
        for (int m = 0; m < 48; ++m)
            r.bands[(size_t) m] = s.power (m);
        targets.push_back (targetsById (h.smartScanTargets (r)));
    }
    // The tolerance is 0.002 up to a magnitude of 1 and 0.2 % beyond it: about 12 Hz at 5885 Hz,
    // far less than the 15 % step between bands.
    for (auto& e : expected)
        EXPECT_NEAR (targets[(size_t) e.shape][e.id], e.value, 2.0e-3f * std::max (1.0f, std::abs (e.value)))
            << shapes[e.shape].name << ": " << e.id;
}
