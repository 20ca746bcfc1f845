#pragma once

// The band exciter of the harmonic enhancer and of the channel strip's exciter layer. Each band
// of a crossover is driven into an AdaaShaper, brought back to its own level, and compared with
// the band itself; what is left (the added harmonics and the saturation's loss of level) passes a
// 10 Hz DcBlocker and is mixed back into the band:
//
//     y = shaper (band * driveGain)
//     h = y / driveGain - (band[n] + band[n-1]) / 2
//     r = dcBlocker (h)
//     out = (band + mix * r) * level
//
// The band is compared delayed by half a sample because first-order anti-aliasing averages
// neighbouring inputs: in the shaper's linear region y / driveGain is (band[n] + band[n-1]) / 2,
// so a residue against band[n] alone would be minus half the band's first difference, which,
// mixed back, darkens quiet high tones (1.5 dB at 10 kHz, 3.8 dB at 16 kHz at the enhancer's
// defaults). Against the averaged band a quiet band leaves a residue of 0 and passes unchanged.
//
// Nothing here allocates, locks or throws.

#include "DspBlocks.h"

#include <array>

namespace mavelo
{

// The settings laws the exciters share: drive in percent, 0.3 dB of drive and 0.015 of mix per
// percent; character in percent, a bias of 0.6 at 100 %.
inline double exciterDriveGain (double drivePercent) noexcept { return std::pow (10.0, 0.3 * drivePercent / 20.0); }
inline double exciterMix (double drivePercent) noexcept { return drivePercent / 100.0 * 1.5; }
inline double exciterBias (double characterPercent) noexcept { return 0.6 * characterPercent / 100.0; }

// The meter reading of a residue peak: (20 log10 (peak) + 60) / 3, 0 at -60 dBFS and below,
// 20 at 0 dBFS. A peak that is not a number reads 0.
inline double exciterMeter (double residuePeak) noexcept
{
    const double m = std::max (0.0, 20.0 * std::log10 (std::max (residuePeak, 1.0e-12)) + 60.0) / 3.0;
    return std::isfinite (m) ? m : 0.0;
}

//==============================================================================
// One band of one channel: its saturator, the residue's DC blocker and the band's previous
// sample (the other half of the shaper's half-sample delay).
struct ExciterBand
{
    AdaaShaper shaper;
    DcBlocker dcBlocker;
    double lastBand = 0.0;

    // Clears every state: the shaper under the bias it holds, the DC blocker at 10 Hz for the rate.
    void prepare (double sampleRate) noexcept
    {
        shaper.reset();
        dcBlocker.prepare (sampleRate);
        lastBand = 0.0;
    }

    // The DC-blocked residue r of one band sample.
    double residue (double band, double driveGain) noexcept
    {
        const double y = shaper.process (band * driveGain);
        const double h = y / driveGain - 0.5 * (band + lastBand);
        lastBand = band;
        return dcBlocker.process (h);
    }
};

//==============================================================================
// Four bands of up to two channels, one bias for all eight shapers.
struct HarmonicExciter
{
    static constexpr int numBands = 4;
    static constexpr int maxChannels = 2;

    // What one processing call applies, band 0 lowest. Levels and output gain of 1 leave the
    // band sum as it is (the channel strip's layer has neither).
    struct Settings
    {
        std::array<double, numBands> driveGain { 1.0, 1.0, 1.0, 1.0 };
        std::array<double, numBands> mix {};
        std::array<double, numBands> level { 1.0, 1.0, 1.0, 1.0 };
        double outputGain = 1.0;

        // Drive gain and mix of each band from its drive in percent.
        static Settings fromDrive (const std::array<double, numBands>& drivePercent) noexcept
        {
            Settings s;
            for (size_t k = 0; k < (size_t) numBands; ++k)
            {
                s.driveGain[k] = exciterDriveGain (drivePercent[k]);
                s.mix[k] = exciterMix (drivePercent[k]);
            }
            return s;
        }
    };

    ExciterBand bands[maxChannels][numBands]; // channel-major

    void prepare (double sampleRate) noexcept
    {
        for (auto& channel : bands)
            for (auto& band : channel)
                band.prepare (sampleRate);
    }

    // New bias on every shaper; each re-derives its antiderivative at its last input.
    void setBias (double bias) noexcept
    {
        for (auto& channel : bands)
            for (auto& band : channel)
                band.shaper.setBias (bias);
    }

    // One sample of one channel (0 or 1): the four band samples in, the output sample out,
    // summed as ((out1 + out2) + out3) + out4 times the output gain. peaks[k] rises to |r| of band k.
    double processSample (int channel, const std::array<double, numBands>& band, const Settings& s,
                          std::array<double, numBands>& peaks) noexcept
    {
        auto& state = bands[channel > 0 ? 1 : 0];
        double out[numBands];
        for (size_t k = 0; k < (size_t) numBands; ++k)
        {
            const double r = state[k].residue (band[k], s.driveGain[k]);
            out[k] = (band[k] + s.mix[k] * r) * s.level[k];
            peaks[k] = std::max (peaks[k], std::abs (r));
        }
        return (((out[0] + out[1]) + out[2]) + out[3]) * s.outputGain;
    }

    // A run of samples of numChannels (1 or 2) channels: band k of channel c at bands[c][k],
    // the output sample i of channel c to out[c][i] (out may alias a band). The same operations
    // as processSample in the same order, four bands side by side in one vector; the shaper's ln
    // cosh is that of shapeBlock, so results agree with processSample to its rounding.
    void process (const double* const band[maxChannels][numBands], double* const out[maxChannels], int numChannels,
                  int numSamples, const Settings& s, std::array<double, numBands>& peaks) noexcept;
};

} // namespace mavelo
