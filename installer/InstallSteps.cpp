/*
 * Installs a bundle by copying it to a hidden sibling, moving an old copy aside and then moving
 * the new one in. installItem does this for one item and reports through its returned text. Worker
 * runs it over a product list on its own thread and publishes its progress in productsDone,
 * finished and errorMessage, which another thread can poll. A stop request reaches both the
 * running copy and the pause between products.
 */
#include "InstallSteps.h"

#include "InstallerSystem.h"
#include <sys/stat.h>

namespace mavelo::installer
{
namespace
{
// lstat doesn't follow links, so a dangling link at the path still counts as something there.
bool somethingAt (const juce::File& path)
{
    struct stat st {};
    return ::lstat (path.getFullPathName().toRawUTF8(), &st) == 0;
}

// A free hidden name beside target; it never ends in the bundle's extension, so no host loads it.
juce::File hiddenSibling (const juce::File& target, const char* purpose)
{
    auto& random = juce::Random::getSystemRandom();
    for (;;)
    {
        const auto candidate = target.getSiblingFile ("." + target.getFileName() + "." + purpose + "-"
                                                      + juce::String::toHexString (random.nextInt64()));
        if (! somethingAt (candidate))
            return candidate;
    }
}

// The path with its links resolved, or empty when realpath fails, as it does for a missing path.
// realpath allocates the buffer, so it is freed here.
juce::String canonical (const juce::File& f)
{
    char* resolved = ::realpath (f.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    const auto path = juce::String::fromUTF8 (resolved);
    ::free (resolved);
    return path;
}

// The added slash keeps "/a/bc" from counting as inside "/a/b". A folder isn't inside itself.
bool inside (const juce::String& path, const juce::String& folder)
{
    return path.startsWith (folder.endsWithChar ('/') ? folder : folder + "/");
}
} // namespace

juce::String installItem (const Item& item, const std::function<bool()>& shouldStop)
{
    auto& system = installerSystem();
    const auto& destination = item.destination;

    // The folder has to exist before canonical resolves it below, or realpath would fail.
    if (! destination.isDirectory() && ! system.createFolder (destination))
        return "Couldn't create " + destination.getFullPathName();

    const auto name = item.source.getFileName();
    const auto target = destination.getChildFile (name);
    const juce::String couldNotCopy = "Couldn't copy " + name;
    const juce::String couldNotReplace = "Couldn't replace the old " + name + ". Close your DAW and try again.";

    // Replacing a copy with itself, or with something inside it, would destroy the source.
    const auto sourcePath = canonical (item.source), folderPath = canonical (destination);
    if (sourcePath.isEmpty() || folderPath.isEmpty())
        return couldNotCopy;
    // The name is appended unresolved, since the target may not exist yet.
    const auto targetPath = folderPath + (folderPath.endsWithChar ('/') ? "" : "/") + name;
    if (sourcePath == targetPath || inside (targetPath, sourcePath) || inside (sourcePath, targetPath))
        return couldNotCopy;

    const auto fresh = hiddenSibling (target, "installing");
    const auto copied = system.copyTree (item.source, fresh, { 120000.0, shouldStop });
    if (copied != InstallerSystem::CopyResult::copied)
    {
        system.removeTree (fresh);
        return couldNotCopy;
    }

    // Stays empty when there is no old copy; the later steps test it for that.
    juce::File old;
    if (somethingAt (target))
    {
        old = hiddenSibling (target, "old");
        if (! system.moveEntry (target, old))
        {
            system.removeTree (fresh);
            return couldNotReplace;
        }
    }

    if (! system.moveEntry (fresh, target))
    {
        // The old copy goes back under its own name when the new one can't be moved in.
        if (old != juce::File())
            system.moveEntry (old, target);
        system.removeTree (fresh);
        return couldNotCopy;
    }

    if (old != juce::File() && ! system.removeTree (old))
        return couldNotReplace;

    system.removeQuarantine (target);
    return {};
}

void restartComponentRegistrar()
{
    installerSystem().restartComponentRegistrar();
}

//==============================================================================
Worker::Worker (std::vector<Product> productsToInstall) : juce::Thread ("MAVELO install"), products (std::move (productsToInstall))
{
}

Worker::~Worker()
{
    stopAndWait();
}

void Worker::stopAndWait()
{
    signalThreadShouldExit();
    // Cuts short the wait in run, which would otherwise see the exit flag only after the pause.
    notify();
    waitForThreadToExit (-1);
}

void Worker::run()
{
    const auto stopAsked = [this] { return threadShouldExit(); };

    for (const auto& product : products)
    {
        for (const auto& item : product.items)
        {
            const auto message = installItem (item, stopAsked);
            if (message.isNotEmpty())
            {
                // A copy cut short by a stop request is no failure to show.
                if (threadShouldExit())
                    return;

                const juce::ScopedLock sl (lock);
                // Stored before finished is set, so a reader that sees finished also finds the
                // message.
                errorMessage = message;
                finished = true;
                return;
            }
        }

        // Counts a product only after its last item is in place.
        ++productsDone;
        wait (pauseMilliseconds);

        if (threadShouldExit())
            return;
    }

    restartComponentRegistrar();
    finished = true;
}
} // namespace mavelo::installer
