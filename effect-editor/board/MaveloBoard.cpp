/*
 * Builds the plugin's control surface from its spec and keeps it in step with the processor. The
 * constructor creates the children, and setSize then triggers resized(), which takes its
 * rectangles from computeBoardPlacement. From there a 33 ms timer polls the processor, refreshes
 * captions and toggle states, and asks for repaints where the picture would differ. Painting is
 * split in two: paintStill draws the parts that rarely change, while paintOverChildren draws LEDs
 * and click sparkles above the children and records the LED counts that the next tick compares
 * with.
 */
#include "board/MaveloBoard.h"

#include <algorithm>
#include <cmath>

#include "ReduceMotion.h"
#include "board/BoardLayout.h"
#include "look/MaveloLookAndFeel.h"
#include "look/PaintHelpers.h"
#include "screens/ScreenView.h"

namespace mavelo
{
namespace
{
// Used here only for the tooltip; the progress shown comes from captureWrite and captureCapacity.
constexpr int captureSeconds = 6; // the smart scan's capture length
constexpr float sparkleLifeMs = 480.0f;
// Longer than sparkleLifeMs, so an entry outlives its last visible frame and its area is repainted
// once more without it.
constexpr double sparkleKeepMs = 520.0;
constexpr size_t maxClicks = 8;

juce::Colour paletteColour (const PluginSpec& spec, int index)
{
    // The index is not checked here, so spec.colours must hold at least the entries 0 to 4 that
    // this board asks for.
    return juce::Colour ((juce::uint32) spec.colours[(size_t) index]);
}

juce::Colour withAlphaByte (juce::Colour c, int alpha)
{
    // The cast selects the byte overload of withAlpha; the float overload would expect 0 to 1.
    return c.withAlpha ((juce::uint8) alpha);
}

// Choice index from a raw parameter value: nearest integer, halves away from zero.
int roundedChoice (float raw)
{
    return roundHalfAway ((double) raw);
}

float rawValue (const MaveloProcessor& p, int paramIndex)
{
    // An index past the end or a null pointer reads as 0, which the choice code treats as the
    // first choice. Relaxed order is enough because no other data depends on the value.
    const auto* v = (size_t) paramIndex < p.rawValues.size() ? p.rawValues[(size_t) paramIndex] : nullptr;
    return v != nullptr ? v->load (std::memory_order_relaxed) : 0.0f;
}

// The left or right LED column of a level meter area.
juce::Rectangle<float> meterColumn (juce::Rectangle<int> m, int side)
{
    // Two equal columns with a 4 px gap: a 34 px area gives 15 px each, the right one starting 19
    // px in.
    const float half = (float) (m.getWidth() - 4) / 2.0f;
    const float bw = std::max (0.0f, half);
    return { (float) m.getX() + (side == 0 ? 0.0f : half + 4.0f), (float) m.getY(), bw, (float) m.getHeight() };
}

// What a column draws on: the column with room for its anti-aliased edge.
juce::Rectangle<int> meterColumnArea (juce::Rectangle<float> column)
{
    return column.getSmallestIntegerContainer().expanded (2);
}

float meterLevelDb (float peak)
{
    // The floor keeps log10 away from zero: a peak of 0 gives -240 dB, 0.5 about -6 dB and 1 gives
    // 0 dB.
    return (float) (20.0 * std::log10 (std::max (1e-12, (double) peak)));
}

void fillVertical (juce::Graphics& g, float y0, float y1,
                   std::initializer_list<std::pair<double, juce::uint32>> stops)
{
    // Stops are fractions of the way from y0 to y1. Both points share x = 0, so the colour changes
    // only vertically.
    juce::ColourGradient grad;
    grad.point1 = { 0.0f, y0 };
    grad.point2 = { 0.0f, y1 };
    grad.isRadial = false;
    for (const auto& s : stops)
        grad.addColour (s.first, juce::Colour (s.second));
    g.setGradientFill (grad);
}
} // namespace

// Children must exist before setSize, because resized() indexes labels, sliders and choice
// buttons. The timers start last, once there is something to update.
MaveloBoard::MaveloBoard (MaveloProcessor& p)
    : processor (p), spec (*p.spec)
{
    setLookAndFeel (&MaveloLookAndFeel::getShared());

    const auto P2 = paletteColour (spec, 2);
    const auto P3 = paletteColour (spec, 3);
    const auto P4 = paletteColour (spec, 4);

    // Seven matches the presetButtons array in BoardPlacement; programNames needs as many entries.
    for (int i = 0; i < 7; ++i)
    {
        const juce::String full = programNames[i];
        // Keeps what follows the first space, so "A Bright One" becomes "Bright One"; a name
        // without a space would give an empty caption. The tooltip carries the full name.
        const auto shortName = full.fromFirstOccurrenceOf (" ", false, false);
        auto* b = presetButtons.add (new juce::TextButton (shortName));
        b->setColour (juce::TextButton::buttonColourId, P2);
        b->setTooltip (full);
        b->getProperties().set ("popIcon", i % 3);
        // The index is captured by value because the loop variable is gone by the time of a click.
        b->onClick = [this, i] { onPresetClick (i); };
        addAndMakeVisible (b);
    }

    for (int i = 0; i < (int) spec.params.size(); ++i)
    {
        const auto& ps = spec.params[(size_t) i];

        auto* label = labels.add (new juce::Label ({}, ps.name.toUpperCase()));
        label->setFont (makeLabelFont (11.0f));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, P4);
        addAndMakeVisible (label);

        if (ps.isChoice())
        {
            auto* b = choiceButtons.add (new juce::TextButton());
            b->setColour (juce::TextButton::buttonColourId, P3);
            // The toggle state shows whether a choice other than the first is active.
            // timerCallback sets it from the parameter, so a click must not flip it.
            b->setClickingTogglesState (false);
            b->onClick = [this, i] { onChoiceClick (i); };
            addAndMakeVisible (b);
            // The null entry keeps sliders indexed like spec.params. choiceButtons is packed
            // instead, and choiceParamIndex maps each button back to its parameter.
            sliders.add (nullptr);
            choiceParamIndex.push_back (i);
            continue;
        }

        const bool fader = isFaderParam (ps);
        auto* s = sliders.add (new juce::Slider (fader ? juce::Slider::LinearVertical
                                                       : juce::Slider::RotaryHorizontalVerticalDrag,
                                                 juce::Slider::TextBoxBelow));
        s->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 15);
        s->setColour (juce::Slider::rotarySliderFillColourId, P2);
        // Only rotary sliders carry this property.
        if (! fader)
            s->getProperties().set ("knob", spec.slug);
        s->setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
        s->setColour (juce::Slider::textBoxTextColourId, P4);
        s->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        s->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
        addAndMakeVisible (s);
        // The attachment keeps slider and parameter in step both ways. Choice buttons have none,
        // which is why the timer polls their values.
        if (processor.apvts.getParameter (ps.id) != nullptr) // always there for a well-formed spec
            attachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (processor.apvts, ps.id, *s));
    }

    sprinkleButton.getProperties().set ("sprinkle", true);
    // timerCallback compares against this property to decide whether the button needs a repaint.
    sprinkleButton.getProperties().set ("progress", 0.0);
    sprinkleButton.setButtonText ("SPRINKLE");
    sprinkleButton.setTooltip ("Smart scan: play your track, press, and MAVELO listens for "
                               + juce::String (captureSeconds)
                               + " s, then dials in a custom setting for it.");
    sprinkleButton.onClick = [this] { onSprinkleClick(); };
    addAndMakeVisible (sprinkleButton);

    screen = createScreen (processor); // picked by spec.displayKind
    addAndMakeVisible (*screen);
    screen->runInitialTicks();

    const auto layout = computeBoardLayout (spec);
    // The size comes from the spec alone. This call runs resized() at once, so the screen and all
    // controls get their bounds here.
    setSize (boardWidthFor (layout), boardHeightFor (layout));

    // One tick by hand fills in choice captions and toggle states before the first paint instead
    // of 33 ms later.
    timerCallback();
    // The screen's timer restarts in step with the board's, so that their repaints of one frame
    // reach the window together and are painted in one pass.
    screen->startTimer (ScreenView::timerIntervalMs);
    startTimer (33);
    // Passing true also delivers presses on nested children, so clicking a button or knob sparkles
    // too. A press on the board itself then arrives twice, which mouseDown filters out.
    addMouseListener (this, true);
}

MaveloBoard::~MaveloBoard()
{
    // A tick touches the children and the processor, so ticks end before anything is torn down.
    // The look and feel is shared and not owned by the board, so it is only detached.
    stopTimer();
    removeMouseListener (this);
    setLookAndFeel (nullptr);
}

//==============================================================================
void MaveloBoard::resized()
{
    const auto placed = computeBoardPlacement (spec, getWidth(), getHeight());

    for (int i = 0; i < presetButtons.size(); ++i)
        presetButtons[i]->setBounds (placed.presetButtons[(size_t) i]);

    sprinkleButton.setBounds (placed.sprinkleButton);
    screenPanel = placed.screenPanel;
    inMeterArea = placed.inMeterArea;
    outMeterArea = placed.outMeterArea;
    // Guards a resize that comes before the screen has been created.
    if (screen != nullptr)
        screen->setBounds (placed.screen);
    groupAreas = placed.groupAreas;

    for (int i = 0; i < (int) placed.controls.size() && i < labels.size(); ++i)
    {
        const auto& c = placed.controls[(size_t) i];
        labels[i]->setBounds (c.label);
        // Null for a choice parameter, whose button is placed by the loop below.
        if (auto* s = sliders[i])
            s->setBounds (c.control);
    }

    for (size_t j = 0; j < choiceParamIndex.size(); ++j)
        if (choiceParamIndex[j] < (int) placed.controls.size())
            choiceButtons[(int) j]->setBounds (placed.controls[(size_t) choiceParamIndex[j]].control);
}

//==============================================================================
void MaveloBoard::onPresetClick (int programIndex)
{
    // The highlight is not changed here; the next tick reads the current program back and lights
    // the matching button.
    processor.setCurrentProgram (programIndex);
}

void MaveloBoard::onChoiceClick (int paramIndex)
{
    const auto& ps = spec.params[(size_t) paramIndex];
    auto* param = processor.apvts.getParameter (ps.id);
    const int n = ps.choices.size();
    if (param == nullptr || n <= 0)
        return;

    // Clamping first means an out-of-range value still leads to a valid next choice. With three
    // choices 0 goes to 1, 1 to 2, and 2 wraps to (2 + 1) % 3 = 0.
    const int current = juce::jlimit (0, n - 1, roundedChoice (rawValue (processor, paramIndex)));
    const float normalised = param->convertTo0to1 ((float) ((current + 1) % n));

    // One complete host gesture per click.
    param->beginChangeGesture();
    // setValue alone informs no listeners, so the change is announced separately, inside the
    // gesture.
    param->setValue (normalised);
    param->sendValueChangedMessageToListeners (normalised);
    param->endChangeGesture();
}

void MaveloBoard::onSprinkleClick()
{
    // A second press while listening cancels the scan: the state returns to idle, then the
    // processor's scan timer stops.
    if (processor.scanState.load() == ScanState::listening)
    {
        processor.scanState.exchange (ScanState::idle);
        processor.stopTimer();
        return;
    }

    // A capacity of 0 means there is nothing to record into, so the press has no effect.
    if (processor.captureCapacity.load() != 0)
    {
        // captureWrite first: the audio thread appends only while it sees listening.
        processor.captureWrite.exchange (0);
        // exchange is sequentially consistent by default, so a thread that sees listening also
        // sees the write position reset to 0.
        processor.scanState.exchange (ScanState::listening);
        processor.startTimer (MaveloProcessor::scanTimerMs);
    }
}

//==============================================================================
void MaveloBoard::timerCallback()
{
    // Shared texts, so that an idle tick allocates nothing.
    static const juce::String sprinkleText ("SPRINKLE"), sprinkledText ("SPRINKLED!"), pressPlayText ("PRESS PLAY");
    static const juce::Identifier progressKey ("progress");

    const int W = getWidth(), H = getHeight();
    // Read once per tick, so button text, progress and toggle state all describe the same moment.
    const int sprinkled = processor.sprinkled.load (std::memory_order_relaxed);
    const int state = processor.scanState.load (std::memory_order_relaxed);

    const int cur = processor.getCurrentProgram();
    for (int i = 0; i < presetButtons.size(); ++i)
        presetButtons[i]->setToggleState (i == cur && sprinkled == 0, juce::dontSendNotification);

    juce::String text;
    float progress = 0.0f;
    if (state == ScanState::listening)
    {
        const int capacity = processor.captureCapacity.load (std::memory_order_relaxed);
        const int written = processor.captureWrite.load (std::memory_order_relaxed);
        // 96000 of 288000 samples give 0.333, shown as "LISTENING 33%". Until the first sample
        // arrives p is 0 and the button asks for playback; zero capacity also lands there instead
        // of dividing by zero.
        const float p = capacity > 0 ? (float) written / (float) capacity : 0.0f;
        if (p > 0.0f)
        {
            text = "LISTENING " + juce::String ((int) (100.0f * p)) + "%";
            progress = p;
        }
        else
        {
            text = pressPlayText;
        }
    }
    else
    {
        text = sprinkled != 0 ? sprinkledText : sprinkleText;
    }

    const float shown = (float) (double) sprinkleButton.getProperties().getWithDefault (progressKey, 0.0);
    // Progress counts as changed above half a percent, so the button is not redrawn for every few
    // samples.
    if (text != sprinkleButton.getButtonText() || std::abs (shown - progress) > 0.005f)
    {
        sprinkleButton.getProperties().set (progressKey, (double) progress);
        if (text != sprinkleButton.getButtonText())
            sprinkleButton.setButtonText (text);
        // This can stay inside the test: "SPRINKLE" is the only text that goes with an unlit
        // button, so the toggle state cannot change without the text changing as well.
        sprinkleButton.setToggleState (state == ScanState::listening || sprinkled != 0, juce::dontSendNotification);
        sprinkleButton.repaint();
        if (H > 60 && W > 0)
            repaint (0, 60, W, std::min (H, 90) - 60); // the subtitle line shows the scan result
    }

    // The line under the title is part of the still picture.
    const auto& subtitle = sprinkled == 1 ? processor.scanStatus : spec.tagline;
    if (subtitle != shownSubtitle)
    {
        // Stored before the repaint so that the next tick finds no difference. paintStill writes
        // the same member when it draws the line.
        shownSubtitle = subtitle;
        stillChanged();
        if (H > 60 && W > 0)
            repaint (0, 60, W, std::min (H, 90) - 60);
    }

    for (size_t j = 0; j < choiceParamIndex.size(); ++j)
    {
        const int i = choiceParamIndex[j];
        const auto& choices = spec.params[(size_t) i].choices;
        // Polling picks up automation, presets and scan results as well as clicks. The caption is
        // clamped to the list, so a stray value still shows a real choice.
        const int r = roundedChoice (rawValue (processor, i));
        const auto caption = choices.isEmpty() ? juce::String() : choices[juce::jlimit (0, choices.size() - 1, r)];
        auto* b = choiceButtons[(int) j];
        if (b->getButtonText() != caption)
            b->setButtonText (caption);
        b->setToggleState (r > 0, juce::dontSendNotification);
    }

    // A meter column is repainted only when it would light a different number of LEDs than
    // it shows.
    const auto bounds = getLocalBounds();
    const auto repaintChanged = [this, &bounds] (juce::Rectangle<int> m, const std::atomic<float>* peaks, const int* shown)
    {
        for (int side = 0; side < 2; ++side)
        {
            const auto column = meterColumn (m, side);
            // The shown counts are not updated here but in paintOverChildren, so a column is
            // requested on every tick until it has really been painted. Entries 0 and 1 of
            // shownLeds belong to the input meter, 2 and 3 to the output.
            if (litLedCount (column, meterLevelDb (peaks[side].load (std::memory_order_relaxed))) != shown[side])
                repaint (meterColumnArea (column).getIntersection (bounds));
        }
    };
    repaintChanged (inMeterArea, processor.inPeak, shownLeds);
    repaintChanged (outMeterArea, processor.outPeak, shownLeds + 2);

    if (! clicks.empty())
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        for (const auto& c : clicks)
        {
            const int x = (int) c.position.x, y = (int) c.position.y;
            // Sparkle centres travel up to 28 px from the click and the ring's radius reaches 25,
            // so 45 px each way covers the whole animation. The area is cut to the board.
            const auto area = juce::Rectangle<int>::leftTopRightBottom (std::max (0, x - 45), std::max (0, y - 45),
                                                                        std::min (W, x + 45), std::min (H, y + 45));
            if (! area.isEmpty())
                repaint (area);
        }
        // Removal follows the repaint requests above, so an expiring click still gets the repaint
        // that wipes it.
        clicks.erase (std::remove_if (clicks.begin(), clicks.end(),
                                      [now] (const ClickSparkle& c) { return now - c.timeMs > sparkleKeepMs; }),
                      clicks.end());
    }
}

void MaveloBoard::mouseDown (const juce::MouseEvent& event)
{
    // With reduced motion no click is stored, so the tick and the overlay have nothing to animate.
    if (reduceMotion())
        return;

    // Presses forwarded from children carry the child's coordinates, so they are converted to the
    // board's.
    const auto pos = event.getEventRelativeTo (this).position;
    // Drops the second delivery of one press, recognised by equal time and position. With an empty
    // list there is nothing to duplicate, so the press counts.
    if (event.eventTime == lastClickTime && pos == lastClickPosition && ! clicks.empty())
        return;
    lastClickTime = event.eventTime;
    lastClickPosition = pos;

    clicks.push_back ({ pos, juce::Time::getMillisecondCounterHiRes() });
    // Clicks are appended in time order, so the first entry is the oldest and is dropped when a
    // ninth arrives.
    if (clicks.size() > maxClicks)
        clicks.erase (clicks.begin());
}

//==============================================================================
void MaveloBoard::paintOverChildren (juce::Graphics& g)
{
    const auto P2 = paletteColour (spec, 2);
    const auto P3 = paletteColour (spec, 3);

    const double now = juce::Time::getMillisecondCounterHiRes();
    for (const auto& c : clicks)
    {
        // Age runs from 0 to 1. At 240 ms a = 0.5, e = 0.5, q = 0.75 and s = 0.75, so sparkles sit
        // 6 + 22 * 0.75 = 22.5 px out and the ring is 10 + 40 * 0.75 = 40 px wide. The squared
        // term makes the burst start fast and slow down.
        const float a = (float) ((now - c.timeMs) / sparkleLifeMs);
        // Expired entries wait here until a tick removes them; drawing them would use a negative
        // alpha.
        if (a >= 1.0f)
            continue;
        const float e = 1.0f - a;
        const float q = 1.0f - e * e;
        const float s = 1.0f - 0.5f * a;

        for (int k = 0; k < 7; ++k)
        {
            // Seven sparkles at equal angles, turned by 0.4 radians so that none lies exactly on
            // the horizontal axis.
            const float theta = 0.4f + (float) k * juce::MathConstants<float>::twoPi / 7.0f;
            const auto centre = c.position + juce::Point<float> (std::cos (theta), std::sin (theta)) * (6.0f + 22.0f * q);
            juce::Colour colour = k % 3 == 0 ? P3 : (k % 3 == 1 ? juce::Colour (0xffffd400) : juce::Colour (0xff8de8c2));
            colour = colour.withAlpha ((juce::uint8) std::min (255, juce::roundToInt ((float) colour.getAlpha() * e)));
            drawSparkle (g, colour, centre, (k % 2 == 0 ? 6.5f : 4.5f) * s);
        }

        const float d = 10.0f + 40.0f * q;
        g.setColour (P3.withAlpha (0.35f * e));
        g.drawEllipse (c.position.x - d / 2.0f, c.position.y - d / 2.0f, d, d, 0.5f + 2.0f * e);
    }

    // Keeps what each meter column shows, so that a tick repaints it only when that changes; a
    // paint that covers part of a column leaves its state unknown.
    const auto clipBounds = g.getClipBounds();
    const auto drawMeter = [&] (juce::Rectangle<int> m, float left, float right, int* shown)
    {
        // Each peak is read once, so the LEDs drawn and the count recorded agree even if the audio
        // thread changes the peak meanwhile.
        const float levels[2] = { meterLevelDb (left), meterLevelDb (right) };
        for (int side = 0; side < 2; ++side)
        {
            const auto column = meterColumn (m, side);
            drawLedMeter (g, P2, column, levels[side]);
            const auto area = meterColumnArea (column).getIntersection (getLocalBounds());
            // A column outside the clip keeps its old count, since nothing of it was drawn. One
            // only partly covered gets -1, which matches no LED count, so the next tick requests
            // it in full.
            if (g.clipRegionIntersects (area))
                shown[side] = clipBounds.contains (area) ? litLedCount (column, levels[side]) : -1;
        }
    };
    drawMeter (inMeterArea, processor.inPeak[0].load (std::memory_order_relaxed),
               processor.inPeak[1].load (std::memory_order_relaxed), shownLeds);
    drawMeter (outMeterArea, processor.outPeak[0].load (std::memory_order_relaxed),
               processor.outPeak[1].load (std::memory_order_relaxed), shownLeds + 2);
}

//==============================================================================
void MaveloBoard::paint (juce::Graphics& g)
{
    // When the frame draws the still picture the board leaves it out here. Sparkles and LEDs are
    // unaffected because they live in paintOverChildren.
    if (! isStillDrawnByFrame())
        paintStill (g);
}

void MaveloBoard::paintStill (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // Widths and heights can turn negative on a tiny board, so they are cut to 0 before drawing.
    const auto max0 = [] (float v) { return std::max (0.0f, v); };
    const auto P = [this] (int i) { return paletteColour (spec, i); };
    const juce::Colour white (0xffffffff), black (0xff000000), ink (inkColour);

    {
        // This clip stays in force for the whole method, leaving the corners outside the 34 px
        // rounding unpainted.
        juce::Path clip;
        clip.addRoundedRectangle (0.0f, 0.0f, W, H, 34.0f);
        g.reduceClipRegion (clip);
    }

    // Decorations are scattered from the product name, so each product keeps its own pattern.
    const int seed = 17 + 7919 * (spec.name.hashCode() & 0xff);
    // A new generator with the same seed on every paint keeps the decorations in place between
    // repaints. A low hash byte of 3 gives 17 + 23757 = 23774.
    juce::Random random (seed);

    // Background: two tints meeting at the middle.
    g.setColour (P (0).interpolatedWith (juce::Colour (0xfffff2f8), 0.3f));
    g.fillRect (0.0f, 0.0f, W, H);
    g.setColour (P (1).interpolatedWith (juce::Colour (0xfffff2f8), 0.3f));
    g.fillRect (W / 2.0f, 0.0f, max0 (W - W / 2.0f), H);

    // Halftone dots growing towards the right edge.
    g.setColour (withAlphaByte (white, 0x1a));
    for (float y = 0.0f; y < H; y += 14.0f)
        for (float x = W - 220.0f; x < W; x += 14.0f)
        {
            // Dot diameters rise from 1 px at W - 220 to about 5.8 px in the last column, W - 10.
            const float d = (x - (W - 220.0f)) * 5.0f / 220.0f + 1.0f;
            g.fillEllipse (x - d / 2.0f, y - d / 2.0f, d, d);
        }

    {
        juce::Path ribbon;
        // Both ends lie 10 px outside the board, so the clip hides the rounded line caps.
        ribbon.startNewSubPath (-10.0f, 40.0f);
        ribbon.cubicTo (260.0f, -40.0f, 200.0f, H + 60.0f, W / 2.0f, H - 30.0f);
        ribbon.cubicTo (W / 2.0f + 200.0f, H - 120.0f, W - 120.0f, 200.0f, W + 10.0f, 60.0f);
        g.setColour (withAlphaByte (white, 0x8c));
        g.strokePath (ribbon, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    drawGooglyEye (g, P (2), { W - 96.0f, 34.0f }, 30.0f);
    drawGooglyEye (g, P (2), { W - 36.0f, 30.0f }, 30.0f);
    drawStar (g, P (3), { W - 280.0f, 78.0f }, 14.0f, 0.3f);
    drawStar (g, white, { W - 300.0f, 22.0f }, 9.0f, 0.1f);
    drawBead (g, P (2), { W - 150.0f, 76.0f }, 9.0f);

    for (int i = 0; i < 14; ++i)
    {
        // The order of random draws defines the pattern. The bubbles use up 42 numbers before the
        // sparkles start, so adding a bubble or swapping these lines moves every sparkle as well.
        const float x = random.nextFloat() * W;
        const float y = random.nextFloat() * H;
        const float r = random.nextFloat() * 14.0f + 4.0f;
        drawSoapBubble (g, { x, y }, r);
    }
    for (int i = 0; i < 10; ++i)
    {
        const float x = random.nextFloat() * W;
        const float y = random.nextFloat() * H;
        const float r = random.nextFloat() * 7.0f + 3.0f;
        drawSparkle (g, i % 2 == 0 ? P (3) : white, { x, y }, r);
    }

    drawCandyText (g, spec.name, P (3), juce::Justification::centredLeft, { 20.0f, 6.0f, 620.0f, 62.0f }, 50.0f);

    // Measured at the same 50 px height as the title; ring, badge and sparkle are placed from this
    // width.
    const float tw = makeRoundedFont (50.0f).getStringWidthFloat (spec.name);
    const float ringOffset = spec.paletteRing ? 60.0f : 0.0f;

    if (spec.paletteRing)
    {
        const float cx = 20.0f + tw + 34.0f;
        const auto& candy = candyPalette;
        for (int i = 0; i < 12; ++i)
        {
            // Dots of 17.28 px stand on a circle of radius 15.36, about 8 px apart, so each
            // overlaps the one before. Subtracting 8.64 centres each dot on its point.
            const float a = 0.3f + (float) i * juce::MathConstants<float>::twoPi / 12.0f;
            const juce::Rectangle<float> dot (cx + 15.36f * std::cos (a) - 8.64f, 36.0f + 15.36f * std::sin (a) - 8.64f,
                                              17.28f, 17.28f);
            g.setColour (juce::Colour ((juce::uint32) candy[(size_t) i]));
            g.fillEllipse (dot);
            g.setColour (black);
            g.drawEllipse (dot, 1.0f);
        }

        // Centred on the same point (cx, 36) as the ring, covering the inner parts of the dots.
        const juce::Rectangle<float> face (cx - 11.136f, 24.864f, 22.272f, 22.272f);
        g.setColour (juce::Colour (0xfffff6d8));
        g.fillEllipse (face);
        g.setColour (black);
        g.drawEllipse (face, 1.0f);
        // Left edges of the eyes; adding half the 2.2118 px width puts their centres about 3.65 px
        // either side of cx.
        for (float ex : { -4.7555f, 2.5436f })
        {
            g.setColour (black);
            g.fillEllipse (cx + ex, 31.7975f, 2.2118f, 3.5389f);
            g.setColour (white);
            g.fillEllipse (cx + ex + 0.2876f, 31.7090f, 0.9732f, 2.3003f);
        }
        juce::Path mouth;
        mouth.startNewSubPath (cx - 6.0826f, 36.8847f);
        mouth.quadraticTo (cx, 46.5062f, cx + 6.0826f, 36.8847f);
        mouth.closeSubPath();
        g.setColour (juce::Colour (0xffff2d55));
        g.fillPath (mouth);
        g.setColour (black);
        g.strokePath (mouth, juce::PathStrokeType (1.0f));
    }

    {
        // Static, so the image is loaded at the first paint and shared by all boards in the
        // process.
        static const juce::Image badge = loadSharedImage ("mavelo_badge_128.png");
        const float x0 = 20.0f + tw + ringOffset;
        // W - 420 is the left edge of sprinkleButton in computeBoardPlacement, so the two must
        // change together. At W = 980 without the ring, a 470 px title leaves 560 - 10 - 508 = 42
        // px; below 36 the badge is left out.
        const float s = std::min (64.0f, (W - 420.0f) - 10.0f - (x0 + 18.0f)); // room before SPRINKLE
        if (s >= 36.0f && badge.isValid())
        {
            g.setOpacity (1.0f);
            g.drawImage (badge, { x0 + 18.0f, 34.0f - s / 2.0f, s, s }, juce::RectanglePlacement::centred);
        }
    }

    const auto kind = spec.kind.toUpperCase();
    // Adds 18 px of padding on each side of the text.
    const float pw = makeRoundedFont (12.0f).getStringWidthFloat (kind) + 36.0f;
    drawPill (g, ink, true, { 22.0f, 66.0f, pw, 20.0f });
    g.setColour (white);
    g.setFont (makeRoundedFont (12.0f));
    g.drawText (kind, juce::Rectangle<float> (22.0f, 66.0f, pw, 20.0f), juce::Justification::centred, true);

    g.setColour (P (4));
    g.setFont (makeRoundedFont (13.0f));
    // Records what is really drawn, so the tick compares against the visible line and not an older
    // one.
    shownSubtitle = processor.sprinkled.load (std::memory_order_relaxed) == 1 ? processor.scanStatus : spec.tagline;
    g.drawFittedText (shownSubtitle,
                      juce::roundToInt (34.0f + pw), 66, juce::roundToInt (W - 322.0f - pw), 20,
                      juce::Justification::centredLeft, 1, 0.8f);

    {
        // The plate starts 6 px right of the SPRINKLE button, and the pink pill sits 4 px inside
        // it on all sides.
        const juce::Rectangle<float> plate (W - 254.0f, 14.0f, 128.0f, 44.0f);
        fillVertical (g, 14.0f, 58.0f, { { 0.0, 0xfff6fbff }, { 1.0, 0xff7f95b3 } });
        g.fillRoundedRectangle (plate, 22.0f);
        g.setColour (black);
        g.drawRoundedRectangle (plate, 22.0f, 1.5f);
        drawPill (g, juce::Colour (0xffff2d95), true, { W - 250.0f, 18.0f, 120.0f, 36.0f });
        drawSparkle (g, white, { W - 136.0f, 20.0f }, 7.0f);
        drawSparkle (g, white, { 20.0f + tw + (spec.paletteRing ? 66.0f : 14.0f), 18.0f }, 8.0f);
        g.setColour (white);
        g.setFont (makeRoundedFont (20.0f));
        g.drawText ("MAVELO", juce::Rectangle<float> (W - 250.0f, 18.0f, 120.0f, 36.0f), juce::Justification::centred, true);
    }

    g.setColour (P (4));
    g.setFont (makeRoundedFont (12.0f));
    // Fills x = 20 to 90, ending where the first preset slot begins, and shares the buttons' top
    // and height.
    g.drawText ("PRESETS", juce::Rectangle<float> (20.0f, 96.0f, 70.0f, 28.0f), juce::Justification::centredLeft, true);

    {
        const auto plate = screenPanel.toFloat();
        drawChromePlate (g, plate, 18.0f);
        const auto in = plate.reduced (11.0f);
        for (auto pt : { in.getTopLeft(), in.getTopRight(), in.getBottomLeft(), in.getBottomRight() })
            drawBead (g, P (2), pt, 4.0f);
    }

    const auto meterGlass = [&] (juce::Rectangle<int> m, const char* caption)
    {
        // The glass extends 5 px to each side, 20 px above for the caption and 6 px below. The
        // LEDs are not drawn here because they change with the level.
        drawGlassPanel (g, P (2), { (float) m.getX() - 5.0f, (float) m.getY() - 20.0f,
                                    (float) m.getWidth() + 10.0f, (float) m.getHeight() + 26.0f }, 9.0f);
        g.setColour (ink);
        g.setFont (makeRoundedFont (11.0f));
        g.drawText (caption, juce::Rectangle<float> ((float) m.getX(), (float) m.getY() - 16.0f, (float) m.getWidth(), 14.0f),
                    juce::Justification::centred, true);
    };
    meterGlass (inMeterArea, "IN");
    meterGlass (outMeterArea, "OUT");

    for (size_t i = 0; i < groupAreas.size(); ++i)
    {
        const auto r = groupAreas[i].toFloat();
        drawGlassPanel (g, P (2), r, 16.0f);
        // A spec without groups still has one area, which then gets an empty caption.
        const auto caption = (int) i < spec.groups.size() ? spec.groups[(int) i].toUpperCase() : juce::String();
        const float cw = makeRoundedFont (11.0f).getStringWidthFloat (caption) + 24.0f;
        // The pill straddles the group's top edge, 9 px above and 9 px below.
        const juce::Rectangle<float> pill (r.getX() + r.getWidth() / 2.0f - cw / 2.0f, r.getY() - 9.0f, cw, 18.0f);
        drawPill (g, P (2), true, pill);
        g.setColour (white);
        g.setFont (makeRoundedFont (11.0f));
        g.drawText (caption, pill, juce::Justification::centred, true);
    }

    g.setColour (withAlphaByte (P (4), 0xcc));
    g.setFont (makeRoundedFont (11.0f));
    g.drawText ("MAVELO v0.2  |  64-bit DSP  |  3-6-9 anchors 396 / 639 / 963 Hz",
                juce::Rectangle<float> (46.0f, H - std::min (H, 32.0f), max0 (W - 92.0f),
                                        std::max (9.0f, std::min (H, 32.0f)) - 9.0f),
                juce::Justification::centredLeft, true);

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (0.0f, 0.0f, W, H, 34.0f);
        g.reduceClipRegion (clip);

        g.setGradientFill (juce::ColourGradient (withAlphaByte (white, 0x52), 0.0f, 0.0f,
                                                 withAlphaByte (white, 0x00), 0.0f, 34.0f, false));
        g.fillRect (0.0f, 0.0f, W, 34.0f);

        // Nine nested outlines, 1.6 px apart and 1.8 px thick, overlap slightly and fade inwards,
        // which reads as a soft inner shadow. Each corner radius shrinks by the same step as its
        // inset: the last lies 13.6 px in with radius 21.2.
        static constexpr int shadowAlpha[9] = { 0x32, 0x2d, 0x27, 0x22, 0x1c, 0x16, 0x11, 0x0b, 0x06 };
        for (int k = 0; k < 9; ++k)
        {
            const float o = 0.8f + 1.6f * (float) k;
            g.setColour (withAlphaByte (black, shadowAlpha[k]));
            g.drawRoundedRectangle (o, o, max0 (W - 1.6f - 3.2f * (float) k), max0 (H - 1.6f - 3.2f * (float) k),
                                    34.0f - 1.6f * (float) k, 1.8f);
        }
    }

    {
        juce::Path ring;
        ring.addRoundedRectangle (0.0f, 0.0f, W, H, 34.0f);
        ring.addRoundedRectangle (8.0f, 8.0f, max0 (W - 16.0f), max0 (H - 16.0f), 26.0f);
        // Even-odd filling leaves the inner rectangle open; with non-zero winding the two shapes
        // would fill the whole board and cover the picture. The inner radius is 34 - 8 = 26, so
        // the band keeps its width around the corners.
        ring.setUsingNonZeroWinding (false);
        // The stops at 0.5 and 0.52 lie close together to give a hard metallic edge: 13 px on a
        // 650 px board.
        fillVertical (g, 0.0f, H, { { 0.0, 0xfff6fbff }, { 0.25, 0xffd9e8f7 }, { 0.5, 0xffb5cbe4 },
                                    { 0.52, 0xff8ea8c8 }, { 0.8, 0xffcfe0f2 }, { 1.0, 0xff6f86a6 } });
        g.fillPath (ring);

        g.setColour (withAlphaByte (white, 0xe6));
        g.drawRoundedRectangle (1.5f, 1.5f, max0 (W - 3.0f), max0 (H - 3.0f), 33.0f, 1.2f);
        g.setColour (withAlphaByte (black, 0xcc));
        g.drawRoundedRectangle (8.0f, 8.0f, max0 (W - 16.0f), max0 (H - 16.0f), 26.0f, 1.5f);
        g.drawRoundedRectangle (0.0f, 0.0f, W, H, 34.0f, 1.5f);

        // Each bead centre lies about 21 px from the centre of its corner arc, inside the ring's
        // 26 px inner radius, so it sits on the board and not on the metal.
        for (auto pt : { juce::Point<float> (19.0f, 19.0f), juce::Point<float> (W - 19.0f, 19.0f),
                         juce::Point<float> (19.0f, H - 19.0f), juce::Point<float> (W - 19.0f, H - 19.0f) })
            drawBead (g, juce::Colour (0xffc3d6ec), pt, 3.5f);
    }
}
} // namespace mavelo
