// Kept apart from JUCE's headers, whose names Xlib's macros clash with.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

// Xvfb runs without a window manager, so some atoms JUCE asks for are missing; Xlib's default
// handler would end the process on the resulting harmless errors.
void ignoreHarmlessXErrors()
{
    XSetErrorHandler (ignoreXError);
}
