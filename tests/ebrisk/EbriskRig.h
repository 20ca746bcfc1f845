// Ebrisk driven in-process as a host drives it (double buffers through processBlock), with
// parameters set in their own units and a bin-centred tone whose frames repeat exactly.
#pragma once

#include "AudioMeasure.h"
#include "Ebrisk.h"
#include "ProductRig.h"

#include <utility>
#include <vector>

namespace mavelo::test
{
struct EbriskRig : ProductRig<Ebrisk>
{
    explicit EbriskRig (double rate = 48000.0, int block = 512) { prepare (rate, block); }

    void prepare (double rate, int block = 512)
    {
        sampleRate = rate;
        blockSize = block;
        ProductRig::prepare (rate, block);
    }

    // Processes both channels in place in host blocks.
    void run (std::vector<double>& left, std::vector<double>& right) { ProductRig::run (left, right, blockSize); }

    // The same signal on both channels; returns the left output.
    std::vector<double> run (std::vector<double> signal) { return ProductRig::run (std::move (signal), blockSize); }

    // A tone at bin 40 of a 2048-point frame at 48 kHz: ten whole periods per hop, so once the
    // FIFO is full every frame sees the same samples and the engine a perfectly steady power.
    // In cosine phase it leaks into every bin, DC and Nyquist included (a sine would cancel
    // there under the symmetric window), so every bin has power above the floor.
    static constexpr double toneHz = 937.5;
    static constexpr double tonePhase = 0.5 * measure::pi;

    std::vector<double> tone (double seconds, double amplitude) const
    {
        return measure::sine (toneHz, sampleRate, (int) (seconds * sampleRate), amplitude, tonePhase);
    }

    // Whole frames of the tone, one processBlock per hop, with onFrame (frameIndex) after each.
    // Every hop holds the same samples, so the frames repeat bit for bit.
    template <typename OnFrame>
    void frames (int count, double amplitude, OnFrame&& onFrame)
    {
        const int hop = fx.hopSize;
        const auto block = measure::sine (toneHz, sampleRate, hop, amplitude, tonePhase);
        for (int f = 0; f < count; ++f)
        {
            auto left = block;
            auto right = block;
            processInBlocks (fx, left, right, hop, [] (size_t) {});
            onFrame (f);
        }
    }

    void frames (int count, double amplitude)
    {
        frames (count, amplitude, [] (int) {});
    }

    float meter() const { return ProductRig::meter (0); }

    Ebrisk& fx = plugin;
    double sampleRate = 48000.0;
    int blockSize = 512;
};

inline double dbOf (double ratio) { return measure::toDb (ratio); }
} // namespace mavelo::test
