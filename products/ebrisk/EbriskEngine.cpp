// The spectral engine: FIFOs per channel, a frame every quarter frame, and the noise print,
// gains, meter and curve each frame computes.

#include "Ebrisk.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mavelo
{

namespace
{
constexpr double twoPi = 6.283185307179586;

inline bool isFinite (double v) noexcept { return std::abs (v) <= std::numeric_limits<double>::max(); }

// Gains of this many bins are multiplied before one logarithm: each gain lies in [1e-12, 1],
// so the product stays above 1e-192 and the sum of logarithms is the logarithm of the product.
constexpr int logGroup = 16;
} // namespace

void Ebrisk::prepare (double newSampleRate, int /*blockSize*/)
{
    // A host that reports no usable rate still gets a working frame size and finite constants.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 48000.0;
    fftOrder = sampleRate > 100000.0 ? 13 : (sampleRate > 50000.0 ? 12 : 11);
    fftSize = 1 << fftOrder;
    hopSize = fftSize / 4;
    fft.setup (fftOrder);

    const int N = fftSize;
    const int bins = N / 2 + 1;
    window.resize ((size_t) N);
    synthesisWindow.resize ((size_t) N);
    for (int i = 0; i < N; ++i)
    {
        window[(size_t) i] = std::sqrt (0.5 - 0.5 * std::cos (twoPi * i / N));
        // The inverse transform's 1 / N and the overlap-add's 0.5 are powers of two, so folding
        // them into the window changes no bit of the result.
        synthesisWindow[(size_t) i] = window[(size_t) i] * 0.5 / N;
    }

    for (int c = 0; c < 2; ++c)
    {
        inputFifo[(size_t) c].assign ((size_t) N, 0.0);
        outputAccumulator[(size_t) c].assign ((size_t) N, 0.0);
    }

    spectrum.assign ((size_t) N, std::complex<double> {});
    smoothedPower.assign ((size_t) bins, 0.0);
    noisePrint.assign ((size_t) bins, 0.0);
    gains.assign ((size_t) bins, 1.0);
    targetGains.assign ((size_t) bins, 1.0);

    fifoPos = 0;
    hopCounter = 0;
    firstFrame = true;

    rise = std::pow (10.0, 0.3 * hopSize / sampleRate);
    const double amplitudeScale = 2.0 / (N * 0.6366);
    curvePowerScale = amplitudeScale * amplitudeScale;
    for (int j = 0; j < displayCurveSize; ++j)
    {
        const double f = 20.0 * std::pow (1000.0, j / 127.0);
        const auto bin = (unsigned int) (N * (f / sampleRate));
        curveBins[(size_t) j] = (int) std::min (bin, (unsigned int) (N / 2));
    }

    setLatencySamples (N);
}

void Ebrisk::process (double** channels, int numChannels, int numSamples)
{
    const int N = fftSize;

    // Until prepare has sized the engine there is nothing to run it on: the audio stays as it is.
    if ((int) inputFifo[0].size() != N || (int) inputFifo[1].size() != N || fft.getSize() != N)
        return;

    numChannels = std::clamp (numChannels, 0, 2);
    const double outputGain = std::pow (10.0, (double) rawValues[4]->load (std::memory_order_relaxed) / 20.0);

    // Runs end where a frame is due; N is a whole number of hops, so the FIFO wraps only there.
    for (int i = 0; i < numSamples;)
    {
        const int run = std::min ({ numSamples - i, hopSize - hopCounter, N - fifoPos });

        for (int c = 0; c < numChannels; ++c)
        {
            double* io = channels[c] + i;
            double* in = inputFifo[(size_t) c].data() + fifoPos;
            double* acc = outputAccumulator[(size_t) c].data() + fifoPos;
            for (int k = 0; k < run; ++k)
            {
                in[k] = io[k];
                io[k] = acc[k] * outputGain;
                acc[k] = 0.0;
            }
        }

        i += run;
        fifoPos += run;
        if (fifoPos == N)
            fifoPos = 0;
        hopCounter += run;
        if (hopCounter == hopSize)
        {
            hopCounter = 0;
            processFrame (numChannels);
        }
    }
}

void Ebrisk::processFrame (int numChannels)
{
    const int N = fftSize;
    const int half = N / 2;
    const int bins = half + 1;
    const int nc = std::clamp (numChannels, 0, 2);
    const int tail = N - fifoPos;

    // Analysis: the last N input samples, oldest first, windowed. Both channels are real, so
    // one complex transform carries them: the left as the real part, the right as the
    // imaginary part. Bin k of each channel is then (Z[k] + conj Z[N-k]) / 2 and
    // (Z[k] - conj Z[N-k]) / 2i, and their powers sum to (|Z[k]|^2 + |Z[N-k]|^2) / 2.
    auto* z = spectrum.data();
    const double* w = window.data();
    const double* left = inputFifo[0].data();
    const double* right = inputFifo[1].data();
    if (nc > 1)
    {
        for (int k = 0; k < tail; ++k)
            z[k] = { left[fifoPos + k] * w[k], right[fifoPos + k] * w[k] };
        for (int k = 0; k < fifoPos; ++k)
            z[tail + k] = { left[k] * w[tail + k], right[k] * w[tail + k] };
    }
    else if (nc == 1)
    {
        for (int k = 0; k < tail; ++k)
            z[k] = { left[fifoPos + k] * w[k], 0.0 };
        for (int k = 0; k < fifoPos; ++k)
            z[tail + k] = { left[k] * w[tail + k], 0.0 };
    }
    if (nc > 0)
        fft.transform (z, false);

    const double amount = (double) rawValues[0]->load (std::memory_order_relaxed);
    const double sens = (double) rawValues[1]->load (std::memory_order_relaxed);
    const double smooth = (double) rawValues[2]->load (std::memory_order_relaxed);
    const int mode = roundHalfAway ((double) rawValues[3]->load (std::memory_order_relaxed));
    const double floorGain = std::pow (10.0, -amount / 20.0);
    const double sensFactor = std::pow (10.0, sens / 10.0);
    const double memory = 0.9 * smooth / 100.0;

    // The mean power over the channels; without channels the frame hears nothing rather than
    // dividing by zero.
    const double powerScale = nc > 0 ? 0.5 / nc : 0.0;
    double* sp = smoothedPower.data();
    double* print = noisePrint.data();
    bool heard = false;

    for (int k = 0; k < bins; ++k)
    {
        double P = 0.0;
        if (nc > 0)
        {
            const auto a = z[k];
            const auto b = z[(N - k) & (N - 1)];
            P = (a.real() * a.real() + a.imag() * a.imag() + b.real() * b.real() + b.imag() * b.imag()) * powerScale;
        }

        double noise = print[k];

        // A power that overflowed (or came from non-finite spectra) would stick in both
        // estimates for good; the bin keeps its estimates for this frame instead.
        if (firstFrame)
        {
            if (isFinite (P))
            {
                sp[k] = P;
                noise = P;
                heard = heard || P > powerFloor;
            }
        }
        else
        {
            const double smoothed = 0.7 * sp[k] + 0.3 * P;
            if (isFinite (smoothed))
            {
                sp[k] = smoothed;
                if (mode == 1)
                    noise = 0.05 * P + 0.95 * noise;
                else if (mode == 0)
                    noise = smoothed < noise ? 0.6 * noise + 0.4 * smoothed : noise * rise;
            }
        }

        print[k] = std::max (powerFloor, noise);
    }

    // Digital silence (a track's silent lead-in) leaves the estimates to the first frame with sound.
    if (heard)
        firstFrame = false;

    double* target = targetGains.data();
    for (int k = 0; k < bins; ++k)
    {
        const double x = std::max (0.0, sp[k] / (print[k] * sensFactor) - 1.0);
        target[k] = std::max (floorGain, x / (x + 1.0));
    }

    double* g = gains.data();
    double reductionLog10 = 0.0;
    double product = 1.0;
    for (int k = 0; k < bins; ++k)
    {
        const double across = (2.0 * target[k] + target[std::max (k - 1, 0)] + target[std::min (k + 1, half)]) * 0.25;
        double h = g[k];
        h = across > h ? 0.5 * h + 0.5 * across : memory * h + (1.0 - memory) * across;
        g[k] = h;
        product *= std::max (1.0e-12, h);
        if ((k + 1) % logGroup == 0)
        {
            reductionLog10 += std::log10 (product);
            product = 1.0;
        }
    }
    reductionLog10 += std::log10 (product);
    displayValues[0].exchange ((float) (-20.0 * reductionLog10 / bins), std::memory_order_relaxed);

    // Synthesis: each bin and its mirror bin N - k take the bin's gain, which scales both
    // channels alike and keeps each channel's spectrum conjugate-symmetric, so the inverse
    // transform returns the left channel in its real part and the right in its imaginary part.
    if (nc > 0)
    {
        z[0] *= g[0];
        for (int k = 1; k < half; ++k)
        {
            z[k] *= g[k];
            z[N - k] *= g[k];
        }
        z[half] *= g[half];

        fft.transform (z, true);

        // Overlap-add at the frame's place in the accumulators (a mono frame's imaginary part
        // is rounding noise and is dropped).
        const double* sw = synthesisWindow.data();
        for (int c = 0; c < nc; ++c)
        {
            double* acc = outputAccumulator[(size_t) c].data();
            const double* parts = reinterpret_cast<const double*> (z) + c; // real, then imaginary
            for (int k = 0; k < tail; ++k)
                acc[fifoPos + k] += parts[2 * k] * sw[k];
            for (int k = 0; k < fifoPos; ++k)
                acc[k] += parts[2 * (tail + k)] * sw[tail + k];
        }
    }

    // The noise print's amplitude in dB at 128 log-spaced frequencies.
    const double lowestPower = 1.0e-24 / curvePowerScale; // amplitude 1e-12
    for (int j = 0; j < displayCurveSize; ++j)
    {
        const double power = std::max (lowestPower, print[curveBins[(size_t) j]]);
        displayCurve[j].exchange ((float) (10.0 * std::log10 (curvePowerScale * power)), std::memory_order_relaxed);
    }
    displayCurveReady.exchange (true, std::memory_order_relaxed);
}

} // namespace mavelo
