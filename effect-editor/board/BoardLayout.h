#pragma once

#include <array>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "PluginSpec.h"

namespace mavelo
{
// How a board arranges its parameter groups: the number of knob rows every group uses and the
// width the groups need at that number of rows. Pure data derived from the PluginSpec alone.
struct BoardLayout
{
    int rows = 1;                // knob rows of every group, 1 to 3
    int width = 0;               // board width the groups need at `rows` rows
    std::vector<int> knobCount;  // per group: knob and choice parameters
    std::vector<int> columns;    // per group: knob columns at `rows` rows
    std::vector<int> faderCount; // per group: fader parameters
};

// A vertical fader rather than a knob: no choices, unit exactly "dB", name exactly "Gain",
// "Output" or "Level".
bool isFaderParam (const ParamSpec& p);

// Group index of a parameter clamped to the groups a layout has (numGroups >= 1).
int clampedGroup (const ParamSpec& p, int numGroups);

// Picks the fewest knob rows (1 to 3) for which the board fits 1280 pixels; 3 when none does.
BoardLayout computeBoardLayout (const PluginSpec& spec);

// The board's fixed size for a layout: at least 980 wide, 650 / 700 / 780 high for 1 / 2 / 3 rows.
int boardWidthFor (const BoardLayout& layout);
int boardHeightFor (const BoardLayout& layout);

// Where one parameter's label and control (slider or choice button) go.
struct ControlPlacement
{
    juce::Rectangle<int> label;
    juce::Rectangle<int> control;
};

// Every rectangle of a board of the given size. Widths and heights may come out negative on
// tiny boards; Component::setBounds clamps them to 0.
struct BoardPlacement
{
    std::array<juce::Rectangle<int>, 7> presetButtons;
    juce::Rectangle<int> sprinkleButton;
    juce::Rectangle<int> screenPanel;
    juce::Rectangle<int> inMeterArea;
    juce::Rectangle<int> outMeterArea;
    juce::Rectangle<int> screen;
    std::vector<juce::Rectangle<int>> groupAreas;
    std::vector<ControlPlacement> controls; // one per ParamSpec, in params order
};

BoardPlacement computeBoardPlacement (const PluginSpec& spec, int width, int height);
} // namespace mavelo
