/*
 * Turns a stream of mono samples into running pitch class histograms. pushSamples low-passes and
 * decimates the input into a ring buffer and calls analyseFrame whenever enough new samples have
 * arrived; that finds spectral peaks, weakens likely overtones and adds the frame's shares to the
 * accumulators. The filters and counters belong to the feeding thread, while settings, results and
 * the reset request cross threads as atomics. prepareAnalyser must run before feeding at a new
 * rate.
 */
#include "engine/ChromaAnalyser.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
// Peaks need two neighbours on each side inside the lower half of the spectrum.
constexpr int lastPeakBin = ChromaAnalyser::fftSize / 2 - 3;

// Bin index of a frequency limit, clamped before the integer conversion so that any value
// (negative, huge, NaN) gives a defined result.
int limitBin (double hz, double rate, int lowest, int highest) noexcept
{
    const double k = hz / rate * ChromaAnalyser::fftSize;
    // The negated test also catches NaN. At 12000 Hz a limit of 50 Hz is 34.13 and becomes bin 34.
    if (! (k >= lowest))
        return lowest;
    if (k >= highest)
        return highest;
    return std::max (lowest, (int) k);
}

// Pitch class bin of a frequency: 10 bins per semitone, bin 90 = 440 Hz, wrapped into 0..119
// also for frequencies below about 8 Hz, whose bin number is negative.
int pitchBin (double frequency) noexcept
{
    // Example: 440 Hz gives 690, which wraps to 90; 5 Hz gives -85, whose remainder stays negative
    // in C++ and is lifted to 35.
    const long bin = std::lround (10.0 * (12.0 * std::log2 (frequency / 440.0) + 69.0));
    const long wrapped = bin % ChromaAnalyser::numPitchBins;
    return (int) (wrapped < 0 ? wrapped + ChromaAnalyser::numPitchBins : wrapped);
}
} // namespace

ChromaAnalyser::ChromaAnalyser()
    : fft (fftOrder),
      ring (fftSize, 0.0),
      window (fftSize),
      magnitudes (fftSize, 0.0),
      spectrum (fftSize)
{
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5 - 0.5 * std::cos (twoPi * i / fftSize);
    for (auto& a : accFull)
        a.store (0.0, std::memory_order_relaxed);
    for (auto& a : accBass)
        a.store (0.0, std::memory_order_relaxed);
    // Reserved up front so that push_back in analyseFrame, which stops at peakCapacity, never
    // allocates while audio is being fed.
    peaks.reserve (peakCapacity);
}

int ChromaAnalyser::decimationFactorFor (double inputRate) noexcept
{
    // 48000 Hz gives 4.35, so factor 4 and 12000 Hz; 16000 Hz gives 1 and stays undecimated. The
    // cap keeps the integer conversion in range for huge rates.
    const double f = std::floor (inputRate / 11025.0);
    return f >= 2.0 ? (int) std::min (f, 1.0e6) : 1;
}

double ChromaAnalyser::cutoffFor (double inputRate) noexcept
{
    const double decimated = inputRate / decimationFactorFor (inputRate);
    // For 48000 Hz this is 0.42 * 12000 = 5040 Hz, below the 6000 Hz where decimation starts to
    // alias. The 0.49 cap keeps very low rates below half the input rate, which the filter formula
    // needs.
    return std::min (0.49 * inputRate, std::max (5.0, 0.42 * decimated));
}

void ChromaAnalyser::prepareAnalyser (double inputRate)
{
    sampleRate = inputRate;
    decimationFactor = decimationFactorFor (inputRate);
    decimatedRate.store (inputRate / decimationFactor, std::memory_order_relaxed);

    const double fc = cutoffFor (inputRate);
    const double w0 = twoPi * fc / inputRate;
    // 1.4142 is twice the Q of 0.7071, so each section is a Butterworth low-pass; two in series
    // fall by 24 dB per octave.
    const double alpha = std::sin (w0) / 1.4142;
    const double a0 = 1.0 + alpha;
    LowPassSection s;
    s.b0 = s.b2 = (1.0 - std::cos (w0)) / 2.0 / a0;
    s.b1 = (1.0 - std::cos (w0)) / a0;
    s.a1 = -2.0 * std::cos (w0) / a0;
    s.a2 = (1.0 - alpha) / a0;
    // The fresh section carries zeroed z1 and z2, so these copies also clear the filter memory.
    lowPass1 = s;
    lowPass2 = s;

    std::fill (ring.begin(), ring.end(), 0.0);
    decimationPhase = 0;
    writeIndex = 0;
    hopCount = 0;
    clearHistory();
}

// Empties the histograms but leaves filters, ring and hopCount running. Zeroing samplesSinceReset
// holds back the next frame until firstFrameSamples new samples are in.
void ChromaAnalyser::clearHistory() noexcept
{
    for (auto& a : accFull)
        a.store (0.0, std::memory_order_relaxed);
    for (auto& a : accBass)
        a.store (0.0, std::memory_order_relaxed);
    frames.store (0, std::memory_order_relaxed);
    samplesSinceReset = 0;
}

void ChromaAnalyser::pushSamples (const float* samples, int count) noexcept
{
    // The exchange reads and clears the flag in one step, so a request arriving later in this call
    // stays set for the next one.
    if (resetRequest.exchange (false))
        clearHistory();

    if (samples == nullptr)
        return;

    for (int n = 0; n < count; ++n)
    {
        // A non-finite sample would poison the filter states for good: it counts as silence.
        const double x = std::isfinite (samples[n]) ? (double) samples[n] : 0.0;
        // The filters must see every input sample, even those decimation drops, or their state
        // would be wrong for the one that is kept.
        const double y = lowPass2.process (lowPass1.process (x));
        if (++decimationPhase < decimationFactor)
            continue;
        decimationPhase = 0;

        ring[(size_t) writeIndex] = y;
        writeIndex = (writeIndex + 1) & (fftSize - 1);
        ++samplesSinceReset;
        ++hopCount;

        // The first frame falls due after 4096 decimated samples and later ones every 2048: at
        // 12000 Hz after 0.34 s, then each 0.17 s.
        if (hopCount >= hopSize && samplesSinceReset >= firstFrameSamples)
        {
            hopCount = 0;
            analyseFrame();
        }
    }
}

void ChromaAnalyser::dampOvertones (std::vector<SpectralPeak>& list) noexcept
{
    // Only ratios near 3, 5 or 6 can damp; the peaks ascend, so the ratio p / q falls as q
    // rises: pairs above 6 are skipped and the scan stops below 3. Order is kept, so the
    // result equals testing every pair.
    constexpr double tolerance = 0.012;
    constexpr double highestRatio = 6.0 * (1.0 + tolerance);
    constexpr double lowestRatio = 3.0 * (1.0 - tolerance);

    for (size_t i = 1; i < list.size(); ++i)
    {
        auto& p = list[i];
        for (size_t j = 0; j < i; ++j)
        {
            const auto& q = list[j];
            if (! (q.frequency < p.frequency))
                break;
            const double ratio = p.frequency / q.frequency;
            if (ratio > highestRatio)
                continue;
            if (ratio < lowestRatio)
                break;
            // The lower peak needs more than 0.3 of the upper one's current amplitude. Example:
            // 110 Hz at 0.5 damps 330 Hz from 1.0 to 0.35. Several lower peaks can each damp the
            // same one, so two hits leave 0.1225.
            if (! (q.amplitude > 0.3 * p.amplitude))
                continue;
            if (std::abs (p.frequency / (3.0 * q.frequency) - 1.0) < tolerance
                || std::abs (p.frequency / (5.0 * q.frequency) - 1.0) < tolerance
                || std::abs (p.frequency / (6.0 * q.frequency) - 1.0) < tolerance)
                p.amplitude *= 0.35;
        }
    }
}

void ChromaAnalyser::analyseFrame() noexcept
{
    double sumSquares = 0.0;
    for (int i = 0; i < fftSize; ++i)
    {
        // writeIndex points at the oldest sample, so the window runs over the ring in time order.
        const double s = ring[(size_t) ((writeIndex + i) & (fftSize - 1))];
        spectrum[(size_t) i] = { s * window[(size_t) i], 0.0 };
        sumSquares += s * s;
    }
    // Frames quieter than -80 dB RMS leave before the accumulators are touched: silence neither
    // fades the history nor counts in frames.
    if (std::sqrt (sumSquares / fftSize) < 1.0e-4)
        return;

    fft.transform (spectrum.data(), false);

    const double rate = decimatedRate.load (std::memory_order_relaxed);
    // lo may end up above hi, for example with a low limit beyond the band; the loop then finds
    // nothing and the frame is dropped. The bounds leave room for the two neighbours on each side.
    const int lo = limitBin (lowLimit.load (std::memory_order_relaxed), rate, 2, lastPeakBin + 1);
    const int hi = limitBin (highLimit.load (std::memory_order_relaxed), rate, 0, lastPeakBin);

    double maxMagnitude = 0.0;
    for (int k = lo; k <= hi; ++k)
    {
        const double m = std::abs (spectrum[(size_t) k]);
        magnitudes[(size_t) k] = m;
        maxMagnitude = std::max (maxMagnitude, m);
    }
    // The peak test reads two bins beyond each edge. They are refreshed here so that it does not
    // compare with an earlier frame's values, yet they don't raise maxMagnitude.
    for (int k : { lo - 2, lo - 1, hi + 1, hi + 2 })
        if (k >= 0 && k < fftSize)
            magnitudes[(size_t) k] = std::abs (spectrum[(size_t) k]);

    if (! (maxMagnitude > 0.0))
        return;

    peaks.clear();
    const double threshold = 0.015 * maxMagnitude;
    for (int k = lo; k <= hi; ++k)
    {
        const double m = magnitudes[(size_t) k];
        // Strict below and non-strict above: two equal neighbouring bins yield one peak, at the
        // lower bin.
        if (! (m >= threshold && m > magnitudes[(size_t) k - 1] && m > magnitudes[(size_t) k - 2]
               && m >= magnitudes[(size_t) k + 1] && m >= magnitudes[(size_t) k + 2]))
            continue;

        const double a = std::log (magnitudes[(size_t) k - 1] + 1.0e-12);
        const double b = std::log (m + 1.0e-12);
        const double c = std::log (magnitudes[(size_t) k + 1] + 1.0e-12);
        const double d = a - 2.0 * b + c;
        // Vertex of a parabola through the three log magnitudes. Logs of 1, 3 and 2 give d = -3
        // and delta = 0.167, so bin 300 at 12000 Hz reads 439.7 Hz instead of 439.5.
        const double delta = d == 0.0 ? 0.0 : std::clamp (0.5 * (a - c) / d, -0.5, 0.5);
        if (peaks.size() < (size_t) peakCapacity)
            peaks.push_back ({ (k + delta) * rate / fftSize, std::sqrt (m / maxMagnitude) });
    }

    dampOvertones (peaks);

    std::array<double, numPitchBins> full {}, bass {};
    double total = 0.0;
    for (const auto& p : peaks)
    {
        const int bin = pitchBin (p.frequency);
        full[(size_t) bin] += p.amplitude;
        if (p.frequency < bassSplitHz)
            bass[(size_t) bin] += p.amplitude;
        total += p.amplitude;
    }
    if (! (total > 0.0))
        return;

    const double memory = memorySeconds.load (std::memory_order_relaxed);
    // With 30 s of memory at 12000 Hz each frame keeps exp(-2048 / 360000) = 0.994 of the past; a
    // memory of 0 keeps everything.
    const double decay = memory > 0.0 ? std::exp (-hopSize / (rate * memory)) : 1.0;
    for (int j = 0; j < numPitchBins; ++j)
    {
        auto& f = accFull[(size_t) j];
        auto& s = accBass[(size_t) j];
        // Dividing by total gives loud and quiet frames the same weight. The separate load and
        // store suffice because only the feeding side writes here.
        f.store (full[(size_t) j] / total + f.load (std::memory_order_relaxed) * decay, std::memory_order_relaxed);
        s.store (bass[(size_t) j] / total + s.load (std::memory_order_relaxed) * decay, std::memory_order_relaxed);
    }
    frames.fetch_add (1, std::memory_order_relaxed);
}

} // namespace mavelo
