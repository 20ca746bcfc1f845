/*
 * Builds the controls, lays them out and links them to the processor. Clicks and file drops do not
 * update the picture themselves: they change the processor or swap the file worker, and the next
 * timer tick turns that into button toggles, shownEstimate and statusText, which paint() then
 * reads. The source field decides whether the estimate comes from the live analyser or from the
 * worker, so the two handlers that set it also shut down the other side.
 */
#include "ZoravelBoard.h"

#include "look/FramedEditor.h"
#include "look/MaveloLookAndFeel.h"
#include "look/PaintHelpers.h"

namespace mavelo
{

// Both name tables are indexed by pitch class with C at 0; spelling depends on the mode, so 1 is
// Db in major but C# in minor.
const std::array<const char*, 12> majorKeyNames { "C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
const std::array<const char*, 12> minorKeyNames { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };
// Indexed by steps of a fifth: entry i names pitch class 7 * i % 12, so entry 3 is 21 % 12 = 9, A.
// paintChromaWheel relies on this order.
const std::array<const char*, 12> fifthsLabels { "C", "G", "D", "A", "E", "B", "F#", "Db", "Ab", "Eb", "Bb", "F" };

juce::String keyWheelCode (const KeyCandidate& key)
{
    // The second modulo lifts a negative tonic into 0 to 11, so -1 becomes 11.
    const int tonic = ((key.tonic % 12) + 12) % 12;
    const int t = key.minor ? (tonic + 3) % 12 : tonic;
    // Multiplying by 7 turns semitones into fifths. G major: 49 % 12 = 1, plus 7, plus 1 gives 9B;
    // E minor (4) first moves up to 7 and gives 9A.
    const int number = ((7 * t) % 12 + 7) % 12 + 1;
    return juce::String (number) + (key.minor ? "A" : "B");
}

ZoravelBoard::ZoravelBoard (Zoravel& p) : processor (p)
{
    setLookAndFeel (&sharedLookAndFeel());

    listenButton.onClick = [this] { listenButtonClicked(); };
    addAndMakeVisible (listenButton);

    for (int i = 0; i < (int) Zoravel::presetNames.size(); ++i)
    {
        const juce::String name (Zoravel::presetNames[(size_t) i]);
        auto* b = presetButtons.add (new juce::TextButton (name.fromFirstOccurrenceOf (" ", false, false)));
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffff2d95));
        b->setTooltip (name);
        b->getProperties().set ("popIcon", i % 3);
        b->onClick = [this, i] { presetButtonClicked (i); };
        addAndMakeVisible (b);
    }

    const char* captions[] = { "BASS WEIGHT", "LOW LIMIT", "HIGH LIMIT", "MEMORY" };
    for (size_t k = 0; k < Zoravel::parameterIds.size(); ++k)
    {
        auto* s = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow));
        s->setTextBoxIsEditable (true);
        s->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 15);
        s->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff2d95));
        s->setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
        s->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff10260a));
        s->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        s->getProperties().set ("knob", "zoravel");
        addAndMakeVisible (s);
        // The header declares the attachments after the knobs, so they are destroyed first, while
        // their sliders still exist.
        knobAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (
            processor.apvts, Zoravel::parameterIds[k], *s));

        auto* l = knobLabels.add (new juce::Label ({}, captions[k]));
        l->setFont (makeLabelFont (11.0f));
        l->setJustificationType (juce::Justification::centred);
        l->setColour (juce::Label::textColourId, juce::Colour (0xff10260a));
        addAndMakeVisible (l);
    }

    // setSize() triggers resized(), so the children must exist by now. The direct timerCallback()
    // fills the status and estimate before the first paint.
    setSize (boardWidth, boardHeight);
    timerCallback();
    startTimer (100);
}

ZoravelBoard::~ZoravelBoard()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void ZoravelBoard::resized()
{
    const int w = getWidth();
    const int strip = w - 110;
    // At 920 wide the strip is 810 and a cell 115, so the seven cells take 805 pixels, starting
    // right of the painted PRESETS caption.
    const int cell = strip / 7;
    for (int i = 0; i < presetButtons.size(); ++i)
    {
        const int x = 90 + i * cell;
        const int width = std::min (cell, 90 + strip - x);
        presetButtons[i]->setBounds (x + 3, 96, std::max (0, width - 6), 28);
    }
    listenButton.setBounds (44, 140, 260, 260);
    for (int k = 0; k < knobs.size(); ++k)
    {
        knobLabels[k]->setBounds (622 + 72 * k, 476, 72, 16);
        knobs[k]->setBounds (622 + 72 * k, 492, 72, 96);
    }
}

void ZoravelBoard::presetButtonClicked (int index) { processor.setCurrentProgram (index); }

void ZoravelBoard::listenButtonClicked()
{
    // Stopping only clears the flag; the analyser is not reset, so its result stays on show as
    // held.
    if (processor.listening.load())
    {
        processor.listening.store (false);
        return;
    }
    analysis.reset();
    source = AnalysisSource::live;
    // The reset is requested before listening goes up, so a new run is never announced without it.
    processor.analyser->resetRequest.store (true);
    processor.listening.store (true);
}

bool ZoravelBoard::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1
           && juce::File::createFileWithoutCheckingPath (files[0]).hasFileExtension (acceptedExtensions);
}

void ZoravelBoard::filesDropped (const juce::StringArray& files, int, int)
{
    processor.listening.store (false);
    const double bass = processor.apvts.getRawParameterValue ("bass")->load();
    const double low = processor.apvts.getRawParameterValue ("low")->load();
    const double high = processor.apvts.getRawParameterValue ("high")->load();
    // A missing or relative path becomes an empty File, because juce::File expects an absolute
    // path.
    const juce::File file = files.isEmpty() || ! juce::File::isAbsolutePath (files[0]) ? juce::File() : juce::File (files[0]);

    // The new worker is built first; the old one is deleted (and has stopped) before the new
    // one starts.
    auto next = std::make_unique<FileAnalysis> (file, bass / 100.0, low, high);
    analysis = std::move (next);
    analysis->startThread();
    source = AnalysisSource::file;
}

void ZoravelBoard::timerCallback()
{
    // Polled so that program changes made by the host also reach the buttons; dontSendNotification
    // keeps this from acting as a click.
    const int program = processor.getCurrentProgram();
    for (int i = 0; i < presetButtons.size(); ++i)
        presetButtons[i]->setToggleState (i == program, juce::dontSendNotification);

    const bool listening = processor.listening.load();
    listenButton.showsListening = listening;
    if (listening)
        listenButton.pulsePhase += 0.08f;

    // Until the worker is done, shownEstimate keeps its previous contents and only the status text
    // moves.
    if (source == AnalysisSource::file && analysis != nullptr)
    {
        const auto name = analysis->file.getFileName();
        if (analysis->failed.load())
            statusText = "Could not read " + name;
        else if (analysis->done.load())
        {
            {
                // The worker's result is copied under its lock, and the text is composed after
                // release.
                const juce::ScopedLock sl (analysis->lock);
                shownEstimate = analysis->result;
            }
            statusText = name + "  (" + juce::String (shownEstimate.seconds) + " s analysed)";
        }
        else
            statusText = "Analysing " + name + "  " + juce::String ((int) (100.0 * analysis->progress.load())) + "%";
    }
    else
    {
        shownEstimate = estimateKey (*processor.analyser);
        if (listening)
            statusText = "Listening...  " + juce::String (shownEstimate.seconds, 1) + " s";
        else if (shownEstimate.seconds > 0.0)
            statusText = "Held. Press to listen again.";
        else
            statusText = "Press the zoravel to listen";
    }
    repaint();
}

} // namespace mavelo
