/*
 * Checks the biquad filter section and the laws that compute its coefficients, mostly by reaching
 * one result along two routes and comparing them. A law turns frequency, Q, gain and sample rate
 * into coefficients. These go either into a Biquad, which filters samples one by one, or into
 * biquadMagnitudeDb, which evaluates the response without filtering. Sine measurements tie the two
 * together, and analog prototypes then check the computed response itself. The remaining tests
 * cover the limits: clamped frequencies, unusable rates, extreme coefficients, and which
 * operations keep or clear the running state s1 and s2.
 */
#include "AudioMeasure.h"
#include "dsp/DspBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <string>

using namespace mavelo;

namespace
{
// One law with its settings bound and only the sample rate left open, so the same design can be
// built at several rates.
struct Design
{
    std::string name;
    std::function<BiquadCoefficients (double fs)> make;
    // Has to repeat the frequency written inside make, because the test frequencies are taken as
    // multiples of it.
    double centreHz;
};

// Covers each law at least once, and peaking with both a boost and a cut, since the sign of the
// gain changes which of numerator and denominator is wider.
std::vector<Design> designs()
{
    return {
        { "lowPass", [] (double fs) { return lowPass (1000.0, butterworthQ, fs); }, 1000.0 },
        { "highPass", [] (double fs) { return highPass (400.0, 2.0, fs); }, 400.0 },
        { "bandPass", [] (double fs) { return bandPass (3000.0, 0.9, fs); }, 3000.0 },
        { "peaking+", [] (double fs) { return peaking (2500.0, 1.4, 9.0, fs); }, 2500.0 },
        { "peaking-", [] (double fs) { return peaking (250.0, 0.5, -12.0, fs); }, 250.0 },
        { "lowShelf", [] (double fs) { return lowShelf (200.0, 0.7, 6.0, fs); }, 200.0 },
        { "highShelf", [] (double fs) { return highShelf (6000.0, 0.7, -8.0, fs); }, 6000.0 },
        { "allPass", [] (double fs) { return allPass (1500.0, butterworthQ, fs); }, 1500.0 },
    };
}
} // namespace

// The response computed from the coefficients must be what the recurrence does to a sine:
// a sign slip in either catches here.
TEST (Biquad, EveryDesignLawMeasuresAsItsComputedMagnitude)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (const auto& d : designs())
        {
            const auto coefficients = d.make (fs);
            for (double ratio : { 0.125, 0.5, 0.9, 1.0, 1.2, 2.0, 6.0 })
            {
                const double f = d.centreHz * ratio;
                // Stays clear of half the sample rate. The 6000 Hz shelf at ratio 6 asks for 36000
                // Hz: that is skipped at 44.1 kHz, where the limit is 19845 Hz, but measured at 96
                // kHz, where it is 43200 Hz.
                if (f > 0.45 * fs)
                    continue;
                // A new section for each frequency starts from zero state, so no ringing from the
                // previous sine leaks into the measurement.
                Biquad section;
                section.setCoefficients (coefficients);
                const double measured = measure::sineGainDb ([&] (double x) { return section.process (x); }, f, fs, 0.3);
                EXPECT_NEAR (measured, biquadMagnitudeDb (coefficients, f, fs), 0.02)
                    << d.name << " at " << f << " Hz, fs " << fs;
            }
        }
}

// Pins each law at points where the gain is known without a reference formula. Peaks and the
// band-pass centre are exact, so they get 1e-9; shelves only approach their gain away from the
// corner, so they are read far from it with a wider tolerance.
TEST (Biquad, LawsHitTheirDefiningGains)
{
    const double fs = 48000.0;
    EXPECT_NEAR (biquadMagnitudeDb (peaking (1000.0, 2.0, 7.5, fs), 1000.0, fs), 7.5, 1e-9);
    EXPECT_NEAR (biquadMagnitudeDb (peaking (1000.0, 2.0, -15.0, fs), 1000.0, fs), -15.0, 1e-9);
    EXPECT_NEAR (biquadMagnitudeDb (bandPass (6000.0, 0.9, fs), 6000.0, fs), 0.0, 1e-9);
    // At its corner a low-pass has a magnitude equal to Q, here 1/sqrt(2), which is 20
    // log10(0.7071) = -3.0103 dB.
    EXPECT_NEAR (biquadMagnitudeDb (lowPass (1000.0, butterworthQ, fs), 1000.0, fs), -3.0103, 1e-3);
    EXPECT_NEAR (biquadMagnitudeDb (lowShelf (100.0, 0.7, 6.0, fs), 10.0, fs), 6.0, 0.05);
    EXPECT_NEAR (biquadMagnitudeDb (lowShelf (100.0, 0.7, 6.0, fs), 10000.0, fs), 0.0, 0.05);
    EXPECT_NEAR (biquadMagnitudeDb (highShelf (2000.0, 0.7, -6.0, fs), 20000.0, fs), -6.0, 0.1);
    EXPECT_NEAR (biquadMagnitudeDb (highShelf (2000.0, 0.7, -6.0, fs), 50.0, fs), 0.0, 0.05);
    // A high-pass blocks 0 Hz completely and the logarithm of zero is minus infinity, so the
    // result has to stop at the -240 dB floor.
    EXPECT_DOUBLE_EQ (biquadMagnitudeDb (highPass (100.0, butterworthQ, fs), 0.0, fs), -240.0);
    for (double f : { 20.0, 700.0, 15000.0 })
        EXPECT_NEAR (biquadMagnitudeDb (allPass (700.0, butterworthQ, fs), f, fs), 0.0, 1e-9);

    // Normalised all-pass: b0 = a2, b1 = a1, b2 = 1.
    const auto ap = allPass (700.0, butterworthQ, fs);
    EXPECT_NEAR (ap.b0, ap.a2, 1e-15);
    EXPECT_NEAR (ap.b1, ap.a1, 1e-15);
    EXPECT_NEAR (ap.b2, 1.0, 1e-15);
}

// Every digital law is its analog prototype mapped by the bilinear transform warped at the
// design frequency: H(e^jw) = Ha(j tan(w / 2) / tan(w0 / 2)). This pins the coefficients,
// Q and gain included, at every frequency rather than at a few defining points.
TEST (Biquad, DesignLawsFollowTheirAnalogPrototypes)
{
    using C = std::complex<double>;
    // Pairs a digital law with its analog prototype, normalised so that the design frequency lies
    // at s = j. Laws without a gain ignore that argument.
    struct Law
    {
        const char* name;
        std::function<BiquadCoefficients (double f, double q, double g, double fs)> make;
        std::function<C (C s, double q, double a)> analog; // a = 10^(gain / 40)
    };
    const Law laws[] = {
        { "lowPass", [] (double f, double q, double, double fs) { return lowPass (f, q, fs); },
          [] (C s, double q, double) { return 1.0 / (s * s + s / q + 1.0); } },
        { "highPass", [] (double f, double q, double, double fs) { return highPass (f, q, fs); },
          [] (C s, double q, double) { return s * s / (s * s + s / q + 1.0); } },
        { "bandPass", [] (double f, double q, double, double fs) { return bandPass (f, q, fs); },
          [] (C s, double q, double) { return (s / q) / (s * s + s / q + 1.0); } },
        { "allPass", [] (double f, double q, double, double fs) { return allPass (f, q, fs); },
          [] (C s, double q, double) { return (s * s - s / q + 1.0) / (s * s + s / q + 1.0); } },
        { "peaking", [] (double f, double q, double g, double fs) { return peaking (f, q, g, fs); },
          [] (C s, double q, double a) { return (s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0); } },
        { "lowShelf", [] (double f, double q, double g, double fs) { return lowShelf (f, q, g, fs); },
          [] (C s, double q, double a) {
              // With these terms the low shelf gives a * a at s = 0 and 1 at very high s. For 9
              // dB, a is 1.679 and a * a is 2.818, the full 9 dB.
              const double k = std::sqrt (a) / q;
              return a * (s * s + k * s + a) / (a * s * s + k * s + 1.0);
          } },
        { "highShelf", [] (double f, double q, double g, double fs) { return highShelf (f, q, g, fs); },
          [] (C s, double q, double a) {
              // The mirror image of the low shelf: 1 at s = 0 and a * a at very high s.
              const double k = std::sqrt (a) / q;
              return a * (a * s * s + k * s + 1.0) / (s * s + k * s + a);
          } },
    };
    struct Setting { double f, q, gainDb, fs; };
    // The last setting asks for 30000 Hz at 48 kHz, above half the rate, so the comparison also
    // covers a clamped design.
    const Setting settings[] = { { 1000.0, butterworthQ, 9.0, 48000.0 }, { 120.0, 0.4, -12.0, 44100.0 },
                                 { 6000.0, 3.0, 4.5, 96000.0 }, { 30000.0, 0.9, -6.0, 48000.0 } };
    for (const auto& law : laws)
        for (const auto& st : settings)
        {
            const auto coefficients = law.make (st.f, st.q, st.gainDb, st.fs);
            // Uses the clamped frequency, as the law does. With the requested 30000 Hz the tangent
            // would be negative and the prototype would describe another filter.
            const double warp = std::tan (measure::pi * designFrequency (st.f, st.fs) / st.fs);
            for (double ratio : { 0.05, 0.3, 0.7, 1.0, 1.5, 4.0 })
            {
                // The tangent grows without bound towards half the rate, so the probe is capped.
                // For the clamped design, 23520 Hz, ratios 1.0, 1.5 and 4.0 all end up at 21600
                // Hz.
                const double f = std::min (0.45 * st.fs, designFrequency (st.f, st.fs) * ratio);
                // At the design frequency both tangents are equal and s is exactly j, where the
                // peaking prototype reduces to a * a, its full gain.
                const C s (0.0, std::tan (measure::pi * f / st.fs) / warp);
                const double expected = measure::toDb (std::abs (law.analog (s, st.q, std::pow (10.0, st.gainDb / 40.0))));
                EXPECT_NEAR (biquadMagnitudeDb (coefficients, f, st.fs), expected, 1e-6)
                    << law.name << " at " << f << " Hz, design " << st.f << " Hz, Q " << st.q << ", fs " << st.fs;
            }
        }
}

// A default section passes samples through bit for bit, hence the exact comparisons; its magnitude
// is likewise exactly 0 dB, from 0 Hz to just below half the rate.
TEST (Biquad, IdentityUntilDesigned)
{
    Biquad section;
    const auto in = measure::noise (256, 1.0, 3);
    for (double x : in)
        ASSERT_EQ (section.process (x), x);
    for (double f : { 0.0, 1000.0, 23999.0 })
        EXPECT_EQ (biquadMagnitudeDb (BiquadCoefficients {}, f, 48000.0), 0.0);
}

// At 48 kHz the upper limit is 0.49 * 48000 = 23520 Hz. Requests below 5 Hz, negative ones
// included, become 5 Hz.
TEST (Biquad, DesignFrequencyIsClampedToFiveHzAndPoint49Fs)
{
    const double fs = 48000.0;
    struct Case { double requested, designed; };
    for (auto c : { Case { 30000.0, 23520.0 }, Case { 2.0, 5.0 }, Case { -50.0, 5.0 } })
    {
        EXPECT_DOUBLE_EQ (designFrequency (c.requested, fs), c.designed) << c.requested;
        // The law clamps for itself: the raw request must give the same coefficients as the
        // frequency already clamped.
        const auto asked = peaking (c.requested, 1.0, 6.0, fs);
        const auto used = peaking (c.designed, 1.0, 6.0, fs);
        EXPECT_DOUBLE_EQ (asked.b0, used.b0);
        EXPECT_DOUBLE_EQ (asked.a1, used.a1);
        EXPECT_DOUBLE_EQ (asked.a2, used.a2);
        // The section's peak sits at the designed frequency.
        EXPECT_NEAR (biquadMagnitudeDb (asked, c.designed, fs), 6.0, 1e-9);
    }
}

// Coefficients and state are independent: a running filter can be retuned without losing its
// memory, and cleared without being designed again.
TEST (Biquad, NewCoefficientsKeepTheStateAndResetKeepsTheCoefficients)
{
    Biquad section;
    section.setCoefficients (lowPass (500.0, butterworthQ, 48000.0));
    for (double x : measure::noise (100, 1.0, 5))
        section.process (x);
    const double s1 = section.s1, s2 = section.s2;
    // With a zero state the comparisons below would hold even if setCoefficients cleared it.
    ASSERT_NE (s1, 0.0);

    section.setCoefficients (highPass (3000.0, butterworthQ, 48000.0));
    EXPECT_EQ (section.s1, s1);
    EXPECT_EQ (section.s2, s2);

    const auto hp = highPass (3000.0, butterworthQ, 48000.0);
    section.reset();
    EXPECT_EQ (section.s1, 0.0);
    EXPECT_EQ (section.s2, 0.0);
    EXPECT_EQ (section.b0, hp.b0);
    EXPECT_EQ (section.a2, hp.a2);

    // The block spelling runs the same recurrence.
    Biquad a, b;
    a.setCoefficients (hp);
    b.setCoefficients (hp);
    auto block = measure::noise (64, 1.0, 9);
    // The block call overwrites its input, so the samples are copied first for the one-by-one run.
    auto copy = block;
    a.process (block.data(), (int) block.size());
    for (size_t i = 0; i < copy.size(); ++i)
        ASSERT_EQ (block[i], b.process (copy[i]));
}

// NaN is included because it fails every ordered comparison, so a plain test for fs <= 0 would let
// it through. For a zero Q only finite coefficients are required, not the identity.
TEST (Biquad, UnusableArgumentsGiveTheIdentityNotNaN)
{
    for (double fs : { 0.0, -48000.0, std::nan ("") })
    {
        const auto c = peaking (1000.0, 1.0, 6.0, fs);
        EXPECT_EQ (c.b0, 1.0);
        EXPECT_EQ (c.a1, 0.0);
    }
    const auto zeroQ = lowPass (1000.0, 0.0, 48000.0);
    EXPECT_TRUE (std::isfinite (zeroQ.b0) && std::isfinite (zeroQ.a1) && std::isfinite (zeroQ.a2));
    // Before the host gives a rate the curve is drawn at 48 kHz.
    const auto c = peaking (1000.0, 1.0, 6.0, 48000.0);
    // A rate of zero is read as 48 kHz here, whereas the design laws answer it with the identity.
    EXPECT_DOUBLE_EQ (biquadMagnitudeDb (c, 1000.0, 0.0), biquadMagnitudeDb (c, 1000.0, 48000.0));
}

// Covers both ends of the range: intermediate results that could pass the largest double, about
// 1.8e308, and a response of -6000 dB that must stop at the floor.
TEST (Biquad, MagnitudeSurvivesHugeCoefficients)
{
    // H = 1e300 / (1 + 1e300 z^-1) has a magnitude of almost exactly 1 everywhere; an unscaled
    // complex division would square 1e300 and overflow.
    BiquadCoefficients c;
    c.b0 = 1e300;
    c.a1 = 1e300;
    for (double f : { 0.0, 100.0, 5000.0, 23000.0 })
        EXPECT_NEAR (biquadMagnitudeDb (c, f, 48000.0), 0.0, 1e-9) << f;

    c = {};
    c.b0 = 1e-300; // far below the floor
    EXPECT_DOUBLE_EQ (biquadMagnitudeDb (c, 1000.0, 48000.0), -240.0);
}

// design (kind, ...) is the law of that kind after the [5 Hz, 0.49 fs] clamp, and a redesign
// keeps the running state.
TEST (Biquad, DesignByKindIsTheClampedLaw)
{
    const double fs = 48000.0;
    struct Case
    {
        Biquad::Kind kind;
        // Takes the frequency after clamping, and leaves out the gain for the kinds that have
        // none, which shows that design ignores it for them.
        std::function<BiquadCoefficients (double f)> law;
    };
    const Case cases[] = {
        { Biquad::Kind::lowPass, [&] (double f) { return lowPass (f, 0.9, fs); } },
        { Biquad::Kind::highPass, [&] (double f) { return highPass (f, 0.9, fs); } },
        { Biquad::Kind::bandPass, [&] (double f) { return bandPass (f, 0.9, fs); } },
        { Biquad::Kind::peaking, [&] (double f) { return peaking (f, 0.9, -4.5, fs); } },
        { Biquad::Kind::lowShelf, [&] (double f) { return lowShelf (f, 0.9, -4.5, fs); } },
        { Biquad::Kind::highShelf, [&] (double f) { return highShelf (f, 0.9, -4.5, fs); } },
        { Biquad::Kind::allPass, [&] (double f) { return allPass (f, 0.9, fs); } },
    };
    struct Request { double asked, used; };
    for (const auto& c : cases)
        for (auto r : { Request { 1234.5, 1234.5 }, Request { 30000.0, 23520.0 }, Request { 1.0, 5.0 } })
        {
            Biquad section;
            section.design (c.kind, r.asked, 0.9, -4.5, fs);
            const auto law = c.law (r.used);
            // Exact equality, not a tolerance: design has to yield the very numbers of the free
            // function.
            EXPECT_EQ (section.b0, law.b0) << (int) c.kind << " at " << r.asked;
            EXPECT_EQ (section.b1, law.b1) << (int) c.kind << " at " << r.asked;
            EXPECT_EQ (section.b2, law.b2) << (int) c.kind << " at " << r.asked;
            EXPECT_EQ (section.a1, law.a1) << (int) c.kind << " at " << r.asked;
            EXPECT_EQ (section.a2, law.a2) << (int) c.kind << " at " << r.asked;
        }

    Biquad running;
    running.design (Biquad::Kind::lowPass, 800.0, butterworthQ, 0.0, fs);
    for (double x : measure::noise (200, 1.0, 3))
        running.process (x);
    // Taken before the redesign, which changes kind, frequency, Q and gain at once and still must
    // not touch the state.
    const double s1 = running.s1, s2 = running.s2;
    running.design (Biquad::Kind::peaking, 3000.0, 2.0, 6.0, fs);
    EXPECT_EQ (running.s1, s1);
    EXPECT_EQ (running.s2, s2);
}
