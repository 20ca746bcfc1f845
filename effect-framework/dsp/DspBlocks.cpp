/*
 * Computes second-order filter coefficients from frequency, Q and gain, evaluates their magnitude
 * response, and sets up the four-band crossover. Each design law takes its angle terms from
 * prototype(), builds an unscaled numerator and denominator from them, and passes both through
 * normalise(). The laws keep no state, so their order does not matter. setFrequencies() settles
 * its three frequencies first, because the splits and the compensating all-passes must be designed
 * from the same values.
 */
#include "dsp/DspBlocks.h"

#include <cmath>

namespace mavelo
{

namespace
{
constexpr double pi = 3.14159265358979323846;

struct Prototype
{
    bool ok;
    double c, s, alpha;
};

// The finite checks must come before the clamps: std::max (q, 1.0e-6) would hand a NaN q straight
// through to alpha.
Prototype prototype (double frequencyHz, double q, double sampleRate) noexcept
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || ! std::isfinite (frequencyHz) || ! std::isfinite (q))
        return { false, 1.0, 0.0, 0.0 };

    // The clamp keeps w0 strictly between 0 and pi, so its sine and alpha stay positive. At 48 kHz
    // a request for 30 kHz becomes 23520 Hz, which is w0 = 0.98 pi.
    const double w0 = 2.0 * pi * designFrequency (frequencyHz, sampleRate) / sampleRate;
    const double s = std::sin (w0);
    return { true, std::cos (w0), s, s / (2.0 * std::max (q, 1.0e-6)) };
}

BiquadCoefficients normalise (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    BiquadCoefficients r;
    r.b0 = b0 / a0;
    r.b1 = b1 / a0;
    r.b2 = b2 / a0;
    r.a1 = a1 / a0;
    r.a2 = a2 / a0;
    return r;
}

// Divides by 40, not 20, because the laws reach A squared at full gain: 12 dB gives A of about
// 1.995 and an amplitude gain of about 3.98.
double gainFactor (double gainDb) noexcept { return std::pow (10.0, gainDb / 40.0); }
} // namespace

BiquadCoefficients lowPass (double f, double q, double fs) noexcept
{
    const auto p = prototype (f, q, fs);
    if (! p.ok)
        return {};
    // At DC the numerator and the denominator both sum to 2 (1 - c), so the gain there is exactly
    // one.
    return normalise ((1.0 - p.c) / 2.0, 1.0 - p.c, (1.0 - p.c) / 2.0, 1.0 + p.alpha, -2.0 * p.c, 1.0 - p.alpha);
}

BiquadCoefficients highPass (double f, double q, double fs) noexcept
{
    const auto p = prototype (f, q, fs);
    if (! p.ok)
        return {};
    return normalise ((1.0 + p.c) / 2.0, -(1.0 + p.c), (1.0 + p.c) / 2.0, 1.0 + p.alpha, -2.0 * p.c, 1.0 - p.alpha);
}

BiquadCoefficients bandPass (double f, double q, double fs) noexcept
{
    const auto p = prototype (f, q, fs);
    if (! p.ok)
        return {};
    return normalise (p.alpha, 0.0, -p.alpha, 1.0 + p.alpha, -2.0 * p.c, 1.0 - p.alpha);
}

BiquadCoefficients peaking (double f, double q, double gainDb, double fs) noexcept
{
    const auto p = prototype (f, q, fs);
    if (! p.ok || ! std::isfinite (gainDb))
        return {};
    const double A = gainFactor (gainDb);
    // A boost and a cut of equal size swap numerator and denominator and so cancel; at 0 dB the
    // two are equal and the section passes its input.
    return normalise (1.0 + p.alpha * A, -2.0 * p.c, 1.0 - p.alpha * A,
                      1.0 + p.alpha / A, -2.0 * p.c, 1.0 - p.alpha / A);
}

BiquadCoefficients lowShelf (double f, double q, double gainDb, double fs) noexcept
{
    const auto p = prototype (f, q, fs);
    if (! p.ok || ! std::isfinite (gainDb))
        return {};
    const double A = gainFactor (gainDb);
    const double k = 2.0 * std::sqrt (A) * p.alpha;
    // The coefficient sums give a gain of A squared at DC and 1 at Nyquist; highShelf() flips the
    // signs of the cosine terms to exchange the two ends.
    return normalise (A * ((A + 1.0) - (A - 1.0) * p.c + k),
                      2.0 * A * ((A - 1.0) - (A + 1.0) * p.c),
                      A * ((A + 1.0) - (A - 1.0) * p.c - k),
                      (A + 1.0) + (A - 1.0) * p.c + k,
                      -2.0 * ((A - 1.0) + (A + 1.0) * p.c),
                      (A + 1.0) + (A - 1.0) * p.c - k);
}

BiquadCoefficients highShelf (double f, double q, double gainDb, double fs) noexcept
{
    const auto p = prototype (f, q, fs);
    if (! p.ok || ! std::isfinite (gainDb))
        return {};
    const double A = gainFactor (gainDb);
    const double k = 2.0 * std::sqrt (A) * p.alpha;
    return normalise (A * ((A + 1.0) + (A - 1.0) * p.c + k),
                      -2.0 * A * ((A - 1.0) + (A + 1.0) * p.c),
                      A * ((A + 1.0) + (A - 1.0) * p.c - k),
                      (A + 1.0) - (A - 1.0) * p.c + k,
                      2.0 * ((A - 1.0) - (A + 1.0) * p.c),
                      (A + 1.0) - (A - 1.0) * p.c - k);
}

BiquadCoefficients allPass (double f, double q, double fs) noexcept
{
    const auto p = prototype (f, q, fs);
    if (! p.ok)
        return {};
    // The numerator is the denominator in reverse order, which holds the magnitude at one and
    // leaves only a phase shift.
    return normalise (1.0 - p.alpha, -2.0 * p.c, 1.0 + p.alpha, 1.0 + p.alpha, -2.0 * p.c, 1.0 - p.alpha);
}

double biquadMagnitudeDb (const BiquadCoefficients& k, double frequencyHz, double sampleRate) noexcept
{
    // Written as a negation so that a NaN rate takes the fallback too.
    if (! (sampleRate > 0.0))
        sampleRate = 48000.0;

    const double w = 2.0 * pi * frequencyHz / sampleRate;
    const double c1 = std::cos (w), s1 = -std::sin (w);      // z^-1
    const double c2 = c1 * c1 - s1 * s1, s2 = 2.0 * c1 * s1; // z^-2

    const double nr = k.b0 + k.b1 * c1 + k.b2 * c2, ni = k.b1 * s1 + k.b2 * s2;
    const double dr = 1.0 + k.a1 * c1 + k.a2 * c2, di = k.a1 * s1 + k.a2 * s2;

    // Smith's scaled division keeps the quotient finite where the parts are huge or tiny.
    double hr, hi;
    if (std::abs (dr) >= std::abs (di))
    {
        // In this branch di is no larger than dr, so dr == 0 means the whole denominator is zero
        // and the division must be skipped.
        if (dr == 0.0)
            return (nr == 0.0 && ni == 0.0) ? -240.0 : 240.0; // a pole on the unit circle
        const double r = di / dr, d = dr + di * r;
        hr = (nr + ni * r) / d;
        hi = (ni - nr * r) / d;
    }
    else
    {
        const double r = dr / di, d = di + dr * r;
        hr = (nr * r + ni) / d;
        hi = (ni * r - nr) / d;
    }

    return 20.0 * std::log10 (std::max (std::hypot (hr, hi), 1.0e-12));
}

void FourBandCrossover::setFrequencies (double x1, double x2, double x3, double sampleRate) noexcept
{
    // Identity sections would make the bands sum to twice the input; design at 48 kHz instead.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        sampleRate = 48000.0;

    f1 = std::min (0.4 * sampleRate, std::max (20.0, x1));
    // Each bound uses the frequency already settled before it, and this cap leaves room for f3
    // below 0.45 fs. Requests of 100, 110 and 120 Hz at 48 kHz become 100, 126 and 158.76 Hz. A
    // NaN request falls to its lower bound, because std::max returns its first argument then.
    f2 = std::min (0.45 * sampleRate / minimumSpacing, std::max (minimumSpacing * f1, x2));
    f3 = std::min (0.45 * sampleRate, std::max (minimumSpacing * f2, x3));

    // The all-passes take the Butterworth feedback of their frequency: b0 = a2, b1 = a1, b2 = 1.
    auto allPassFrom = [] (const BiquadCoefficients& butterworth) {
        BiquadCoefficients a;
        a.b0 = butterworth.a2;
        a.b1 = butterworth.a1;
        a.b2 = 1.0;
        a.a1 = butterworth.a1;
        a.a2 = butterworth.a2;
        return a;
    };
    // Only the high half passes the f3 split and only the low half the f1 split, so each half gets
    // the other's phase shift through an all-pass; without it the bands would not sum flat.
    const auto ap3 = allPassFrom (mavelo::lowPass (f3, butterworthQ, sampleRate));
    const auto ap1 = allPassFrom (mavelo::lowPass (f1, butterworthQ, sampleRate));

    for (int c = 0; c < maxChannels; ++c)
    {
        splitMid[c].setFrequency (f2, sampleRate);
        splitLow[c].setFrequency (f1, sampleRate);
        splitHigh[c].setFrequency (f3, sampleRate);
        allPassHigh[c].setCoefficients (ap3);
        allPassLow[c].setCoefficients (ap1);
    }
}

} // namespace mavelo
