#pragma once
// The editor the host sees: frames a content board laid out once at its natural size and draws
// it through a uniform scale transform, standing on a tinted backdrop like a device.
#include <array>
#include <memory>
#include <juce_audio_processors/juce_audio_processors.h>

namespace mavelo
{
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
    void resized() override;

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
    std::unique_ptr<juce::Component> content;
    juce::TooltipWindow tooltipWindow { nullptr };
    const juce::uint32* colours;
    int contentWidth = 0, contentHeight = 0;
    int naturalWidth = 0, naturalHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FramedEditor)
};
} // namespace mavelo
