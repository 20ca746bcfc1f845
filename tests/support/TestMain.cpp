// GoogleTest main for every suite: the main thread is the JUCE message thread.
#include <cstdio>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
// Xlib last: its macros (None, Bool) clash with GoogleTest and JUCE names.
#include <X11/Xlib.h>

namespace
{
// Xvfb runs without a window manager, so some atoms JUCE asks for are missing; Xlib's default
// handler would exit the test process on the resulting harmless errors.
int logXError (Display* display, XErrorEvent* event)
{
    char text[256] = {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    std::fprintf (stderr, "X error (ignored): %s\n", text);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (logXError);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
