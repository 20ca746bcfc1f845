/*
 * Hands the knob values and the running state to the shared vocal compressor once per block and
 * publishes its meters; prepare clears the envelopes, gain and shapers beforehand.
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

    // Filled by position: all six are doubles, so a swapped pair would still compile.
    const VocalCompressorSettings settings { gateDb, energyPercent, compressPercent, releaseMs, ceilingDb, outDb };
    VocalCompressorState state { fastEnv, slowEnv, levelEnv, smoothedGainDb, ceilingShaper, &coefficients };
    const auto meters = vocalcompressor::process (settings, state, sampleRate, channels, numChannels, numSamples);

    // Relaxed stores set no order among the three, so a reader may briefly see values from
    // different blocks.
    displayValues[0].store ((float) meters.compressionDb, std::memory_order_relaxed);
    displayValues[1].store ((float) meters.gateDb, std::memory_order_relaxed);
    displayValues[2].store ((float) meters.liftDb, std::memory_order_relaxed);
}

} // namespace mavelo
