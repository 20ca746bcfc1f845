#include "AudioMeasure.h"
#include "dsp/DspBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mavelo;

TEST (AdaaShaper, MatchesTheShapingFunctionAndItsMean)
{
    struct Case { double bias, input, expected; };
    // f(x) = N (tanh(x + C) - tanh C), reached from the second equal sample on.
    for (auto c : { Case { 0.0, 0.5, 0.46211715726000974 }, Case { 0.15, 0.5, 0.43236915277874366 },
                    Case { 0.15, -2.0, -1.125581477651231 }, Case { 0.0, 0.0, 0.0 } })
    {
        AdaaShaper shaper;
        shaper.setBias (c.bias);
        shaper.reset();
        shaper.process (c.input);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (shaper.process (c.input), c.expected, 1e-14) << "bias " << c.bias << " input " << c.input;
    }

    AdaaShaper shaper;
    EXPECT_DOUBLE_EQ (shaper.norm, 1.0);
    // From 0 to 1 with no bias: (ln cosh 1 - ln cosh 0) / 1.
    EXPECT_NEAR (shaper.process (1.0), 0.4337808304830271, 1e-14);
    // A large input approaches 1 from below.
    shaper.process (40.0);
    const double y = shaper.process (40.0);
    EXPECT_LE (y, 1.0);
    EXPECT_GT (y, 0.999999);

    AdaaShaper biased;
    biased.setBias (0.15);
    EXPECT_NEAR (biased.norm, 1.0226692570644302, 1e-14);
    biased.reset();
    EXPECT_EQ (biased.lastInput, 0.0);
    EXPECT_NEAR (biased.lastAntiderivative, 0.011462142390519982, 1e-15); // N ln cosh C
}

TEST (AdaaShaper, QuietSignalsPassAtUnityGainWhateverTheBias)
{
    // The normaliser makes the slope at 0 equal to 1 and the bias is taken out, so a quiet
    // tone keeps its level and silence stays silent.
    for (double bias : { 0.0, 0.15, 0.9, 2.0 })
    {
        AdaaShaper shaper;
        shaper.setBias (bias);
        shaper.reset();
        EXPECT_EQ (shaper.process (0.0), 0.0) << "bias " << bias;
        EXPECT_NEAR (measure::sineGainDb ([&] (double x) { return shaper.process (x); }, 200.0, 48000.0, 0.05, 0.1, 1e-3),
                     0.0, 0.01)
            << "bias " << bias;
    }
}

TEST (AdaaShaper, NewBiasComparesTwoValuesOfTheNewFunction)
{
    AdaaShaper shaper;
    shaper.process (0.3);
    shaper.setBias (0.2);
    // (F(0.8) - F(0.3)) / 0.5 with C = 0.2.
    EXPECT_NEAR (shaper.process (0.8), 0.4473861569620912, 1e-13);
}

TEST (AdaaShaper, StaysFiniteAndBoundedAtHugeAndBrokenInputs)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double bias : { 0.0, 0.15, 0.9, 40.0 })
    {
        AdaaShaper shaper;
        shaper.setBias (bias);
        shaper.reset();
        const double bound = shaper.norm * (1.0 + std::abs (shaper.tanhBias));
        for (double x : { 1e6, -1e6, 1e12, 1e12 + 1.0, 1e300, -1e300, 1e300, inf, -inf, nan, 1e-300, -3.0, 1e308, -1e308 })
        {
            const double y = shaper.process (x);
            EXPECT_TRUE (std::isfinite (y)) << "bias " << bias << " input " << x;
            EXPECT_LE (std::abs (y), bound) << "bias " << bias << " input " << x;
        }
        // Nothing broken is left in the state: equal inputs return f(x) again.
        shaper.process (0.5);
        EXPECT_NEAR (shaper.process (0.5), shaper.shape (0.5), 1e-12) << "bias " << bias;
    }

    AdaaShaper shaper;
    shaper.setBias (nan);
    EXPECT_EQ (shaper.bias, 0.0);
}

TEST (AdaaShaper, UnbiasedOutputStaysBelowOneForLoudSines)
{
    AdaaShaper shaper;
    const auto in = measure::sine (5000.0, 48000.0, 4800, 30.0);
    double peak = 0.0;
    for (double x : in)
        peak = std::max (peak, std::abs (shaper.process (x)));
    EXPECT_LE (peak, 1.0);
    EXPECT_GT (peak, 0.95);
}

TEST (AdaaShaper, AliasesLessThanAPlainTanh)
{
    // A hard-driven 7 kHz tone at 48 kHz folds its 7th harmonic (49 kHz) down to 1 kHz.
    const double fs = 48000.0;
    const auto in = measure::sine (7000.0, fs, 48000, 6.0);
    std::vector<double> plain, adaa;
    AdaaShaper shaper;
    for (double x : in)
    {
        plain.push_back (std::tanh (x));
        adaa.push_back (shaper.process (x));
    }
    const double plainAlias = measure::toneAmplitude (plain, 1000.0, fs);
    const double adaaAlias = measure::toneAmplitude (adaa, 1000.0, fs);
    EXPECT_LT (measure::toDb (adaaAlias), measure::toDb (plainAlias) - 6.0);
}

TEST (DcBlocker, RemovesAConstantAndPassesAudio)
{
    DcBlocker unprepared;
    EXPECT_DOUBLE_EQ (unprepared.coefficient, 0.9995);
    EXPECT_DOUBLE_EQ (unprepared.process (1.0), 1.0);
    EXPECT_DOUBLE_EQ (unprepared.process (1.0), 0.9995);
    EXPECT_DOUBLE_EQ (unprepared.process (1.0), 0.9995 * 0.9995);

    const double fs = 48000.0;
    DcBlocker blocker;
    blocker.prepare (fs);
    EXPECT_LT (blocker.coefficient, 0.9995);
    double last = 0.0;
    for (double x : measure::dc (0.7, 24000))
        last = blocker.process (x);
    EXPECT_LT (std::abs (last), 1e-6);

    blocker.prepare (fs);
    EXPECT_NEAR (measure::sineGainDb ([&] (double x) { return blocker.process (x); }, 1000.0, fs), 0.0, 0.01);
    blocker.prepare (fs);
    EXPECT_NEAR (measure::sineGainDb ([&] (double x) { return blocker.process (x); }, 10.0, fs, 1.0, 0.5), -3.0, 0.1);

    // An unusable rate keeps a stable pole instead of an exploding one.
    for (double bad : { 0.0, -44100.0, std::nan ("") })
    {
        blocker.prepare (bad);
        EXPECT_DOUBLE_EQ (blocker.coefficient, 0.9995);
    }
}

TEST (EnvelopeFollower, AttackAndReleaseTimeConstants)
{
    const double fs = 48000.0;
    EnvelopeFollower follower;
    follower.setTimes (0.010, 0.100, fs);

    double env = 0.0;
    for (int i = 0; i < 480; ++i) // 10 ms of a unit step
        env = follower.process (1.0);
    EXPECT_NEAR (env, 1.0 - std::exp (-1.0), 1e-3);

    for (int i = 0; i < 48000; ++i)
        follower.process (1.0);
    for (int i = 0; i < 4800; ++i) // 100 ms of silence
        env = follower.process (0.0);
    EXPECT_NEAR (env, std::exp (-1.0), 1e-3);

    EnvelopeFollower ms;
    ms.setTimesMs (10.0, 100.0, fs);
    EXPECT_DOUBLE_EQ (ms.attackCoef, follower.attackCoef);
    EXPECT_DOUBLE_EQ (ms.releaseCoef, follower.releaseCoef);

    follower.reset();
    EXPECT_EQ (follower.env, 0.0);
}

// Rising inputs take the attack coefficient, falling and equal ones the release coefficient,
// exactly as the rule states, sample after sample on noise.
TEST (EnvelopeFollower, AttackWhileRisingReleaseOtherwise)
{
    // Attack faster than release, as the products set it, slower, and the two alike.
    for (const auto& times : { std::pair { 0.5, 80.0 }, std::pair { 80.0, 0.5 }, std::pair { 3.0, 3.0 } })
    {
        SCOPED_TRACE (std::to_string (times.first) + " ms / " + std::to_string (times.second) + " ms");
        EnvelopeFollower f;
        f.setTimesMs (times.first, times.second, 48000.0);
        double env = 0.0;
        for (double x : measure::noise (20000, 1.0, 31))
        {
            const double p = std::abs (x);
            const double k = p > env ? f.attackCoef : f.releaseCoef;
            env = p + (env - p) * k;
            ASSERT_EQ (f.process (p), env);
        }
    }

    EnvelopeFollower follower;
    follower.setTimesMs (0.5, 80.0, 48000.0);
    for (double x : measure::noise (2000, 1.0, 31))
        follower.process (std::abs (x));

    // A peak equal to the envelope leaves it where it is.
    const double held = follower.env;
    EXPECT_EQ (follower.process (held), held);
}

TEST (EnvelopeFollower, ZeroTimesFollowTheInputAndSilenceReadsMinus240)
{
    EnvelopeFollower follower;
    follower.setTimesMs (0.0, -5.0, 48000.0);
    EXPECT_EQ (follower.attackCoef, 0.0);
    EXPECT_EQ (follower.releaseCoef, 0.0);
    for (double x : { 0.3, 0.9, 0.1, 0.0, 0.5 })
        EXPECT_EQ (follower.process (x), x);

    EnvelopeFollower silent;
    silent.setTimesMs (1.0, 50.0, 48000.0);
    for (int i = 0; i < 100; ++i)
        silent.process (0.0);
    EXPECT_DOUBLE_EQ (envelopeDb (silent.env), -240.0);
    EXPECT_NEAR (envelopeDb (0.5), -6.0206, 1e-4);
}

// The shaper's first samples after a reset or a new bias, against values worked out by hand.
TEST (AdaaShaper, FirstSamplesAfterResetAndNewBias)
{
    struct Case { double bias, input, first, later; };
    for (auto c : { Case { 0.0, 1.0, 0.433781, 0.761594 }, Case { 0.3, 0.5, 0.220200, 0.407288 } })
    {
        AdaaShaper shaper;
        shaper.setBias (c.bias);
        shaper.reset();
        EXPECT_NEAR (shaper.process (c.input), c.first, 1e-6) << "bias " << c.bias;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (shaper.process (c.input), c.later, 1e-6) << "bias " << c.bias;
        EXPECT_DOUBLE_EQ (shaper.process (c.input), shaper.shape (c.input));
    }

    // A stale antiderivative after the bias change would give about 2.61 here.
    AdaaShaper shaper;
    shaper.process (0.5);
    shaper.process (0.5);
    shaper.setBias (0.6);
    const double y = shaper.process (0.6);
    EXPECT_NEAR (y, 0.394165, 1e-6);
    EXPECT_GT (y, shaper.shape (0.5));
    EXPECT_LT (y, shaper.shape (0.6));
    EXPECT_NEAR (shaper.shape (0.5), 0.370233, 1e-6);
    EXPECT_NEAR (shaper.shape (0.6), 0.416827, 1e-6);

    // A NaN sample takes the midpoint path, and an extreme bias floors the normaliser.
    AdaaShaper broken;
    broken.process (0.2);
    EXPECT_TRUE (std::isfinite (broken.process (std::numeric_limits<double>::quiet_NaN())));
    AdaaShaper steep;
    steep.setBias (10.0);
    EXPECT_DOUBLE_EQ (steep.norm, 1.0e6);
    steep.reset();
    for (double x : { 0.0, 0.5, -3.0, 1e-7, 40.0 })
        EXPECT_TRUE (std::isfinite (steep.process (x))) << x;
}

TEST (DcBlocker, PoleAndTimeConstant)
{
    const double fs = 48000.0;
    DcBlocker blocker;
    blocker.prepare (fs);
    EXPECT_NEAR (blocker.coefficient, 0.998692, 1e-6);
    // A unit step decays as exp(-t / tau), tau = 1 / (2 pi 10) s.
    const int tauSamples = (int) std::lround (fs / (2.0 * 3.14159265358979323846 * 10.0));
    double y = 0.0;
    for (int i = 0; i <= tauSamples; ++i)
        y = blocker.process (1.0);
    EXPECT_NEAR (y, std::exp (-1.0), 1e-3);
}

TEST (EnvelopeFollower, CoefficientsFromSecondsStayWithinZeroAndOne)
{
    struct Case { double seconds; };
    for (auto c : { Case { -1.0 }, Case { 0.0 }, Case { 1e-9 }, Case { 0.01 }, Case { 1e300 } })
    {
        EnvelopeFollower follower;
        follower.setTimes (c.seconds, c.seconds, 48000.0);
        EXPECT_GE (follower.attackCoef, 0.0) << c.seconds;
        EXPECT_LE (follower.attackCoef, 1.0) << c.seconds;
        EXPECT_EQ (follower.attackCoef, follower.releaseCoef);
    }
    EnvelopeFollower follower;
    follower.setTimes (0.01, 0.1, 48000.0);
    EXPECT_DOUBLE_EQ (follower.attackCoef, std::exp (-1.0 / 480.0));
    EXPECT_DOUBLE_EQ (follower.releaseCoef, std::exp (-1.0 / 4800.0));
}
