/*
 * Drives a screen from a repeating timer and gives it guarded reads of what the processor
 * publishes. Each callback runs tick() first and then repaints if pictureChanged() says so. The
 * reads are relaxed atomic loads, so values fetched one after another need not belong to the same
 * moment. runInitialTicks() is a separate call after createScreen() because a base constructor
 * cannot reach a derived tick().
 */
#include "ScreenView.h"

#include "CurveDisplay.h"
#include "RackDisplay.h"
#include "RiderDisplay.h"
#include "ScopeDisplay.h"
#include "VUDisplay.h"
#include "look/PaintHelpers.h"

namespace mavelo
{
// The colours pointer refers to the spec's own array, so the spec must be set before construction
// and outlive the screen.
ScreenView::ScreenView (MaveloProcessor& processorToShow)
    : processor (processorToShow), colours (processorToShow.spec->colours.data())
{
    startTimer (timerIntervalMs);
}

ScreenView::~ScreenView()
{
    stopTimer();
}

void ScreenView::runInitialTicks()
{
    for (int i = 0; i < initialTicks; ++i)
        tick();
}

void ScreenView::timerCallback()
{
    tick();
    if (pictureChanged())
        repaint();
}

float ScreenView::displayValue (int index) const
{
    if (index < 0 || index >= MaveloProcessor::numDisplayValues)
        return 0.0f;
    return finiteOrZero (processor.displayValues[index].load (std::memory_order_relaxed));
}

// There is no range check here or in the scope reads below: the caller must pass a valid index,
// such as scopeRingIndex() yields for the rings.
float ScreenView::curvePoint (int index) const
{
    return finiteOrZero (processor.displayCurve[index].load (std::memory_order_relaxed));
}

float ScreenView::scopeSampleL (int ringIndex) const
{
    return finiteOrZero (processor.scopeL[ringIndex].load (std::memory_order_relaxed));
}

float ScreenView::scopeSampleR (int ringIndex) const
{
    return finiteOrZero (processor.scopeR[ringIndex].load (std::memory_order_relaxed));
}

float ScreenView::rawValue (int paramIndex) const
{
    if (paramIndex < 0 || paramIndex >= (int) processor.rawValues.size())
        return 0.0f;
    auto* value = processor.rawValues[(size_t) paramIndex];
    return value != nullptr ? finiteOrZero (value->load (std::memory_order_relaxed)) : 0.0f;
}

double ScreenView::sampleRateOr (double fallback) const
{
    auto fs = processor.getSampleRate();
    return fs > 0.0 && std::isfinite (fs) ? fs : fallback;
}

// The qualified call bypasses overrides. A virtual call would have RackDisplay draw its title
// panel here and again at the end of its paint(), blending the translucent note twice.
void ScreenView::paintBackground (juce::Graphics& g)
{
    // The background alone: a screen with more in its still picture draws the rest itself.
    if (! isStillDrawnByFrame())
        ScreenView::paintStill (g);
}

void ScreenView::paintStill (juce::Graphics& g)
{
    drawScreenBackground (g, paletteColour (5), getLocalBounds().toFloat());
}

// Shrinks the caller's panel as it goes: a panel 50 high yields rows of 44, 6 and then 0. Without
// the lower limit a negative height would grow the panel upwards.
juce::Rectangle<float> ScreenView::cutRow (juce::Rectangle<float>& panel, float height)
{
    return panel.removeFromTop (juce::jmax (0.0f, height));
}

void ScreenView::text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> box,
                       juce::Justification justification, float fontHeight)
{
    g.setFont (makeRoundedFont (fontHeight));
    g.drawText (s, box, justification, true);
}

std::unique_ptr<ScreenView> createScreen (MaveloProcessor& processor)
{
    switch (processor.spec->displayKind)
    {
        case DisplayKind::scope: return std::make_unique<ScopeDisplay> (processor);
        case DisplayKind::vu: return std::make_unique<VUDisplay> (processor);
        case DisplayKind::rider: return std::make_unique<RiderDisplay> (processor);
        case DisplayKind::rack: return std::make_unique<RackDisplay> (processor);
        case DisplayKind::curve:
        default: return std::make_unique<CurveDisplay> (processor);
    }
}
} // namespace mavelo
