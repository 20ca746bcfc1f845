/*
 * Measures a stereo capture in overlapping frames and reduces it to one SmartScanResult. A first
 * pass band-passes the mid signal and stores its power per hop; a second takes each frame's level,
 * drops quiet frames, and adds the rest to the channel sums and the band spectrum. Averages,
 * percentiles and the sibilance peak are then drawn from those totals. The band helpers share one
 * logarithmic frequency grid, so analysis and later queries agree on where a band lies.
 */
#include "dsp/SmartScanAnalysis.h"

#include "dsp/ComplexFft.h"
#include "dsp/DspBlocks.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace mavelo
{

namespace
{
// Must stay equal to 2 to the power of the order given to ComplexFft below, and twice hopSize,
// because a frame looks up its sibilance block by hop index.
constexpr int frameSize = 4096;
constexpr int hopSize = 2048;
constexpr double gateDb = -70.0;
constexpr double pi = 3.141592653589793;

// Takes its values by copy because it sorts them, and returns an element of the list without
// interpolating. With 10 values and q = 0.95 the index is 9 x 0.95 = 8.55, cut to 8, the ninth
// smallest.
double percentile (std::vector<double> values, double q)
{
    if (values.empty())
        return -100.0;
    std::sort (values.begin(), values.end());
    const int n = (int) values.size();
    const int index = std::clamp ((int) ((n - 1) * q), 0, n - 1);
    return values[(size_t) index];
}

// Turns a band's power into dB; the floors make an empty band read -240 dB instead of minus
// infinity.
double bandLevelDb (const std::array<double, SmartScanResult::numBands>& bands, int b)
{
    return 20.0 * std::log10 (std::max (1.0e-12, std::sqrt (bands[(size_t) b] + 1.0e-24)));
}
} // namespace

// Three decades over 48 bands make 16 bands per decade, so edge 16 lies at 200 Hz and edge 32 at 2
// kHz.
double smartScanBandEdge (int edgeIndex)
{
    return 20.0 * std::pow (1000.0, (double) edgeIndex / SmartScanResult::numBands);
}

double smartScanBandCentre (int band)
{
    return std::sqrt (smartScanBandEdge (band) * smartScanBandEdge (band + 1));
}

double smartScanWindowPower (const double* bands, double lowHz, double highHz)
{
    // Written as a negation so that a NaN limit also ends here.
    if (bands == nullptr || ! (highHz > lowHz))
        return 0.0;

    double power = 0.0;
    for (int b = 0; b < SmartScanResult::numBands; ++b)
    {
        const double lower = smartScanBandEdge (b), upper = smartScanBandEdge (b + 1);
        const double lo = std::max (lower, lowHz), hi = std::min (upper, highHz);
        // Power is taken as spread evenly over log frequency within a band, so a window reaching
        // from a band's lower edge to its geometric centre collects half of its power.
        if (hi > lo)
            power += bands[b] * std::log (hi / lo) / std::log (upper / lower);
    }
    return power;
}

double octaveBandReference (const double* bands, double freqHz)
{
    if (bands == nullptr)
        return -240.0;

    // The octaves meet edge to edge, from about 88 Hz to 2.83 kHz. Their number is the divisor of
    // the mean below.
    static constexpr double centres[] = { 125.0, 250.0, 500.0, 1000.0, 2000.0 };
    const double root2 = std::sqrt (2.0);

    double sum = 0.0;
    for (double centre : centres)
    {
        const double power = smartScanWindowPower (bands, centre / root2, centre * root2);
        sum += 20.0 * std::log10 (std::max (1.0e-12, std::sqrt (std::max (1.0e-24, power))));
    }

    // Averages the dB values and not the powers, so one loud octave cannot dominate. At 8 kHz, two
    // octaves above 2 kHz, 6 dB come off.
    double reference = sum / 5.0;
    if (freqHz > 2000.0)
        reference -= 3.0 * std::log2 (freqHz / 2000.0);
    return reference;
}

double octaveBandReference (const std::array<double, SmartScanResult::numBands>& bands, double freqHz)
{
    return octaveBandReference (bands.data(), freqHz);
}

SmartScanResult analyseCapture (const float* left, const float* right, int numSamples, double sampleRate)
{
    SmartScanResult result;
    if (left == nullptr || right == nullptr || numSamples < frameSize
        || ! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return result;

    const double fs = sampleRate;

    ComplexFft fft (12);
    std::vector<double> window ((size_t) frameSize);
    double windowPower = 0.0;
    for (int i = 0; i < frameSize; ++i)
    {
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * i / frameSize);
        windowPower += window[(size_t) i] * window[(size_t) i];
    }
    // Dividing by the window's power and the frame length turns squared bins of an unscaled
    // transform into mean square; the factor 2 stands in for the negative frequencies, which are
    // not summed.
    const double spectrumScale = 2.0 / (windowPower * frameSize);

    // Bin k's band, or -1 outside 20 Hz .. 20 kHz.
    std::vector<int> binBand ((size_t) (frameSize / 2), -1);
    // Skips DC and the Nyquist bin. At 48 kHz, bin 100 lies at 1171.9 Hz, where the formula gives
    // 28.3 and so band 28.
    for (int k = 1; k < frameSize / 2; ++k)
    {
        const double f = k * fs / frameSize;
        if (f >= 20.0 && f < 20000.0)
            binBand[(size_t) k] = std::min (SmartScanResult::numBands - 1,
                                            (int) (SmartScanResult::numBands * std::log (f / 20.0) / std::log (1000.0)));
    }

    // Sibilance: mean square of a band-pass on the mid signal over each whole 2048 block.
    std::vector<double> sibilanceBlocks;
    {
        // The cap keeps the centre below the Nyquist frequency at low rates: at 8 kHz it becomes
        // 3920 Hz.
        Biquad detector;
        detector.setCoefficients (bandPass (std::min (0.49 * fs, 6000.0), 0.9, fs));
        double sum = 0.0;
        // The filter runs through the whole capture, quiet parts included, so its state is
        // continuous when a frame's block is read later. A trailing partial block is dropped.
        for (int i = 0; i < numSamples; ++i)
        {
            const double y = detector.process (0.5 * ((double) left[i] + (double) right[i]));
            sum += y * y;
            if ((i + 1) % hopSize == 0)
            {
                sibilanceBlocks.push_back (sum / hopSize);
                sum = 0.0;
            }
        }
    }

    std::vector<std::complex<double>> spectrum ((size_t) frameSize);
    std::vector<double> allFrames, activeFrames, sibilance;
    double sumLL = 0.0, sumRR = 0.0, sumLR = 0.0, side = 0.0, mid = 0.0, crestSum = 0.0;
    int active = 0;

    // Samples after the last whole frame are left out: 10000 samples give frames at 0, 2048 and
    // 4096.
    for (int off = 0; off + frameSize <= numSamples; off += hopSize)
    {
        double energy = 0.0, peak = 0.0;
        for (int k = 0; k < frameSize; ++k)
        {
            const double m = 0.5 * ((double) left[off + k] + (double) right[off + k]);
            energy += m * m;
            peak = std::max (peak, std::abs (m));
            spectrum[(size_t) k] = { m * window[(size_t) k], 0.0 };
        }
        const double frameDb = 10.0 * std::log10 (energy / frameSize + 1.0e-24);
        // Stored before the gate, because the noise estimate also needs the quiet frames.
        allFrames.push_back (frameDb);
        if (frameDb < gateDb)
            continue;

        activeFrames.push_back (frameDb);
        for (int k = 0; k < frameSize; ++k)
        {
            const double l = left[off + k], r = right[off + k];
            sumLL += l * l;
            sumRR += r * r;
            sumLR += l * r;
            side += 0.25 * (l - r) * (l - r);
            mid += 0.25 * (l + r) * (l + r);
        }
        // The block starting mid-frame always exists: off + 4096 <= numSamples.
        sibilance.push_back (10.0 * std::log10 (sibilanceBlocks[(size_t) (off / hopSize + 1)] + 1.0e-24));

        // Transforms in place; the next frame refills the whole buffer.
        fft.transform (spectrum.data(), false);
        for (int k = 1; k < frameSize / 2; ++k)
            if (const int b = binBand[(size_t) k]; b >= 0)
                result.bands[(size_t) b] += spectrumScale * std::norm (spectrum[(size_t) k]);

        ++active;
        crestSum += 20.0 * std::log10 (std::max (1.0e-12, peak)) - frameDb;
    }

    if (active == 0)
        return SmartScanResult {};

    for (auto& band : result.bands)
        band /= active;

    result.seconds = numSamples / fs;

    double meanPower = 0.0;
    // Averages power, not dB: frames at -10 and -20 dB give about -12.6 dB, not -15.
    for (double db : activeFrames)
        meanPower += std::pow (10.0, db / 10.0);
    result.levelDb = 10.0 * std::log10 (meanPower / active);

    result.p10Db = percentile (activeFrames, 0.1);
    result.p50Db = percentile (activeFrames, 0.5);
    result.p95Db = percentile (activeFrames, 0.95);
    // The lower of two estimates. The second includes gated frames, so pauses in the capture can
    // pull the floor below what the active frames suggest.
    result.noiseDb = std::min (result.p10Db - 3.0, percentile (allFrames, 0.05));
    result.crestDb = crestSum / active;

    const double norm = std::sqrt (sumLL * sumRR);
    // Where a channel is silent the quotient has no meaning, and 1.0 is reported as for mono.
    result.correlation = norm > 1.0e-18 ? sumLR / norm : 1.0;
    result.sideMidDb = 10.0 * std::log10 ((side + 1.0e-24) / (mid + 1.0e-24));
    result.sibilanceDb = percentile (sibilance, 0.9);

    double best = -1.0e9, bestHz = 6000.0;
    // These bounds keep c - 3 and c + 3 within bands 0 to 47. The frequency test then leaves bands
    // 38 to 41, centred at about 5.1 to 7.8 kHz.
    for (int c = 3; c <= 44; ++c)
    {
        const double centre = smartScanBandCentre (c);
        if (centre < 4500.0 || centre > 8000.0)
            continue;
        double neighbours = 0.0;
        for (int d = 1; d <= 3; ++d)
            neighbours += bandLevelDb (result.bands, c - d) + bandLevelDb (result.bands, c + d);
        // Height above the mean of three neighbours on each side, so a steady spectral tilt
        // largely cancels. A band at -40 dB among neighbours at -46 dB scores 6; on a tie the
        // lower band stays.
        const double prominence = bandLevelDb (result.bands, c) - neighbours / 6.0;
        if (prominence > best)
        {
            best = prominence;
            bestHz = centre;
        }
    }
    result.sibilanceHz = bestHz;
    result.valid = true;
    return result;
}

} // namespace mavelo
