#include "Hollisar.h"
#include "dsp/VectorPaths.h"

#include <cmath>

namespace mavelo
{

namespace
{
constexpr float bandMinHz[Hollisar::numBands] = { 20.0f, 40.0f, 40.0f, 40.0f, 200.0f, 1000.0f };
constexpr float bandMaxHz[Hollisar::numBands] = { 1000.0f, 8000.0f, 8000.0f, 8000.0f, 20000.0f, 20000.0f };
constexpr float bandDefaultHz[Hollisar::numBands] = { 39.6f, 396.0f, 639.0f, 963.0f, 3960.0f, 9630.0f };
constexpr float bandDefaultQ[Hollisar::numBands] = { 0.7f, 1.0f, 1.0f, 1.0f, 1.0f, 0.7f };

// rawValues indices
constexpr int freqIndex (int band) { return 3 * band; }
constexpr int gainIndex (int band) { return 3 * band + 1; }
constexpr int qIndex (int band) { return 3 * band + 2; }
constexpr int lowCutIndex = 18;
constexpr int outIndex = 19;

PluginSpec buildSpec()
{
    PluginSpec s;
    s.name = "HOLLISAR";
    s.slug = "hollisar";
    s.kind = "six-band equaliser";
    s.tagline = "juicy bells on the 3-6-9 grid";
    s.colours = { 0xFFFF4F7Bu, 0xFF3ED16Bu, 0xFF1B1030u, 0xFF1A7A34u, 0xFF1B1030u, 0xFF2A0D18u };
    s.displayKind = DisplayKind::curve;
    s.groups = { "Low Shelf", "Bell 2", "Bell 3", "Bell 4", "Bell 5", "High Shelf", "Global" };

    for (int b = 0; b < Hollisar::numBands; ++b)
    {
        const juce::String n (b + 1);
        // The frequency control's middle sits at the geometric mean of its range.
        const float centre = std::sqrt (bandMinHz[b] * bandMaxHz[b]);
        s.params.push_back (makeParam ("f" + n, "Freq", "Hz", b, 0, bandMinHz[b], bandMaxHz[b], bandDefaultHz[b], centre));
        s.params.push_back (makeParam ("g" + n, "Gain", "dB", b, 1, -18.0f, 18.0f, 0.0f, 0.0f));
        s.params.push_back (makeParam ("q" + n, "Q", "", b, 2, 0.2f, 8.0f, bandDefaultQ[b], 1.2f));
    }
    s.params.push_back (makeParam ("hp", "Low Cut", "Hz", 6, 0, 10.0f, 500.0f, 10.0f, 60.0f));
    s.params.push_back (makeParam ("out", "Output", "dB", 6, 1, -18.0f, 18.0f, 0.0f, 0.0f));

    s.numberedMarkers = true;

    s.programs[0] = { { "g1", -2.0f }, { "g2", -2.0f }, { "g5", 1.5f }, { "g6", 3.0f }, { "hp", 40.0f } };
    s.programs[1] = { { "g1", 4.0f }, { "f1", 60.0f }, { "g2", -3.0f }, { "g5", -1.5f }, { "g6", -2.0f } };
    s.programs[2] = { { "hp", 90.0f }, { "g2", -4.0f }, { "q2", 2.0f }, { "g4", 2.0f }, { "g5", 3.0f }, { "f5", 3000.0f } };
    s.programs[3] = { { "hp", 120.0f }, { "g3", -2.0f }, { "g5", 2.5f }, { "f5", 5000.0f }, { "g6", 4.5f }, { "f6", 12000.0f } };
    s.programs[4] = { { "g1", 2.0f }, { "g3", -1.5f }, { "g4", -1.5f }, { "g6", 2.0f }, { "hp", 30.0f } };
    s.programs[5] = { { "g6", 6.0f }, { "f6", 14000.0f }, { "g5", 2.0f }, { "q5", 0.6f }, { "g2", -3.0f } };
    s.programs[6] = { { "g2", 3.0f },    { "g3", 6.0f }, { "g4", 9.0f }, { "q2", 3.96f }, { "q3", 6.39f },
                      { "q4", 9.63f },   { "g1", -3.0f }, { "g6", 3.0f }, { "hp", 36.9f } };
    return s;
}

bool isFinite (double x) noexcept { return std::isfinite (x); }
} // namespace

const PluginSpec& Hollisar::makeSpec()
{
    static const PluginSpec spec = buildSpec();
    return spec;
}

Hollisar::Hollisar() : MaveloProcessor (makeSpec()) {}

Hollisar::~Hollisar() = default;

void Hollisar::readParameters()
{
    auto raw = [this] (int i) { return (double) rawValues[(size_t) i]->load (std::memory_order_relaxed); };
    for (int b = 0; b < numBands; ++b)
    {
        bandHz[(size_t) b] = raw (freqIndex (b));
        gainDb[(size_t) b] = raw (gainIndex (b));
        bandQ[(size_t) b] = raw (qIndex (b));
    }
    lowCutHz = raw (lowCutIndex);
    outDb = raw (outIndex);
}

BiquadCoefficients Hollisar::bandDesign (int band, double freqHz, double q, double gain, double fs) noexcept
{
    const double f = designFrequency (freqHz, fs);
    if (band == 0)
        return mavelo::lowShelf (f, q, gain, fs);
    if (band == numBands - 1)
        return mavelo::highShelf (f, q, gain, fs);
    return mavelo::peaking (f, q, gain, fs);
}

BiquadCoefficients Hollisar::lowCutDesign (double lowCut, double fs) noexcept
{
    return mavelo::highPass (designFrequency (std::max (10.0, lowCut), fs), butterworthQ, fs);
}

void Hollisar::prepare (double newSampleRate, int)
{
    readParameters();
    sampleRate = newSampleRate;
    for (auto& channel : sections)
        for (auto& s : channel)
            s.reset();
}

void Hollisar::designSections() noexcept
{
    std::array<double, 3 * numBands + 1> wanted;
    for (int b = 0; b < numBands; ++b)
    {
        wanted[(size_t) (3 * b)] = bandHz[(size_t) b];
        wanted[(size_t) (3 * b + 1)] = gainDb[(size_t) b];
        wanted[(size_t) (3 * b + 2)] = bandQ[(size_t) b];
    }
    wanted[3 * numBands] = lowCutHz;
    // The designs are a pure function of these figures, so unchanged figures keep them.
    if (wanted == designedFor && designedRate == sampleRate)
        return;
    designedFor = wanted;
    designedRate = sampleRate;

    for (int b = 0; b < numBands; ++b)
    {
        const auto c = bandDesign (b, bandHz[(size_t) b], bandQ[(size_t) b], gainDb[(size_t) b], sampleRate);
        sections[0][b].setCoefficients (c);
        sections[1][b].setCoefficients (c);
    }
    const auto cut = lowCutDesign (lowCutHz, sampleRate);
    for (auto& channel : sections)
    {
        channel[lowCutStage1].setCoefficients (cut);
        channel[lowCutStage2].setCoefficients (cut);
    }
}

namespace
{
#if MAVELO_X86_VECTORS
// Left and right side by side in one register: both channels' recursions run in the same
// instructions, which halves the work and keeps the pipeline full.
typedef double Stereo __attribute__ ((vector_size (16)));
#endif

template <typename Lane>
struct Lanes;

template <>
struct Lanes<double>
{
    static double load (double** x, int i) noexcept { return x[0][i]; }
    static void store (double** x, int i, double v) noexcept { x[0][i] = v; }
    static double state (Biquad* const* s, int k, bool second) noexcept { return second ? s[2 * k]->s2 : s[2 * k]->s1; }
    static void keep (Biquad* const* s, int k, double v1, double v2) noexcept { s[2 * k]->s1 = v1; s[2 * k]->s2 = v2; }
};

#if MAVELO_X86_VECTORS
template <>
struct Lanes<Stereo>
{
    static Stereo load (double** x, int i) noexcept { return Stereo { x[0][i], x[1][i] }; }
    static void store (double** x, int i, Stereo v) noexcept { x[0][i] = v[0]; x[1][i] = v[1]; }
    static Stereo state (Biquad* const* s, int k, bool second) noexcept
    {
        return second ? Stereo { s[2 * k]->s2, s[2 * k + 1]->s2 } : Stereo { s[2 * k]->s1, s[2 * k + 1]->s1 };
    }
    static void keep (Biquad* const* s, int k, Stereo v1, Stereo v2) noexcept
    {
        s[2 * k]->s1 = v1[0]; s[2 * k + 1]->s1 = v1[1];
        s[2 * k]->s2 = v2[0]; s[2 * k + 1]->s2 = v2[1];
    }
};
#endif

// N cascaded sections over a chunk, all inside one sample loop so that the sections' recursions
// overlap; states stay in registers. s holds, per section, the left and the right Biquad (the
// right one unused for a mono chunk); both channels share the left one's coefficients.
template <typename Lane, int N>
void runCascade (Biquad* const* s, double** x, int n) noexcept
{
    double b0[N], b1[N], b2[N], a1[N], a2[N];
    Lane s1[N], s2[N];
    for (int k = 0; k < N; ++k)
    {
        b0[k] = s[2 * k]->b0; b1[k] = s[2 * k]->b1; b2[k] = s[2 * k]->b2;
        a1[k] = s[2 * k]->a1; a2[k] = s[2 * k]->a2;
        s1[k] = Lanes<Lane>::state (s, k, false);
        s2[k] = Lanes<Lane>::state (s, k, true);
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
        Lanes<Lane>::keep (s, k, s1[k], s2[k]);
}

// Runs `count` sections in groups of at most four (more would not fit the registers).
template <typename Lane>
void runSections (Biquad* const* s, int count, double** x, int n) noexcept
{
    while (count > 0)
    {
        const int group = std::min (count, 4);
        switch (group)
        {
            case 1: runCascade<Lane, 1> (s, x, n); break;
            case 2: runCascade<Lane, 2> (s, x, n); break;
            case 3: runCascade<Lane, 3> (s, x, n); break;
            default: runCascade<Lane, 4> (s, x, n); break;
        }
        s += 2 * group;
        count -= group;
    }
}

// A state that overflowed (a huge input) would keep the channel silent until the next prepare.
inline void clearIfNotFinite (Biquad& s) noexcept
{
    if (! (isFinite (s.s1) && isFinite (s.s2)))
        s.reset();
}
} // namespace

void Hollisar::process (double** channels, int numChannels, int numSamples)
{
    readParameters();
    designSections();
    const double g = std::pow (10.0, 0.05 * outDb);
    if (numChannels < 1 || numSamples < 1)
        return;
    numChannels = std::min (numChannels, 2);

    // Signal order: low cut (when on), low shelf, bells, high shelf; a band at exactly 0 dB
    // is skipped and its state waits for it.
    int order[numSections];
    int count = 0;
    if (lowCutHz > lowCutOnAbove)
    {
        order[count++] = lowCutStage1;
        order[count++] = lowCutStage2;
    }
    for (int b = 0; b < numBands; ++b)
        if (gainDb[(size_t) b] != 0.0)
            order[count++] = b;

    Biquad* chain[2 * numSections] = {};
    for (int k = 0; k < count; ++k)
    {
        chain[2 * k] = &sections[0][order[k]];
        chain[2 * k + 1] = &sections[1][order[k]];
    }
    if (numChannels == 2)
    {
#if MAVELO_X86_VECTORS
        runSections<Stereo> (chain, count, channels, numSamples);
#else
        // The plain C++ twin: each channel through its own sections in turn.
        runSections<double> (chain, count, channels, numSamples);
        Biquad* right[2 * numSections] = {};
        for (int k = 0; k < count; ++k)
            right[2 * k] = right[2 * k + 1] = chain[2 * k + 1];
        runSections<double> (right, count, channels + 1, numSamples);
#endif
    }
    else
        runSections<double> (chain, count, channels, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        for (int k = 0; k < count; ++k)
            clearIfNotFinite (sections[c][order[k]]);
        if (g != 1.0)
        {
            double* x = channels[c];
            for (int i = 0; i < numSamples; ++i)
                x[i] *= g;
        }
    }
}

bool Hollisar::hasResponseCurve() const { return true; }

double Hollisar::responseDb (double freqHz) const
{
    // Live parameters, so the curve follows the knobs while no audio runs.
    auto raw = [this] (int i) { return (double) rawValues[(size_t) i]->load (std::memory_order_relaxed); };
    const double fs = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    double sum = 0.0;
    for (int b = 0; b < numBands; ++b)
    {
        const double gain = raw (gainIndex (b));
        if (gain != 0.0)
            sum += biquadMagnitudeDb (bandDesign (b, raw (freqIndex (b)), raw (qIndex (b)), gain, fs), freqHz, fs);
    }
    const double lowCut = raw (lowCutIndex);
    if (lowCut > lowCutOnAbove)
        sum += 2.0 * biquadMagnitudeDb (lowCutDesign (lowCut, fs), freqHz, fs);
    return sum + raw (outIndex);
}

std::vector<double> Hollisar::curveMarkers() const
{
    std::vector<double> markers;
    markers.reserve (numBands);
    for (int b = 0; b < numBands; ++b)
        markers.push_back ((double) rawValues[(size_t) freqIndex (b)]->load (std::memory_order_relaxed));
    return markers;
}

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::Hollisar();
}
