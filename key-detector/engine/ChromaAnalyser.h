#pragma once

#include "dsp/ComplexFft.h"

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <vector>

namespace mavelo
{

// One spectral peak of a frame.
struct SpectralPeak
{
    double frequency = 0.0; // Hz
    double amplitude = 0.0; // relative to the frame's largest magnitude
};

// Second-order section in transposed direct form II.
struct LowPassSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Streams mono audio into two pitch histograms of 120 bins (ten per semitone, bin 0 = C,
// bin 90 = A at 440 Hz): one over the analysed band and one over its part below 220 Hz.
// Decimates to 11025..22050 Hz, runs an 8192-point Hann-windowed FFT every 2048 decimated
// samples, picks and damps peaks and accumulates the normalised frame histograms.
//
// One thread feeds (pushSamples); the estimator reads the accumulators, frames, decimatedRate
// and bassWeight from any thread. Large: always allocate it on the heap.
class ChromaAnalyser
{
public:
    static constexpr int fftOrder = 13;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int hopSize = 2048;
    static constexpr int firstFrameSamples = 4096;
    static constexpr int numPitchBins = 120;
    static constexpr int peakCapacity = 2048;
    static constexpr double bassSplitHz = 220.0;

    ChromaAnalyser();

    // Set-up for an input rate; clears the history. Only while nobody feeds.
    void prepareAnalyser (double inputRate);

    // Feeds count mono samples and analyses the frames that fall due. A count of 0 or less
    // feeds nothing but still consumes a pending reset. Never allocates.
    void pushSamples (const float* samples, int count) noexcept;

    // Anti-alias cut-off that prepareAnalyser uses for an input rate.
    static double cutoffFor (double inputRate) noexcept;
    static int decimationFactorFor (double inputRate) noexcept;

    // Damps peaks that lie near 3, 5 or 6 times a stronger lower peak (in place; the list is
    // in ascending frequency).
    static void dampOvertones (std::vector<SpectralPeak>& peaks) noexcept;

    double sampleRate = 48000.0;
    std::atomic<double> decimatedRate { 12000.0 };
    int decimationFactor = 4;
    int decimationPhase = 0;
    int writeIndex = 0;
    int hopCount = 0;
    std::int64_t samplesSinceReset = 0;
    std::atomic<double> bassWeight { 0.5 };
    std::atomic<double> lowLimit { 50.0 };
    std::atomic<double> highLimit { 2100.0 };
    std::atomic<double> memorySeconds { 0.0 };
    LowPassSection lowPass1, lowPass2;
    ComplexFft fft;
    std::vector<double> ring;
    std::vector<double> window;
    std::vector<double> magnitudes;
    std::vector<std::complex<double>> spectrum;
    std::array<std::atomic<double>, numPitchBins> accFull;
    std::array<std::atomic<double>, numPitchBins> accBass;
    std::atomic<std::int64_t> frames { 0 };
    std::atomic<bool> resetRequest { false };
    std::vector<SpectralPeak> peaks;

    static_assert (std::atomic<double>::is_always_lock_free, "the analyser's settings must be lock-free");

    // One frame's analysis of the ring as it stands (pushSamples runs it when a frame is due;
    // public so that its cost can be measured alone).
    void analyseFrame() noexcept;

private:
    void clearHistory() noexcept;
};

} // namespace mavelo
