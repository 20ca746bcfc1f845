#include "DeEsser.h"

#include <algorithm>
#include <cmath>

#if MAVELO_X86_VECTORS
#include <emmintrin.h>
#endif

namespace mavelo
{

namespace
{
// Two channels side by side in one register. Each lane does the operations of the scalar
// Biquad::process in the same order, so the results are those of the scalar sections.
#if MAVELO_X86_VECTORS
using Lanes = double __attribute__ ((vector_size (16)));

inline Lanes sqrtOf (Lanes x) noexcept { return (Lanes) _mm_sqrt_pd ((__m128d) x); }
inline Lanes largerOf (Lanes a, Lanes b) noexcept { return (Lanes) _mm_max_pd ((__m128d) a, (__m128d) b); }
inline Lanes smallerOf (Lanes a, Lanes b) noexcept { return (Lanes) _mm_min_pd ((__m128d) a, (__m128d) b); }
#else
// The plain C++ twin: the same operations lane by lane.
struct Lanes
{
    double v[2];

    double operator[] (int i) const noexcept { return v[i]; }

    template <typename Op>
    static Lanes each (Lanes a, Lanes b, Op op) noexcept { return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]) } }; }

    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return each (a, b, [] (double x, double y) { return x + y; }); }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { return each (a, b, [] (double x, double y) { return x - y; }); }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return each (a, b, [] (double x, double y) { return x * y; }); }
    friend Lanes operator/ (Lanes a, Lanes b) noexcept { return each (a, b, [] (double x, double y) { return x / y; }); }
    friend Lanes operator* (Lanes a, double g) noexcept { return a * Lanes { { g, g } }; }
};

inline Lanes sqrtOf (Lanes x) noexcept { return { { std::sqrt (x.v[0]), std::sqrt (x.v[1]) } }; }
// As the x86 instructions choose: the second operand unless the first is larger (smaller).
inline Lanes largerOf (Lanes a, Lanes b) noexcept { return Lanes::each (a, b, [] (double x, double y) { return x > y ? x : y; }); }
inline Lanes smallerOf (Lanes a, Lanes b) noexcept { return Lanes::each (a, b, [] (double x, double y) { return x < y ? x : y; }); }
#endif

struct LaneSection
{
    Lanes b0, b1, b2, a1, a2, s1, s2;

    LaneSection (const Biquad& left, const Biquad& right) noexcept
        : b0 { left.b0, right.b0 }, b1 { left.b1, right.b1 }, b2 { left.b2, right.b2 },
          a1 { left.a1, right.a1 }, a2 { left.a2, right.a2 }, s1 { left.s1, right.s1 }, s2 { left.s2, right.s2 }
    {
    }

    Lanes process (Lanes x) noexcept
    {
        const Lanes y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    // Writes the states back; the right lane only when it is a channel of its own.
    void store (Biquad& left, Biquad& right, bool stereo) const noexcept
    {
        left.s1 = s1[0];
        left.s2 = s2[0];
        if (stereo)
        {
            right.s1 = s1[1];
            right.s2 = s2[1];
        }
    }
};

// The static law turned into gains, two envelope values at a time. Between the threshold and
// the cap, 0.75 dB per dB above the threshold is the gain (env / threshold)^-0.75, so
// gain = max (cap, min (1, 10^(0.0375 threshold) env^-0.75)): two square roots and a division
// in place of a logarithm and a power, and the same numbers to within rounding. No branch: on
// programme material the envelope crosses the threshold at random. Below the threshold (and
// with no range at all) the gain is 1 exactly.
struct GainComputer
{
    Lanes scale, capGain;

    GainComputer (double thresholdDb, double rangeDb) noexcept
    {
        const double k = std::pow (10.0, DeEsser::reductionPerDb * thresholdDb / 20.0);
        const double cap = std::pow (10.0, -rangeDb / 20.0);
        scale = Lanes { k, k };
        capGain = Lanes { cap, cap };
    }

    Lanes gain (Lanes env) const noexcept
    {
        const Lanes root = sqrtOf (largerOf (env, Lanes { 1.0e-12, 1.0e-12 }));
        const Lanes gain = scale / (root * sqrtOf (root));
        return largerOf (capGain, smallerOf (Lanes { 1.0, 1.0 }, gain));
    }
};

constexpr int runLength = 64;
} // namespace

void DeEsser::design (const DeEsserSettings& settings, double sampleRate) noexcept
{
    const auto bp = bandPass (settings.frequencyHz, detectorQ, sampleRate);
    const double splitHz = settings.frequencyHz / splitDivisor;
    const auto lp = lowPass (splitHz, butterworthQ, sampleRate);
    const auto hp = highPass (splitHz, butterworthQ, sampleRate);
    for (int c = 0; c < maxChannels; ++c)
    {
        detector[c].setCoefficients (bp);
        split[c].low1.setCoefficients (lp);
        split[c].low2.setCoefficients (lp);
        split[c].high1.setCoefficients (hp);
        split[c].high2.setCoefficients (hp);
    }
    envelope.setTimes (attackSeconds, releaseSeconds, sampleRate);
    thresholdDb = settings.thresholdDb;
    rangeDb = settings.rangeDb;
}

void DeEsser::reset() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
    {
        detector[c].reset();
        split[c].reset();
    }
    envelope.reset();
}

double DeEsser::reductionDb (double envelopeValue, double threshold, double range) noexcept
{
    const double over = 20.0 * std::log10 (std::max (1.0e-12, envelopeValue)) - threshold;
    const double reduction = over > 0.0 ? reductionPerDb * over : 0.0;
    return std::min (reduction, range);
}

double DeEsser::process (double* const* channels, int numChannels, int numSamples, Output output,
                         double outputGain) noexcept
{
    if (numSamples <= 0)
        return 0.0;

    const int nc = std::clamp (numChannels, 0, maxChannels);
    const bool stereo = nc == 2;
    const GainComputer law (thresholdDb, rangeDb);

    // The reduction grows with the envelope, so the largest reduction of the run is the
    // reduction of its largest envelope.
    double loudest = 0.0;

    if (nc == 0)
    {
        for (int i = 0; i < numSamples; ++i)
            loudest = std::max (loudest, envelope.process (0.0));
        return std::max (0.0, reductionDb (loudest, thresholdDb, rangeDb));
    }

    double* const left = channels[0];
    double* const right = channels[stereo ? 1 : 0]; // mono: the right lane repeats the left

    // Locals, so that states stay in registers across the run. With one channel both lanes
    // start from channel 0 and run the same samples.
    const int c1 = stereo ? 1 : 0;
    LaneSection det (detector[0], detector[c1]);
    LaneSection low1 (split[0].low1, split[c1].low1), low2 (split[0].low2, split[c1].low2);
    LaneSection high1 (split[0].high1, split[c1].high1), high2 (split[0].high2, split[c1].high2);
    EnvelopeFollower env = envelope;

    // Stage by stage over short runs: the detectors and the envelope are one serial
    // recurrence; the gains depend only on their own sample; the output pass then runs the
    // split sections of both channels side by side.
    alignas (16) Lanes detected[runLength];
    alignas (16) double gains[runLength + 1]; // room for the idle lane of an odd run
    const Lanes outGain = { outputGain, outputGain };

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int n = std::min (runLength, numSamples - start);
        double* const l = left + start;
        double* const r = right + start;

        for (int i = 0; i < n; ++i)
        {
            const Lanes d = det.process (Lanes { l[i], r[i] });
            detected[i] = d;
            const double e = env.process (std::max (std::abs (d[0]), std::abs (d[1])));
            loudest = std::max (loudest, e);
            gains[i] = e; // the envelope, turned into the gain below
        }

        gains[n] = 0.0;
        for (int i = 0; i < n; i += 2)
        {
            const Lanes g = law.gain (Lanes { gains[i], gains[i + 1] });
            gains[i] = g[0];
            gains[i + 1] = g[1];
        }

        switch (output)
        {
            case Output::split:
                for (int i = 0; i < n; ++i)
                {
                    const Lanes x = { l[i], r[i] };
                    const Lanes lo = low2.process (low1.process (x));
                    const Lanes hi = high2.process (high1.process (x));
                    const Lanes y = (hi * gains[i] + lo) * outGain;
                    r[i] = y[1];
                    l[i] = y[0];
                }
                break;
            case Output::wide:
                for (int i = 0; i < n; ++i)
                {
                    const Lanes y = Lanes { l[i], r[i] } * gains[i] * outGain;
                    r[i] = y[1];
                    l[i] = y[0];
                }
                break;
            case Output::listen:
                for (int i = 0; i < n; ++i)
                {
                    const Lanes y = detected[i] * outGain;
                    r[i] = y[1];
                    l[i] = y[0];
                }
                break;
        }
    }

    det.store (detector[0], detector[1], stereo);
    if (output == Output::split)
    {
        low1.store (split[0].low1, split[1].low1, stereo);
        low2.store (split[0].low2, split[1].low2, stereo);
        high1.store (split[0].high1, split[1].high1, stereo);
        high2.store (split[0].high2, split[1].high2, stereo);
    }
    envelope = env;

    // Non-finite input leaves the recursive states NaN or infinite for good, which would keep
    // the output silent; start over instead (the frame zeroes what this run let out).
    bool finite = std::isfinite (envelope.env);
    for (int c = 0; c < nc; ++c)
        for (const Biquad* s : { &detector[c], &split[c].low1, &split[c].low2, &split[c].high1, &split[c].high2 })
            finite = finite && std::isfinite (s->s1) && std::isfinite (s->s2);
    if (! finite)
        reset();

    return std::max (0.0, reductionDb (loudest, thresholdDb, rangeDb));
}

} // namespace mavelo
