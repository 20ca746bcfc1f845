/*
 * Runs up to two channels through an optional two-stage low cut, a low shelf, four bells and a
 * high shelf, then applies the output gain. Each block takes a snapshot of the parameters,
 * redesigns the filters if a figure or the sample rate changed, and runs just the sections that
 * are switched on. The response curve uses the same design functions but loads the parameters
 * itself, so it depends on no processed block. Filter coefficients are shared by both channels,
 * while each channel keeps its own filter state.
 */
#include "Hollisar.h"
#include "dsp/BiquadCascade.h"

#include <cmath>

namespace mavelo
{

namespace
{
// Indexed by band from 0: the low shelf comes first, the bells are 1 to 4 and the high shelf is
// last. All four tables must keep this order.
constexpr float bandMinHz[Hollisar::numBands] = { 20.0f, 40.0f, 40.0f, 40.0f, 200.0f, 1000.0f };
constexpr float bandMaxHz[Hollisar::numBands] = { 1000.0f, 8000.0f, 8000.0f, 8000.0f, 20000.0f, 20000.0f };
constexpr float bandDefaultHz[Hollisar::numBands] = { 39.6f, 396.0f, 639.0f, 963.0f, 3960.0f, 9630.0f };
constexpr float bandDefaultQ[Hollisar::numBands] = { 0.7f, 1.0f, 1.0f, 1.0f, 1.0f, 0.7f };

// rawValues indices
constexpr int freqIndex (int band) { return 3 * band; }
// Parameters lie in threes per band, so the gain of band 4 is raw value 3 * 4 + 1 = 13.
constexpr int gainIndex (int band) { return 3 * band + 1; }
constexpr int qIndex (int band) { return 3 * band + 2; }
// Six bands of three take 0 to 17, which puts the two global controls at 18 and 19. These indices
// hold only while buildSpec pushes the parameters in the same order.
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
    // The band number doubles as the group index in the loop below, so the six band names must
    // come first and Global must stay at 6.
    s.groups = { "Low Shelf", "Bell 2", "Bell 3", "Bell 4", "Bell 5", "High Shelf", "Global" };

    for (int b = 0; b < Hollisar::numBands; ++b)
    {
        // Ids count from 1 while bands count from 0: "g5" in a program is the gain of band 4.
        const juce::String n (b + 1);
        // The frequency control's middle sits at the geometric mean of its range.
        const float centre = std::sqrt (bandMinHz[b] * bandMaxHz[b]);
        // For the low shelf the centre is sqrt (20 * 1000), about 141 Hz.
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
    // Built once, on the first call; the language makes that initialisation thread-safe, and later
    // calls return the same object.
    static const PluginSpec spec = buildSpec();
    return spec;
}

Hollisar::Hollisar() : MaveloProcessor (makeSpec()) {}

Hollisar::~Hollisar() = default;

// Copies the parameters into plain members so that one block works with one set of figures. The
// loads are independent, so a snapshot taken while several controls move can mix old and new
// values.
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

// Both the audio path and the drawn curve get their band filters here, which keeps the two in
// agreement. The band's position alone picks the filter type.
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
    // One stage of the low cut; the caller applies the same design twice in series.
    return mavelo::highPass (designFrequency (std::max (10.0, lowCut), fs), butterworthQ, fs);
}

void Hollisar::prepare (double newSampleRate, int)
{
    // No filter is designed here: the next process call compares the rate with designedRate and
    // redesigns if it differs. Clearing the states keeps the tail of earlier audio out of the new
    // run.
    readParameters();
    sampleRate = newSampleRate;
    for (auto& channel : sections)
        for (auto& s : channel)
            s.reset();
}

void Hollisar::designSections() noexcept
{
    // Three figures per band plus the low cut: band 5's Q lands at 17 and the cut at 18. Output
    // gain is left out because no filter depends on it.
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
        // One changed figure redesigns every band, including those at 0 dB, so a skipped band
        // already has current coefficients when its gain moves.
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
// A state that overflowed (a huge input) would keep the channel silent until the next prepare.
inline void clearIfNotFinite (Biquad& s) noexcept
{
    // The test fails for NaN as well as infinity, and one bad state clears both.
    if (! (isFinite (s.s1) && isFinite (s.s2)))
        s.reset();
}
} // namespace

void Hollisar::process (double** channels, int numChannels, int numSamples)
{
    // The snapshot must come before the design, which reads the members it fills. Both precede the
    // early return, so an empty block still updates the filters.
    readParameters();
    designSections();
    // Decibels to a linear factor: 6 dB gives about 1.995 and -18 dB about 0.126.
    const double g = std::pow (10.0, 0.05 * outDb);
    if (numChannels < 1 || numSamples < 1)
        return;
    // There are filter states for two channels; further channels pass through untouched, without
    // the output gain.
    numChannels = std::min (numChannels, 2);

    // Signal order: low cut (when on), low shelf, bells, high shelf; a band at exactly 0 dB
    // is skipped and its state waits for it.
    int order[numSections];
    // Packs the active section indices without gaps. With the low cut on and gain on bands 1 and
    // 4, order holds the two cut stages, 1 and 4, and count is 4.
    int count = 0;
    if (lowCutHz > lowCutOnAbove)
    {
        order[count++] = lowCutStage1;
        order[count++] = lowCutStage2;
    }
    for (int b = 0; b < numBands; ++b)
        if (gainDb[(size_t) b] != 0.0)
            order[count++] = b;

    Biquad* left[numSections] = {};
    Biquad* right[numSections] = {};
    for (int k = 0; k < count; ++k)
    {
        // The pointers address the stored sections, so filter state carries over to the next
        // block. The right side is filled even for mono input.
        left[k] = &sections[0][order[k]];
        right[k] = &sections[1][order[k]];
    }
    runBiquadCascade (left, right, count, channels, numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        // Only sections that ran in this block are checked, for the channels in use.
        for (int k = 0; k < count; ++k)
            clearIfNotFinite (sections[c][order[k]]);
        // At 0 dB the power is exactly 1.0, so the multiplication can be skipped.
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
    // Before a host has set a rate, the curve is drawn as if at 48 kHz.
    const double fs = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    // Sections in series multiply their magnitudes, so their decibels add: bands giving 3 and 2 dB
    // at a frequency with the output at -1 dB read 4 dB.
    double sum = 0.0;
    for (int b = 0; b < numBands; ++b)
    {
        const double gain = raw (gainIndex (b));
        if (gain != 0.0)
            sum += biquadMagnitudeDb (bandDesign (b, raw (freqIndex (b)), raw (qIndex (b)), gain, fs), freqHz, fs);
    }
    const double lowCut = raw (lowCutIndex);
    // Doubled because the signal passes two identical stages, under the same switch-on condition
    // as in process.
    if (lowCut > lowCutOnAbove)
        sum += 2.0 * biquadMagnitudeDb (lowCutDesign (lowCut, fs), freqHz, fs);
    return sum + raw (outIndex);
}

std::vector<double> Hollisar::curveMarkers() const
{
    std::vector<double> markers;
    markers.reserve (numBands);
    // Every band gets a marker in band order, even at 0 dB, so a marker's position in the list
    // stays its band number.
    for (int b = 0; b < numBands; ++b)
        markers.push_back ((double) rawValues[(size_t) freqIndex (b)]->load (std::memory_order_relaxed));
    return markers;
}

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::Hollisar();
}
