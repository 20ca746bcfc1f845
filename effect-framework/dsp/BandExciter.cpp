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
    const int nc = std::clamp (numChannels, 1, 2);
    double gain[4];
    for (int k = 0; k < 4; ++k)
    {
        residuePeak[k] = 0.0;
        gain[k] = std::pow (10.0, 0.3 * plan.drive[k] / 20.0);
    }
    for (int c = 0; c < 2; ++c)
        for (auto& s : state.shapers[c])
            s.setBias (plan.bias);

    double bandData[2][4][chunk];
    double shaped[chunk];
    for (int start = 0; start < numSamples; start += chunk)
    {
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
            double* x = channels[c] + start;
            std::fill (x, x + len, 0.0);
            for (int k = 0; k < 4; ++k)
            {
                const double* band = bandData[c][k];
                const double g = gain[k], m = plan.mix[k];
                for (int i = 0; i < len; ++i)
                    shaped[i] = band[i] * g;
                shapeBlock (state.shapers[c][k], shaped, len);

                DcBlocker blocker = state.dcBlockers[c][k];
                double previous = state.previousBand[c][k];
                double peak = residuePeak[k];
                for (int i = 0; i < len; ++i)
                {
                    // What the saturation added, at the band's own scale and half-sample delay.
                    const double residue = shaped[i] / g - 0.5 * (band[i] + previous);
                    previous = band[i];
                    const double r = blocker.process (residue);
                    peak = std::max (peak, std::abs (r));
                    x[i] += band[i] + m * r;
                }
                state.dcBlockers[c][k] = blocker;
                state.previousBand[c][k] = previous;
                residuePeak[k] = peak;
            }
        }
    }

    // An overflowed state (enormous finite input) would stay NaN for good; start over instead.
    bool finite = true;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            finite = finite && std::isfinite (state.dcBlockers[c][k].lastOutput) && std::isfinite (state.previousBand[c][k]);
    if (! finite)
    {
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
