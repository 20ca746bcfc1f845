/*
 * Shows a content component scaled uniformly inside a drawn device body and caches the parts of
 * that picture that rarely change in one image. resized() turns the window width into the
 * content's transform and drops the image. paint() then checks the image against the still
 * children, the window size, the display scale and the still versions, renders it again if one
 * differs, and blits it. Between paint() and paintOverChildren() a flag on the still components
 * tells them to leave out what the image already holds, so the two must stay a pair.
 */
#include "FramedEditor.h"

#include "MaveloLookAndFeel.h"

namespace mavelo
{
namespace
{
juce::Colour withAlphaByte (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }
} // namespace

FramedEditor::FramedEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::Component> contentToFrame,
                            const juce::uint32* palette)
    : juce::AudioProcessorEditor (processor), content (std::move (contentToFrame)), colours (palette)
{
    jassert (content != nullptr && colours != nullptr);
    // These sizes must be known before setSize() below, which calls resized() and so
    // getFrameScale().
    contentWidth = content->getWidth();
    contentHeight = content->getHeight();
    naturalWidth = contentWidth + extraWidth;
    naturalHeight = contentHeight + extraHeight;

    // A cross-cast, since StillContent is not a Component. Null means the content has no still
    // picture, and then the layer holds the chrome alone.
    still = dynamic_cast<StillContent*> (content.get());
    addAndMakeVisible (*content);
    // Without a tooltip window the tips the board sets would never show in a host.
    tooltipWindow.setLookAndFeel (&MaveloLookAndFeel::getShared());
    addChildComponent (tooltipWindow);
    setResizable (true, true);

    // A content 1200 wide has a natural width of 1252, so 1040 / 1252 = 0.83 opens it 1040 wide.
    // At 1000 wide, 1040 / 1052 = 0.99 is capped to 0.84 and the window opens 884 wide.
    const auto initialScale = juce::jmin (1040.0 / naturalWidth, 0.84);
    setResizeLimits ((int) (0.5 * naturalWidth), (int) (0.5 * naturalHeight), (int) (1.5 * naturalWidth),
                     (int) (1.5 * naturalHeight));
    // The drawing scale is taken from the width alone, so the height has to follow in the same
    // ratio for the frame to fit.
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) naturalWidth / (double) naturalHeight);
    setSize (juce::roundToInt (naturalWidth * initialScale), juce::roundToInt (naturalHeight * initialScale));
}

FramedEditor::FramedEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::Component> contentToFrame,
                            const std::array<juce::uint32, 6>& palette)
    : FramedEditor (processor, std::move (contentToFrame), palette.data())
{
}

FramedEditor::~FramedEditor()
{
    removeChildComponent (&tooltipWindow);
    tooltipWindow.setLookAndFeel (nullptr);
    // A second pointer into the content, cleared before the content it points at is destroyed.
    still = nullptr;
    content.reset();
}

void FramedEditor::setLayerCaching (bool shouldCache)
{
    if (caching == shouldCache)
        return;
    caching = shouldCache;
    // An invalid layer makes the next cached paint search for still children again and render from
    // scratch.
    layer = {};
    repaint();
}

float FramedEditor::getFrameScale() const noexcept
{
    return naturalWidth > 0 ? (float) getWidth() / (float) naturalWidth : 1.0f;
}

void FramedEditor::resized()
{
    if (content == nullptr)
        return;
    // The bounds stay at the natural size, so a window resize reaches the content only as a
    // transform and does not lay it out again.
    content->setBounds (0, 0, contentWidth, contentHeight);
    const auto s = getFrameScale();
    // The translation is applied after the scaling, so the margins need the factor too: at s = 0.5
    // the content starts at (13, 10).
    content->setTransform (juce::AffineTransform::scale (s).translated ((float) leftMargin * s, (float) topMargin * s));
    layer = {};
}

void FramedEditor::paint (juce::Graphics& g)
{
    // Only a software renderer gets the layer: other contexts (a vector device, a recorder)
    // see every drawing call as they always did.
    auto& context = g.getInternalContext();
    const bool cacheable = caching && dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) != nullptr
                           && getWidth() > 0 && getHeight() > 0;
    if (! cacheable)
    {
        // Without a layer the components must draw their still pictures themselves.
        markStillsDrawn (false);
        paintFrame (g);
        return;
    }

    const auto pixelScale = context.getPhysicalPixelScaleFactor();
    const int layerWidth = juce::roundToInt ((float) getWidth() * pixelScale);
    const int layerHeight = juce::roundToInt ((float) getHeight() * pixelScale);
    // This has to come before stillVersions(), which follows the raw still pointers unchecked. A
    // deleted child is noticed here through its SafePointer, and findStills() then rebuilds the
    // list without it.
    if (! stillsInPlace())
        layer = {};
    if (! layer.isValid())
        findStills();
    const auto version = stillVersions();
    if (! layer.isValid() || layer.getWidth() != layerWidth || layer.getHeight() != layerHeight
        || layerScale != pixelScale || layerVersion != version)
        renderLayer (pixelScale);

    // At a pixel scale of 1 the layer is copied as it is. At 2, a window 1040 wide has a layer
    // 2080 wide, drawn at 0.5 so that each layer pixel lands on one display pixel.
    if (layer.getWidth() == getWidth() && layer.getHeight() == getHeight())
        g.drawImageAt (layer, 0, 0);
    else
        g.drawImageTransformed (layer, juce::AffineTransform::scale ((float) getWidth() / (float) layer.getWidth(),
                                                                     (float) getHeight() / (float) layer.getHeight()));
    // JUCE paints the children after this method returns, so they see the flag during this same
    // pass.
    markStillsDrawn (true);
}

void FramedEditor::paintOverChildren (juce::Graphics&)
{
    // The content may be painted on its own later (a snapshot of the board alone).
    markStillsDrawn (false);
}

void FramedEditor::findStills()
{
    stillChildren.clear();
    if (still == nullptr)
        return;
    for (int i = 0; i < content->getNumChildComponents(); ++i)
    {
        auto* child = content->getChildComponent (i);
        auto* childStill = dynamic_cast<StillContent*> (child);
        // A transformed child is left out because paintLayers() places children by position only.
        if (childStill == nullptr || ! child->isVisible() || child->isTransformed())
            continue;
        // Earlier siblings are painted first. If this child covered one of them, its still picture
        // in the layer would end up beneath that sibling instead of on top. Later siblings need no
        // check, as they paint over the child either way.
        bool overlapped = false;
        for (int j = 0; j < i && ! overlapped; ++j)
        {
            auto* earlier = content->getChildComponent (j);
            overlapped = earlier->isVisible() && earlier->getBoundsInParent().intersects (child->getBounds());
        }
        if (! overlapped)
            stillChildren.push_back ({ child, childStill, child->getBounds() });
    }
    contentShown = content->isVisible();
}

bool FramedEditor::stillsInPlace() const noexcept
{
    if (content->isVisible() != contentShown)
        return false;
    for (const auto& c : stillChildren)
        if (c.component == nullptr || ! c.component->isVisible() || c.component->getBounds() != c.bounds)
            return false;
    return true;
}

juce::uint32 FramedEditor::stillVersions() const noexcept
{
    // Folds the counters into one number that is only compared for equality, so wrapping is
    // harmless. With the content at 2 and children at 1 and 0 it gives (2 * 31 + 1) * 31 + 0 =
    // 1953, and one more stillChanged() on one of them gives another number.
    juce::uint32 v = still != nullptr ? still->getStillVersion() : 0u;
    for (const auto& c : stillChildren)
        v = v * 31u + c.still->getStillVersion();
    return v;
}

void FramedEditor::markStillsDrawn (bool drawn) noexcept
{
    if (still != nullptr)
        still->stillDrawnByFrame = drawn;
    // The null check matters here: this also runs on paths that have not called stillsInPlace(),
    // and c.still dangles once its component is gone.
    for (const auto& c : stillChildren)
        if (c.component != nullptr)
            c.still->stillDrawnByFrame = drawn;
}

void FramedEditor::renderLayer (float pixelScale)
{
    const int w = juce::jmax (1, juce::roundToInt ((float) getWidth() * pixelScale));
    const int h = juce::jmax (1, juce::roundToInt ((float) getHeight() * pixelScale));
    // An image of the right size is reused, but must be cleared first, because translucent drawing
    // would otherwise build up on the previous picture.
    if (! layer.isValid() || layer.getWidth() != w || layer.getHeight() != h)
        layer = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    else
        layer.clear (layer.getBounds());

    juce::Graphics lg (layer);
    // Lets the painting code below work in window coordinates whatever the display scale is.
    if (pixelScale != 1.0f)
        lg.addTransform (juce::AffineTransform::scale (pixelScale));
    paintLayers (lg);

    layerScale = pixelScale;
    layerVersion = stillVersions();
    ++layerRenders;
}

// The chrome, then the content's still picture exactly as the component tree would paint it
// (the content's transform, its bounds as clip, its origin), then its children's the same way,
// so the layer has the same pixels.
void FramedEditor::paintLayers (juce::Graphics& g)
{
    {
        // paintFrame() adds its own scale to the context. It must be undone here, since the
        // content's transform already contains that scale and would apply it twice.
        juce::Graphics::ScopedSaveState saved (g);
        paintFrame (g);
    }
    if (still == nullptr || ! content->isVisible())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    if (content->isTransformed())
        g.addTransform (content->getTransform());
    if (g.reduceClipRegion (content->getBounds()))
    {
        g.setOrigin (content->getPosition());
        {
            // Undoes any clip, transform or colour paintStill() leaves behind, so that the
            // children start from the content's origin.
            juce::Graphics::ScopedSaveState inner (g);
            still->paintStill (g);
        }
        for (const auto& c : stillChildren)
        {
            juce::Graphics::ScopedSaveState childState (g);
            if (c.component != nullptr && g.reduceClipRegion (c.bounds))
            {
                g.setOrigin (c.bounds.getPosition());
                juce::Graphics::ScopedSaveState inner (g);
                c.still->paintStill (g);
            }
        }
    }
}

void FramedEditor::paintFrame (juce::Graphics& g)
{
    // From here on everything is in natural units. The content covers y 20 to bh + 20, the body
    // ends at bh + 46, the feet at bh + 54 and the frame at bh + 90.
    g.addTransform (juce::AffineTransform::scale (getFrameScale()));

    const juce::Colour p0 (colours[0]), p2 (colours[2]), p3 (colours[3]), p5 (colours[5]);
    const auto bw = (float) contentWidth, bh = (float) contentHeight;
    const auto W = (float) naturalWidth, H = (float) naturalHeight;
    const auto cx = 26.0f + bw / 2;
    const auto white = juce::Colour (0xffffffff), black = juce::Colour (0xff000000);

    // Backdrop and top sheen.
    const auto bg = p5.interpolatedWith (juce::Colour (0xff1b1030), 0.4f);
    g.setGradientFill (juce::ColourGradient (bg.brighter (0.35f), 0, 0, bg.darker (0.5f), 0, H, false));
    g.fillAll();
    g.setGradientFill (juce::ColourGradient (withAlphaByte (white, 0x14), W / 2, 0, withAlphaByte (white, 0x00), W / 2,
                                             0.7f * H, true));
    g.fillRect (0.0f, 0.0f, W, H);

    // The glow under the device.
    const auto c1 = p2.interpolatedWith (p3, 0.25f);
    // The gradient fades out at 0.6 * bw, just inside the ellipse's half width of 0.625 * bw, so
    // the glow has no hard edge at the sides.
    g.setGradientFill (juce::ColourGradient (withAlphaByte (c1, 0xe6), cx, bh + 54, withAlphaByte (c1, 0x00),
                                             cx + 0.6f * bw, bh + 54, true));
    g.fillEllipse (cx - 0.625f * bw, bh + 54 - 57.2f, 1.25f * bw, 114.4f);
    g.setGradientFill (juce::ColourGradient (withAlphaByte (c1.brighter (0.6f), 0xff), cx, bh + 54, withAlphaByte (c1, 0x00),
                                             cx + 0.4f * bw, bh + 54, true));
    g.fillEllipse (cx - 0.45f * bw, bh + 21.6f, 0.9f * bw, 52.8f);
    g.setGradientFill (juce::ColourGradient (withAlphaByte (c1, 0x47), cx, bh + 20, withAlphaByte (c1, 0x00), cx,
                                             0.4f * bh + 20, false));
    g.fillRect (0.0f, 0.4f * bh + 20, W, juce::jmax (0.0f, H - (0.4f * bh + 20)));

    // Stacked soft shadow.
    g.setColour (withAlphaByte (black, 0x0f));
    // Each pass adds about 6% black. The middle is covered six times and reaches about 30%, while
    // the outermost ring is covered once, which gives the soft edge.
    for (int i = 0; i < 6; ++i)
    {
        const auto grow = 2.0f * (float) i;
        g.fillRoundedRectangle (26 - grow, 50 - grow, juce::jmax (0.0f, bw + 2 * grow), juce::jmax (0.0f, bh + 2 * grow),
                                34 + grow);
    }

    // Body with its lip below the content.
    const auto c2 = p2.interpolatedWith (p0, 0.35f).darker (0.45f);
    g.setGradientFill (juce::ColourGradient (c2.brighter (0.15f), 0, bh - 14, c2.darker (0.8f), 0, bh + 46, false));
    g.fillRoundedRectangle (26, 20, bw, bh + 26, 34);

    juce::ColourGradient lip (withAlphaByte (black, 0x59), 26, 0, withAlphaByte (black, 0x59), bw + 26, 0, false);
    lip.addColour (0.5, withAlphaByte (white, 0x1f));
    g.setGradientFill (lip);
    g.fillRoundedRectangle (26, bh + 16, bw, 30, 34);

    g.setColour (withAlphaByte (white, 0x47));
    g.drawRoundedRectangle (27, 21, bw - 2, bh + 24, 33, 1.2f);

    juce::Path stripe;
    // The stripe keeps 34 units from both sides of the body, the same as its corner radius, so it
    // stays on the straight part of the lower edge.
    stripe.startNewSubPath (60, bh + 43);
    stripe.lineTo (bw - 8, bh + 43);
    g.setColour (withAlphaByte (c1.brighter (0.6f), 0xe6));
    g.strokePath (stripe, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (withAlphaByte (black, 0xd9));
    g.drawRoundedRectangle (26, 20, bw, bh + 26, 34, 1.6f);

    // Feet.
    for (const auto footX : { 90.0f, bw - 108 })
    {
        // The feet start 4 units above the body's lower edge and stick out 8 below it. Both sit 64
        // units in from their side of the body.
        const auto footY = bh + 42;
        g.setColour (juce::Colour (0xff2a1a3a));
        g.fillRoundedRectangle (footX, footY, 70, 12, 6);
        g.setColour (withAlphaByte (white, 0x33));
        g.fillRect (footX + 8, (float) ((int) footY + 2), 54.0f, 1.0f);
    }
}
} // namespace mavelo
