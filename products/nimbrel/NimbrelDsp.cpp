/*
 * Turns the current parameter values into audio block by block. Each switched-on layer rewrites
 * the same channel buffers in place, so it hears the result of the layers before it. Settings flow
 * from readParameters into the layer structs, and the process methods derive coefficients from
 * them and run the shared DSP code on the state held there. Readings gathered on the way go out
 * through displayValues once the block is finished. prepare comes before that: it stores the
 * sample rate in each layer and restarts the processing state.
 */
#include "Nimbrel.h"
#include "dsp/BiquadCascade.h"
#include "dsp/OptoCell.h"
#include "dsp/VocalCompressor.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

namespace
{
// Slots in EqLayer::filters behind the six bands at 0 to 5, so a band index can never collide with
// a low-cut section.
constexpr int lowCut1 = 6, lowCut2 = 7;
// The knob's bottom end means off: 10.3 Hz leaves both sections out of the chain, 40 Hz puts them
// in.
constexpr double lowCutOnAbove = 10.5; // Hz
constexpr int exciterChunk = 256;      // band samples of one pass, kept on the stack

VocalCompressorState compressorState (Nimbrel::CompLayer& l) noexcept
{
    return { l.fast, l.slow, l.level, l.gainDb, l.clipper };
}

// The initialisers are matched by position. Several neighbours are plain doubles, so two of them
// swapped would still compile and quietly exchange their roles.
OptoCellState optoState (Nimbrel::OptoLayer& l) noexcept
{
    return { l.feedback, l.env, l.memoryState, l.dt, l.attackSec, l.releaseMinSec, l.releaseMaxSec,
             l.memoryFraction, l.tube, l.dcBlockers, l.shelf };
}
} // namespace

void Nimbrel::prepare (double newSampleRate, int /*blockSize*/)
{
    readParameters();
    // A host that reports no usable rate still gets finite coefficients and time constants.
    const double fs = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 48000.0;

    eq.sampleRate = fs;
    // Only the filters' running state is dealt with here; processEq designs the coefficients
    // afresh in each block from the rate stored above.
    for (auto& channel : eq.filters)
        for (auto& s : channel)
            s.reset();

    comp.sampleRate = fs;
    auto cs = compressorState (comp);
    vocalcompressor::reset (cs);

    deEss.sampleRate = fs;
    deEss.core.reset();

    exciter.sampleRate = fs;
    exciter.crossover.reset();
    exciter.core.prepare (fs);

    opto.sampleRate = fs;
    auto os = optoState (opto);
    optocell::reset (os, fs);

    // The correlation and the meters run on across prepares.
    widen.sampleRate = fs;
    widen.core.prepare (fs);
}

void Nimbrel::process (double** channels, int numChannels, int numSamples)
{
    readParameters();

    bool on[numLayers];
    // Each switch is read once, so a layer is on or off for a whole block. A layer that is off is
    // not run at all, and its state stays where its last block left it.
    for (int i = 0; i < numLayers; ++i)
        on[i] = rawValues[(size_t) (firstSwitch + i)]->load (std::memory_order_relaxed) > 0.5f;
    const int nc = std::clamp (numChannels, 1, 2);
    const int n = std::max (0, numSamples);

    if (on[0]) processEq (channels, nc, n);
    if (on[1]) processComp (channels, nc, n);
    if (on[2]) processDeEss (channels, nc, n);
    if (on[3]) processExciter (channels, nc, n);
    if (on[4]) processOpto (channels, nc, n);
    if (on[5] && nc >= 2) processWiden (channels, n);

    // Decibels to linear gain: +6 dB gives about 1.995. At 0 dB the power is exactly 1, so the
    // loop is skipped and the samples stay bit-identical.
    const double outGain = std::pow (10.0, (double) rawValues[outIndex]->load (std::memory_order_relaxed) / 20.0);
    if (outGain != 1.0)
        for (int c = 0; c < nc; ++c)
            for (int i = 0; i < n; ++i)
                channels[c][i] *= outGain;

    publishMeters();
}

void Nimbrel::processEq (double** channels, int numChannels, int numSamples) noexcept
{
    const double fs = eq.sampleRate;
    static constexpr Biquad::Kind kinds[6] = { Biquad::Kind::lowShelf, Biquad::Kind::peaking, Biquad::Kind::peaking,
                                               Biquad::Kind::peaking, Biquad::Kind::peaking, Biquad::Kind::highShelf };
    // Both channels are designed even for mono input, and bands at 0 dB too, so a filter that
    // joins the chain later already has current coefficients.
    for (int c = 0; c < 2; ++c)
    {
        auto* f = eq.filters[c];
        // Two equal second-order high-passes in series double the slope of one. The second takes
        // over the first one's coefficients, which saves a design.
        f[lowCut1].design (Biquad::Kind::highPass, std::max (10.0, eq.lowCutHz), butterworthQ, 0.0, fs);
        f[lowCut2].setCoefficients (f[lowCut1]);
        for (int k = 0; k < 6; ++k)
            f[k].design (kinds[k], eq.freq[k], eq.q[k], eq.gainDb[k], fs);
    }

    // Low cut first, then the bands in order; a band at exactly 0 dB (-0 too) is skipped and
    // its state waits for it. A NaN gain counts as not 0.
    Biquad* left[8];
    Biquad* right[8];
    int count = 0;
    const auto add = [&] (int k) { left[count] = &eq.filters[0][k]; right[count] = &eq.filters[1][k]; ++count; };
    if (eq.lowCutHz > lowCutOnAbove)
    {
        add (lowCut1);
        add (lowCut2);
    }
    for (int k = 0; k < 6; ++k)
        if (eq.gainDb[k] != 0.0)
            add (k);
    runBiquadCascade (left, right, count, channels, numChannels, numSamples);
}

void Nimbrel::processComp (double** channels, int numChannels, int numSamples) noexcept
{
    const VocalCompressorSettings settings { comp.gateDb, comp.energy, comp.compress, comp.releaseMs, comp.ceilingDb, 0.0 };
    auto state = compressorState (comp);
    const auto meters = vocalcompressor::process (settings, state, comp.sampleRate, channels, numChannels, numSamples);
    comp.meterCompressionDb = meters.compressionDb;
    comp.meterGateDb = meters.gateDb;
    comp.meterLiftDb = meters.liftDb;
}

void Nimbrel::processDeEss (double** channels, int numChannels, int numSamples) noexcept
{
    // The design comes first, so the block runs with this block's macro settings and not those of
    // the block before.
    deEss.core.design ({ deEss.freq, deEss.thresholdDb, deEss.rangeDb }, deEss.sampleRate);
    deEss.meterReductionDb = deEss.core.process (channels, numChannels, numSamples);
}

void Nimbrel::processExciter (double** channels, int numChannels, int numSamples) noexcept
{
    const double fs = exciter.sampleRate;
    exciter.crossover.setFrequencies (exciter.x1, exciter.x2, exciter.x3, fs);
    exciter.core.setBias (exciterBias (exciter.character));
    const auto settings = HarmonicExciter::Settings::fromDrive ({ exciter.drive[0], exciter.drive[1], exciter.drive[2], exciter.drive[3] });

    std::array<double, 4> peaks {};
    // Two channels of four bands of 256 doubles take 16 KiB of stack, whatever block size the host
    // uses. In mono only the first channel's rows are filled.
    double bandData[2][4][exciterChunk];
    const double* const bands[2][4] = { { bandData[0][0], bandData[0][1], bandData[0][2], bandData[0][3] },
                                        { bandData[1][0], bandData[1][1], bandData[1][2], bandData[1][3] } };
    // A block of 600 samples runs as 256, 256 and 88. The peaks are declared outside the loop, so
    // one set serves the whole block.
    for (int start = 0; start < numSamples; start += exciterChunk)
    {
        const int len = std::min (exciterChunk, numSamples - start);
        if (numChannels >= 2)
        {
            double* const b0[4] = { bandData[0][0], bandData[0][1], bandData[0][2], bandData[0][3] };
            double* const b1[4] = { bandData[1][0], bandData[1][1], bandData[1][2], bandData[1][3] };
            exciter.crossover.processStereo (channels[0] + start, channels[1] + start, len, b0, b1);
        }
        else
        {
            const double* x = channels[0] + start;
            for (int i = 0; i < len; ++i)
            {
                const auto b = exciter.crossover.process (0, x[i]);
                for (int k = 0; k < 4; ++k)
                    bandData[0][k][i] = b[(size_t) k];
            }
        }
        // The output overwrites the input, which is possible because this chunk has already been
        // split into bandData. In mono both entries point to channel 0, so channels[1] is never
        // read.
        double* const out[2] = { channels[0] + start, channels[numChannels >= 2 ? 1 : 0] + start };
        exciter.core.process (bands, out, numChannels, len, settings, peaks);
    }
    for (int k = 0; k < 4; ++k)
        exciter.meter[k] = exciterMeter (peaks[(size_t) k]);
}

void Nimbrel::processOpto (double** channels, int numChannels, int numSamples) noexcept
{
    // The cell's output is the tube-coloured signal alone: no dry part, no limit mode.
    OptoCellSettings settings;
    settings.peakReduction = opto.peakReduction;
    settings.makeupDb = opto.gainDb;
    settings.emphasis = opto.emphasis;
    settings.drivePercent = opto.drive;
    settings.memoryPercent = opto.memory;
    settings.wetOnly = true;
    auto state = optoState (opto);
    opto.meterReductionDb = optocell::process (settings, state, opto.sampleRate, channels, numChannels, numSamples);
}

void Nimbrel::processWiden (double** channels, int numSamples) noexcept
{
    // Not prepared yet: no delay line to index, so the audio passes untouched.
    if (! widen.core.isPrepared())
        return;
    widen.core.setSettings (widen.width, widen.spread, widen.monoBelowHz);
    double* const left = channels[0];
    double* const right = channels[1];
    // Taken before the run, because the recovery check below needs the value from before this
    // block.
    const double correlationBefore = widen.core.correlation;
    // Back from mid/side to left/right: mid 0.5 and side 0.1 give 0.6 and 0.4. The side part
    // cancels in the sum, which stays at twice the mid however wide the setting. The pair returned
    // hands the core the samples actually written.
    widen.core.process (left, right, numSamples, [left, right] (int i, double mid, double wideSide) {
        left[i] = mid + wideSide;
        right[i] = mid - wideSide;
        return std::pair<double, double> { left[i], right[i] };
    });
    // After an overflowing sample, start afresh (the frame zeroes what this block let out).
    widen.core.recoverIfNotFinite (correlationBefore);
}

void Nimbrel::publishMeters() noexcept
{
    // The gains are added with their signs, so +3 dB in one band and -3 dB in another show as 0.
    double eqSum = 0.0;
    for (double g : eq.gainDb)
        eqSum += g;
    displayValues[0].exchange ((float) eqSum);
    displayValues[1].exchange ((float) comp.meterCompressionDb);
    displayValues[2].exchange ((float) deEss.meterReductionDb);
    // Of the four exciter bands only the last, the top one, is shown.
    displayValues[3].exchange ((float) exciter.meter[3]);
    displayValues[4].exchange ((float) opto.meterReductionDb);
    displayValues[5].exchange ((float) widen.core.correlation);
}

} // namespace mavelo
