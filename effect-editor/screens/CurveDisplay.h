#pragma once
// The screen of the curve products: a live analyser of the output over 20 Hz to 20 kHz, the
// 396 / 639 / 963 Hz anchor lines, per-band gain-reduction bars, marker lines or numbered
// handles, the curve the product publishes (its noise floor), the product's response curve on
// a +-27 dB scale and a row of meter chips.

#include "ScreenView.h"

#include <array>
#include <complex>
#include <vector>

namespace mavelo
{
class CurveDisplay : public ScreenView
{
public:
    static constexpr int numBands = 160;
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr float decayPerTick = 1.2f;    // dB
    static constexpr float startLevel = -120.0f;   // dB

    explicit CurveDisplay (MaveloProcessor& processorToShow);

    // One analyser step: a Hann-windowed 4096-point transform of the newest mid samples,
    // band peaks that rise at once and fall by 1.2 dB per tick.
    void tick() override;
    void paint (juce::Graphics& g) override;
    // The background with the frequency and level grids and the anchors under everything live.
    void paintStill (juce::Graphics& g) override;

    std::array<float, numBands> bandDb; // analyser band levels, dBFS

private:
    std::vector<std::complex<double>> fftData; // the transform's buffer, kept between ticks
};
} // namespace mavelo
