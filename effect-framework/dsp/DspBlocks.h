#pragma once

// The family's signal-processing blocks: small value types holding their coefficients and
// state as plain doubles. Products hold them by value (one per channel where a block keeps
// state), design coefficients once per block and call process() per sample. Nothing here
// allocates, locks or throws.
//
// The blocks are also written against a second set of names, served here by inline
// forwarders rather than a second implementation. The state fields keep one name each:
//
//     second name               field here
//     Biquad z1, z2             s1, s2
//     AdaaShaper xPrev, fPrev   lastInput, lastAntiderivative
//     DcBlocker coeff           coefficient
//     DcBlocker prevIn, prevOut lastInput, lastOutput
//     EnvelopeFollower          attackCoeff, releaseCoeff -> attackCoef, releaseCoef
//
// FourBandCrossover's bands are numbered 1 to 4 in that naming and 0 to 3 here: the same four
// outputs, lowest first.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "VectorPaths.h"

#if MAVELO_X86_VECTORS
#include <emmintrin.h>
#endif

namespace mavelo
{

//==============================================================================
// v clamped to [lo, hi] without branches (lo <= hi; NaN gives lo).
inline double clampBetween (double v, double lo, double hi) noexcept
{
#if MAVELO_X86_VECTORS
    return _mm_cvtsd_f64 (_mm_min_sd (_mm_max_sd (_mm_set_sd (v), _mm_set_sd (lo)), _mm_set_sd (hi)));
#else
    return v > lo ? (v < hi ? v : hi) : lo;
#endif
}

//==============================================================================
// Coefficients of one second-order section, normalised so that a0 == 1.
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
};

// The design range every law clamps its frequency into: [5 Hz, 0.49 fs].
inline double designFrequency (double frequencyHz, double sampleRate) noexcept
{
    return std::min (0.49 * sampleRate, std::max (5.0, frequencyHz));
}

// Audio EQ Cookbook design laws. Each clamps the frequency with designFrequency() first.
// The shelves use the cookbook's Q form (alpha = sin w0 / 2Q), not its shelf-slope form.
// A sample rate that is not finite and positive, or a non-finite argument, gives the
// identity set rather than NaN coefficients; Q is floored at 1e-6.
BiquadCoefficients lowPass (double frequencyHz, double q, double sampleRate) noexcept;
BiquadCoefficients highPass (double frequencyHz, double q, double sampleRate) noexcept;
BiquadCoefficients bandPass (double frequencyHz, double q, double sampleRate) noexcept; // 0 dB peak
BiquadCoefficients peaking (double frequencyHz, double q, double gainDb, double sampleRate) noexcept;
BiquadCoefficients lowShelf (double frequencyHz, double q, double gainDb, double sampleRate) noexcept;
BiquadCoefficients highShelf (double frequencyHz, double q, double gainDb, double sampleRate) noexcept;
BiquadCoefficients allPass (double frequencyHz, double q, double sampleRate) noexcept;

// Magnitude in dB of a coefficient set at one frequency (no clamp of the frequency), floored
// at -240 dB. A sample rate that is not positive is taken as 48000, as the callers do.
double biquadMagnitudeDb (const BiquadCoefficients& coefficients, double frequencyHz, double sampleRate) noexcept;

// Q of the Butterworth sections of the crossovers and low cuts.
constexpr double butterworthQ = 0.70710678118654752440;

//==============================================================================
// The seven design laws, by kind, for Biquad::design.
enum class BiquadKind
{
    lowPass,
    highPass,
    bandPass, // 0 dB peak
    peaking,
    lowShelf,
    highShelf,
    allPass
};

// One second-order section in transposed direct form II. A new section is the identity.
struct Biquad : BiquadCoefficients
{
    using Kind = BiquadKind;

    double s1 = 0.0, s2 = 0.0;

    // New coefficients never touch the state, so parameter moves do not click.
    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
        b0 = c.b0; b1 = c.b1; b2 = c.b2; a1 = c.a1; a2 = c.a2;
    }

    const BiquadCoefficients& coefficients() const noexcept { return *this; }

    double process (double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void process (double* samples, int numSamples) noexcept
    {
        // Locals: the samples could alias the members, which would force a store per sample.
        const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
        double z1 = s1, z2 = s2;
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = samples[i];
            const double y = c0 * x + z1;
            z1 = c1 * x - d1 * y + z2;
            z2 = c2 * x - d2 * y;
            samples[i] = y;
        }
        s1 = z1;
        s2 = z2;
    }

    void reset() noexcept { s1 = s2 = 0.0; }

    // The design laws, reachable through the section type as well.
    static BiquadCoefficients lowPass (double f, double q, double fs) noexcept { return mavelo::lowPass (f, q, fs); }
    static BiquadCoefficients highPass (double f, double q, double fs) noexcept { return mavelo::highPass (f, q, fs); }
    static BiquadCoefficients bandPass (double f, double q, double fs) noexcept { return mavelo::bandPass (f, q, fs); }
    static BiquadCoefficients peaking (double f, double q, double g, double fs) noexcept { return mavelo::peaking (f, q, g, fs); }
    static BiquadCoefficients lowShelf (double f, double q, double g, double fs) noexcept { return mavelo::lowShelf (f, q, g, fs); }
    static BiquadCoefficients highShelf (double f, double q, double g, double fs) noexcept { return mavelo::highShelf (f, q, g, fs); }
    static BiquadCoefficients allPass (double f, double q, double fs) noexcept { return mavelo::allPass (f, q, fs); }

    // The coefficients of one law, by kind (gainDb is read by the peaking and shelf kinds).
    static BiquadCoefficients coefficientsFor (Kind kind, double f, double q, double gainDb, double fs) noexcept
    {
        switch (kind)
        {
            case Kind::lowPass:   return mavelo::lowPass (f, q, fs);
            case Kind::highPass:  return mavelo::highPass (f, q, fs);
            case Kind::bandPass:  return mavelo::bandPass (f, q, fs);
            case Kind::peaking:   return mavelo::peaking (f, q, gainDb, fs);
            case Kind::lowShelf:  return mavelo::lowShelf (f, q, gainDb, fs);
            case Kind::highShelf: return mavelo::highShelf (f, q, gainDb, fs);
            case Kind::allPass:   return mavelo::allPass (f, q, fs);
        }
        return {};
    }

    // Designs this section as one kind: the frequency is clamped to [5 Hz, 0.49 fs], the state
    // runs on.
    void design (Kind kind, double frequencyHz, double q, double gainDb, double sampleRate) noexcept
    {
        setCoefficients (coefficientsFor (kind, designFrequency (frequencyHz, sampleRate), q, gainDb, sampleRate));
    }
};

//==============================================================================
// Fourth-order Linkwitz-Riley crossover point of one channel: two Butterworth low-pass and
// two Butterworth high-pass sections at one frequency. low + high is the second-order
// all-pass at that frequency, so the sum has a flat magnitude.
struct LinkwitzRileySplit
{
    Biquad low1, low2, high1, high2;

    void setFrequency (double frequencyHz, double sampleRate) noexcept
    {
        const auto lp = mavelo::lowPass (frequencyHz, butterworthQ, sampleRate);
        const auto hp = mavelo::highPass (frequencyHz, butterworthQ, sampleRate);
        low1.setCoefficients (lp);
        low2.setCoefficients (lp);
        high1.setCoefficients (hp);
        high2.setCoefficients (hp);
    }

    void design (double frequencyHz, double sampleRate) noexcept { setFrequency (frequencyHz, sampleRate); }

    // Returns (low, high).
    std::pair<double, double> process (double x) noexcept
    {
        return { low2.process (low1.process (x)), high2.process (high1.process (x)) };
    }

    void reset() noexcept
    {
        low1.reset(); low2.reset(); high1.reset(); high2.reset();
    }
};

//==============================================================================
// Phase-compensated four-band crossover tree for up to two channels. The bands sum to the
// input through the all-passes at f1, f2 and f3 (flat magnitude).
struct FourBandCrossover
{
    static constexpr int maxChannels = 2;
    static constexpr double minimumSpacing = 1.26;

    LinkwitzRileySplit splitMid[maxChannels];   // at f2
    LinkwitzRileySplit splitLow[maxChannels];   // at f1
    LinkwitzRileySplit splitHigh[maxChannels];  // at f3
    Biquad allPassHigh[maxChannels];            // at f3, on the low half
    Biquad allPassLow[maxChannels];             // at f1, on the high half
    double f1 = 0.0, f2 = 0.0, f3 = 0.0;        // the crossovers in use, Hz

    // Clamps and spaces the requests (f1 in [20, 0.4 fs], each next one at least 1.26 times
    // the previous, f3 at most 0.45 fs) and designs both channels; states run on.
    void setFrequencies (double x1, double x2, double x3, double sampleRate) noexcept;

    // One sample of one channel (0 or 1; others are taken as 1) in, four bands out, band 0 lowest.
    std::array<double, 4> process (int channel, double x) noexcept
    {
        const int c = channel > 0 ? 1 : 0;
        const auto halves = splitMid[c].process (x);
        const auto lows = splitLow[c].process (allPassHigh[c].process (halves.first));
        const auto highs = splitHigh[c].process (allPassLow[c].process (halves.second));
        return { lows.first, lows.second, highs.first, highs.second };
    }

    std::array<double, 4> process (double x, int channel) noexcept { return process (channel, x); }

    // Both channels of a run of samples in one pass, channel 0 and channel 1 side by side in
    // one two-lane vector. Each lane does the operations of process() in the same order, so
    // the bands are bit for bit those of process (0, in0[i]) and process (1, in1[i]) called
    // sample by sample. bands0[k][i] and bands1[k][i] receive band k of sample i.
    void processStereo (const double* in0, const double* in1, int numSamples,
                        double* const bands0[4], double* const bands1[4]) noexcept
    {
#if ! MAVELO_X86_VECTORS
        // The plain C++ twin: the two channels one after the other.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto a = process (0, in0[i]);
            const auto b = process (1, in1[i]);
            for (int k = 0; k < 4; ++k)
            {
                bands0[k][i] = a[(size_t) k];
                bands1[k][i] = b[(size_t) k];
            }
        }
#else
        using Lanes = double __attribute__ ((vector_size (16)));
        struct Section
        {
            Lanes b0, b1, b2, a1, a2, s1, s2;

            Lanes process (Lanes x) noexcept
            {
                const Lanes y = b0 * x + s1;
                s1 = b1 * x - a1 * y + s2;
                s2 = b2 * x - a2 * y;
                return y;
            }
        };
        const auto load = [] (const Biquad& l, const Biquad& r) {
            return Section { Lanes { l.b0, r.b0 }, Lanes { l.b1, r.b1 }, Lanes { l.b2, r.b2 }, Lanes { l.a1, r.a1 },
                             Lanes { l.a2, r.a2 }, Lanes { l.s1, r.s1 }, Lanes { l.s2, r.s2 } };
        };
        const auto store = [] (const Section& s, Biquad& l, Biquad& r) {
            l.s1 = s.s1[0]; r.s1 = s.s1[1];
            l.s2 = s.s2[0]; r.s2 = s.s2[1];
        };

        // Locals, so that the states stay in registers across the run.
        Section mid[4] = { load (splitMid[0].low1, splitMid[1].low1), load (splitMid[0].low2, splitMid[1].low2),
                           load (splitMid[0].high1, splitMid[1].high1), load (splitMid[0].high2, splitMid[1].high2) };
        Section low[4] = { load (splitLow[0].low1, splitLow[1].low1), load (splitLow[0].low2, splitLow[1].low2),
                           load (splitLow[0].high1, splitLow[1].high1), load (splitLow[0].high2, splitLow[1].high2) };
        Section high[4] = { load (splitHigh[0].low1, splitHigh[1].low1), load (splitHigh[0].low2, splitHigh[1].low2),
                            load (splitHigh[0].high1, splitHigh[1].high1), load (splitHigh[0].high2, splitHigh[1].high2) };
        Section apHigh = load (allPassHigh[0], allPassHigh[1]);
        Section apLow = load (allPassLow[0], allPassLow[1]);

        // Branch by branch over short runs: each loop then has few enough states for the
        // registers, and every section still sees its inputs in sample order.
        constexpr int runLength = 64;
        Lanes lowHalf[runLength], highHalf[runLength];
        const auto split = [] (Section& a1, Section& a2, Section& b1, Section& b2, Lanes x, double* out[2], int i) {
            const Lanes a = a2.process (a1.process (x)), b = b2.process (b1.process (x));
            out[0][i] = a[0];
            out[1][i] = b[0];
            out[2][i] = a[1];
            out[3][i] = b[1];
        };
        for (int start = 0; start < numSamples; start += runLength)
        {
            const int n = std::min (runLength, numSamples - start);
            for (int i = 0; i < n; ++i)
                lowHalf[i] = apHigh.process (mid[1].process (mid[0].process (Lanes { in0[start + i], in1[start + i] })));
            for (int i = 0; i < n; ++i)
                highHalf[i] = apLow.process (mid[3].process (mid[2].process (Lanes { in0[start + i], in1[start + i] })));

            double* lowBands[4] = { bands0[0] + start, bands0[1] + start, bands1[0] + start, bands1[1] + start };
            for (int i = 0; i < n; ++i)
                split (low[0], low[1], low[2], low[3], lowHalf[i], lowBands, i);
            double* highBands[4] = { bands0[2] + start, bands0[3] + start, bands1[2] + start, bands1[3] + start };
            for (int i = 0; i < n; ++i)
                split (high[0], high[1], high[2], high[3], highHalf[i], highBands, i);
        }

        LinkwitzRileySplit* splits[3] = { splitMid, splitLow, splitHigh };
        Section* sections[3] = { mid, low, high };
        for (int s = 0; s < 3; ++s)
        {
            store (sections[s][0], splits[s][0].low1, splits[s][1].low1);
            store (sections[s][1], splits[s][0].low2, splits[s][1].low2);
            store (sections[s][2], splits[s][0].high1, splits[s][1].high1);
            store (sections[s][3], splits[s][0].high2, splits[s][1].high2);
        }
        store (apHigh, allPassHigh[0], allPassHigh[1]);
        store (apLow, allPassLow[0], allPassLow[1]);
#endif
    }

    void reset() noexcept
    {
        for (int c = 0; c < maxChannels; ++c)
        {
            splitMid[c].reset(); splitLow[c].reset(); splitHigh[c].reset();
            allPassHigh[c].reset(); allPassLow[c].reset();
        }
    }
};

//==============================================================================
// ln (1 + e^(-2a)) for a >= 0, the part of ln cosh a beyond a - ln 2, to within about an ulp of
// ln 2 (absolute): a polynomial in s = a - k / 16 for the k nearest 16 a, up to a = 20, where the
// term falls below half an ulp of a and is taken as 0. The exact form's exp and log1p cost
// several times as much, and the shaper evaluates the term on every sample.
struct LogCoshTailCell
{
    alignas (64) double c[8]; // c[0] + c[1] s + ... + c[7] s^7, s in [-1/32, 1/32]
};

namespace logcoshtail
{
constexpr int cellsPerUnit = 16;
constexpr double limit = 20.0;
constexpr int lastCell = 320;                  // limit x cellsPerUnit: all zero
constexpr double shifter = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer
extern const LogCoshTailCell cells[lastCell + 1];
} // namespace logcoshtail

inline double logCoshTail (double a) noexcept
{
    using namespace logcoshtail;
    const double am = a < limit ? a : limit;
    const double t = am * (double) cellsPerUnit + shifter; // the nearest k, in the low bits
    const double s = am - (t - shifter) * (1.0 / cellsPerUnit);
    std::uint64_t bits;
    std::memcpy (&bits, &t, sizeof (bits));
    const double* c = cells[(std::uint32_t) bits].c;
    // In pairs, so that the terms do not wait on each other; c[0] last, so it is rounded once.
    const double s2 = s * s, s4 = s2 * s2;
    return c[0] + ((c[1] * s + s2 * (c[2] + c[3] * s)) + s4 * ((c[4] + c[5] * s) + s2 * (c[6] + c[7] * s)));
}

//==============================================================================
// Biased tanh saturator with first-order antiderivative anti-aliasing:
// f(x) = N (tanh(x + C) - tanh C), slope 1 and value 0 at x = 0; the output is the mean of f
// between the previous and the current input.
struct AdaaShaper
{
    double bias = 0.0;               // C
    double tanhBias = 0.0;           // tanh C
    double norm = 1.0;               // N = 1 / max(1e-6, 1 - tanh^2 C)
    double lastInput = 0.0;          // x1
    double lastAntiderivative = 0.0; // F(x1)

    // Inputs beyond this are saturated anyway; limiting them keeps F and the difference
    // quotient finite for huge, infinite or NaN samples (NaN is taken as 0).
    static constexpr double inputLimit = 1.0e30;

    static double limitInput (double x) noexcept
    {
        if (! (std::abs (x) <= inputLimit))
            x = x > 0.0 ? inputLimit : (x < 0.0 ? -inputLimit : 0.0);
        return x;
    }

    // ln cosh u without overflow: |u| - ln 2 + ln (1 + e^(-2|u|)).
    static double logCosh (double u) noexcept
    {
        const double a = std::abs (u);
        return a + logCoshTail (a) - 0.69314718055994530942;
    }

    double shape (double x) const noexcept { return norm * (std::tanh (x + bias) - tanhBias); }
    double antiderivative (double x) const noexcept { return norm * (logCosh (x + bias) - x * tanhBias); }

    void setBias (double c) noexcept
    {
        bias = std::isfinite (c) ? c : 0.0;
        tanhBias = std::tanh (bias);
        norm = 1.0 / std::max (1.0e-6, 1.0 - tanhBias * tanhBias);
        lastAntiderivative = antiderivative (lastInput);
    }

    void reset() noexcept
    {
        lastInput = 0.0;
        lastAntiderivative = antiderivative (0.0);
    }

    double process (double x) noexcept
    {
        x = limitInput (x);

        const double f0 = antiderivative (x);
        const double dx = x - lastInput;
        double y = std::abs (dx) > 1.0e-5 ? (f0 - lastAntiderivative) / dx : shape (0.5 * (x + lastInput));
        // The mean of f lies within the range of f; this only removes rounding overshoot.
        y = std::min (norm * (1.0 - tanhBias), std::max (norm * (-1.0 - tanhBias), y));
        lastInput = x;
        lastAntiderivative = f0;
        return y;
    }
};

//==============================================================================
// One-pole DC blocker, corner near 10 Hz: y = k y1 + x - x1.
struct DcBlocker
{
    double coefficient = 0.9995;
    double lastInput = 0.0;
    double lastOutput = 0.0;

    // k = exp(-2 pi 10 / fs); a rate that is not finite and positive keeps 0.9995.
    void prepare (double sampleRate) noexcept
    {
        coefficient = (std::isfinite (sampleRate) && sampleRate > 0.0)
                          ? std::exp (-2.0 * 3.14159265358979323846 * 10.0 / sampleRate)
                          : 0.9995;
        lastInput = lastOutput = 0.0;
    }

    double process (double x) noexcept
    {
        const double y = coefficient * lastOutput + x - lastInput;
        lastInput = x;
        lastOutput = y;
        return y;
    }
};

//==============================================================================
// One-pole peak follower with separate attack and release, fed with the peak over channels.
struct EnvelopeFollower
{
    double attackCoef = 0.0;
    double releaseCoef = 0.0;
    double env = 0.0;

    // exp(-1 / (T fs)); 0 (follow the input at once) when T or fs is not positive.
    static double coefficientFor (double seconds, double sampleRate) noexcept
    {
        if (! (seconds > 0.0) || ! (sampleRate > 0.0))
            return 0.0;
        return std::exp (-1.0 / (seconds * sampleRate));
    }

    void setTimes (double attackSeconds, double releaseSeconds, double sampleRate) noexcept
    {
        attackCoef = coefficientFor (attackSeconds, sampleRate);
        releaseCoef = coefficientFor (releaseSeconds, sampleRate);
    }

    // The same with times in milliseconds, as the products' parameters give them.
    void setTimesMs (double attackMs, double releaseMs, double sampleRate) noexcept
    {
        setTimes (0.001 * attackMs, 0.001 * releaseMs, sampleRate);
    }

    // env = peak + (env - peak) k, k the attack's coefficient when peak > env, else the release's.
    // Both steps are taken: when the attack is the faster (the smaller coefficient), the step
    // peak > env picks is the larger of the two, else the smaller, to the bit, as rounding keeps
    // their order. So no comparison of the two waits on the chain, and no branch on it, which
    // noise would send either way at random.
    double process (double peak) noexcept
    {
        const double d = env - peak;
        const double attacked = peak + d * attackCoef, released = peak + d * releaseCoef;
        env = attackCoef <= releaseCoef ? std::max (attacked, released) : std::min (attacked, released);
        return env;
    }

    void reset() noexcept { env = 0.0; }
};

// Level of an envelope in dB, floored at -240 dB.
inline double envelopeDb (double env) noexcept
{
    return 20.0 * std::log10 (std::max (env, 1.0e-12));
}

} // namespace mavelo
