// MaveloInstaller: the window, the headless install and the snapshot, chosen from the command
// line when the application starts.
#include "Catalogue.h"
#include "CommandLine.h"
#include "HeadlessInstall.h"
#include "InstallerSystem.h"
#include "Snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace mavelo::installer;

class App : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "MAVELO Installer"; }
    const juce::String getApplicationVersion() override { return "0.2.0"; }

    // JUCE's own single-instance lock is one file for the whole machine, so other users and
    // parallel runs would collide; initialise takes a per-user lock instead.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        const auto mode = chooseMode (tokenise (commandLine));
        if (mode.payloadFolder.isNotEmpty())
            setPayloadOption (fileFromToken (mode.payloadFolder));

        instanceLock = std::make_unique<mavelo::InstanceLock> (getApplicationName(), mavelo::installerSystem().homeFolder());
        if (! instanceLock->isHeld())
        {
            // A second window start is simply dropped; a second command-line run must not
            // report work it never did.
            if (mode.kind != Mode::Kind::window)
            {
                std::fprintf (stderr, "MAVELO Installer is already running for this user; nothing was done.\n");
                setApplicationReturnValue (1);
            }
            quit();
            return;
        }

        switch (mode.kind)
        {
            case Mode::Kind::install:
                setApplicationReturnValue (runHeadlessInstall());
                quit();
                return;

            case Mode::Kind::snapshot:
                setApplicationReturnValue (runSnapshot (mode.snapshotPath, mode.snapshotCount));
                quit();
                return;

            case Mode::Kind::window:
                // JUCE's windowing needs an X display; without one it would crash.
                if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
                {
                    std::fprintf (stderr, "MAVELO Installer needs a display for its window; run it with --install instead.\n");
                    setApplicationReturnValue (1);
                    quit();
                    return;
                }
                window = std::make_unique<Window>();
                return;
        }
    }

    void shutdown() override
    {
        window = nullptr; // and with it the view and any running worker
        instanceLock = nullptr;
    }

private:
    std::unique_ptr<mavelo::InstanceLock> instanceLock;
    std::unique_ptr<Window> window;
};
} // namespace

START_JUCE_APPLICATION (App)
