// The frame's cached layer (its chrome with the still pictures of the board and the screen):
// a render through it has exactly the pixels of drawing everything, it is redrawn only when
// what it holds changes, and a tick in a real window repaints only what moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "BoardFixture.h"
#include "BoardTestSupport.h"
#include "board/MaveloBoard.h"
#include "look/FramedEditor.h"
#include "screens/RackDisplay.h"

namespace mavelo::test
{
namespace
{
// Where two equally sized images differ, for failure messages.
juce::String differences (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> box;
    int n = 0;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                box = n++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
            }
    return juce::String (n) + " pixels differ within " + box.toString();
}

// The editor as a host's window shows it, once through the layer and once drawn in full.
struct Renders
{
    juce::Image cached, uncached;
};

Renders renderBothWays (FramedEditor& editor, float scale = 1.0f)
{
    Renders r;
    editor.setLayerCaching (true);
    r.cached = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
    editor.setLayerCaching (false);
    r.uncached = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
    editor.setLayerCaching (true);
    return r;
}

struct OpenEditor
{
    explicit OpenEditor (MaveloProcessor& p)
        : editor (dynamic_cast<FramedEditor*> (p.createEditor())),
          board (editor != nullptr ? dynamic_cast<MaveloBoard*> (editor->getContent()) : nullptr)
    {
    }

    std::unique_ptr<FramedEditor> editor;
    MaveloBoard* board;
};

// A rack with three rows, the second switched on and showing its meter.
const PluginSpec& rackSpec()
{
    static const PluginSpec spec = []
    {
        auto s = makeExampleSpec (DisplayKind::rack);
        s.meterLabels = { "EXCITE", "OPTO", "WIDEN" };
        s.params.push_back (makeParam ("on2", "On 2", "", 2, 0, 0.0f, 1.0f, 1.0f));
        return s;
    }();
    return spec;
}

bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}
} // namespace

TEST (EditorLayer, RendersTheSamePixelsAsDrawingEverythingForEveryScreen)
{
    // Every screen, and a rack with rows.
    const auto& rackWithRows = rackSpec();
    for (int kind = 0; kind < 6; ++kind)
    {
        SCOPED_TRACE ("display kind " + juce::String (kind));
        ExampleProcessor processor (kind < 5 ? exampleSpec (kind) : rackWithRows);
        processor.displayValues[1] = -3.25f;
        processor.prepareToPlay (48000.0, 512);
        processor.inPeak[0] = 0.5f;
        processor.outPeak[1] = 1.0f;
        OpenEditor open (processor);
        ASSERT_NE (open.board, nullptr);

        const auto initial = renderBothWays (*open.editor);
        EXPECT_TRUE (sameImage (initial.cached, initial.uncached))
            << "initial scale: " << differences (initial.cached, initial.uncached);
        // A render at twice the pixels, as on a high-density display.
        const auto dense = renderBothWays (*open.editor, 2.0f);
        EXPECT_EQ (dense.cached.getWidth(), 2 * open.editor->getWidth());
        EXPECT_TRUE (sameImage (dense.cached, dense.uncached)) << "two pixels per point";

        for (const auto width : { open.editor->getNaturalWidth(), (int) (1.5 * open.editor->getNaturalWidth()) })
        {
            open.editor->setSize (width, juce::roundToInt (width * (double) open.editor->getNaturalHeight()
                                                           / open.editor->getNaturalWidth()));
            const auto resized = renderBothWays (*open.editor);
            EXPECT_TRUE (sameImage (resized.cached, resized.uncached)) << "width " << width;
        }
    }
}

TEST (EditorLayer, IsRedrawnOnlyWhenTheSizeTheScaleOrTheStillPictureChanges)
{
    ExampleProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.stopTimer();
    // The same editor drawn in full every time, to compare with.
    OpenEditor open (processor), reference (processor);
    ASSERT_NE (open.board, nullptr);
    ASSERT_NE (reference.board, nullptr);
    reference.editor->setLayerCaching (false);
    auto& editor = *open.editor;
    const auto snapshot = [] (FramedEditor& e, float scale = 1.0f)
    { return e.createComponentSnapshot (e.getLocalBounds(), true, scale); };
    const auto tickBoth = [&]
    {
        for (auto* b : { open.board, reference.board })
        {
            b->timerCallback();
            b->screen->timerCallback();
        }
    };

    const auto first = snapshot (editor);
    EXPECT_EQ (editor.getLayerRenderCount(), 1);
    EXPECT_TRUE (sameImage (first, snapshot (*reference.editor)));
    EXPECT_EQ (reference.editor->getLayerRenderCount(), 0);

    // Meter, screen and knob changes are drawn over the layer, which stays as it is.
    processor.inPeak[0] = 1.0f;
    processor.outPeak[0] = 0.3f;
    processor.apvts.getParameter ("freq")->setValueNotifyingHost (0.8f);
    tickBoth();
    const auto lit = snapshot (editor);
    EXPECT_EQ (editor.getLayerRenderCount(), 1);
    EXPECT_FALSE (sameImage (first, lit)) << "the meters and the Freq knob moved";
    EXPECT_TRUE (sameImage (lit, snapshot (*reference.editor)));

    // A new scan result under the title is part of the still picture.
    processor.sprinkled = 1;
    processor.scanStatus = "Tuned to a bright mix";
    tickBoth();
    const auto sprinkled = snapshot (editor);
    EXPECT_EQ (editor.getLayerRenderCount(), 2);
    EXPECT_FALSE (sameImage (sprinkled, lit));
    EXPECT_TRUE (sameImage (sprinkled, snapshot (*reference.editor))) << "the layer shows the new status";

    // A resize and a new display scale redraw it once each.
    for (auto* e : { open.editor.get(), reference.editor.get() })
        e->setSize (e->getNaturalWidth(), e->getNaturalHeight());
    const auto natural = snapshot (editor);
    snapshot (editor);
    EXPECT_EQ (editor.getLayerRenderCount(), 3);
    EXPECT_TRUE (sameImage (natural, snapshot (*reference.editor)));
    const auto dense = snapshot (editor, 2.0f);
    EXPECT_EQ (editor.getLayerRenderCount(), 4);
    EXPECT_TRUE (sameImage (dense, snapshot (*reference.editor, 2.0f)));

    // A screen that is hidden leaves the layer too.
    for (auto* b : { open.board, reference.board })
        b->screen->setVisible (false);
    const auto hidden = snapshot (editor);
    EXPECT_EQ (editor.getLayerRenderCount(), 5);
    EXPECT_TRUE (sameImage (hidden, snapshot (*reference.editor)));
}

TEST (EditorLayer, TheBoardPaintedOnItsOwnStillDrawsItsBackground)
{
    // After the frame painted it from its layer, a snapshot of the board alone is complete.
    ExampleProcessor processor;
    OpenEditor open (processor);
    ASSERT_NE (open.board, nullptr);
    open.editor->createComponentSnapshot (open.editor->getLocalBounds(), true, 1.0f);
    const auto alone = open.board->createComponentSnapshot (open.board->getLocalBounds(), true, 1.0f);
    const auto tint = juce::Colour (processor.spec->colours[0]).interpolatedWith (juce::Colour (0xfffff2f8), 0.3f);
    const auto probe = alone.getPixelAt (300, 90);
    EXPECT_LT (std::abs ((int) probe.getRed() - (int) tint.getRed()) + std::abs ((int) probe.getGreen() - (int) tint.getGreen())
                   + std::abs ((int) probe.getBlue() - (int) tint.getBlue()), 60);
}

TEST (EditorLayer, ARackScreenIsRepaintedOnlyWhenItsRowsChange)
{
    ExampleProcessor processor (rackSpec());
    processor.displayValues[1] = -3.0f;
    RackDisplay rack (processor);
    rack.stopTimer();
    rack.setSize (600, 230);
    const auto paintAll = [&rack] { rack.createComponentSnapshot (rack.getLocalBounds(), true, 1.0f); };

    EXPECT_TRUE (rack.pictureChanged()) << "never painted";
    paintAll();
    EXPECT_FALSE (rack.pictureChanged());

    processor.displayValues[1] = -6.0f;
    EXPECT_TRUE (rack.pictureChanged()) << "a new meter text";
    paintAll();
    processor.displayValues[1] = -6.01f; // shows as -6.0 all the same
    EXPECT_FALSE (rack.pictureChanged());

    processor.apvts.getParameter ("on2")->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (rack.pictureChanged()) << "a row switched off";
    paintAll();
    EXPECT_FALSE (rack.pictureChanged());

    rack.createComponentSnapshot ({ 0, 0, 100, 100 }, true, 1.0f);
    EXPECT_TRUE (rack.pictureChanged()) << "after a partial paint the rows are not known";
}

// Records the area of every paint of the frame that a real window asks for.
class ProbedEditor : public FramedEditor
{
public:
    using FramedEditor::FramedEditor;
    void paint (juce::Graphics& g) override
    {
        painted.push_back (g.getClipBounds());
        FramedEditor::paint (g);
    }
    std::vector<juce::Rectangle<int>> painted;
};

TEST (EditorLayer, ATickInAWindowRepaintsOnlyTheMetersAndTheScreenThatMoved)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    ExampleProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.stopTimer();
    auto boardOwner = std::make_unique<MaveloBoard> (processor);
    auto& board = *boardOwner;
    ProbedEditor editor (processor, std::move (boardOwner), processor.spec->colours);
    // The test ticks by hand.
    board.stopTimer();
    board.screen->stopTimer();

    editor.setTopLeftPosition (40, 40);
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    for (int i = 0; i < 50 && ! editor.isShowing(); ++i)
        pumpMessages (10);
    // Until the window system has stopped asking for paints (mapping, exposure).
    bool everPainted = false;
    for (int i = 0; i < 40; ++i)
    {
        editor.painted.clear();
        pumpMessages (100);
        peer->performAnyPendingRepaintsNow();
        everPainted = everPainted || ! editor.painted.empty();
        if (everPainted && editor.painted.empty())
            break;
    }
    ASSERT_TRUE (everPainted) << "the window was never painted";
    const int layers = editor.getLayerRenderCount();
    EXPECT_GE (layers, 1);

    const auto inEditor = [&] (juce::Rectangle<int> boardArea)
    { return editor.getLocalArea (&board, boardArea).expanded (3); };
    // What a tick paints; a paint of the whole window is the window system's own exposure (a
    // late map or focus change under a loaded display), so that tick is tried again.
    const auto repaintAfter = [&] (const std::function<void()>& tick)
    {
        for (int attempt = 0;; ++attempt)
        {
            editor.painted.clear();
            tick();
            peer->performAnyPendingRepaintsNow();
            pumpMessages (30);
            peer->performAnyPendingRepaintsNow();
            const bool exposed = std::any_of (editor.painted.begin(), editor.painted.end(),
                                              [&] (auto r) { return r == editor.getLocalBounds(); });
            if (! exposed || attempt == 4)
                return editor.painted;
            pumpMessages (200);
        }
    };

    // Nothing moved: nothing is painted.
    EXPECT_TRUE (repaintAfter ([&] { board.timerCallback(); }).empty());

    // Only the left IN column lights up: only it is painted.
    const auto inLeft = inEditor (board.inMeterArea.withWidth (board.inMeterArea.getWidth() / 2));
    const auto meterTick = repaintAfter ([&]
    {
        processor.inPeak[0] = processor.inPeak[0] > 0.5f ? 0.0f : 1.0f; // so that a retried tick changes too
        board.timerCallback();
    });
    ASSERT_FALSE (meterTick.empty());
    for (const auto& area : meterTick)
        EXPECT_TRUE (inLeft.contains (area)) << area.toString() << " is outside " << inLeft.toString();

    // A screen tick paints the screen alone.
    const auto screenArea = inEditor (board.screen->getBounds());
    const auto screenTick = repaintAfter ([&] { board.screen->timerCallback(); });
    ASSERT_FALSE (screenTick.empty());
    for (const auto& area : screenTick)
        EXPECT_TRUE (screenArea.contains (area)) << area.toString() << " is outside " << screenArea.toString();

    EXPECT_EQ (editor.getLayerRenderCount(), layers) << "no tick redraws the cached layer";
    editor.removeFromDesktop();
}
} // namespace mavelo::test
