#pragma once

// Header-only helpers for tests that judge audio by measurement: signal generators, level
// meters and gain measurements through per-sample or per-block processing callables.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <initializer_list>
#include <vector>

namespace mavelo::measure
{

constexpr double pi = 3.14159265358979323846;

//==============================================================================
// Generators

inline std::vector<double> sine (double frequencyHz, double sampleRate, int numSamples,
                                 double amplitude = 1.0, double phase = 0.0)
{
    std::vector<double> out ((size_t) std::max (0, numSamples));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * std::sin (2.0 * pi * frequencyHz * (double) i / sampleRate + phase);
    return out;
}

inline std::vector<double> dc (double value, int numSamples)
{
    return std::vector<double> ((size_t) std::max (0, numSamples), value);
}

// Uniform white noise in [-amplitude, amplitude], repeatable for a given seed.
inline std::vector<double> noise (int numSamples, double amplitude = 1.0, std::uint32_t seed = 1)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-amplitude, amplitude);
    std::vector<double> out ((size_t) std::max (0, numSamples));
    for (auto& v : out)
        v = dist (rng);
    return out;
}

inline std::vector<double> impulse (int numSamples, double amplitude = 1.0, int position = 0)
{
    std::vector<double> out ((size_t) std::max (0, numSamples), 0.0);
    if (position >= 0 && position < numSamples)
        out[(size_t) position] = amplitude;
    return out;
}

template <typename T>
std::vector<float> toFloat (const std::vector<T>& in)
{
    return std::vector<float> (in.begin(), in.end());
}

//==============================================================================
// Levels

inline double toDb (double amplitude) { return 20.0 * std::log10 (std::max (amplitude, 1.0e-12)); }
inline double fromDb (double db) { return std::pow (10.0, db / 20.0); }

template <typename T>
double peak (const T* data, size_t count)
{
    double p = 0.0;
    for (size_t i = 0; i < count; ++i)
        p = std::max (p, std::abs ((double) data[i]));
    return p;
}

template <typename T>
double rms (const T* data, size_t count)
{
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += (double) data[i] * (double) data[i];
    return std::sqrt (sum / (double) count);
}

template <typename T> double peak (const std::vector<T>& v) { return peak (v.data(), v.size()); }
template <typename T> double rms (const std::vector<T>& v) { return rms (v.data(), v.size()); }
template <typename T> double peakDb (const std::vector<T>& v) { return toDb (peak (v)); }
template <typename T> double rmsDb (const std::vector<T>& v) { return toDb (rms (v)); }

template <typename T>
bool allFinite (const std::vector<T>& v)
{
    return std::all_of (v.begin(), v.end(), [] (T x) { return std::isfinite ((double) x); });
}

// Amplitude of the component at frequencyHz in data[start .. start + count), by a least-squares
// fit of a sine and a cosine (exact for a pure tone whatever the window length, and blind to
// other frequencies once the window spans several periods of them).
template <typename T>
double toneAmplitude (const T* data, size_t count, double frequencyHz, double sampleRate)
{
    double ss = 0.0, cc = 0.0, sc = 0.0, xs = 0.0, xc = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double w = 2.0 * pi * frequencyHz * (double) i / sampleRate;
        const double s = std::sin (w), c = std::cos (w), x = (double) data[i];
        ss += s * s; cc += c * c; sc += s * c; xs += x * s; xc += x * c;
    }
    const double det = ss * cc - sc * sc;
    if (std::abs (det) < 1.0e-30)
        return 0.0;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    return std::hypot (a, b);
}

template <typename T>
double toneAmplitude (const std::vector<T>& v, double frequencyHz, double sampleRate, size_t start = 0)
{
    start = std::min (start, v.size());
    return toneAmplitude (v.data() + start, v.size() - start, frequencyHz, sampleRate);
}

//==============================================================================
// Gains through a processor

// Steady-state gain in dB of a sine through a per-sample callable double(double): the first
// settleSeconds are discarded, the following measureSeconds measured.
template <typename PerSample>
double sineGainDb (PerSample&& process, double frequencyHz, double sampleRate,
                   double settleSeconds = 0.25, double measureSeconds = 0.1, double amplitude = 0.5)
{
    const int settle = (int) std::lround (settleSeconds * sampleRate);
    const int measureCount = std::max (1, (int) std::lround (measureSeconds * sampleRate));
    auto in = sine (frequencyHz, sampleRate, settle + measureCount, amplitude);
    for (auto& v : in)
        v = (double) process (v);
    return toDb (toneAmplitude (in, frequencyHz, sampleRate, (size_t) settle) / amplitude);
}

// The same through a per-block callable void(double* samples, int numSamples), in place.
template <typename PerBlock>
double sineGainDbBlocks (PerBlock&& processBlock, double frequencyHz, double sampleRate, int blockSize = 512,
                         double settleSeconds = 0.25, double measureSeconds = 0.1, double amplitude = 0.5)
{
    const int settle = (int) std::lround (settleSeconds * sampleRate);
    const int measureCount = std::max (1, (int) std::lround (measureSeconds * sampleRate));
    auto buffer = sine (frequencyHz, sampleRate, settle + measureCount, amplitude);
    for (int pos = 0; pos < (int) buffer.size(); pos += blockSize)
        processBlock (buffer.data() + pos, std::min (blockSize, (int) buffer.size() - pos));
    return toDb (toneAmplitude (buffer, frequencyHz, sampleRate, (size_t) settle) / amplitude);
}

// The first numSamples of the impulse response of a per-sample callable.
template <typename PerSample>
std::vector<double> impulseResponse (PerSample&& process, int numSamples)
{
    auto out = impulse (numSamples);
    for (auto& v : out)
        v = (double) process (v);
    return out;
}

// Magnitude in dB of the discrete-time Fourier transform of data at one frequency.
template <typename T>
double dftMagnitudeDb (const std::vector<T>& data, double frequencyHz, double sampleRate)
{
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < data.size(); ++n)
    {
        const double w = 2.0 * pi * frequencyHz * (double) n / sampleRate;
        re += (double) data[n] * std::cos (w);
        im -= (double) data[n] * std::sin (w);
    }
    return toDb (std::hypot (re, im));
}

// Magnitude in dB at frequencyHz of the impulse response (numSamples long) of a per-sample
// callable; the response must have decayed within numSamples.
template <typename PerSample>
double impulseResponseMagnitudeDb (PerSample&& process, double frequencyHz, double sampleRate, int numSamples = 16384)
{
    return dftMagnitudeDb (impulseResponse (process, numSamples), frequencyHz, sampleRate);
}

// How far an impulse response is from a flat magnitude: the largest |level in dB| at 41
// log-spaced frequencies from 20 Hz to 0.47 fs and at the frequencies given.
template <typename T>
double flatnessErrorDb (const std::vector<T>& response, double sampleRate, std::initializer_list<double> alsoAt = {})
{
    double worst = 0.0;
    for (int k = 0; k <= 40; ++k)
    {
        const double f = 20.0 * std::pow (0.47 * sampleRate / 20.0, k / 40.0);
        worst = std::max (worst, std::abs (dftMagnitudeDb (response, f, sampleRate)));
    }
    for (double f : alsoAt)
        worst = std::max (worst, std::abs (dftMagnitudeDb (response, f, sampleRate)));
    return worst;
}

} // namespace mavelo::measure
