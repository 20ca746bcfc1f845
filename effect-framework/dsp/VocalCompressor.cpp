#include "VocalCompressor.h"
#include "ShaperBlock.h"
#include "VectorMath.h"
#include "VectorPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if MAVELO_X86_VECTORS
 #include <immintrin.h>
#endif

namespace mavelo::vocalcompressor
{

namespace
{
constexpr int gainChunk = 256; // gains of one pass of the detector, kept on the stack

struct TermConstants
{
    double threshold, slope, kneeSlope, liftScale, gateDb, approach; // kneeSlope = slope / 12
};

#if MAVELO_X86_VECTORS
typedef double Pair __attribute__ ((vector_size (2 * sizeof (double))));

inline Pair load (const double* p) noexcept
{
    Pair v;
    __builtin_memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (double* p, Pair v) noexcept { __builtin_memcpy (p, &v, sizeof (v)); }
#endif
inline void store (double* p, double v) noexcept { *p = v; }
#if MAVELO_X86_DISPATCH
typedef double Quad __attribute__ ((vector_size (4 * sizeof (double))));

__attribute__ ((always_inline)) inline void store (double* p, Quad v) noexcept
{
    __builtin_memcpy (p, &v, sizeof (v));
}
#endif

// The gain terms of a sample, or of a register of them (V = Pair), in selects rather than
// branches, with the largest compression, gate and lift so far in each lane.
template <class V>
struct GainTerms
{
    const TermConstants& k;
    V compression {}, gate {}, lift {};

    // The step into the smoother for levels in dB and the transient envelope's lead in dB.
    __attribute__ ((always_inline)) void step (V level, V leadDb, double* out) noexcept
    {
        const V zero {};
        const V lead = leadDb > 0.0 ? leadDb : zero;
        const V lifted = lead * k.liftScale;
        const V liftNow = lifted < 9.0 ? lifted : zero + 9.0;
        const V closing = 2.0 * (level - k.gateDb);
        const V gateGain = k.gateDb > level ? (closing > -40.0 ? closing : zero - 40.0) : zero;
        const V over = level + liftNow - k.threshold;
        const V inKnee = k.kneeSlope * ((over + 3.0) * (over + 3.0));
        const V above = over > 0.0 ? k.slope * over : zero;
        const V compGain = (over <= 3.0) & (-3.0 <= over) ? inKnee : above;

        compression = -compGain > compression ? -compGain : compression;
        gate = -gateGain > gate ? -gateGain : gate;
        lift = liftNow > lift ? liftNow : lift;
        store (out, k.approach * (gateGain + liftNow + compGain));
    }

    void reduceInto (VocalCompressorMeters& m) const noexcept
    {
        for (int l = 0; l < (int) (sizeof (V) / sizeof (double)); ++l)
        {
            m.compressionDb = std::max (m.compressionDb, lane (compression, l));
            m.gateDb = std::max (m.gateDb, lane (gate, l));
            m.liftDb = std::max (m.liftDb, lane (lift, l));
        }
    }

    static double lane (double v, int) noexcept { return v; }
#if MAVELO_X86_VECTORS
    static double lane (Pair v, int l) noexcept { return v[l]; }
#endif
#if MAVELO_X86_DISPATCH
    template <class W, class = decltype (W {}[3])>
    static double lane (W v, int l) noexcept { return v[l]; }
#endif
};

#if MAVELO_X86_DISPATCH
// For processors with AVX2 and FMA: the three followers in one register (level, lead, body), each
// step fused, so that the chain through env is one fused multiply-add and the pick; and the gain
// terms four samples to a register.

__attribute__ ((target ("avx2,fma"))) void runFollowersFused (VocalCompressorState& state, const double* in0,
                                                              const double* in1, int len, double* level, double* fast,
                                                              double* slow) noexcept
{
    EnvelopeFollower& l = state.level;
    EnvelopeFollower& f = state.fast;
    EnvelopeFollower& s = state.slow;
    const __m256d A = _mm256_set_pd (s.attackCoef, s.attackCoef, f.attackCoef, l.attackCoef);
    const __m256d R = _mm256_set_pd (s.releaseCoef, s.releaseCoef, f.releaseCoef, l.releaseCoef);
    const __m256d AI = _mm256_sub_pd (_mm256_set1_pd (1.0), A), RI = _mm256_sub_pd (_mm256_set1_pd (1.0), R);
    const __m256d lowest = _mm256_set1_pd (1e-12);
    __m256d E = _mm256_set_pd (s.env, s.env, f.env, l.env);
    for (int i = 0; i < len; ++i)
    {
        const double a0 = std::abs (in0[i]), a1 = std::abs (in1[i]);
        const __m256d P = _mm256_set1_pd (a0 < a1 ? a1 : a0);
        E = _mm256_max_pd (_mm256_fmadd_pd (E, A, _mm256_mul_pd (P, AI)), _mm256_fmadd_pd (E, R, _mm256_mul_pd (P, RI)));
        const __m256d floored = _mm256_max_pd (E, lowest);
        const __m128d low = _mm256_castpd256_pd128 (floored);
        _mm_storel_pd (level + i, low);
        _mm_storeh_pd (fast + i, low);
        _mm_storel_pd (slow + i, _mm256_extractf128_pd (floored, 1));
    }
    alignas (32) double env[4];
    _mm256_store_pd (env, E);
    l.env = env[0];
    f.env = env[1];
    s.env = env[2];
}

__attribute__ ((target ("avx2"))) void gainTermsWide (const TermConstants& terms, const double* levelDb,
                                                     const double* leadDb, double* out, int len,
                                                     VocalCompressorMeters& meters) noexcept
{
    GainTerms<Quad> quads { terms };
    int i = 0;
    for (; i + 4 <= len; i += 4)
    {
        Quad level, lead;
        __builtin_memcpy (&level, levelDb + i, sizeof (level));
        __builtin_memcpy (&lead, leadDb + i, sizeof (lead));
        quads.step (level, lead, out + i);
    }
    quads.reduceInto (meters);
    GainTerms<double> single { terms };
    for (; i < len; ++i)
        single.step (levelDb[i], leadDb[i], out + i);
    single.reduceInto (meters);
}

const bool fusedFollowers = processorHasAvx2AndFma();
const bool wideTerms = processorHasAvx2();
#endif

// The three followers over one chunk: level, the transient's lead and the slow body, each floored
// at 1e-12 for the logarithms. Each step is env k + peak (1 - k) for both coefficients, so that
// the chain through env is a multiply, an add and the pick; with the attack the faster of
// the two, as the compressor's times always have it, the pick is the larger step.
void runFollowers (VocalCompressorState& state, const double* in0, const double* in1, int len, double* level,
                   double* fast, double* slow) noexcept
{
    EnvelopeFollower& l = state.level;
    EnvelopeFollower& f = state.fast;
    EnvelopeFollower& s = state.slow;
    if (l.attackCoef <= l.releaseCoef && f.attackCoef <= f.releaseCoef && s.attackCoef <= s.releaseCoef)
    {
#if MAVELO_X86_DISPATCH
        if (fusedFollowers)
            return runFollowersFused (state, in0, in1, len, level, fast, slow);
#endif
        const double la = l.attackCoef, lr = l.releaseCoef, fa = f.attackCoef, fr = f.releaseCoef;
        const double sa = s.attackCoef, sr = s.releaseCoef;
        const double lai = 1.0 - la, lri = 1.0 - lr, fai = 1.0 - fa, fri = 1.0 - fr, sai = 1.0 - sa, sri = 1.0 - sr;
#if MAVELO_X86_VECTORS
        // Level and lead side by side in one register; the slow body beside them.
        const __m128d A = _mm_set_pd (fa, la), R = _mm_set_pd (fr, lr);
        const __m128d AI = _mm_set_pd (fai, lai), RI = _mm_set_pd (fri, lri), lowest = _mm_set1_pd (1e-12);
        __m128d E = _mm_set_pd (f.env, l.env);
        double se = s.env;
        for (int i = 0; i < len; ++i)
        {
            const double a0 = std::abs (in0[i]), a1 = std::abs (in1[i]);
            const double p = a0 < a1 ? a1 : a0;
            const __m128d P = _mm_set1_pd (p);
            E = _mm_max_pd (_mm_add_pd (_mm_mul_pd (E, A), _mm_mul_pd (P, AI)),
                            _mm_add_pd (_mm_mul_pd (E, R), _mm_mul_pd (P, RI)));
            se = std::max (se * sa + p * sai, se * sr + p * sri);
            const __m128d floored = _mm_max_pd (E, lowest);
            _mm_storel_pd (level + i, floored);
            _mm_storeh_pd (fast + i, floored);
            slow[i] = std::max (se, 1e-12);
        }
        const double le = _mm_cvtsd_f64 (E), fe = _mm_cvtsd_f64 (_mm_unpackhi_pd (E, E));
#else
        double le = l.env, fe = f.env, se = s.env;
        for (int i = 0; i < len; ++i)
        {
            const double a0 = std::abs (in0[i]), a1 = std::abs (in1[i]);
            const double p = a0 < a1 ? a1 : a0;
            le = std::max (le * la + p * lai, le * lr + p * lri);
            fe = std::max (fe * fa + p * fai, fe * fr + p * fri);
            se = std::max (se * sa + p * sai, se * sr + p * sri);
            level[i] = std::max (le, 1e-12);
            fast[i] = std::max (fe, 1e-12);
            slow[i] = std::max (se, 1e-12);
        }
#endif
        l.env = le;
        f.env = fe;
        s.env = se;
        return;
    }
    for (int i = 0; i < len; ++i)
    {
        const double p = std::max (std::abs (in0[i]), std::abs (in1[i]));
        level[i] = std::max (l.process (p), 1e-12);
        fast[i] = std::max (f.process (p), 1e-12);
        slow[i] = std::max (s.process (p), 1e-12);
    }
}

// Whether every sample of a run is a zero of either sign (the sign bit shifted out), sixteen
// samples at a time, so that sound answers at its first few.
bool allZero (const double* x, int n) noexcept
{
    for (int start = 0; start < n; start += 16)
    {
        std::uint64_t bits = 0;
        for (int i = start, end = std::min (n, start + 16); i < end; ++i)
        {
            std::uint64_t b;
            std::memcpy (&b, x + i, sizeof (b));
            bits |= b << 1;
        }
        if (bits != 0)
            return false;
    }
    return true;
}
} // namespace

void reset (VocalCompressorState& state) noexcept
{
    state.fast.reset();
    state.slow.reset();
    state.level.reset();
    state.smoothedGainDb = 0.0;
    state.clipper[0].reset();
    state.clipper[1].reset();
}

VocalCompressorMeters process (const VocalCompressorSettings& settings, VocalCompressorState& state,
                               double sampleRate, double** channels, int numChannels, int numSamples) noexcept
{
    const double fs = sampleRate;
    VocalCompressorCoefficients local;
    VocalCompressorCoefficients& c = state.coefficients != nullptr ? *state.coefficients : local;
    const double threshold = thresholdFor (settings.compressPercent);
    const double slope = slopeFor (ratioFor (settings.compressPercent));
    if (! (c.releaseMs == settings.releaseMs && c.ceilingDb == settings.ceilingDb && c.trimDb == settings.trimDb
           && c.compressPercent == settings.compressPercent && c.sampleRate == fs))
    {
        c.releaseMs = settings.releaseMs;
        c.ceilingDb = settings.ceilingDb;
        c.trimDb = settings.trimDb;
        c.compressPercent = settings.compressPercent;
        c.sampleRate = fs;
        state.fast.setTimes (0.0005, 0.03, fs);
        state.slow.setTimes (0.025, 0.25, fs);
        state.level.setTimes (0.003, 0.001 * settings.releaseMs, fs);
        c.fastAttack = state.fast.attackCoef;
        c.fastRelease = state.fast.releaseCoef;
        c.slowAttack = state.slow.attackCoef;
        c.slowRelease = state.slow.releaseCoef;
        c.levelAttack = state.level.attackCoef;
        c.levelRelease = state.level.releaseCoef;
        const double makeupDb = -0.3 * kneeGainDb (-12.0 - threshold, slope);
        c.ceilingGain = std::pow (10.0, settings.ceilingDb / 20.0);
        // Make-up and trim, and the step into the clipper's unit range, in one factor.
        c.inputScale = std::pow (10.0, (makeupDb + settings.trimDb) / 20.0) / c.ceilingGain;
        c.smoothing = std::exp (-1.0 / (0.002 * fs));
    }
    else
    {
        state.fast.attackCoef = c.fastAttack;
        state.fast.releaseCoef = c.fastRelease;
        state.slow.attackCoef = c.slowAttack;
        state.slow.releaseCoef = c.slowRelease;
        state.level.attackCoef = c.levelAttack;
        state.level.releaseCoef = c.levelRelease;
    }
    const double ceilingGain = c.ceilingGain;
    const double inputScale = c.inputScale;
    const double smoothing = c.smoothing;
    const double approach = 1.0 - smoothing;
    const double liftScale = std::max (0.0, settings.energyPercent / 100.0 * 0.6);
    const double gateDb = settings.gateDb;
    const int nc = std::clamp (numChannels, 1, 2);

    const TermConstants terms { threshold, slope, slope / 12.0, liftScale, gateDb, approach };
    VocalCompressorMeters meters;
    double gains[gainChunk];
    double quietBelow = 0.0; // the level under which silence settles, taken when first needed

    for (int start = 0; start < numSamples; start += gainChunk)
    {
        const int len = std::min (gainChunk, numSamples - start);

        // One gain per sample for all channels, in passes: the followers and the smoother are
        // cheap recurrences, while the logarithms and exponentials between them depend on
        // nothing but their own sample and run vectorised.
        const double* in0 = channels[0] + start;
        const double* in1 = channels[nc - 1] + start;
        double levelLinear[gainChunk], leadLinear[gainChunk], levelDb[gainChunk], leadDb[gainChunk];
        runFollowers (state, in0, in1, len, levelLinear, leadLinear, levelDb);

        // Digital silence with the clippers at rest and the level well under the gate's floor and
        // the knee, the transient envelope not above the body: every sample's terms are then the
        // gate's -40 dB alone, and the clippers' outputs zeros, so the logarithms, the gains and
        // the clippers are skipped (the followers and the smoother still run, to the bit).
        bool settled = allZero (in0, len) && (nc == 1 || allZero (in1, len));
        for (int c = 0; c < nc; ++c)
            settled = settled && state.clipper[c].lastInput == 0.0;
        if (settled)
        {
            if (! (quietBelow > 0.0)) // a margin of 0.01 dB over the logarithms' rounding
                quietBelow = std::pow (10.0, (std::min (gateDb - 20.0, threshold - 3.0) - 0.01) / 20.0);
            bool below = true;
            for (int i = 0; i < len; ++i)
                below = below & (levelLinear[i] < quietBelow) & (leadLinear[i] <= levelDb[i]);
            settled = below;
        }

        int i = 0;
        if (settled)
        {
            const double step = approach * (-40.0 + 0.0 + 0.0);
            for (i = 0; i < len; ++i)
                leadLinear[i] = step;
            meters.gateDb = std::max (meters.gateDb, 40.0);
        }
        else
        {
            // How far the transient envelope leads: the divisions in a pass of their own, side by side.
            for (i = 0; i < len; ++i)
                leadLinear[i] /= levelDb[i];
            vectormath::linearToDb (levelLinear, levelDb, len);
            vectormath::linearToDb (leadLinear, leadDb, len);

            // The gain terms, each stored as its step into the smoother, (1 - smoothing) target.
            i = 0;
#if MAVELO_X86_DISPATCH
            if (wideTerms)
                gainTermsWide (terms, levelDb, leadDb, leadLinear, len, meters);
            else
#endif
            {
#if MAVELO_X86_VECTORS
            GainTerms<Pair> pairs { terms };
            for (; i + 2 <= len; i += 2)
                pairs.step (load (levelDb + i), load (leadDb + i), leadLinear + i);
            pairs.reduceInto (meters);
#endif
            GainTerms<double> single { terms };
            for (; i < len; ++i)
                single.step (levelDb[i], leadDb[i], leadLinear + i);
            single.reduceInto (meters);
            }
        }

        // The 2 ms smoother, s = smoothing s + step, four samples a step along the chain: the
        // fourth sample's value from the one before the four, the others beside it.
        double smoothed = state.smoothedGainDb;
        const double k1 = smoothing, k2 = k1 * k1, k3 = k2 * k1, k4 = k2 * k2;
        for (i = 0; i + 4 <= len; i += 4)
        {
            const double a = leadLinear[i], ab = k1 * a + leadLinear[i + 1];
            const double abc = k1 * ab + leadLinear[i + 2], abcd = k1 * abc + leadLinear[i + 3];
            levelLinear[i] = k1 * smoothed + a;
            levelLinear[i + 1] = k2 * smoothed + ab;
            levelLinear[i + 2] = k3 * smoothed + abc;
            smoothed = k4 * smoothed + abcd;
            levelLinear[i + 3] = smoothed;
        }
        for (; i < len; ++i)
            levelLinear[i] = smoothed = smoothing * smoothed + leadLinear[i];
        state.smoothedGainDb = smoothed;

        if (settled)
        {
            // The clippers' midpoint at rest is 0, whatever the gain; their state stays.
            for (int c = 0; c < nc; ++c)
            {
                state.clipper[c].lastInput = channels[c][start + len - 1];
                std::fill (channels[c] + start, channels[c] + start + len, 0.0);
            }
            continue;
        }

        vectormath::dbToLinear (levelLinear, gains, len, inputScale);

        // The soft ceiling of each channel, a block of samples at a time.
        for (int c = 0; c < nc; ++c)
            shapeBlockScaled (state.clipper[c], channels[c] + start, len, gains, ceilingGain);
    }

    // Should the state still overflow (finite but enormous double input), the followers or the
    // smoother would stay stuck on NaN for good; start them over instead.
    if (! (std::isfinite (state.level.env) && std::isfinite (state.fast.env) && std::isfinite (state.slow.env)
           && std::isfinite (state.smoothedGainDb)))
        reset (state);

    return meters;
}

} // namespace mavelo::vocalcompressor
