/*
 * Clears the compressor's running state in prepare, then for each block packs the freshly read
 * knobs and that state for optocell::process, which does the audio work.
 */
#include "Moravin.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

void Moravin::prepare (double newSampleRate, int /*blockSize*/)
{
    readParameters();
    // A host that reports no usable rate still gets finite time constants.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 48000.0;
    dt = 1.0 / sampleRate;
    envelope = 0.0;
    memoryState = 0.0;
    // Both channels are cleared, since prepare is not told how many will run.
    for (int c = 0; c < 2; ++c)
    {
        tube[c].reset();
        dcBlock[c].prepare (sampleRate);
        shelf[c].reset();
        feedback[c] = 0.0;
    }
}

void Moravin::process (double** channels, int numChannels, int numSamples)
{
    readParameters();

    // Chosen per block, so switching to limit mode shortens the attack from 10 ms to 4 ms at the
    // next call.
    attackSeconds = limitMode ? 0.004 : 0.01;
    const OptoCellSettings settings { peakReduction, makeupDb, emphasis, drivePercent, memoryPercent, mixPercent, limitMode };
    // The coefficients go by address, so what is derived from the knobs outlasts this local
    // struct.
    OptoCellState state { feedback, envelope, memoryState, dt, attackSeconds, releaseMinSeconds, releaseMaxSeconds,
                          memoryAmount, tube, dcBlock, shelf, &coefficients };
    const double R = optocell::process (settings, state, sampleRate, channels, numChannels, numSamples);
    displayValues[0].store ((float) R, std::memory_order_relaxed);
}

} // namespace mavelo
