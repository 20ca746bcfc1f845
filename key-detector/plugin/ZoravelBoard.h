#pragma once

#include "FileAnalysis.h"
#include "Zoravel.h"
#include "ZoravelButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace mavelo
{

// The key detector's six colours: background halves, pink accent, dark green, ink, screen glass.
inline constexpr std::array<juce::uint32, 6> zoravelPalette {
    0xff9fe03a, 0xff6cc72a, 0xffff2d95, 0xff1e7a12, 0xff10260a, 0xff102a0a
};

extern const std::array<const char*, 12> majorKeyNames;
extern const std::array<const char*, 12> minorKeyNames;
extern const std::array<const char*, 12> fifthsLabels;

// The wheel code of a key: C major 8B, A minor 8A; relatives share the number, neighbouring
// numbers are a fifth apart.
juce::String keyWheelCode (const KeyCandidate& key);

enum class AnalysisSource : int
{
    live = 0,
    file = 1
};

// The key detector's editor content, 920 by 620: programs, the listen button, four knobs and
// the painted result. A 100 ms timer picks the estimate shown (live analyser or dropped file),
// composes the status line and repaints. Message thread only.
class ZoravelBoard : public juce::Component,
                     public juce::FileDragAndDropTarget,
                     public juce::Timer
{
public:
    static constexpr int boardWidth = 920, boardHeight = 620;
    static constexpr const char* acceptedExtensions = "wav;aif;aiff;flac;mp3;m4a;caf;ogg";

    explicit ZoravelBoard (Zoravel& processor);
    ~ZoravelBoard() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void timerCallback() override;

    void presetButtonClicked (int index);
    void listenButtonClicked();

    Zoravel& processor;
    ZoravelButton listenButton;
    juce::OwnedArray<juce::TextButton> presetButtons;
    juce::OwnedArray<juce::Slider> knobs;
    juce::OwnedArray<juce::Label> knobLabels;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> knobAttachments;
    std::unique_ptr<FileAnalysis> analysis;
    AnalysisSource source = AnalysisSource::live;
    KeyEstimate shownEstimate;
    juce::String statusText;

private:
    void paintScreen (juce::Graphics& g);
    void paintResults (juce::Graphics& g);
    void paintChromaWheel (juce::Graphics& g);
    void paintTuning (juce::Graphics& g);
    void paintGlossAndBezel (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoravelBoard)
};

} // namespace mavelo
