/*
 * Splits one or two channels into four bands, saturates each band, isolates what the saturation
 * added and writes the bands plus a share of that residue back over the input. The work goes in
 * short passes, and the filter, shaper and previous-sample states carry over between passes and
 * calls so that the pieces join up. Only reset is given the sample rate, so it has to come before
 * the first process call and again when the rate changes.
 */
#include "BandExciter.h"
#include "ShaperBlock.h"

#include <algorithm>
#include <cmath>

namespace mavelo::bandexciter
{

namespace
{
constexpr int chunk = 256; // band samples of one pass, kept on the stack
} // namespace

void reset (BandExciterState& state, double sampleRate) noexcept
{
    state.crossover.reset();
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
        {
            state.shapers[c][k].reset();
            state.dcBlockers[c][k].prepare (sampleRate);
            state.previousBand[c][k] = 0.0;
        }
}

void process (const BandExcitePlan& plan, BandExciterState& state, double** channels, int numChannels,
              int numSamples, double residuePeak[4]) noexcept
{
    // Channels past the second are left alone, and a count below one is treated as one, so
    // channels[0] must be valid whenever there are samples.
    const int nc = std::clamp (numChannels, 1, 2);
    double gain[4];
    for (int k = 0; k < 4; ++k)
    {
        residuePeak[k] = 0.0;
        // Drive 0 gives gain 1 and drive 100 gives 30 dB, about 31.6. The gain is never zero for a
        // finite drive in range, which the division by it below relies on.
        gain[k] = std::pow (10.0, 0.3 * plan.drive[k] / 20.0);
    }
    for (int c = 0; c < 2; ++c)
        for (auto& s : state.shapers[c])
            s.setBias (plan.bias);

    double bandData[2][4][chunk];
    for (int start = 0; start < numSamples; start += chunk)
    {
        // 600 samples run as 256, 256 and 88. A pass holds at least one sample, so r[0] and
        // band[len - 1] exist.
        const int len = std::min (chunk, numSamples - start);

        // Split both channels at once.
        if (nc == 2)
        {
            double* const b0[4] = { bandData[0][0], bandData[0][1], bandData[0][2], bandData[0][3] };
            double* const b1[4] = { bandData[1][0], bandData[1][1], bandData[1][2], bandData[1][3] };
            state.crossover.processStereo (channels[0] + start, channels[1] + start, len, b0, b1);
        }
        else
        {
            const double* x = channels[0] + start;
            for (int i = 0; i < len; ++i)
            {
                const auto b = state.crossover.process (0, x[i]);
                for (int k = 0; k < 4; ++k)
                    bandData[0][k][i] = b[k];
            }
        }

        for (int c = 0; c < nc; ++c)
        {
            // Each band's residue first: the shaper over the chunk, then what it added at the
            // band's own scale and half-sample delay. Both passes run a register at a time.
            double residue[4][chunk];
            for (int k = 0; k < 4; ++k)
            {
                const double* band = bandData[c][k];
                const double g = gain[k];
                double* r = residue[k];
                for (int i = 0; i < len; ++i)
                    r[i] = band[i] * g;
                shapeBlock (state.shapers[c][k], r, len);
                // Dividing by the gain undoes the drive, and subtracting the mean of two
                // neighbouring samples removes the clean band. With a previous sample of 0.1 and a
                // current one of 0.2, a barely driven shaper gives back about 0.15, and 0.15 -
                // 0.15 leaves no residue. The first sample needs the neighbour kept from the pass
                // before.
                r[0] = r[0] / g - 0.5 * (band[0] + state.previousBand[c][k]);
                for (int i = 1; i < len; ++i)
                    r[i] = r[i] / g - 0.5 * (band[i] + band[i - 1]);
                // Saved only after r[0] has used the old value.
                state.previousBand[c][k] = band[len - 1];
            }

            // The four DC blockers side by side (independent recursions), then the bands and
            // their mixed-back harmonics summed in band order.
            DcBlocker blockers[4] = { state.dcBlockers[c][0], state.dcBlockers[c][1], state.dcBlockers[c][2], state.dcBlockers[c][3] };
            // Starts from the peaks so far, so the result covers both channels and all passes.
            double peaks[4] = { residuePeak[0], residuePeak[1], residuePeak[2], residuePeak[3] };
            const double* b0 = bandData[c][0];
            const double* b1 = bandData[c][1];
            const double* b2 = bandData[c][2];
            const double* b3 = bandData[c][3];
            double* x = channels[c] + start;
            for (int i = 0; i < len; ++i)
            {
                const double r0 = blockers[0].process (residue[0][i]);
                const double r1 = blockers[1].process (residue[1][i]);
                const double r2 = blockers[2].process (residue[2][i]);
                const double r3 = blockers[3].process (residue[3][i]);
                // With the running peak as first argument, a NaN residue compares false and leaves
                // the peak unchanged.
                peaks[0] = std::max (peaks[0], std::abs (r0));
                peaks[1] = std::max (peaks[1], std::abs (r1));
                peaks[2] = std::max (peaks[2], std::abs (r2));
                peaks[3] = std::max (peaks[3], std::abs (r3));
                x[i] = (((b0[i] + plan.mix[0] * r0) + (b1[i] + plan.mix[1] * r1)) + (b2[i] + plan.mix[2] * r2))
                       + (b3[i] + plan.mix[3] * r3);
            }
            for (int k = 0; k < 4; ++k)
            {
                // The loop ran on copies, so the recursions must be written back for the next pass
                // to continue them.
                state.dcBlockers[c][k] = blockers[k];
                residuePeak[k] = peaks[k];
            }
        }
    }

    // An overflowed state (enormous finite input) would stay NaN for good; start over instead.
    bool finite = true;
    // These values lie downstream of the crossover and the shapers, so a NaN passed on by either
    // shows up here.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            finite = finite && std::isfinite (state.dcBlockers[c][k].lastOutput) && std::isfinite (state.previousBand[c][k]);
    if (! finite)
    {
        // The rate is not known here, so the coefficient is kept. All eight blockers were prepared
        // for the same rate, so one copy serves them all.
        const double k = state.dcBlockers[0][0].coefficient;
        state.crossover.reset();
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < 4; ++b)
            {
                state.shapers[c][b].reset();
                state.dcBlockers[c][b].lastInput = state.dcBlockers[c][b].lastOutput = 0.0;
                state.dcBlockers[c][b].coefficient = k;
                state.previousBand[c][b] = 0.0;
            }
    }
}

} // namespace mavelo::bandexciter
