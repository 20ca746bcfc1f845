// The installer's window under a virtual X display (xvfb-run): the window itself in this process,
// clicked through its peer, and the real binary in window mode, clicked through the X server.
#include <gtest/gtest.h>

#include "FakeSystem.h"
#include "InstallerTestSupport.h"
#include "InstallerView.h"
#include "MessagePump.h"

#include <cstdlib>
// Xlib last: its macros clash with JUCE and GoogleTest names.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include "XClick.h"

using namespace installertest;
using namespace mavelo::installer;
using mavelo::test::pumpUntil;

namespace
{
// Registered while statics are initialised, before any test runs; GoogleTest owns the object and
// deletes it. The pointer exists just to make the initialiser run.
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);

bool haveDisplay()
{
    // A DISPLAY that is set but empty counts as no display, so both cases lead to a skip and not
    // to a failure.
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

void clickThroughPeer (juce::ComponentPeer& peer, juce::Point<float> pos)
{
    // One timestamp is the base for the whole click: move at now, press at now + 5 and release at
    // now + 60, whatever time the pumping really takes. The button state is carried by the
    // modifiers alone: none, left button, none. The leading move puts the pointer over the target
    // before the press arrives.
    const auto now = (juce::int64) juce::Time::getMillisecondCounter();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto pressure = juce::MouseInputSource::defaultPressure;
    const auto orientation = juce::MouseInputSource::defaultOrientation;
    peer.handleMouseEvent (mouse, pos, juce::ModifierKeys(), pressure, orientation, now);
    peer.handleMouseEvent (mouse, pos, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), pressure, orientation, now + 5);
    // The condition never holds, so this is a plain 20 ms pause in which the message loop keeps
    // running.
    pumpUntil ([] { return false; }, 20);
    peer.handleMouseEvent (mouse, pos, juce::ModifierKeys(), pressure, orientation, now + 60);
    pumpUntil ([] { return false; }, 20);
}

// Starts the installer with HOME set and returns its process id (the shell execs into it).
long startInstaller (juce::ChildProcess& app, const juce::File& installer, const juce::File& home, const juce::StringArray& args,
                     const juce::File& pidFile)
{
    // After sh -c the first argument becomes $0, here the pid file; the rest becomes "$@": the
    // HOME assignment, the installer and its arguments. Both execs keep the process id, so the $$
    // written first is also the installer's. DISPLAY is inherited, unlike in runInstaller, which
    // removes it.
    juce::StringArray command { "/bin/sh", "-c", "echo $$ > \"$0\"; exec /usr/bin/env \"$@\"", pidFile.getFullPathName(),
                                "HOME=" + home.getFullPathName(), installer.getFullPathName() };
    command.addArray (args);
    // Flags of 0 capture neither output stream, so no pipe has to be drained while the installer
    // runs.
    if (! app.start (command, 0))
        return -1;
    // The shell's redirection creates the file before echo fills it, so the wait is for text in it
    // and not for its existence.
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (pidFile.loadFileAsString().trim().isEmpty() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);
    // Still empty after 5 s, the text converts to 0. Like the -1 for a failed start, that fails
    // the callers' check for a pid above 0.
    return pidFile.loadFileAsString().trim().getLargeIntValue();
}

//==============================================================================
// A client of the X server of its own, to find the installer's window and click into it.
struct XClient
{
    ::Display* display = XOpenDisplay (nullptr);
    ~XClient()
    {
        // The tests assert the connection after constructing this, so the destructor also runs
        // when opening failed and display is null.
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // The window with this title belonging to the process pid (JUCE sets _NET_WM_PID), so that
    // parallel tests on one display never click into each other's installer.
    ::Window find (::Window parent, const char* title, long pid)
    {
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
            return 0;
        ::Window found = 0;
        // Depth first, ending at the first match. The search goes below the root's direct children
        // because a window manager may wrap a client's window in a frame of its own.
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            // The title is stored as UTF-8 text, which XFetchName does not hand out.
            XTextProperty text {};
            if (XGetWMName (display, children[i], &text) != 0 && text.value != nullptr)
            {
                if (juce::String::fromUTF8 ((const char*) text.value, (int) text.nitems) == title && pidOf (children[i]) == pid)
                {
                    // A matching window that is not yet mapped is passed over, so waitFor keeps
                    // polling until it can be seen and clicked.
                    XWindowAttributes a {};
                    if (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable)
                        found = children[i];
                }
                XFree (text.value);
            }
            if (found == 0)
                found = find (children[i], title, pid);
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    long pidOf (::Window w)
    {
        // True asks for an existing atom only: if no client has ever named it, the result is 0 and
        // no window can carry the property. The -1 then matches no real process.
        const auto atom = XInternAtom (display, "_NET_WM_PID", True);
        if (atom == 0)
            return -1;
        ::Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, hence the read
        // through unsigned long and not through a 32-bit type.
        if (XGetWindowProperty (display, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success
            && data != nullptr && items == 1 && format == 32)
            pid = (long) *reinterpret_cast<unsigned long*> (data);
        if (data != nullptr)
            XFree (data);
        return pid;
    }

    ::Window waitFor (const char* title, long pid, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (auto w = find (DefaultRootWindow (display), title, pid))
                return w;
            juce::Thread::sleep (20);
        }
        return 0;
    }

    juce::Rectangle<int> size (::Window w)
    {
        // Zeroed first, so a failed query reads as an empty size. The position is relative to the
        // parent window, not necessarily to the screen.
        XWindowAttributes a {};
        XGetWindowAttributes (display, w, &a);
        return { a.x, a.y, a.width, a.height };
    }

    void click (::Window w, int x, int y)
    {
        // The receiver is another process, so sleeping is enough between the events; no message
        // loop has to be pumped here.
        mavelo::test::sendClick (display, w, x, y, [] { juce::Thread::sleep (40); });
    }
};
} // namespace

TEST (InstallerWindow, OpensFixedAtTheViewsSizeAndInstallsOnAClick)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    TempFolder temp;
    FakeSystem system;
    system.home = temp / "home";
    system.home.createDirectory();
    // No file is created at this path; it places the kit, with the Payload folder beside it.
    system.executable = temp / "kit/MaveloInstaller";
    makeBundle (temp / "kit/Payload/VST3/Ozzamar.vst3");
    makeBundle (temp / "kit/Payload/VST3/Hollisar.vst3");
    // Declared before the window, so the window is destroyed while the fake system is still in
    // place; the temporary folder goes last.
    const mavelo::ScopedInstallerSystem scope (system);

    mavelo::installer::Window window;
    auto* view = dynamic_cast<InstallerView*> (window.getContentComponent());
    ASSERT_NE (view, nullptr);
    int quits = 0;
    // Counts the request to quit in place of the view's own action, so the test program carries on
    // after DONE.
    view->quit = [&] { ++quits; };

    EXPECT_EQ (window.getName(), "MAVELO Installer");
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xffffe1f0));
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_FALSE (window.isResizable());
    const auto flags = window.getDesktopWindowStyleFlags();
    EXPECT_NE (flags & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_NE (flags & juce::ComponentPeer::windowHasCloseButton, 0);
    EXPECT_EQ (flags & juce::ComponentPeer::windowHasMaximiseButton, 0);
    EXPECT_EQ (flags & juce::ComponentPeer::windowIsResizable, 0);
    EXPECT_EQ (view->getBounds().getWidth(), 780);
    EXPECT_EQ (view->getBounds().getHeight(), 560);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return window.isShowing(); }, 5000));
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_NEAR (window.getScreenBounds().getCentreX(), display->userArea.getCentreX(), 2);

    // The peer takes positions relative to the window, so the button's centre is converted first.
    // The next check shows that no other component lies on top of it there.
    const auto buttonCentre = window.getLocalPoint (&view->installButton, view->installButton.getLocalBounds().toFloat().getCentre());
    EXPECT_EQ (window.getComponentAt (buttonCentre.roundToInt()), &view->installButton);
    // A freshly mapped window may miss its very first events on a busy display: click again
    // until the install starts (a click while the worker runs does nothing).
    pumpUntil ([&] { return peer->isFocused(); }, 500);
    pumpUntil ([] { return false; }, 100);
    // Each attempt pumps for about 40 ms, so 20 of them give the window roughly 0.8 s. The loop
    // ends once a worker exists, since a click after completion would land on DONE.
    for (int attempt = 0; attempt < 20 && view->worker == nullptr; ++attempt)
        clickThroughPeer (*peer, buttonCentre);
    ASSERT_NE (view->worker, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return view->done; }, 15000));
    for (const auto& k : view->knobs)
        EXPECT_EQ (k.state, KnobState::landed);
    // Hidden entries are listed too, so a temporary left behind by the install would fail this.
    EXPECT_EQ (namesIn (system.home / ".vst3"), juce::StringArray ("Hollisar.vst3", "Ozzamar.vst3"));
    EXPECT_EQ (view->installButton.getButtonText(), "DONE");

    // The same spot now quits. A count of exactly 1 also shows that none of the earlier clicks
    // did.
    clickThroughPeer (*peer, buttonCentre);
    EXPECT_EQ (quits, 1);
}

TEST (InstallerWindow, TheBinaryInstallsThroughItsWindowAndQuitsOnDone)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    TempFolder temp;
    const auto home = temp / "home";
    home.createDirectory();
    const auto installer = copyOfInstaller (juce::File (MAVELO_INSTALLER), temp / "kit");
    makeBundle (temp / "kit/Payload/VST3/Ozzamar.vst3");
    makeBundle (temp / "kit/Payload/VST3/Ysandor.vst3");

    XClient x;
    ASSERT_NE (x.display, nullptr);
    juce::ChildProcess app;
    const auto pid = startInstaller (app, installer, home, {}, temp / "pid");
    ASSERT_GT (pid, 0);
    const auto window = x.waitFor ("MAVELO Installer", pid, 10000);
    ASSERT_NE (window, 0u);
    // The window is created first and sized to its content right after.
    const auto until = juce::Time::getMillisecondCounter() + 5000;
    while (x.size (window).getWidth() != 780 && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (10);
    EXPECT_EQ (x.size (window).getWidth(), 780);
    EXPECT_EQ (x.size (window).getHeight(), 560);
    juce::Thread::sleep (300);

    // x is the middle of the 780 pixel width checked above; y is measured from the top of the 560
    // pixel content.
    x.click (window, 390, 494); // INSTALL
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (app.isRunning() && juce::Time::getMillisecondCounter() < end)
    {
        juce::Thread::sleep (300);
        // The folder's presence does not prove that the install has finished, so the click is
        // repeated about every 300 ms until the process ends or 20 s have passed.
        if ((home / ".vst3/Ysandor.vst3").isDirectory())
            x.click (window, 390, 494); // does nothing until the button reads DONE, then quits
    }
    // Checked before the kill, so an installer that hangs is reported and still does not outlive
    // the test.
    EXPECT_FALSE (app.isRunning());
    if (app.isRunning())
        app.kill();
    EXPECT_EQ (app.getExitCode(), 0u);
    EXPECT_EQ (namesIn (home / ".vst3"), juce::StringArray ("Ozzamar.vst3", "Ysandor.vst3"));
}

TEST (InstallerWindow, SnapshotWithoutAPathOpensTheWindow)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    TempFolder temp;
    const auto home = temp / "home";
    home.createDirectory();
    const auto installer = copyOfInstaller (juce::File (MAVELO_INSTALLER), temp / "kit");

    XClient x;
    ASSERT_NE (x.display, nullptr);
    juce::ChildProcess app;
    // This kit has no Payload, so the window is expected to open without one as well.
    const auto pid = startInstaller (app, installer, home, { "--snapshot" }, temp / "pid");
    ASSERT_GT (pid, 0);
    const auto window = x.waitFor ("MAVELO Installer", pid, 10000);
    // Not an ASSERT: a missing window must not return early and leave the process running past the
    // kill below.
    EXPECT_NE (window, 0u);
    EXPECT_TRUE (app.isRunning());
    app.kill();
    // Waits for the process to be gone before the temporary folder with its executable is deleted.
    app.waitForProcessToFinish (5000);
}
