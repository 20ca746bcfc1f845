#pragma once
// What the installer asks of the operating system, in one replaceable object: where things go
// for this user, the file operations of an install (copy, move, remove, create) and the two
// desktop-registration steps. On Linux the destinations come from the home folder (VST3 bundles
// to ~/.vst3, the key finder's stand-alone executable to ~/.local/bin), the bundle copy is done
// in-process, and the quarantine and registrar steps have nothing to do.
//
// Tests install their own subclass with ScopedInstallerSystem to inject failures (CI runs as
// root, where permission tricks do not fail) or to move the clock.
#include <functional>
#include <juce_core/juce_core.h>
#include <memory>
#include <sys/types.h>

namespace mavelo
{
class InstallerSystem
{
public:
    virtual ~InstallerSystem() = default;

    // Where things live for the current user.
    virtual juce::File homeFolder() const;
    virtual juce::File executableFile() const;
    juce::File vst3Folder() const { return homeFolder().getChildFile (".vst3"); }
    juce::File applicationsFolder() const { return homeFolder().getChildFile (".local/bin"); }

    // A steady clock in milliseconds, for the copy's time limit.
    virtual double nowMilliseconds() const;

    // The folder and any missing parents; true when it is a directory afterwards.
    virtual bool createFolder (const juce::File& folder);
    // Removes whatever is at the path, recursively; symbolic links are removed, not followed.
    // True when nothing is there afterwards.
    virtual bool removeTree (const juce::File& path);
    // rename(2): moves an entry within one file system, replacing nothing that is a folder.
    virtual bool moveEntry (const juce::File& from, const juce::File& to);
    // Copies one regular file's bytes into a new file created with the given permission bits.
    virtual bool copyRegularFile (const juce::File& from, const juce::File& to, mode_t mode);

    struct CopyLimits
    {
        double timeoutMilliseconds = 120000.0;
        std::function<bool()> shouldStop; // asked between entries; empty: never
    };
    enum class CopyResult { copied, failed, timedOut, stopped };

    // Copies a file or a folder tree to a path where nothing exists yet: folders and regular
    // files with their permission bits (set-id bits dropped) and times, symbolic links as links.
    // Other entries (sockets, pipes, devices) are left out. The source itself is followed when
    // it is a link. Between entries it stops when the time limit passes or a stop is asked.
    // On failure the partial copy is left for the caller to remove.
    CopyResult copyTree (const juce::File& from, const juce::File& to, const CopyLimits& limits);

    // The download quarantine and the plug-in registry restart of other systems: nothing to do
    // on Linux, where hosts rescan ~/.vst3 themselves.
    virtual void removeQuarantine (const juce::File&) {}
    virtual void restartComponentRegistrar() {}

private:
    CopyResult copyEntry (const juce::File& from, const juce::File& to, bool followLink, const CopyLimits&, double deadline);
};

// The system object in effect (the real one unless a test replaced it).
InstallerSystem& installerSystem();

class ScopedInstallerSystem
{
public:
    explicit ScopedInstallerSystem (InstallerSystem& replacement);
    ~ScopedInstallerSystem();

private:
    InstallerSystem* previous;
};

//==============================================================================
// One tool started as a child process, with its output sent nowhere. A tool still running when
// the time limit passes is killed through its own process handle.
struct ToolOutcome
{
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;

    bool succeeded() const { return started && ! timedOut && exitCode == 0; }
};
ToolOutcome runTool (const juce::StringArray& arguments, int timeoutMilliseconds = 120000);

//==============================================================================
// The rule that only one installer runs at a time, per user: an exclusive lock on a file named
// after the application and the user's id and home folder, in the user's runtime folder
// (XDG_RUNTIME_DIR) or else /tmp. Held for the object's life.
class InstanceLock
{
public:
    InstanceLock (const juce::String& applicationName, const juce::File& home);
    ~InstanceLock();

    bool isHeld() const { return fd >= 0; }
    juce::File lockFile() const { return file; }

private:
    juce::File file;
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (InstanceLock)
};
} // namespace mavelo
