// The key detector's editor in a real window (under Xvfb): the listen button clicked through
// the window's peer, as a user clicks it.

#include "MessagePump.h"
#include "RecordingContext.h"
#include "Zoravel.h"
#include "ZoravelBoard.h"
#include "look/FramedEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace mavelo;
using mavelo::test::pumpMessages;
using mavelo::test::RecordingContext;

TEST (ZoravelEditor, ListenClickThroughTheWindowPeer)
{
    // Without a display no window can open, so the test is skipped, not failed.
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    // Declared before the editor so that it is destroyed after it; an editor must not outlive its
    // processor.
    Zoravel processor;
    processor.prepareToPlay (44100.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* frame = dynamic_cast<FramedEditor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    auto* board = dynamic_cast<ZoravelBoard*> (frame->getContent());
    ASSERT_NE (board, nullptr);
    EXPECT_EQ (editor->getWidth(), 816);

    editor->setTopLeftPosition (40, 40);
    // Creates the native window, so getPeer has nothing to return before this call.
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    // Showing depends on window messages, so the wait pumps them, for at most 50 rounds, and the
    // assertion below decides.
    for (int i = 0; i < 50 && ! editor->isShowing(); ++i)
        pumpMessages (10);
    pumpMessages (100);
    ASSERT_TRUE (editor->isShowing());

    auto& target = board->listenButton;
    // The peer takes positions relative to its top component, here the editor, so the button's
    // centre is converted to editor coordinates.
    const auto pos = editor->getLocalPoint (&target, target.getLocalBounds().toFloat().getCentre());
    EXPECT_EQ (editor->getComponentAt (pos.roundToInt()), &target) << "the click would miss";
    const auto now = (juce::int64) juce::Time::getMillisecondCounter();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    // A move without buttons, then press, then release, with rising times. Messages are pumped
    // after the press and after the release so that anything posted is handled before the checks.
    peer->handleMouseEvent (mouse, pos, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, now);
    peer->handleMouseEvent (mouse, pos, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 5);
    pumpMessages (20);
    peer->handleMouseEvent (mouse, pos, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, now + 60);
    pumpMessages (20);
    EXPECT_TRUE (processor.listening.load());
    // Called directly so the check need not wait for the timer; this is where the button picks up
    // the processor's listening state.
    board->timerCallback();
    EXPECT_TRUE (board->listenButton.showsListening);

    RecordingContext rec;
    rec.record (board->listenButton);
    EXPECT_TRUE (rec.hasText ("STOP")) << rec.allTexts().joinIntoString (" | ");
    // Closes the window while editor and processor both still exist.
    editor->removeFromDesktop();
}
