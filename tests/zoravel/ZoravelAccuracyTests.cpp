// Key and tuning accuracy on synthetic music that the test renders itself (fixed seeds):
// 24 keys x three materials x five detunings, clean and with pink noise at 20 dB SNR, at
// 44.1 and 48 kHz, fed to the analyser in 512-sample blocks.

#include "engine/KeyEstimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace mavelo;

namespace
{
constexpr double pi = 3.14159265358979323846;

enum class Material { cadence, scale, arpeggio };
const char* const materialNames[] = { "cadence", "scale", "arpeggio" };
const double detunings[] = { 0.0, 7.0, -13.0, 25.0, 45.0 };
const double rates[] = { 44100.0, 48000.0 };

struct Note { int midi; double start, length, gain; };

struct Clip
{
    Material material;
    int tonic;
    bool minor;
    double cents;
    bool noisy;
    double rate;
};

struct Outcome
{
    bool exact = false;
    double weighted = 0.0;
    double centsError = 0.0;
};

std::vector<Note> score (Material m, int tonic, bool minor)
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
std::vector<float> render (const Clip& clip, std::uint32_t seed)
{
    std::mt19937 rng (seed);
    const auto notes = score (clip.material, clip.tonic, clip.minor);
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
            b6 = x * 0.115926;
        }
        double signalPower = 0.0, noisePower = 0.0;
        for (size_t i = 0; i < mix.size(); ++i)
        {
            signalPower += mix[i] * mix[i];
            noisePower += pink[i] * pink[i];
        }
        const double g = std::sqrt (signalPower / noisePower) * 0.1;
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] += g * pink[i];
    }
    return std::vector<float> (mix.begin(), mix.end());
}

double weightedScore (const KeyCandidate& found, int tonic, bool minor)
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

Outcome analyse (const Clip& clip, std::uint32_t seed)
{
    const auto audio = render (clip, seed);
    auto analyser = std::make_unique<ChromaAnalyser>();
    analyser->prepareAnalyser (clip.rate);
    for (size_t i = 0; i < audio.size(); i += 512)
        analyser->pushSamples (audio.data() + i, (int) std::min<size_t> (512, audio.size() - i));
    const auto e = estimateKey (*analyser);
    Outcome o;
    o.exact = e.candidates[0].tonic == clip.tonic && e.candidates[0].minor == clip.minor;
    o.weighted = weightedScore (e.candidates[0], clip.tonic, clip.minor);
    o.centsError = std::abs (e.cents - clip.cents);
    return o;
}
} // namespace

TEST (ZoravelAccuracy, SyntheticKeysAndTuning)
{
    std::vector<Clip> clips;
    for (double rate : rates)
        for (int noisy = 0; noisy < 2; ++noisy)
            for (int m = 0; m < 3; ++m)
                for (int key = 0; key < 24; ++key)
                    for (double cents : detunings)
                        clips.push_back ({ (Material) m, key % 12, key >= 12, cents, noisy == 1, rate });

    std::vector<Outcome> outcomes (clips.size());
    std::atomic<size_t> next { 0 };
    const unsigned workers = std::max (1u, std::min (8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back ([&] {
            for (size_t i; (i = next.fetch_add (1)) < clips.size();)
                outcomes[i] = analyse (clips[i], (std::uint32_t) (1000 + i));
        });
    for (auto& t : pool)
        t.join();

    size_t exact = 0;
    double weighted = 0.0;
    std::printf ("%-9s %-6s %6s %8s %9s %10s\n", "material", "noise", "rate", "exact%", "weighted", "max|dc|");
    const size_t perRow = 24 * std::size (detunings);
    for (size_t row = 0; row < clips.size() / perRow; ++row)
    {
        size_t rowExact = 0;
        double rowWeighted = 0.0, rowCents = 0.0;
        for (size_t i = row * perRow; i < (row + 1) * perRow; ++i)
        {
            const auto& c = clips[i];
            const auto& o = outcomes[i];
            rowExact += o.exact ? 1 : 0;
            rowWeighted += o.weighted;
            rowCents = std::max (rowCents, o.centsError);
            if (c.material != Material::scale)
            {
                EXPECT_TRUE (o.exact) << materialNames[(int) c.material] << " tonic " << c.tonic
                                      << (c.minor ? " minor " : " major ") << c.cents << " c "
                                      << (c.noisy ? "noisy " : "clean ") << c.rate;
            }
            EXPECT_LE (o.centsError, 5.0) << materialNames[(int) c.material] << " tonic " << c.tonic
                                          << (c.minor ? " minor " : " major ") << c.cents << " c "
                                          << (c.noisy ? "noisy " : "clean ") << c.rate;
        }
        const auto& c = clips[row * perRow];
        std::printf ("%-9s %-6s %6.0f %7.1f%% %9.4f %10.2f\n", materialNames[(int) c.material],
                     c.noisy ? "pink20" : "clean", c.rate, 100.0 * (double) rowExact / (double) perRow,
                     rowWeighted / (double) perRow, rowCents);
        exact += rowExact;
        weighted += rowWeighted;
    }
    const double exactShare = (double) exact / (double) clips.size();
    const double weightedMean = weighted / (double) clips.size();
    std::printf ("overall: %zu clips, exact %.2f%%, weighted %.4f\n", clips.size(), 100.0 * exactShare, weightedMean);
    EXPECT_GE (exactShare, 0.98);
    EXPECT_GE (weightedMean, 0.99);
}
