#pragma once
// The channel strip's screen: one pill per processing layer, stacked bottom to top in
// processing order, lit with the layer's meter when its "on" switch is set and grey with "OFF"
// when not; beside it the chain's title, a note and a cartoon face. No state of its own.

#include "ScreenView.h"

#include <array>

namespace mavelo
{
class RackDisplay : public ScreenView
{
public:
    explicit RackDisplay (MaveloProcessor& processorToShow) : ScreenView (processorToShow) {}

    void paint (juce::Graphics& g) override;
    // The background and the title panel, which no row reaches.
    void paintStill (juce::Graphics& g) override;
    // The rows are what changes: their switches and meter texts.
    bool pictureChanged() override;

    // Whether layer i (0 based) is switched on: its parameter "on<i+1>" exists and is above 0.5.
    bool layerOn (int layer) const;

    static const std::array<juce::Colour, 6>& layerColours();

    static constexpr const char* title = "ZERO-LATENCY CHAIN";
    static constexpr const char* note =
        "Eight macros fan out to the MAVELO modules inside: one move, many parameters, no added latency. Toggle layers below.";

private:
    void paintTitlePanel (juce::Graphics& g);
    // Every row's switch and meter text, as paint() shows them.
    juce::String rowsKey() const;

    juce::String shownRows;  // rowsKey() at the last paint of the whole screen
    bool rowsShown = false;  // false until such a paint, and after a partial one
};
} // namespace mavelo
