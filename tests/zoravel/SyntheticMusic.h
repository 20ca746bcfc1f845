/*
 * Builds test audio whose key and tuning are known in advance, and grades a key estimate against
 * them. A Clip describes one recording; render passes its material, tonic and mode to score, which
 * returns notes timed in seconds, then sums their partials into one mono buffer, adds noise if
 * asked and converts to float. weightedScore stands apart from that path and compares an estimated
 * key with the true one. The generator is local to render and seeded by the caller, so no state
 * outlives a call and clips can be rendered on several threads at once.
 */
#pragma once

// Synthetic music for the key detector's suites, rendered with fixed seeds: cadences, scales
// and arpeggios in any key, detuned, of harmonic tones, optionally over pink noise.

#include "engine/KeyEstimator.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace mavelo::synth
{
constexpr double pi = 3.14159265358979323846;

// The accuracy test casts 0 to 2 to this type and indexes its table of names with the values, so
// both orders must agree.
enum class Material { cadence, scale, arpeggio };

struct Note { int midi; double start, length, gain; };

// Filled by position in the accuracy test, so the order of the fields matters. tonic runs from 0
// for C to 11 for B.
struct Clip
{
    Material material;
    int tonic;
    bool minor;
    double cents;
    bool noisy;
    double rate;
};


inline std::vector<Note> score (Material m, int tonic, bool minor)
{
    std::vector<Note> notes;
    const int top = 60 + tonic;       // chords and melody from C4 up: above 220 Hz
    const int bass = 36 + tonic;      // roots from C2 up: below 220 Hz
    const int third = minor ? 3 : 4;
    const int sixth = minor ? 8 : 9;

    if (m == Material::cadence)
    {
        // I-IV-V-I, minor i-iv-V-i with the raised leading tone.
        const std::vector<std::vector<int>> chords {
            { 0, third, 7 }, { 5, sixth, 12 }, { 7, 11, 14 }, { 0, third, 7 } };
        const int roots[] = { 0, 5, 7, 0 };
        double t = 0.0;
        for (size_t c = 0; c < chords.size(); ++c)
        {
            const double len = c + 1 == chords.size() ? 1.5 : 1.0;
            for (int i : chords[c])
                notes.push_back ({ top + i, t, len, 0.25 });
            notes.push_back ({ bass + roots[c] % 12, t, len, 0.35 });
            t += len;
        }
    }
    else if (m == Material::scale)
    {
        // Major or harmonic minor, tonic held longer, over a quiet tonic pedal.
        const std::vector<int> steps = minor ? std::vector<int> { 0, 2, 3, 5, 7, 8, 11, 12 }
                                             : std::vector<int> { 0, 2, 4, 5, 7, 9, 11, 12 };
        double t = 0.0;
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const double len = (i == 0 || i + 1 == steps.size()) ? 1.0 : 0.4;
            notes.push_back ({ top + steps[i], t, len, 0.5 });
            t += len;
        }
        // Added last because it lasts as long as the whole melody: 1 + 6 x 0.4 + 1 = 4.4 s.
        notes.push_back ({ bass, 0.0, t, 0.12 });
    }
    else
    {
        // Arpeggios I-V7-I over the bass roots.
        const std::vector<std::vector<int>> chords {
            { 0, third, 7, 12 }, { 7, 11, 14, 17 }, { 0, third, 7, 12 } };
        const int roots[] = { 0, 7, 0 };
        double t = 0.0;
        for (size_t c = 0; c < chords.size(); ++c)
        {
            // Notes start 0.3 s apart but last 0.35 s, so neighbours overlap by 50 ms.
            for (size_t i = 0; i < chords[c].size(); ++i)
                notes.push_back ({ top + chords[c][i], t + 0.3 * (double) i, 0.35, 0.4 });
            notes.push_back ({ bass + roots[c] % 12, t, 1.2, 0.35 });
            t += 1.2;
        }
    }
    return notes;
}

// Harmonic tones of 6 to 8 partials at 1/n, 10 ms attack and 40 ms release, each partial a
// rotating phasor.
inline std::vector<float> render (const Clip& clip, std::uint32_t seed)
{
    std::mt19937 rng (seed);
    const auto notes = score (clip.material, clip.tonic, clip.minor);
    // The last note in the list need not end last: the arpeggio's top note ends at 3.65 s, the
    // bass added after it at 3.6 s.
    double end = 0.0;
    for (const auto& n : notes)
        end = std::max (end, n.start + n.length);
    const int total = (int) ((end + 0.2) * clip.rate);
    std::vector<double> mix ((size_t) total, 0.0);

    for (const auto& n : notes)
    {
        const double f0 = 440.0 * std::pow (2.0, (n.midi - 69) / 12.0 + clip.cents / 1200.0);
        const int partials = std::uniform_int_distribution<int> (6, 8) (rng);
        const int first = (int) (n.start * clip.rate);
        const int length = (int) (n.length * clip.rate);
        const int attack = (int) (0.010 * clip.rate), release = (int) (0.040 * clip.rate);
        for (int k = 1; k <= partials; ++k)
        {
            const double f = f0 * k;
            if (f > 0.45 * clip.rate)
                break;
            // z starts at a random phase with magnitude gain / k. w has magnitude 1, so each
            // multiplication turns z without changing its level, and the imaginary part is a sine.
            std::complex<double> z = std::polar (n.gain / k, std::uniform_real_distribution<double> (0.0, 2.0 * pi) (rng));
            const std::complex<double> w = std::polar (1.0, 2.0 * pi * f / clip.rate);
            for (int i = 0; i < length && first + i < total; ++i)
            {
                const double env = std::min ({ 1.0, (double) i / attack, (double) (length - i) / release });
                mix[(size_t) (first + i)] += env * z.imag();
                z *= w;
            }
        }
    }

    if (clip.noisy)
    {
        // Pink noise (Kellet's filter on Gaussian white noise) at 20 dB below the signal.
        std::normal_distribution<double> white (0.0, 1.0);
        std::vector<double> pink ((size_t) total);
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        for (auto& p : pink)
        {
            const double x = white (rng);
            b0 = 0.99886 * b0 + x * 0.0555179; b1 = 0.99332 * b1 + x * 0.0750759;
            b2 = 0.96900 * b2 + x * 0.1538520; b3 = 0.86650 * b3 + x * 0.3104856;
            b4 = 0.55000 * b4 + x * 0.5329522; b5 = -0.7616 * b5 - x * 0.0168980;
            p = b0 + b1 + b2 + b3 + b4 + b5 + b6 + x * 0.5362;
            // Updated after p is formed, so that b6 carries the previous sample's white noise into
            // the sum.
            b6 = x * 0.115926;
        }
        double signalPower = 0.0, noisePower = 0.0;
        for (size_t i = 0; i < mix.size(); ++i)
        {
            signalPower += mix[i] * mix[i];
            noisePower += pink[i] * pink[i];
        }
        // A factor of 0.1 in amplitude is 0.01 in power, hence the 20 dB. Both powers are summed
        // over the whole clip, its silent tail included.
        const double g = std::sqrt (signalPower / noisePower) * 0.1;
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] += g * pink[i];
    }
    return std::vector<float> (mix.begin(), mix.end());
}

// tonic and minor are the true key. For C major, G major earns 0.5, A minor 0.3 and C minor 0.2; F
// major, a fifth below, earns nothing.
inline double weightedScore (const KeyCandidate& found, int tonic, bool minor)
{
    if (found.minor == minor && found.tonic == tonic)
        return 1.0;
    if (found.minor == minor && found.tonic == (tonic + 7) % 12)
        return 0.5;
    if (found.minor != minor && found.tonic == (minor ? (tonic + 3) % 12 : (tonic + 9) % 12))
        return 0.3;
    if (found.minor != minor && found.tonic == tonic)
        return 0.2;
    return 0.0;
}

} // namespace mavelo::synth
