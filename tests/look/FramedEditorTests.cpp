/*
 * Checks the editor window that surrounds a board with a painted frame and scales both together. A
 * stub processor and a board of one flat green stand in for a real plugin, so any pure green pixel
 * in a snapshot belongs to the content and the rest to the frame. The tests follow the board's
 * size into the natural size, the first window and the resize limits, then into the content's
 * transform and the painted pixels. The last two cover the palette entries that reach the frame
 * and the ownership of the board.
 */
#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "look/FramedEditor.h"

using namespace mavelo;

namespace
{
// The least processor an editor can stand on.
struct StubProcessor final : juce::AudioProcessor
{
    const juce::String getName() const override { return "stub"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

struct SolidBoard final : juce::Component
{
    // Optional and not owned: the bool it points to must outlive the board, whose destructor
    // writes to it.
    bool* deleted = nullptr;
    // The size is set at construction because the editor works out its natural size from the board
    // it is given.
    SolidBoard (int w, int h, bool* deletedFlag = nullptr) : deleted (deletedFlag) { setSize (w, h); }
    ~SolidBoard() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff00ff00)); }
};

// Entries 2 and 4 hold the same colour, but the palette test changes them one at a time, so they
// are still told apart.
const std::array<juce::uint32, 6> palette { 0xffff4f7b, 0xff3ed16b, 0xff1b1030, 0xff1a7a34, 0xff1b1030, 0xff2a0d18 };

// The editor takes over the board but only refers to the processor, so p must outlive the returned
// editor.
std::unique_ptr<FramedEditor> makeEditor (StubProcessor& p, int w, int h, const std::array<juce::uint32, 6>& colours,
                                          bool* deleted = nullptr)
{
    return std::make_unique<FramedEditor> (p, std::make_unique<SolidBoard> (w, h, deleted), colours);
}
} // namespace

TEST (FramedEditor, SizesForTheBoard)
{
    StubProcessor p;
    const auto editor = makeEditor (p, 980, 650, palette);
    // The frame adds 52 to the width and 90 to the height: 980 + 52 is 1032 and 650 + 90 is 740.
    EXPECT_EQ (editor->getNaturalWidth(), 1032);
    EXPECT_EQ (editor->getNaturalHeight(), 740);
    // The first window is 0.84 of natural, rounded: 866.88 gives 867 and 621.6 gives 622.
    EXPECT_EQ (editor->getWidth(), 867);
    EXPECT_EQ (editor->getHeight(), 622);
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are half and one and a half times the natural size.
    EXPECT_EQ (constrainer->getMinimumWidth(), 516);
    EXPECT_EQ (constrainer->getMinimumHeight(), 370);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1548);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1110);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1032.0 / 740.0);
}

TEST (FramedEditor, InitialScaleCapsTheFirstWindow)
{
    struct Case
    {
        int boardWidth, boardHeight, width, height;
    };
    // Up to a 1186-wide board the first window is 0.84 of natural; wider boards start 1040 wide.
    const Case cases[] = { { 980, 650, 867, 622 }, { 920, 620, 816, 596 }, { 1186, 600, 1040, 580 }, { 1300, 700, 1040, 608 } };
    StubProcessor p;
    for (const auto& c : cases)
    {
        const auto editor = makeEditor (p, c.boardWidth, c.boardHeight, palette);
        // A board 1186 wide is 1238 with its frame, and 0.84 of that is 1039.92, just within 1040.
        // A board 1300 wide is 1352 with its frame, so the scale drops to 1040 / 1352, about
        // 0.769, and the height of 790 becomes 608.
        EXPECT_EQ (editor->getWidth(), c.width) << c.boardWidth;
        EXPECT_EQ (editor->getHeight(), c.height) << c.boardWidth;
    }
}

TEST (FramedEditor, ContentScalesWithTheWindowAtBothLimits)
{
    StubProcessor p;
    const auto editor = makeEditor (p, 980, 650, palette);
    auto* content = editor->getContent();

    struct Case
    {
        int width, height;
        float scale;
    };
    for (const auto& c : { Case { 516, 370, 0.5f }, Case { 1032, 740, 1.0f }, Case { 1548, 1110, 1.5f } })
    {
        editor->setSize (c.width, c.height);
        // The content keeps its own size at each scale; only its transform changes, so the board
        // always lays itself out in natural coordinates.
        EXPECT_EQ (content->getWidth(), 980);
        EXPECT_EQ (content->getHeight(), 650);
        EXPECT_FLOAT_EQ (editor->getFrameScale(), c.scale);
        const auto t = content->getTransform();
        EXPECT_FLOAT_EQ (t.mat00, c.scale);
        EXPECT_FLOAT_EQ (t.mat11, c.scale);
        // The offset scales with the window too: at half size the content starts at (13, 10)
        // instead of (26, 20).
        EXPECT_FLOAT_EQ (t.mat02, 26.0f * c.scale);
        EXPECT_FLOAT_EQ (t.mat12, 20.0f * c.scale);
        EXPECT_EQ (content->getBoundsInParent(),
                   juce::Rectangle<float> (26.0f * c.scale, 20.0f * c.scale, 980.0f * c.scale, 650.0f * c.scale).toNearestInt());
    }

    // The host's requests are held to the limits and the aspect ratio.
    auto* constrainer = editor->getConstrainer();
    // checkBounds changes these rectangles in place. The flags say that the bottom and right edges
    // are being dragged.
    juce::Rectangle<int> tooSmall (0, 0, 300, 300), tooWide (0, 0, 2000, 740);
    constrainer->checkBounds (tooSmall, editor->getBounds(), juce::Rectangle<int>(), false, false, true, true);
    EXPECT_GE (tooSmall.getWidth(), 516);
    // Whole pixels cannot always hit the ratio exactly, hence the tolerance.
    EXPECT_NEAR ((double) tooSmall.getWidth() / tooSmall.getHeight(), 1032.0 / 740.0, 0.01);
    constrainer->checkBounds (tooWide, editor->getBounds(), juce::Rectangle<int>(), false, false, true, true);
    EXPECT_LE (tooWide.getWidth(), 1548);
    EXPECT_NEAR ((double) tooWide.getWidth() / tooWide.getHeight(), 1032.0 / 740.0, 0.01);
}

TEST (FramedEditor, PaintsTheFrameAroundTheContent)
{
    StubProcessor p;
    const auto editor = makeEditor (p, 400, 300, palette);
    // The first window would be at 0.84; at natural size the scale is 1 and the pixel positions
    // below are frame coordinates.
    editor->setSize (editor->getNaturalWidth(), editor->getNaturalHeight());
    const auto natural = looktest::snapshot (*editor);
    looktest::keep (natural, "framed_editor.png");

    const juce::Colour board (0xff00ff00);
    // The 400 x 300 board covers (26, 20) to (425, 319), so these two points lie just inside its
    // corners and the next two just outside.
    EXPECT_EQ (natural.getPixelAt (27, 21), board);
    EXPECT_EQ (natural.getPixelAt (425, 319), board);
    EXPECT_NE (natural.getPixelAt (24, 18), board);
    EXPECT_NE (natural.getPixelAt (426, 320), board);
    // The lip shows below the content, the feet below the lip.
    EXPECT_EQ (natural.getPixelAt (200, 330).getAlpha(), 255);
    EXPECT_NE (natural.getPixelAt (200, 330), natural.getPixelAt (200, 380));

    // At half size the same picture is drawn at half scale.
    editor->setSize (editor->getNaturalWidth() / 2, editor->getNaturalHeight() / 2);
    const auto half = looktest::snapshot (*editor);
    // The board now starts at (13, 10), so (14, 11) is still inside it and (11, 9) is on the
    // frame.
    EXPECT_EQ (half.getPixelAt (14, 11), board);
    EXPECT_NE (half.getPixelAt (11, 9), board);
}

TEST (FramedEditor, OnlyPaletteEntriesZeroTwoThreeAndFiveTintTheFrame)
{
    StubProcessor p;
    // Builds a new editor for each palette, so nothing carries over from one picture to the next.
    auto frameWith = [&] (const std::array<juce::uint32, 6>& colours) {
        const auto editor = makeEditor (p, 300, 200, colours);
        editor->setSize (editor->getNaturalWidth(), editor->getNaturalHeight());
        return looktest::snapshot (*editor);
    };
    const auto reference = frameWith (palette);
    for (size_t i = 0; i < 6; ++i)
    {
        auto changed = palette;
        // This colour differs from all six entries, so each pass makes a real change.
        changed[i] = 0xff7f7fff;
        const bool used = i == 0 || i == 2 || i == 3 || i == 5;
        // Checks both directions: a used entry must alter the picture, and entries 1 and 4 must
        // leave every pixel alone.
        EXPECT_EQ (! looktest::samePixels (reference, frameWith (changed)), used) << "entry " << i;
    }
}

TEST (FramedEditor, DeletesItsContent)
{
    StubProcessor p;
    bool deleted = false;
    // reset destroys the editor at once, while p and the flag still exist; the flag is set only if
    // the board goes with it.
    makeEditor (p, 100, 100, palette, &deleted).reset();
    EXPECT_TRUE (deleted);
}
