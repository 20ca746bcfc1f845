// Ysandor's processing and response-curve hooks.
#include "Ysandor.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

void Ysandor::prepare (double newSampleRate, int /*blockSize*/)
{
    readParameters();
    sampleRate = newSampleRate;
    // Coefficients stay those of the last call until the next process call designs them.
    deEsser.reset();
}

void Ysandor::process (double** channels, int numChannels, int numSamples)
{
    readParameters();
    deEsser.design ({ frequency, threshold, range }, sampleRate);

    const auto out = listen ? DeEsser::Output::listen : wide ? DeEsser::Output::wide : DeEsser::Output::split;
    const double outputGain = std::pow (10.0, 0.05 * output);
    const double blockReduction = deEsser.process (channels, numChannels, numSamples, out, outputGain);

    displayValues[0].exchange ((float) blockReduction);
}

double Ysandor::responseDb (double frequencyHz) const
{
    const double reduction = (double) displayValues[0].load (std::memory_order_relaxed);
    if (rawValues[3]->load (std::memory_order_relaxed) > 0.5f)
        return -reduction;

    // A shelf in log frequency: half the reduction at the split, none a third of an octave
    // below it, all of it a third of an octave above.
    const double splitHz = (double) rawValues[0]->load (std::memory_order_relaxed) / DeEsser::splitDivisor;
    double weight = 1.5 * std::log2 (frequencyHz / splitHz) + 0.5;
    weight = weight < 0.0 ? 0.0 : std::min (1.0, weight);
    return -reduction * weight;
}

std::vector<double> Ysandor::curveMarkers() const
{
    return { (double) rawValues[0]->load (std::memory_order_relaxed) };
}

} // namespace mavelo
