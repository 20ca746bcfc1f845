/*
 * Carries out the installer's file work with system calls, runs tools as child processes and keeps
 * a second installer out. Callers reach the file operations through installerSystem(), which hands
 * out a built-in object unless a ScopedInstallerSystem has put another in the shared slot. A tree
 * copy recurses entry by entry under one deadline and passes file bytes to the virtual
 * copyRegularFile, so a replacement can make it fail there.
 */
#include "InstallerSystem.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mavelo
{
namespace
{
// The slot that ScopedInstallerSystem writes and installerSystem() reads; null means no
// replacement. It has no lock, so a swap must not overlap use on another thread.
InstallerSystem*& current()
{
    static InstallerSystem* system = nullptr;
    return system;
}

const char* pathOf (const juce::File& f) { return f.getFullPathName().toRawUTF8(); }

// Names of a folder's entries, without "." and "..".
bool listFolder (const juce::File& folder, std::vector<std::string>& names)
{
    DIR* dir = ::opendir (pathOf (folder));
    if (dir == nullptr)
        return false;

    while (auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);
        if (name != "." && name != "..")
            names.push_back (name);
    }

    ::closedir (dir);
    return true;
}

// The source's access and modification times onto the copy (a link's own times for a link).
void copyTimes (const struct stat& from, const juce::File& to, bool isLink)
{
    const struct timespec times[2] = { from.st_atim, from.st_mtim };
    ::utimensat (AT_FDCWD, pathOf (to), times, isLink ? AT_SYMLINK_NOFOLLOW : 0);
}

// write() may take fewer bytes than offered: if 40000 of 65536 are taken, the next call offers the
// remaining 25536. A call interrupted by a signal is repeated.
bool writeAll (int fd, const char* data, ssize_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, (size_t) size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}
} // namespace

juce::File InstallerSystem::homeFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File InstallerSystem::executableFile() const
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

double InstallerSystem::nowMilliseconds() const
{
    return juce::Time::getMillisecondCounterHiRes();
}

bool InstallerSystem::createFolder (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return false;
    return folder.isDirectory() || (folder.createDirectory().wasOk() && folder.isDirectory());
}

// lstat looks at a link itself, so a link to a folder goes to unlink and not into the recursion. A
// missing path counts as success. The first entry that cannot be removed ends the work and leaves
// the rest.
bool InstallerSystem::removeTree (const juce::File& path)
{
    struct stat st {};
    if (::lstat (pathOf (path), &st) != 0)
        return errno == ENOENT;

    if (S_ISDIR (st.st_mode))
    {
        // A copy keeps read-only folders read-only; the owner may still empty them.
        if ((st.st_mode & S_IRWXU) != S_IRWXU)
            ::chmod (pathOf (path), (st.st_mode & 07777) | S_IRWXU);

        // All names are read before anything is deleted, so the folder does not change under
        // readdir and no directory handle stays open during the recursion.
        std::vector<std::string> names;
        if (! listFolder (path, names))
            return false;
        for (const auto& name : names)
            if (! removeTree (path.getChildFile (juce::String (name))))
                return false;
        return ::rmdir (pathOf (path)) == 0;
    }

    return ::unlink (pathOf (path)) == 0;
}

bool InstallerSystem::moveEntry (const juce::File& from, const juce::File& to)
{
    return ::rename (pathOf (from), pathOf (to)) == 0;
}

bool InstallerSystem::copyRegularFile (const juce::File& from, const juce::File& to, mode_t mode)
{
    const int in = ::open (pathOf (from), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;

    // O_EXCL refuses an existing path, so nothing is overwritten. The file starts private to its
    // owner; fchmod later sets the final mode, unaffected by the umask, and even 0444 works
    // because the descriptor is already open for writing.
    const int out = ::open (pathOf (to), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (out < 0)
    {
        ::close (in);
        return false;
    }

    bool ok = true;
    std::vector<char> buffer (1 << 16);
    for (;;)
    {
        const auto got = ::read (in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        if (! writeAll (out, buffer.data(), got))
        {
            ok = false;
            break;
        }
    }

    // The calls stand left of && so that they run even after a failed copy. close can also report
    // a write error that write() did not.
    ok = ::fchmod (out, mode) == 0 && ok;
    ok = ::close (out) == 0 && ok;
    ::close (in);
    return ok;
}

InstallerSystem::CopyResult InstallerSystem::copyTree (const juce::File& from, const juce::File& to, const CopyLimits& limits)
{
    // The deadline is fixed once for the whole tree: a copy started at 5000 ms with the default
    // limit checks each entry against 125000 ms.
    return copyEntry (from, to, true, limits, nowMilliseconds() + limits.timeoutMilliseconds);
}

InstallerSystem::CopyResult InstallerSystem::copyEntry (const juce::File& from, const juce::File& to, bool followLink,
                                                        const CopyLimits& limits, double deadline)
{
    if (limits.shouldStop && limits.shouldStop())
        return CopyResult::stopped;
    if (nowMilliseconds() > deadline)
        return CopyResult::timedOut;

    struct stat st {};
    if ((followLink ? ::stat (pathOf (from), &st) : ::lstat (pathOf (from), &st)) != 0)
        return CopyResult::failed;

    // Permission bits only: a payload must not turn into set-id programs in the user's folders.
    const auto mode = (mode_t) (st.st_mode & 0777);

    if (S_ISLNK (st.st_mode))
    {
        // The size from lstat is only a hint, so a result that fills the buffer counts as cut off:
        // for a size of 10 the buffer has 4107 bytes and a length of 4106 fails. readlink writes
        // no terminating zero.
        std::vector<char> target ((size_t) st.st_size + 1 + 4096);
        const auto length = ::readlink (pathOf (from), target.data(), target.size() - 1);
        if (length < 0 || (size_t) length >= target.size() - 1)
            return CopyResult::failed;
        target[(size_t) length] = 0;
        if (::symlink (target.data(), pathOf (to)) != 0)
            return CopyResult::failed;
        copyTimes (st, to, true);
        return CopyResult::copied;
    }

    if (S_ISDIR (st.st_mode))
    {
        if (::mkdir (pathOf (to), S_IRWXU) != 0)
            return CopyResult::failed;

        std::vector<std::string> names;
        if (! listFolder (from, names))
            return CopyResult::failed;

        // Children pass followLink as false, so links inside the tree are recreated with their
        // target text unchanged. The first result other than copied ends the whole walk.
        for (const auto& name : names)
        {
            const juce::String child (name);
            const auto result = copyEntry (from.getChildFile (child), to.getChildFile (child), false, limits, deadline);
            if (result != CopyResult::copied)
                return result;
        }

        // Last, so that a read-only folder could still be filled.
        if (::chmod (pathOf (to), mode) != 0)
            return CopyResult::failed;
        // Times come after the children, because each new entry updates the folder's modification
        // time.
        copyTimes (st, to, false);
        return CopyResult::copied;
    }

    if (S_ISREG (st.st_mode))
    {
        // A linked top-level entry (a payload laid out with links) is read where it points.
        auto source = from;
        // copyRegularFile opens with O_NOFOLLOW and would refuse a link, so the top-level path is
        // resolved first.
        if (followLink)
            if (char* resolved = ::realpath (pathOf (from), nullptr))
            {
                source = juce::File (juce::String::fromUTF8 (resolved));
                ::free (resolved);
            }
        if (! copyRegularFile (source, to, mode))
            return CopyResult::failed;
        copyTimes (st, to, false);
        return CopyResult::copied;
    }

    return CopyResult::copied; // sockets, pipes and devices have no place in a bundle
}

InstallerSystem& installerSystem()
{
    static InstallerSystem real;
    auto* replaced = current();
    return replaced != nullptr ? *replaced : real;
}

// The replacement is not owned and must outlive this object. Each scope restores what it found, so
// nested scopes must end in reverse order.
ScopedInstallerSystem::ScopedInstallerSystem (InstallerSystem& replacement) : previous (current())
{
    current() = &replacement;
}

ScopedInstallerSystem::~ScopedInstallerSystem()
{
    current() = previous;
}

//==============================================================================
ToolOutcome runTool (const juce::StringArray& arguments, int timeoutMilliseconds)
{
    ToolOutcome outcome;
    juce::ChildProcess process;
    // No stream flags: the tool's standard output and error go to the null device.
    if (! process.start (arguments, 0))
        return outcome;

    outcome.started = true;
    if (! process.waitForProcessToFinish (timeoutMilliseconds))
    {
        outcome.timedOut = true;
        process.kill(); // its own process id, never a name
        process.waitForProcessToFinish (1000);
        return outcome;
    }

    outcome.exitCode = (int) process.getExitCode();
    return outcome;
}

//==============================================================================
InstanceLock::InstanceLock (const juce::String& applicationName, const juce::File& home)
{
    juce::File folder ("/tmp");
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        if (juce::File (runtime).isDirectory())
            folder = juce::File (runtime);

    // The user id and home hash keep users and homes apart. "Key Finder" for user 1000 gives
    // "KeyFinder-1000-", then the hash in hex and ".lock".
    const auto name = applicationName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                      + "-" + juce::String ((int) ::getuid()) + "-"
                      + juce::String::toHexString (home.getFullPathName().hashCode64()) + ".lock";
    file = folder.getChildFile (name);

    // O_CLOEXEC keeps the lock from passing to a tool started later, which could hold it beyond
    // this object's life.
    const int handle = ::open (pathOf (file), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (handle < 0)
        return;

    // A file planted by another user in a shared folder is not ours to lock.
    struct stat st {};
    if (::fstat (handle, &st) != 0 || ! S_ISREG (st.st_mode) || st.st_uid != ::getuid()
        || ::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (handle);
        return;
    }

    // Set only once the lock is taken, so isHeld() is false after each earlier return. LOCK_NB
    // makes a second installer give up at once instead of waiting.
    fd = handle;
}

// Closing the descriptor releases the lock. The file stays, since deleting it could let two
// processes each lock a different file under the same name.
InstanceLock::~InstanceLock()
{
    if (fd >= 0)
        ::close (fd);
}
} // namespace mavelo
