// Helpers of the installer suites: temporary folders standing in for the home folder and the
// download, bundle trees to copy and compare, a replaceable system for injecting failures, and
// a runner for the real installer binary.
#pragma once

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <sys/stat.h>
#include <unistd.h>

namespace installertest
{
// A fresh folder under the temporary folder, removed again at the end of the test.
struct TempFolder
{
    juce::File folder;

    TempFolder()
    {
        folder = juce::File::createTempFile ("mavelo-installer-test");
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively (false); }

    juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }
};

inline juce::File operator/ (const juce::File& folder, const juce::String& relative)
{
    return folder.getChildFile (relative);
}

inline void writeFile (const juce::File& f, const juce::String& text, mode_t mode = 0644)
{
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithText (text));
    ::chmod (f.getFullPathName().toRawUTF8(), mode);
}

// A bundle of the usual shape, with a nested binary, a resource, a link and an executable.
inline void makeBundle (const juce::File& bundle, const juce::String& flavour = "new")
{
    writeFile (bundle.getChildFile ("Contents/x86_64-linux/Plugin.so"), "binary " + flavour, 0755);
    writeFile (bundle.getChildFile ("Contents/Resources/info.txt"), "resource " + flavour, 0640);
    writeFile (bundle.getChildFile ("Contents/Resources/deep/er/leaf.txt"), "leaf " + flavour);
    ::symlink ("x86_64-linux/Plugin.so", bundle.getChildFile ("Contents/current.so").getFullPathName().toRawUTF8());
}

// Every entry under root, relative, with its type, permission bits and contents or link target.
inline juce::StringArray describeTree (const juce::File& root)
{
    juce::StringArray lines;
    std::function<void (const juce::File&, const juce::String&)> walk = [&] (const juce::File& f, const juce::String& rel) {
        struct stat st {};
        if (::lstat (f.getFullPathName().toRawUTF8(), &st) != 0)
        {
            lines.add (rel + " missing");
            return;
        }
        const auto mode = juce::String::toHexString ((int) (st.st_mode & 07777));
        if (S_ISLNK (st.st_mode))
        {
            char target[4096] = {};
            const auto n = ::readlink (f.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
            lines.add (rel + " link -> " + juce::String (target, (size_t) juce::jmax ((ssize_t) 0, n)));
        }
        else if (S_ISDIR (st.st_mode))
        {
            lines.add (rel + " dir " + mode);
            juce::StringArray names;
            for (const auto& e : juce::RangedDirectoryIterator (f, false, "*", juce::File::findFilesAndDirectories))
                names.add (e.getFile().getFileName());
            names.sort (false);
            for (const auto& n : names)
                walk (f.getChildFile (n), rel + "/" + n);
        }
        else
            lines.add (rel + " file " + mode + " " + f.loadFileAsString());
    };
    walk (root, ".");
    return lines;
}

// Names directly in a folder, hidden ones included, sorted.
inline juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& e : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (e.getFile().getFileName());
    names.sort (false);
    return names;
}

// For a whole test program: HOME and XDG_CONFIG_HOME point into a temporary folder, so that
// nothing of the real home is read or written, not even by JUCE's own display queries.
struct TemporaryHomeEnvironment : ::testing::Environment
{
    juce::File folder;
    juce::String savedHome, savedConfig;
    bool hadHome = false, hadConfig = false;

    void SetUp() override
    {
        folder = juce::File::createTempFile ("mavelo-installer-home");
        folder.getChildFile ("config").createDirectory();
        hadHome = std::getenv ("HOME") != nullptr;
        hadConfig = std::getenv ("XDG_CONFIG_HOME") != nullptr;
        savedHome = hadHome ? std::getenv ("HOME") : "";
        savedConfig = hadConfig ? std::getenv ("XDG_CONFIG_HOME") : "";
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        hadHome ? (void) ::setenv ("HOME", savedHome.toRawUTF8(), 1) : (void) ::unsetenv ("HOME");
        hadConfig ? (void) ::setenv ("XDG_CONFIG_HOME", savedConfig.toRawUTF8(), 1) : (void) ::unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively (false);
    }
};

//==============================================================================
struct RunResult
{
    bool started = false;
    int exitCode = -1;
    juce::String output; // standard output, or standard error when asked for that instead
};

// Runs the installer binary with HOME set to home and without a display (headless), in the
// given working directory (the test's own when none).
inline RunResult runInstaller (const juce::File& executable, const juce::File& home, const juce::StringArray& arguments,
                               bool readStandardError = false, int timeoutMs = 60000, const juce::File& workingDirectory = {})
{
    juce::StringArray command;
    if (workingDirectory != juce::File())
        command.addArray ({ "/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", workingDirectory.getFullPathName() });
    command.addArray ({ "/usr/bin/env", "-u", "DISPLAY", "HOME=" + home.getFullPathName(), executable.getFullPathName() });
    command.addArray (arguments);

    RunResult result;
    juce::ChildProcess process;
    result.started = process.start (command, readStandardError ? juce::ChildProcess::wantStdErr : juce::ChildProcess::wantStdOut);
    if (! result.started)
        return result;
    result.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (timeoutMs))
        result.exitCode = (int) process.getExitCode();
    else
        process.kill();
    return result;
}

// A copy of the built installer in its own folder, so that a Payload can lie beside it.
inline juce::File copyOfInstaller (const juce::File& builtExecutable, const juce::File& folder)
{
    folder.createDirectory();
    const auto copy = folder.getChildFile (builtExecutable.getFileName());
    EXPECT_TRUE (builtExecutable.copyFileTo (copy));
    ::chmod (copy.getFullPathName().toRawUTF8(), 0755);
    return copy;
}
} // namespace installertest
