// The mid/side widening core on its own, driven as the channel strip drives it (no gains, no
// Haas delay): the guard before prepare, and a mono signal with and without width.
#include "AudioMeasure.h"
#include "dsp/MidSideWidener.h"

#include <gtest/gtest.h>

namespace
{
using namespace mavelo;

// Runs the core in place with left = mid + wideSide, right = mid - wideSide.
bool widen (MidSideWidener& w, std::vector<double>& left, std::vector<double>& right)
{
    return w.process (left.data(), right.data(), (int) left.size(), [&] (int i, double mid, double wideSide) {
        left[(size_t) i] = mid + wideSide;
        right[(size_t) i] = mid - wideSide;
        return std::pair<double, double> (left[(size_t) i], right[(size_t) i]);
    });
}
} // namespace

TEST (MidSideWidener, DoesNothingBeforePrepare)
{
    MidSideWidener w;
    w.setSettings (150.0, 40.0, 150.0);
    auto left = measure::noise (128, 0.5, 1), right = measure::noise (128, 0.5, 2);
    const auto l0 = left, r0 = right;
    EXPECT_FALSE (widen (w, left, right));
    EXPECT_EQ (left, l0);
    EXPECT_EQ (right, r0);
    EXPECT_EQ (w.correlation, 1.0);

    w.prepare (48000.0);
    EXPECT_EQ (w.midDelay.size(), 1441u);
    EXPECT_EQ (w.combDelay, 600);
    EXPECT_TRUE (widen (w, left, right));
}

// L = R: without spread the side is 0 and the signal passes unchanged; with spread the side is
// the comb alone, so the channels differ only above the comb's corner, in opposite directions.
TEST (MidSideWidener, MonoInputIsWidenedOnlyByTheComb)
{
    for (double spread : { 0.0, 40.0 })
    {
        MidSideWidener w;
        w.prepare (48000.0);
        w.setSettings (190.0, spread, 150.0);
        const auto input = measure::noise (9600, 0.5, 3);
        auto left = input, right = input;
        EXPECT_TRUE (widen (w, left, right));
        double difference = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
        {
            ASSERT_NEAR (left[i] + right[i], 2.0 * input[i], 1.0e-12) << i;
            difference = std::max (difference, std::abs (left[i] - right[i]));
        }
        if (spread == 0.0)
            EXPECT_EQ (difference, 0.0);
        else
            EXPECT_GT (difference, 0.05);
        EXPECT_LT (w.correlation, spread == 0.0 ? 1.0 + 1.0e-12 : 0.999);
    }
}
