// Signal path, response curve and markers of the harmonic enhancer.
#include "Quenzel.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

Quenzel::Quenzel() : MaveloProcessor (makeSpec())
{
    // Until the first process call the crossover stands at the default frequencies, every
    // section the identity.
    crossover.f1 = x1;
    crossover.f2 = x2;
    crossover.f3 = x3;
}

void Quenzel::readParameters()
{
    const auto raw = [this] (int index) { return (double) rawValues[(size_t) index]->load (std::memory_order_relaxed); };
    x1 = raw (pX1);
    x2 = raw (pX2);
    x3 = raw (pX3);
    for (int k = 0; k < 4; ++k)
    {
        bandDrive[(size_t) k] = raw (pD1 + 2 * k);
        bandLevel[(size_t) k] = raw (pL1 + 2 * k);
    }
    character = raw (pChar);
    output = raw (pOut);
}

double Quenzel::effectiveCrossover (int index) const noexcept
{
    return index == 0 ? crossover.f1 : index == 1 ? crossover.f2 : crossover.f3;
}

void Quenzel::prepare (double newSampleRate, int /*blockSize*/)
{
    readParameters();
    // A host that prepares without a rate would otherwise divide by zero in every design.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    crossover.reset();
    exciter.prepare (sampleRate); // shapers under the bias they hold, DC blockers at 10 Hz
}

void Quenzel::process (double** channels, int numChannels, int numSamples)
{
    readParameters();
    crossover.setFrequencies (x1, x2, x3, sampleRate);
    exciter.setBias (exciterBias (character));

    auto settings = HarmonicExciter::Settings::fromDrive (bandDrive);
    for (size_t k = 0; k < 4; ++k)
        settings.level[k] = std::pow (10.0, bandLevel[k] / 20.0);
    settings.outputGain = std::pow (10.0, output / 20.0);

    std::array<double, 4> peaks {};
    const int nc = std::min (numChannels, 2);
    if (numSamples >= 1 && nc >= 1)
    {
        // Runs of bands on the stack: the crossover splits a run, the exciter sums it back.
        constexpr int runLength = 64;
        alignas (32) double bandRun[2][4][runLength];
        const double* bands[2][4];
        double* split[2][4];
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 4; ++k)
                bands[c][k] = split[c][k] = bandRun[c][k];

        for (int start = 0; start < numSamples; start += runLength)
        {
            const int n = std::min (runLength, numSamples - start);
            if (nc == 2)
                crossover.processStereo (channels[0] + start, channels[1] + start, n, split[0], split[1]);
            else
                for (int i = 0; i < n; ++i)
                {
                    const auto b = crossover.process (channels[0][start + i], 0);
                    for (int k = 0; k < 4; ++k)
                        bandRun[0][k][i] = b[(size_t) k];
                }

            double* out[2] = { channels[0] + start, channels[nc - 1] + start };
            exciter.process (bands, out, nc, n, settings, peaks);
        }

        // Infinite or NaN input would leave the recursive states NaN and the plug-in silent
        // for good; start them afresh instead (the frame zeroes what this block let out).
        bool finite = true;
        for (int c = 0; c < nc; ++c)
        {
            finite = finite && std::isfinite (channels[c][numSamples - 1]);
            for (const auto& band : exciter.bands[c])
                finite = finite && std::isfinite (band.dcBlocker.lastOutput) && std::isfinite (band.lastBand);
        }
        if (! finite)
        {
            crossover.reset();
            exciter.prepare (sampleRate);
        }
    }

    for (size_t k = 0; k < 4; ++k)
        displayValues[k].exchange ((float) exciterMeter (peaks[k]), std::memory_order_relaxed);
}

double Quenzel::responseDb (double freqHz) const
{
    const auto raw = [this] (int index) { return (double) rawValues[(size_t) index]->load (std::memory_order_relaxed); };
    // A staircase at the raw crossovers; a frequency on a crossover belongs to the band above.
    const int band = freqHz < raw (pX1) ? 0 : freqHz < raw (pX2) ? 1 : freqHz < raw (pX3) ? 2 : 3;
    return raw (pL1 + 2 * band);
}

std::vector<double> Quenzel::curveMarkers() const
{
    return crossoverMarkers();
}

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::Quenzel();
}
