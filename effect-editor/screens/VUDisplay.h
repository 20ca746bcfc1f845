#pragma once
// The compressors' screen: a cream moving-needle gain-reduction meter on a 20 dB scale and a
// column of readouts, one per meter label.

#include "ScreenView.h"

namespace mavelo
{
class VUDisplay : public ScreenView
{
public:
    static constexpr float attack = 0.5f;   // share of the gap closed per tick when rising
    static constexpr float release = 0.15f; // when falling

    explicit VUDisplay (MaveloProcessor& processorToShow) : ScreenView (processorToShow) {}

    void tick() override;
    void paint (juce::Graphics& g) override;

    // The needle angle of a reduction in dB, from straight up, positive to the right:
    // 20 dB at -0.95 (left end), 0 dB at +0.95 (right end); outside 0..20 dB it is pinned.
    static float needleAngle (float db);

    float needleDb = 0.0f; // ballistic gain reduction, dB
};
} // namespace mavelo
