#pragma once
// A left click sent to one X window as synthetic events: the display's real pointer stays where
// it is, so parallel suites on one display never move each other's mouse. `between` runs after
// each event (a pause, or serving the event loop that reads them).

#include <X11/Xlib.h>

#include <functional>

namespace mavelo::test
{
inline void sendClick (::Display* display, ::Window w, int x, int y, const std::function<void()>& between)
{
    XEvent motion {};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.display = display;
    motion.xmotion.window = w;
    motion.xmotion.root = DefaultRootWindow (display);
    motion.xmotion.x = x;
    motion.xmotion.y = y;
    motion.xmotion.same_screen = True;
    XSendEvent (display, w, True, PointerMotionMask, &motion);
    XFlush (display);
    between();

    for (int type : { ButtonPress, ButtonRelease })
    {
        XEvent e {};
        e.xbutton.type = type;
        e.xbutton.display = display;
        e.xbutton.window = w;
        e.xbutton.root = DefaultRootWindow (display);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = Button1;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.same_screen = True;
        e.xbutton.time = CurrentTime;
        XSendEvent (display, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        XFlush (display);
        between();
    }
}
} // namespace mavelo::test
