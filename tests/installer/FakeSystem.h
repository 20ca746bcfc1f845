// The installer's system seam with switches: a home folder and executable of the test's
// choosing, failures injected into single operations, a clock the test moves, and a count of
// registrar restarts.
#pragma once

#include "InstallerSystem.h"
#include <atomic>
#include <functional>

namespace installertest
{
struct FakeSystem : mavelo::InstallerSystem
{
    juce::File home, executable;

    // Return true to make the operation fail.
    std::function<bool (const juce::File& from, const juce::File& to)> failCopy, failMove;
    std::function<bool (const juce::File& path)> failRemove;
    // Called after every file copied (e.g. to ask a stop).
    std::function<void()> afterFile;

    bool fakeClock = false;
    double clock = 0.0, clockStepPerFile = 0.0;
    std::atomic<int> filesCopied { 0 }, registrarRestarts { 0 };

    juce::File homeFolder() const override { return home; }
    juce::File executableFile() const override { return executable; }
    double nowMilliseconds() const override { return fakeClock ? clock : InstallerSystem::nowMilliseconds(); }

    bool copyRegularFile (const juce::File& from, const juce::File& to, mode_t mode) override
    {
        if (failCopy && failCopy (from, to))
            return false;
        const bool ok = InstallerSystem::copyRegularFile (from, to, mode);
        ++filesCopied;
        clock += clockStepPerFile;
        if (afterFile)
            afterFile();
        return ok;
    }

    bool moveEntry (const juce::File& from, const juce::File& to) override
    {
        return ! (failMove && failMove (from, to)) && InstallerSystem::moveEntry (from, to);
    }

    bool removeTree (const juce::File& path) override
    {
        return ! (failRemove && failRemove (path)) && InstallerSystem::removeTree (path);
    }

    void restartComponentRegistrar() override { ++registrarRestarts; }
};
} // namespace installertest
