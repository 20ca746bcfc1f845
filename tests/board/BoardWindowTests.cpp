// The whole editor as a host shows it: rendered to PNG for a person to look at, and opened in
// a real window (under Xvfb) where program and SPRINKLE clicks arrive through the window's peer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BoardFixture.h"
#include "BoardTestSupport.h"
#include "board/MaveloBoard.h"
#include "look/FramedEditor.h"
#include "look/MaveloLookAndFeel.h"
#include "RecordingContext.h"

namespace mavelo::test
{
namespace
{
juce::Image renderEditor (juce::AudioProcessorEditor& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

bool writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (MAVELO_BUILD_DIR).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

std::unique_ptr<juce::AudioProcessorEditor> openEditor (MaveloProcessor& p)
{
    return std::unique_ptr<juce::AudioProcessorEditor> (p.createEditor());
}

// Puts the editor on the desktop in a window of its own and waits until it shows; null when
// the window system gives it no peer.
juce::ComponentPeer* showInWindow (juce::AudioProcessorEditor& editor)
{
    editor.setTopLeftPosition (40, 40);
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto* peer = editor.getPeer();
    if (peer == nullptr)
        return nullptr;
    for (int i = 0; i < 50 && ! peer->isFocused() && ! editor.isShowing(); ++i)
        pumpMessages (10);
    pumpMessages (100);
    return peer;
}

// Window coordinates of a component's centre, through the frame's scale transform.
juce::Point<float> centreInWindow (juce::AudioProcessorEditor& editor, juce::Component& target)
{
    return editor.getLocalPoint (&target, target.getLocalBounds().toFloat().getCentre());
}

void sendMouse (juce::ComponentPeer& peer, juce::Point<float> pos, juce::ModifierKeys mods, juce::int64 time)
{
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}
} // namespace

TEST (BoardEditor, CreateEditorFramesTheBoard)
{
    ExampleProcessor processor;
    auto editor = openEditor (processor);
    auto* frame = dynamic_cast<FramedEditor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    auto* board = dynamic_cast<MaveloBoard*> (frame->getContent());
    ASSERT_NE (board, nullptr);
    EXPECT_EQ (&board->processor, &processor);
    EXPECT_EQ (board->getBounds(), juce::Rectangle<int> (0, 0, 980, 650));
    EXPECT_EQ (frame->getNaturalWidth(), 1032);
    EXPECT_EQ (frame->getNaturalHeight(), 740);
    EXPECT_EQ (editor->getWidth(), 867); // the frame's initial scale of 0.84
    EXPECT_EQ (editor->getHeight(), 622);
}

TEST (BoardEditor, RendersToPngTheSameEveryTime)
{
    ExampleProcessor processor;
    auto first = openEditor (processor);
    const auto shot = renderEditor (*first);
    first.reset();
    auto second = openEditor (processor);
    const auto again = renderEditor (*second);

    ASSERT_TRUE (shot.isValid());
    EXPECT_EQ (shot.getWidth(), 867);
    EXPECT_TRUE (sameImage (shot, again)) << "two renders of one product differ";
    EXPECT_TRUE (writePng (shot, "board-editor.png"));

    // At the natural size too, where every board pixel is one window pixel.
    auto* frame = dynamic_cast<FramedEditor*> (second.get());
    ASSERT_NE (frame, nullptr);
    second->setSize (frame->getNaturalWidth(), frame->getNaturalHeight());
    const auto natural = renderEditor (*second);
    EXPECT_TRUE (writePng (natural, "board-editor-natural.png"));

    // The board is really drawn: its tinted background, not the frame's backdrop, fills
    // a point on the left half of the board between the program row and the title.
    const auto board = frame->getContent()->getBoundsInParent();
    const auto probe = natural.getPixelAt (26 + 300, 20 + 90);
    const auto tint = juce::Colour (processor.spec->colours[0]).interpolatedWith (juce::Colour (0xfffff2f8), 0.3f);
    EXPECT_EQ (board.getWidth(), 980);
    EXPECT_LT (std::abs ((int) probe.getRed() - (int) tint.getRed()) + std::abs ((int) probe.getGreen() - (int) tint.getGreen())
                   + std::abs ((int) probe.getBlue() - (int) tint.getBlue()), 60);
}

TEST (BoardEditor, RendersAListeningScanAndLitMeters)
{
    // A board caught mid-scan with audio playing, for a person to look at: the SPRINKLE face
    // half filled, both meters lit, and the palette ring beside the title.
    static const PluginSpec ringed = makeExampleSpec (DisplayKind::vu, "SAMPLO", true);
    ExampleProcessor processor (ringed);
    processor.prepareToPlay (44100.0, 512);
    processor.scanState = ScanState::listening;
    processor.captureWrite = processor.captureCapacity.load() / 2;
    processor.inPeak[0] = 0.5f;
    processor.inPeak[1] = 0.25f;
    processor.outPeak[0] = 1.0f;
    processor.outPeak[1] = 0.05f;
    processor.stopTimer();

    auto editor = openEditor (processor);
    auto* frame = dynamic_cast<FramedEditor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    auto* board = dynamic_cast<MaveloBoard*> (frame->getContent());
    ASSERT_NE (board, nullptr);
    EXPECT_EQ (board->sprinkleButton.getButtonText(), "LISTENING 50%");
    editor->setSize (frame->getNaturalWidth(), frame->getNaturalHeight());
    EXPECT_TRUE (writePng (renderEditor (*editor), "board-editor-listening.png"));
}

TEST (BoardWindow, ClicksThroughThePeerSelectAProgramAndStartAScan)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    ExampleProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    auto editor = openEditor (processor);
    auto* frame = dynamic_cast<FramedEditor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    auto* board = dynamic_cast<MaveloBoard*> (frame->getContent());
    ASSERT_NE (board, nullptr);

    auto* peer = showInWindow (*editor);
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (editor->isShowing());
    EXPECT_EQ (editor->getWidth(), 867);

    const auto clickOn = [&] (juce::Component& target)
    {
        const auto pos = centreInWindow (*editor, target);
        EXPECT_EQ (editor->getComponentAt (pos.roundToInt()), &target) << "the click would miss";
        const auto now = (juce::int64) juce::Time::getMillisecondCounter();
        sendMouse (*peer, pos, juce::ModifierKeys(), now);
        sendMouse (*peer, pos, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), now + 5);
        pumpMessages (20);
        sendMouse (*peer, pos, juce::ModifierKeys(), now + 60);
        pumpMessages (60);
    };

    clickOn (*board->presetButtons[4]);
    // The board's 33 ms timer lights the button; on a loaded machine a tick can come late.
    for (int i = 0; i < 100 && ! board->presetButtons[4]->getToggleState(); ++i)
        pumpMessages (20);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_FLOAT_EQ (processor.rawValues[4]->load(), 50.0f); // program 5 sets drive to 50
    EXPECT_TRUE (board->presetButtons[4]->getToggleState()) << "lit by the board's timer";

    clickOn (board->sprinkleButton);
    for (int i = 0; i < 100 && board->sprinkleButton.getButtonText() != "PRESS PLAY"; ++i)
        pumpMessages (20);
    EXPECT_EQ (processor.scanState.load(), 1);
    EXPECT_TRUE (processor.isTimerRunning());
    EXPECT_EQ (board->sprinkleButton.getButtonText(), "PRESS PLAY");

    editor->removeFromDesktop();
}
TEST (BoardWindow, HoveringSprinkleShowsItsTooltip)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    ExampleProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    auto editor = openEditor (processor);
    auto* frame = dynamic_cast<FramedEditor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    auto* board = dynamic_cast<MaveloBoard*> (frame->getContent());
    ASSERT_NE (board, nullptr);
    auto& tips = frame->getTooltipWindow();
    EXPECT_EQ (tips.getParentComponent(), editor.get());
    EXPECT_FALSE (tips.isVisible());

    auto* peer = showInWindow (*editor);
    ASSERT_NE (peer, nullptr);
    // JUCE shows tips only while one of the process's windows has had the focus, as the
    // editor has once a person has clicked into it.
    for (int i = 0; i < 100 && ! juce::Process::isForegroundProcess(); ++i)
    {
        peer->grabFocus(); // refused until the window is mapped
        pumpMessages (20);
    }
    ASSERT_TRUE (juce::Process::isForegroundProcess());
    sendMouse (*peer, centreInWindow (*editor, board->sprinkleButton), juce::ModifierKeys(),
               (juce::int64) juce::Time::getMillisecondCounter());
    // The tip appears after the usual hover delay (700 ms), polled by the window's timer.
    for (int i = 0; i < 150 && ! tips.isVisible(); ++i)
        pumpMessages (20);
    ASSERT_TRUE (tips.isVisible()) << "no tooltip after hovering for three seconds";

    RecordingContext rec;
    rec.record (tips);
    EXPECT_TRUE (rec.hasText ("Smart scan", true)) << rec.allTexts().joinIntoString (" | ");
    EXPECT_EQ (tips.findColour (juce::TooltipWindow::backgroundColourId),
               MaveloLookAndFeel::getShared().findColour (juce::TooltipWindow::backgroundColourId));

    editor->removeFromDesktop();
}
} // namespace mavelo::test
