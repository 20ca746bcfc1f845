#pragma once
// The editor the host sees: frames a content board laid out once at its natural size and draws
// it through a uniform scale transform, standing on a tinted backdrop like a device.
#include <array>
#include <memory>
#include <vector>
#include <juce_audio_processors/juce_audio_processors.h>

namespace mavelo
{
// A component whose paint() starts with a still picture: one that changes only with the
// component's size or when it calls stillChanged(). The frame keeps the still pictures of its
// content and of the content's children in its cached layer with the chrome, so a tick that
// repaints a meter or a screen blits the layer rather than drawing them again.
class StillContent
{
public:
    virtual ~StillContent() = default;

    // Draws the still picture in the component's coordinates (the first thing paint() draws).
    virtual void paintStill (juce::Graphics& g) = 0;

    // Tells the frame that the still picture changed; the layer is redrawn at the next paint.
    void stillChanged() noexcept { ++stillVersion; }
    juce::uint32 getStillVersion() const noexcept { return stillVersion; }

protected:
    // True while the frame's layer already holds the still picture for the paint under way:
    // paint() then leaves it out.
    bool isStillDrawnByFrame() const noexcept { return stillDrawnByFrame; }

private:
    friend class FramedEditor;
    juce::uint32 stillVersion = 0;
    bool stillDrawnByFrame = false;
};

class FramedEditor : public juce::AudioProcessorEditor
{
public:
    // The content must already have its final size; the editor owns it from here on.
    // colours points at the product's six ARGB colours and must outlive the editor.
    FramedEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::Component> content,
                  const juce::uint32* colours);
    FramedEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::Component> content,
                  const std::array<juce::uint32, 6>& colours);
    ~FramedEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // The chrome and the content's still picture are kept in one image of the window's pixels,
    // redrawn on a resize, a change of the display scale or a change of the still picture.
    // Off, every paint draws them again (same pixels, for comparison).
    void setLayerCaching (bool shouldCache);
    // How often the cached layer was drawn.
    int getLayerRenderCount() const noexcept { return layerRenders; }

    juce::Component* getContent() const noexcept { return content.get(); }
    // Shows the tooltips the board's controls set, in the family look.
    juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }
    int getNaturalWidth() const noexcept { return naturalWidth; }
    int getNaturalHeight() const noexcept { return naturalHeight; }
    // The drawing scale for the current width.
    float getFrameScale() const noexcept;

    // The frame's margins around the content, in natural units.
    static constexpr int leftMargin = 26, topMargin = 20, extraWidth = 52, extraHeight = 90;

private:
    void paintFrame (juce::Graphics& g);
    void paintLayers (juce::Graphics& g);
    void renderLayer (float pixelScale);
    void findStills();
    // False once a child in the layer has moved, hidden or gone, or the content was hidden.
    bool stillsInPlace() const noexcept;
    juce::uint32 stillVersions() const noexcept;
    void markStillsDrawn (bool drawn) noexcept;

    std::unique_ptr<juce::Component> content;
    StillContent* still = nullptr; // the content, when it has a still picture
    // Children of the content with a still picture that no earlier sibling overlaps, so that
    // drawing them straight after the content's own keeps the painting order.
    struct StillChild
    {
        juce::Component::SafePointer<juce::Component> component;
        StillContent* still;
        juce::Rectangle<int> bounds; // where the layer drew it
    };
    std::vector<StillChild> stillChildren;
    bool contentShown = false;
    juce::Image layer;
    float layerScale = 0.0f;
    juce::uint32 layerVersion = 0;
    bool caching = true;
    int layerRenders = 0;
    juce::TooltipWindow tooltipWindow { nullptr };
    const juce::uint32* colours;
    int contentWidth = 0, contentHeight = 0;
    int naturalWidth = 0, naturalHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FramedEditor)
};
} // namespace mavelo
