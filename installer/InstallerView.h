#pragma once
// The installer's whole window content: one knob per product waiting in a row, each flying into
// the tray once its product is installed, the install button, the status line. A 16 ms timer
// polls the install worker and drives the animation; painting is a pure function of the state
// and the time.
#include "Catalogue.h"
#include "InstallSteps.h"
#include "InstallerLook.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

namespace mavelo::installer
{
enum class KnobState
{
    waiting = 0, // in the row
    flying = 1,  // on its way to the tray
    landed = 2   // in the tray
};

struct Knob
{
    int productIndex = 0;
    juce::Image image; // the product's cap, 128 by 128; invalid when the shared images lack it
    KnobState state = KnobState::waiting;
    int order = 0;          // tray slot given at launch
    float startTime = 0.0f; // launch time in seconds on the view's clock
};

// Where things are drawn for a view W wide (all in view coordinates).
namespace geometry
{
float rowCentreX (int j, int numKnobs, float width);
int traySlot (int order, int numKnobs);
juce::Point<float> landingCentre (int slot, float width);
// The knob's box at time t, the landing squash included.
juce::Rectangle<float> knobBox (const Knob& knob, int j, int numKnobs, float width, float t, bool animate);
} // namespace geometry

class InstallerView : public juce::Component, public juce::Timer
{
public:
    InstallerView();
    ~InstallerView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The button's click handler.
    void installButtonClicked();

    // The status line's text for the current state.
    juce::String statusText() const;

    juce::Image logoImage, trayImage, cloudImage, badgeImage;
    std::vector<Product> products;
    std::vector<Knob> knobs;
    CandyButton installButton;
    std::unique_ptr<Worker> worker;
    int launched = 0;
    int shownPlaced = 0;
    bool done = false;
    juce::String statusMessage;
    bool animate = true;

    // Seams, set by tests: the clock (seconds, steady), the worker's maker and the quit request.
    std::function<float()> clock;
    std::function<std::unique_ptr<Worker> (std::vector<Product>)> makeWorker;
    std::function<void()> quit;

    static constexpr int tickMilliseconds = 16;
};

// The window of window mode: "MAVELO Installer", fixed size, native title bar, centred.
class Window : public juce::DocumentWindow
{
public:
    Window();
    void closeButtonPressed() override;
};
} // namespace mavelo::installer
