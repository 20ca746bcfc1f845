/*
 * Shows the scanned products as knobs and runs their installation behind an animation. A click
 * hands a copy of the product list to a new Worker; each timer tick then reads the worker's
 * progress, moves knobs from waiting through flying to landed, and handles failure or completion.
 * paint only reads this state and the clock, taking its knob boxes from the geometry functions.
 * The view's own state is changed on the message thread, while the worker shares just its atomics
 * and the message under its lock. Knobs and products have the same order, which the launch step
 * relies on.
 */
#include "InstallerView.h"

#include "ReduceMotion.h"
#include "look/PaintHelpers.h"

#include <cmath>

namespace mavelo::installer
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr juce::uint32 skyTop = 0xffffe1f0, skyBottom = 0xffdcecff, errorRed = 0xffb00040;

// Single-precision seconds counted from the view's start: counted from system start, as the
// millisecond counter does, a float would step in tens of milliseconds after a few days' uptime.
std::function<float()> steadyClock()
{
    const auto origin = juce::Time::getMillisecondCounterHiRes();
    // The subtraction is done in double and only the small difference is narrowed to float.
    return [origin] { return (float) ((juce::Time::getMillisecondCounterHiRes() - origin) * 0.001); };
}

void drawFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> box)
{
    if (image.isValid())
        g.drawImage (image, box, juce::RectanglePlacement::centred);
}
} // namespace

//==============================================================================
namespace geometry
{
// Centres the row in the view, with at most 60 pixels per knob. At width 780, twelve knobs get 680
// / 12 = 56.7 pixels each and the first centre is at 78.3; a single knob sits at 390. jmax
// prevents a division by zero.
float rowCentreX (int j, int numKnobs, float width)
{
    const auto n = (float) juce::jmax (1, numKnobs);
    const auto spacing = juce::jmin ((width - 100.0f) / n, 60.0f);
    const auto x0 = width / 2.0f - n * spacing / 2.0f;
    return x0 + ((float) j + 0.5f) * spacing;
}

// Centres the used slots among the tray's twelve: with 5 knobs the offset is (12 - 5) / 2 = 3, so
// orders 0 to 4 take slots 3 to 7. Twelve knobs start at slot 0.
int traySlot (int order, int numKnobs)
{
    return order + (12 - juce::jmin (numKnobs, 12)) / 2;
}

// Slot 5.5 would be the middle, since 5.5 * 0.95 = 5.225. At width 780 slots are about 52 pixels
// apart, slot 0 is at x 103.5, and y is about 320.9, which is 36 percent down the tray. The 50,
// 276 origin and the 165 / 900 ratio must match the tray box in paint.
juce::Point<float> landingCentre (int slot, float width)
{
    const auto f = (((float) slot * 0.95f - 5.225f) * 96.774f + 600.0f) / 1200.0f;
    return { 50.0f + f * (width - 100.0f), 276.0f + 0.36f * (width - 100.0f) * 165.0f / 900.0f };
}

juce::Rectangle<float> knobBox (const Knob& knob, int j, int numKnobs, float width, float t, bool animate)
{
    const auto xRow = rowCentreX (j, numKnobs, width);

    if (knob.state == KnobState::waiting)
    {
        // The 0.8 radian shift per knob makes the bobbing run along the row as a wave.
        const auto bob = animate ? 4.0f * std::sin (0.8f * (float) j + 2.4f * t) : 0.0f;
        return { xRow - 32.0f, 168.0f + bob, 64.0f, 64.0f };
    }

    const auto land = landingCentre (traySlot (knob.order, numKnobs), width);
    // The flight takes 0.45 s, the same time after which timerCallback marks the knob as landed;
    // change both together.
    const auto p = knob.state == KnobState::landed ? 1.0f : juce::jlimit (0.0f, 1.0f, (t - knob.startTime) / 0.45f);
    // Fast start, soft end: halfway through the time, p = 0.5 gives e = 0.875, so the knob has
    // covered most of the way and its size is 64 - 10.5 = 53.5. It ends at 52.
    const auto e = 1.0f - std::pow (1.0f - p, 3.0f);
    const auto size = 64.0f - 12.0f * e;
    const auto cx = xRow + (land.x - xRow) * e;
    // The sine term lifts the path into an arc, 70 pixels at half time and nothing at either end,
    // so the knob still starts at the row and ends at its slot.
    const auto cy = 200.0f + (land.y - 200.0f) * e - 70.0f * std::sin (pi * p);
    juce::Rectangle<float> box (cx - size / 2.0f, cy - size / 2.0f, size, size);

    if (knob.state == KnobState::landed)
    {
        // The squash runs for 0.22 s after the flight time, so startTime must keep the launch time
        // after landing.
        const auto q = juce::jlimit (0.0f, 1.0f, (t - knob.startTime - 0.45f) / 0.22f);
        if (q > 0.0f && q < 1.0f)
        {
            const auto b = 0.16f * std::sin (pi * q);
            // Wider and flatter with the bottom edge fixed: the top moves down by b * size and the
            // height shrinks by the same amount. At the peak, b = 0.16 turns 52 by 52 into about
            // 60.3 by 43.7.
            box = { box.getX() - b * size / 2.0f, box.getY() + b * size, (1.0f + b) * size, (1.0f - b) * size };
        }
    }
    return box;
}
} // namespace geometry

//==============================================================================
InstallerView::InstallerView()
{
    installButton.setButtonText ("INSTALL");
    installButton.colour = installerCandy;
    installButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    animate = ! reduceMotion(); // read once

    logoImage = loadInstallerImage ("logo.png");
    trayImage = loadInstallerImage ("tray.png");
    cloudImage = loadInstallerImage ("cloud.png");
    badgeImage = loadSharedImage ("mavelo_badge_128.png");

    products = scanPayload (findPayloadDirectory());

    auto addKnob = [this] (int index) {
        Knob k;
        k.productIndex = index;
        k.image = loadSharedImage ("knob_" + juce::String (productCatalogue[(size_t) index].slug) + "_128.png");
        knobs.push_back (k);
    };
    // Keeps knobs[i] in step with products[i], so the worker's count of finished products also
    // tells which knobs may launch.
    for (const auto& p : products)
        addKnob (p.productIndex);
    // An empty payload still fills the row with the whole catalogue, while products stays empty
    // and the button is disabled below.
    if (knobs.empty())
        for (int i = 0; i < (int) productCatalogue.size(); ++i)
            addKnob (i); // placeholders only decorate the row

    clock = steadyClock();
    makeWorker = [] (std::vector<Product> list) { return std::make_unique<Worker> (std::move (list)); };
    quit = [] {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    };

    installButton.onClick = [this] { installButtonClicked(); };
    installButton.setEnabled (! products.empty());
    addAndMakeVisible (installButton);

    // setSize calls resized, which places the button.
    setSize (780, 560);
    startTimer (tickMilliseconds);
}

InstallerView::~InstallerView()
{
    stopTimer();
    // Signal, then wait for the run to end: a copy stops between files, the pause at once.
    if (worker != nullptr)
        worker->stopAndWait();
}

void InstallerView::resized()
{
    installButton.setBounds (getWidth() / 2 - 120, 462, 240, 64);
}

void InstallerView::installButtonClicked()
{
    // After completion the same button closes the installer.
    if (done)
    {
        quit();
        return;
    }
    // One run at a time: the worker stays set until a failure resets it, so further calls during a
    // run do nothing.
    if (worker != nullptr)
        return;

    // Must be empty for the new run, because timerCallback looks for a failure only while no
    // message is shown.
    statusMessage.clear();
    // The worker gets its own copy of the list, so its thread never touches the view's. A retry
    // starts again from the first product.
    worker = makeWorker (products);
    installButton.setEnabled (false);
    worker->startThread();
}

void InstallerView::timerCallback()
{
    const auto t = clock();

    if (worker != nullptr)
    {
        // Launch: the first waiting knob among those whose products are complete.
        const int completed = worker->productsDone.load();
        if (! knobs.empty() && completed > 0)
        {
            // The worker finishes products in list order, so the first completed knobs are the
            // ones whose products are in place.
            const int limit = juce::jmin ((int) knobs.size(), completed);
            for (int i = 0; i < limit; ++i)
            {
                auto& knob = knobs[(size_t) i];
                if (knob.state != KnobState::waiting)
                    continue;

                bool recentFlight = false;
                // Launches are at least 0.3 s apart when animated: three products that finish
                // together take off at about 0, 0.3 and 0.6 s.
                for (const auto& other : knobs)
                    if (other.state == KnobState::flying && t - other.startTime < 0.3f)
                        recentFlight = true;

                if (! (recentFlight && animate))
                {
                    // Without animation the knob skips the flight and counts as landed at once.
                    knob.state = animate ? KnobState::flying : KnobState::landed;
                    // The launch count gives the tray slot and is also what the completion check
                    // compares with the number of products.
                    knob.order = launched++;
                    knob.startTime = t;
                }
                // At most one launch per tick; the next waiting knob gets its turn on a later one.
                break;
            }
        }

        // Land.
        for (auto& knob : knobs)
            if (knob.state == KnobState::flying && t - knob.startTime >= 0.45f)
                knob.state = KnobState::landed;

        // Failure: the knobs go back to their row, the message shows in red.
        if (worker->finished.load() && statusMessage.isEmpty())
        {
            juce::String message;
            {
                // The inner block releases the lock before the worker that owns it is destroyed
                // below.
                const juce::ScopedLock sl (worker->lock);
                message = worker->errorMessage;
            }
            // The worker stores its message before it sets finished, so an empty text here means
            // the run succeeded.
            if (message.isNotEmpty())
            {
                statusMessage = message;
                installButton.setButtonText ("TRY AGAIN");
                installButton.setEnabled (true);
                worker->stopAndWait(); // it has already ended
                worker.reset();
                // Slots are handed out from 0 again on the next try.
                launched = 0;
                for (auto& knob : knobs)
                    knob.state = KnobState::waiting;
                // The worker is gone, and the completion check below would dereference it. The
                // next tick repaints.
                return;
            }
        }

        // Completion, once the last knob has landed.
        if (worker->finished.load() && ! done && launched == (int) products.size())
        {
            bool anyFlying = false;
            for (const auto& knob : knobs)
                anyFlying = anyFlying || knob.state == KnobState::flying;
            if (! anyFlying)
            {
                done = true;
                installButton.setButtonText ("DONE");
                installButton.setEnabled (true);
            }
        }
    }

    repaint();
}

juce::String InstallerView::statusText() const
{
    const int m = (int) products.size();
    // Names the product being worked on: k products are done, so the zero-based index k is the
    // next one. With 3 of 5 done it shows the fourth name and "3 of 5". Needs at least one
    // product, which the m == 0 return below ensures.
    auto placing = [&] (int k) {
        const auto& row = productCatalogue[(size_t) products[(size_t) juce::jlimit (0, m - 1, k)].productIndex];
        return "Placing " + juce::String (row.displayName) + " into the tray...  " + juce::String (k) + " of " + juce::String (m);
    };

    if (statusMessage.isNotEmpty())
        return statusMessage;
    if (m == 0)
        return "Couldn't find the plugins. Unzip the whole download first, then open the installer again.";
    if (done)
        return "All " + juce::String (m) + " in the tray! " + "Open your DAW and rescan its VST3 plug-ins.";
    if (shownPlaced > 0)
        return placing (shownPlaced);
    // After the last product completes, the text stays on its name until the view is done.
    if (worker != nullptr)
        return placing (juce::jmin (worker->productsDone.load(), m - 1));
    return juce::String (m) + (m == 1 ? " mavelo is" : " mavelos are") + " ready to move in. Press INSTALL!";
}

void InstallerView::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto t = clock();
    // Up to 18 pixels either way, one full swing in about 42 s.
    const auto drift = animate ? 18.0f * std::sin (0.15f * t) : 0.0f;
    const int n = (int) knobs.size();

    // 1. Sky.
    g.setGradientFill (juce::ColourGradient (juce::Colour (skyTop), 0.0f, 0.0f, juce::Colour (skyBottom), 0.0f, H, false));
    g.fillAll();

    // 2. Clouds: two drifting against each other, a third following the first.
    if (cloudImage.isValid())
    {
        g.setOpacity (0.9f);
        drawFitted (g, cloudImage, { drift - 40.0f, 120.0f, 260.0f, 143.0f });
        drawFitted (g, cloudImage, { W - 210.0f - drift, 40.0f, 230.0f, 126.0f });
        g.setOpacity (0.6f);
        drawFitted (g, cloudImage, { 0.5f * W + 120.0f + 0.6f * drift, 410.0f, 180.0f, 99.0f });
        // Images are drawn with the current opacity, so without this the logo and badge would come
        // out faded.
        g.setOpacity (1.0f);
    }

    // 3, 4. Logo and badge.
    drawFitted (g, logoImage, { 0.0f, 14.0f, W, 112.0f });
    drawFitted (g, badgeImage, { W - 96.0f, 12.0f, 80.0f, 80.0f });

    // 5. Title.
    g.setColour (juce::Colour (installerInk));
    g.setFont (makeRoundedFont (15.0f));
    g.drawText ("INSTALLER  -  v" + juce::String ("0.2.0"), juce::Rectangle<float> (0.0f, 124.0f, W, 20.0f), juce::Justification::centred, true);

    // 6. Panel.
    g.setColour (juce::Colour (0xb2ffffff));
    g.fillRoundedRectangle (34.0f, 150.0f, W - 68.0f, 104.0f, 40.0f);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (35.0f, 151.0f, juce::jmax (0.0f, W - 70.0f), 102.0f, 40.0f, 2.0f);

    // 7. Tray.
    if (trayImage.isValid() && trayImage.getWidth() > 0 && trayImage.getHeight() > 0)
        g.drawImage (trayImage, { 50.0f, 276.0f, W - 100.0f, (W - 100.0f) * 165.0f / 900.0f }, juce::RectanglePlacement::stretchToFit);

    // 8. Knobs, each followed by its sparkles.
    for (int j = 0; j < n; ++j)
    {
        const auto& knob = knobs[(size_t) j];
        const auto box = geometry::knobBox (knob, j, n, W, t, animate);
        drawFitted (g, knob.image, box);

        if (knob.state == KnobState::landed && animate)
        {
            // Seconds since the end of the flight; the sparkles last 0.6 s.
            const auto a = t - knob.startTime - 0.45f;
            if (a > 0.0f && a < 0.6f)
            {
                // The ring grows from 20 to 56 pixels while the sparkles shrink from 5 to 0; at a
                // = 0.3 that is 38 and 2.5.
                const auto r = 20.0f + 60.0f * a, z = 5.0f * (1.0f - a / 0.6f);
                const auto c = box.getCentre();
                const juce::Colour colour (productCatalogue[(size_t) knob.productIndex].colour);
                for (int k = 0; k < 6; ++k)
                {
                    // Six sparkles, 60 degrees apart.
                    const auto angle = (float) k * pi / 3.0f;
                    drawSparkle (g, colour, { c.x + r * std::cos (angle), c.y + r * std::sin (angle) }, z);
                }
            }
        }
    }

    // 9. Status line.
    g.setColour (juce::Colour (statusMessage.isNotEmpty() ? errorRed : installerInk));
    g.setFont (makeRoundedFont (17.0f));
    // The box ends at y 462, where the button begins, so two lines of a long message fit above it.
    g.drawFittedText (statusText(), juce::Rectangle<int> (30, 418, getWidth() - 60, 44), juce::Justification::centred, 2);

    // 10. Footer: on Linux the installer touches these two folders only.
    g.setColour (juce::Colour (0xbf1b1030));
    g.setFont (makeRoundedFont (12.0f));
    g.drawFittedText ("Installs to ~/.vst3 (VST3) and ~/.local/bin (ZORAVEL). Nothing else is changed.",
                      juce::Rectangle<int> (30, 528, getWidth() - 60, 28), juce::Justification::centred, 2);
}

//==============================================================================
Window::Window()
    : juce::DocumentWindow ("MAVELO Installer", juce::Colour (0xffffe1f0),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    // The window owns the view and, through the true, takes its size from it, so the view must
    // have set its size in its constructor.
    setContentOwned (new InstallerView(), true);
    setResizable (false, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

// Only asks the application to quit; the window doesn't delete itself here.
void Window::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace mavelo::installer
