/*
 * Runs the shared vocal compressor chain on each block, while this class holds the settings and
 * the state that must last between blocks; prepare clears that state.
 */
#include "Idrovane.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

void Idrovane::prepare (double newSampleRate, int /*blockSize*/)
{
    readParameters();
    // A host that reports no usable rate still gets finite time constants.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 48000.0;
    fastEnv.reset();
    slowEnv.reset();
    levelEnv.reset();
    smoothedGainDb = 0.0;
    ceilingShaper[0].reset();
    ceilingShaper[1].reset();
}

void Idrovane::process (double** channels, int numChannels, int numSamples)
{
    readParameters();

    // Filled by position: the gate comes first here although Compress is parameter 0, and two
    // swapped doubles would still compile.
    const VocalCompressorSettings settings { gateDb, energyPercent, compressPercent, releaseMs, ceilingDb, outDb };
    VocalCompressorState state { fastEnv, slowEnv, levelEnv, smoothedGainDb, ceilingShaper };
    const auto meters = vocalcompressor::process (settings, state, sampleRate, channels, numChannels, numSamples);

    displayValues[0].exchange ((float) meters.compressionDb);
    displayValues[1].exchange ((float) meters.gateDb);
    displayValues[2].exchange ((float) meters.liftDb);
}

} // namespace mavelo
