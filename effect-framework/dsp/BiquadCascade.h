#pragma once

// A chain of Biquad sections run over a block of one or two channels, the sections' recursions
// interleaved inside one sample loop and the two channels side by side in one register. Each
// section of each channel sees the same operations in the same order as Biquad::process called
// sample by sample, so the results are those of the plain per-sample loop to the bit.

#include "DspBlocks.h"

#include <algorithm>

namespace mavelo
{

namespace cascade
{
typedef double Stereo __attribute__ ((vector_size (16)));

template <typename Lane>
struct Lanes;

template <>
struct Lanes<double>
{
    static double load (double* const* x, int i) noexcept { return x[0][i]; }
    static void store (double* const* x, int i, double v) noexcept { x[0][i] = v; }
    static double s1 (Biquad* const* l, Biquad* const*, int k) noexcept { return l[k]->s1; }
    static double s2 (Biquad* const* l, Biquad* const*, int k) noexcept { return l[k]->s2; }
    static void keep (Biquad* const* l, Biquad* const*, int k, double v1, double v2) noexcept
    {
        l[k]->s1 = v1;
        l[k]->s2 = v2;
    }
};

template <>
struct Lanes<Stereo>
{
    static Stereo load (double* const* x, int i) noexcept { return Stereo { x[0][i], x[1][i] }; }
    static void store (double* const* x, int i, Stereo v) noexcept { x[0][i] = v[0]; x[1][i] = v[1]; }
    static Stereo s1 (Biquad* const* l, Biquad* const* r, int k) noexcept { return Stereo { l[k]->s1, r[k]->s1 }; }
    static Stereo s2 (Biquad* const* l, Biquad* const* r, int k) noexcept { return Stereo { l[k]->s2, r[k]->s2 }; }
    static void keep (Biquad* const* l, Biquad* const* r, int k, Stereo v1, Stereo v2) noexcept
    {
        l[k]->s1 = v1[0]; r[k]->s1 = v1[1];
        l[k]->s2 = v2[0]; r[k]->s2 = v2[1];
    }
};

// N sections in series; both channels use the left sections' coefficients.
template <typename Lane, int N>
void run (Biquad* const* left, Biquad* const* right, double* const* x, int n) noexcept
{
    double b0[N], b1[N], b2[N], a1[N], a2[N];
    Lane s1[N], s2[N];
    for (int k = 0; k < N; ++k)
    {
        b0[k] = left[k]->b0; b1[k] = left[k]->b1; b2[k] = left[k]->b2;
        a1[k] = left[k]->a1; a2[k] = left[k]->a2;
        s1[k] = Lanes<Lane>::s1 (left, right, k);
        s2[k] = Lanes<Lane>::s2 (left, right, k);
    }
    for (int i = 0; i < n; ++i)
    {
        Lane v = Lanes<Lane>::load (x, i);
        for (int k = 0; k < N; ++k)
        {
            const Lane y = b0[k] * v + s1[k];
            s1[k] = b1[k] * v - a1[k] * y + s2[k];
            s2[k] = b2[k] * v - a2[k] * y;
            v = y;
        }
        Lanes<Lane>::store (x, i, v);
    }
    for (int k = 0; k < N; ++k)
        Lanes<Lane>::keep (left, right, k, s1[k], s2[k]);
}

template <typename Lane>
void runGroups (Biquad* const* left, Biquad* const* right, int count, double* const* x, int n) noexcept
{
    // At most four sections per pass: more states than that no longer fit the registers.
    while (count > 0)
    {
        const int group = std::min (count, 4);
        switch (group)
        {
            case 1: run<Lane, 1> (left, right, x, n); break;
            case 2: run<Lane, 2> (left, right, x, n); break;
            case 3: run<Lane, 3> (left, right, x, n); break;
            default: run<Lane, 4> (left, right, x, n); break;
        }
        left += group;
        right += group;
        count -= group;
    }
}
} // namespace cascade

// Runs `count` sections in series over channel 0 (left[k]) and, with two channels, channel 1
// (right[k]); the right sections must carry the same coefficients as the left ones. With one
// channel the right sections are not touched.
inline void runBiquadCascade (Biquad* const* left, Biquad* const* right, int count, double* const* channels,
                              int numChannels, int numSamples) noexcept
{
    if (count <= 0 || numSamples <= 0)
        return;
    if (numChannels >= 2)
        cascade::runGroups<cascade::Stereo> (left, right, count, channels, numSamples);
    else
        cascade::runGroups<double> (left, right, count, channels, numSamples);
}

} // namespace mavelo
