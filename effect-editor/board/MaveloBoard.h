#pragma once

#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "MaveloProcessor.h"
#include "look/FramedEditor.h"
#include "screens/ScreenView.h"

namespace mavelo
{
// One mouse click, kept for the short sparkle it leaves on the board.
struct ClickSparkle
{
    juce::Point<float> position; // board coordinates
    double timeMs = 0.0;         // juce::Time::getMillisecondCounterHiRes at the click
};

// The board every effect shows inside its FramedEditor: title, seven program buttons, the
// SPRINKLE smart-scan button, one screen between the IN and OUT meters, and a glass panel per
// parameter group holding a knob, fader or choice button for every parameter. Everything is
// built from the processor's PluginSpec at construction and never rebuilt.
//
// The controls and areas are public so that tests can reach them; only the board writes them.
class MaveloBoard : public juce::Component, public juce::Timer, public StillContent
{
public:
    explicit MaveloBoard (MaveloProcessor& processor);
    ~MaveloBoard() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    // Everything paint() draws: title, plates, panels, captions and the chrome ring; it
    // changes only with the size and the scan result shown under the title.
    void paintStill (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // Keeps the buttons in step with the processor, animates SPRINKLE, repaints meters and
    // sparkles. Runs every 33 ms and once at construction.
    void timerCallback() override;

    MaveloProcessor& processor;
    const PluginSpec& spec;

    juce::OwnedArray<juce::TextButton> presetButtons; // programs 0 to 6
    juce::OwnedArray<juce::TextButton> choiceButtons; // one per choice parameter, params order
    juce::TextButton sprinkleButton;
    std::vector<ClickSparkle> clicks;                 // oldest first, at most 8
    juce::OwnedArray<juce::Label> labels;             // index = parameter index
    juce::OwnedArray<juce::Slider> sliders;           // index = parameter index; null for choices
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    std::vector<int> choiceParamIndex;                // per choice button: its parameter index
    std::unique_ptr<ScreenView> screen;
    juce::Rectangle<int> screenPanel;
    juce::Rectangle<int> inMeterArea, outMeterArea;
    std::vector<juce::Rectangle<int>> groupAreas;

private:
    void onPresetClick (int programIndex);
    void onChoiceClick (int paramIndex);
    void onSprinkleClick();

    // A click straight on the board reaches mouseDown twice (as the component and as its own
    // nested listener); this keeps it to one sparkle.
    juce::Time lastClickTime;
    int shownLeds[4] = { -1, -1, -1, -1 }; // lit LEDs per meter column: IN L, IN R, OUT L, OUT R
    juce::String shownSubtitle; // the scan result or tagline the still picture holds
    juce::Point<float> lastClickPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MaveloBoard)
};
} // namespace mavelo
