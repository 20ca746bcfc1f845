// The installer's core in-process: catalogue and payload scan, one bundle's install, the worker,
// the command line, the tool runner and the per-user lock.
#include <climits>
#include <unistd.h>
#include <gtest/gtest.h>

#include "Catalogue.h"
#include "CommandLine.h"
#include "FakeSystem.h"
#include "InstallSteps.h"
#include "InstallerTestSupport.h"

using namespace mavelo::installer;
using namespace installertest;

namespace
{
// Registered by a namespace-scope initialiser, so the environment is in place before the tests
// run. GoogleTest takes ownership of the pointer; the variable exists only for the side effect.
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);

// Puts FakeSystem in place of the installer's system for the length of one test, so scanning,
// installing and the worker all act inside a temporary folder and can be made to fail at a chosen
// operation.
struct Seam : ::testing::Test
{
    TempFolder temp;
    FakeSystem system;
    // Declared last so that it is destroyed first: the replacement ends before the fake system and
    // the temporary folder go away.
    std::unique_ptr<mavelo::ScopedInstallerSystem> scope;

    void SetUp() override
    {
        system.home = temp / "home";
        system.home.createDirectory();
        system.executable = temp / "kit/MaveloInstaller";
        scope = std::make_unique<mavelo::ScopedInstallerSystem> (system);
        // The payload option outlives a single test, so it is cleared here and again in TearDown;
        // otherwise a folder set by one test would be found by the next.
        setPayloadOption ({});
    }
    void TearDown() override { setPayloadOption ({}); }

    juce::File payload() const { return temp / "kit/Payload"; }
};

// Flattens the scan result to product index and "name -> destination" lines, keeping the order in
// which the scan returned products and items.
std::vector<std::pair<int, juce::StringArray>> summary (const std::vector<Product>& products)
{
    std::vector<std::pair<int, juce::StringArray>> out;
    for (const auto& p : products)
    {
        juce::StringArray items;
        for (const auto& i : p.items)
            items.add (i.source.getFileName() + " -> " + i.destination.getFullPathName());
        out.push_back ({ p.productIndex, items });
    }
    return out;
}
} // namespace

//==============================================================================
TEST (Catalogue, TwelveRowsInTheirOrder)
{
    // The position in this list is the product index used by the other tests, for example 2 for
    // Moravin and 11 for Zoravel. Reordering the catalogue changes the order of scanning and
    // installing too.
    const char* slugs[] = { "ozzamar", "veltrin", "moravin", "quenzel", "ulmenor", "ebrisk",
                            "ysandor", "idrovane", "jastrel", "hollisar", "nimbrel", "zoravel" };
    const juce::uint32 colours[] = { 0xffff1f8f, 0xff57c22a, 0xfff2b35e, 0xffff7a00, 0xff1f5bff, 0xffff3b5c,
                                     0xffffd400, 0xff6a1fe0, 0xffff9ad5, 0xff3ed16b, 0xff9b5cff, 0xff9fe03a };
    // An assertion and not an expectation, because the loop below indexes twelve entries and would
    // read past the end of a shorter catalogue.
    ASSERT_EQ (productCatalogue.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_STREQ (productCatalogue[i].slug, slugs[i]);
        // The display name is the slug with a capital.
        EXPECT_EQ (juce::String (productCatalogue[i].displayName), juce::String (slugs[i]).substring (0, 1).toUpperCase() + juce::String (slugs[i]).substring (1));
        EXPECT_EQ (productCatalogue[i].colour, colours[i]) << slugs[i];
    }
}

TEST (Catalogue, BundleNamesClassify)
{
    // Only the name matters; the paths need not exist. Case and outer blanks are ignored, one
    // "MAVELO " in front is optional, the last extension is dropped, and the rest must equal a
    // slug in full. So "Ozzamarx" is no match, nor is "MAVELOOzzamar", which lacks the blank after
    // the prefix. The result is the catalogue index, or -1 for no product.
    const std::pair<const char*, int> cases[] = {
        { "MAVELO Ozzamar.vst3", 0 },      { "mavelo ozzamar.vst3", 0 },   { "Ozzamar.vst3", 0 },
        { "OZZAMAR.VST3", 0 },             { "MaVeLo Nimbrel.vst3", 10 },  { "  Hollisar  .vst3", 9 },
        { "Ozzamar.component", 0 },        { "ZORAVEL", 11 },              { "Zoravel.vst3", 11 },
        { "MAVELO  Ozzamar.vst3", -1 },    // "-ozzamar"
        { "Ozzamar 2.vst3", -1 },          // "ozzamar-2"
        { "MAVELO Ozzamar.beta.vst3", -1 }, // "ozzamar.beta"
        { "MAVELO.vst3", -1 },             { ".vst3", -1 },                { "Ozzamarx.vst3", -1 },
        { "MAVELOOzzamar.vst3", -1 },
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ (productIndexForBundle (juce::File ("/payload/VST3").getChildFile (name)), index) << name;
}

TEST_F (Seam, ScanTakesBundlesDirectlyInTheirFoldersSortedByProduct)
{
    // The bundles are created out of catalogue order, and two of them are the same product under
    // different names; both must be kept as separate items of one product.
    makeBundle (payload().getChildFile ("VST3/Zoravel.vst3"));
    makeBundle (payload().getChildFile ("VST3/MAVELO Moravin.vst3"));
    makeBundle (payload().getChildFile ("VST3/moravin.VST3"));
    makeBundle (payload().getChildFile ("VST3/Extra/Veltrin.vst3"));    // one level deeper
    writeFile (payload().getChildFile ("VST3/Quenzel.vst3"), "a file");  // not a bundle
    makeBundle (payload().getChildFile ("VST3/Unknown.vst3"));
    makeBundle (payload().getChildFile ("VST3/.Hollisar.vst3"));         // hidden, still a folder ending .vst3
    makeBundle (payload().getChildFile ("Components/Moravin.component"));
    makeBundle (payload().getChildFile ("Components/Stranger.component"));
    writeFile (payload().getChildFile ("ZORAVEL"), "#!/bin/sh\n", 0755);

    std::vector<SkippedBundle> skipped;
    const auto products = scanPayload (payload(), &skipped);
    const auto vst3 = (system.home / ".vst3").getFullPathName(), bin = (system.home / ".local/bin").getFullPathName();

    // The checks below index both products, so a wrong count has to end the test here.
    ASSERT_EQ (products.size(), 2u);
    EXPECT_EQ (products[0].productIndex, 2);
    juce::StringArray moravin;
    for (const auto& i : products[0].items)
        moravin.add (i.source.getFileName() + " -> " + i.destination.getFullPathName());
    moravin.sort (false); // the file system's order within one folder
    EXPECT_EQ (moravin, juce::StringArray ("MAVELO Moravin.vst3 -> " + vst3, "moravin.VST3 -> " + vst3));
    EXPECT_EQ (products[1].productIndex, 11);
    ASSERT_EQ (products[1].items.size(), 2u);
    // Within one product the VST3 bundle comes before the standalone. They share a product but not
    // a destination: each item carries its own folder.
    EXPECT_EQ (products[1].items[0].source.getFileName(), "Zoravel.vst3");
    EXPECT_EQ (products[1].items[1].source.getFileName(), "ZORAVEL");
    EXPECT_EQ (products[1].items[1].destination.getFullPathName(), bin);

    // The component is reported, never installed; an unknown one is not even reported.
    ASSERT_EQ (skipped.size(), 1u);
    EXPECT_EQ (skipped[0].source.getFileName(), "Moravin.component");
    EXPECT_EQ (skipped[0].reason, "skipped: Audio Units are macOS only");
}

TEST_F (Seam, ScanSortsByIndexAndHiddenBundlesCount)
{
    makeBundle (payload().getChildFile ("VST3/Zoravel.vst3"));
    makeBundle (payload().getChildFile ("VST3/Ozzamar.vst3"));
    // Zoravel was created first, yet index 0 has to come out ahead of index 11. The skipped list
    // is optional and left out here.
    const auto s = summary (scanPayload (payload()));
    ASSERT_EQ (s.size(), 2u);
    EXPECT_EQ (s[0].first, 0);
    EXPECT_EQ (s[1].first, 11);
}

TEST_F (Seam, PayloadBesideTheExecutableElseOnlyTheExplicitOption)
{
    const auto option = temp / "elsewhere";
    makeBundle (option.getChildFile ("VST3/Ozzamar.vst3"));

    // Nothing beside the executable and no option: an empty payload, not the executable's folder.
    makeBundle ((temp / "kit/VST3/Hollisar.vst3"));
    // An empty juce::File stands for "no payload", and scanning it gives an empty list instead of
    // an error.
    EXPECT_EQ (findPayloadDirectory(), juce::File());
    EXPECT_TRUE (scanPayload (findPayloadDirectory()).empty());

    setPayloadOption (option);
    EXPECT_EQ (findPayloadDirectory(), option);

    // A plain file called Payload does not count as the folder beside the executable, so the
    // option still applies.
    writeFile (payload(), "a file named Payload");
    EXPECT_EQ (findPayloadDirectory(), option);

    payload().deleteFile();
    payload().createDirectory();
    // Once a real Payload folder exists beside the executable it wins over the option, even though
    // it is empty and the option's folder holds a bundle.
    EXPECT_EQ (findPayloadDirectory(), payload());
}

//==============================================================================
TEST_F (Seam, InstallCopiesTheWholeTreeAndReplacesAnOlderCopy)
{
    const auto source = payload().getChildFile ("VST3/Ozzamar.vst3");
    // Contents/Resources is then made read-only. An ordinary user can neither create nor delete
    // entries in a folder with mode 0555, so the copy has to fill it before setting its mode, and
    // replacing an installed copy has to cope with removing one. The mode is put back at the end
    // so the temporary folder can be cleared.
    makeBundle (source);
    ::chmod (source.getChildFile ("Contents/Resources").getFullPathName().toRawUTF8(), 0555);
    const auto destination = system.home / ".vst3";

    // First install into a missing folder, then over an older copy holding a stale file, then
    // over a plain file of the same name.
    EXPECT_EQ (installItem ({ source, destination }), "");
    EXPECT_EQ (describeTree (destination.getChildFile ("Ozzamar.vst3")), describeTree (source));

    const auto target = destination.getChildFile ("Ozzamar.vst3");
    // The stale file exists only in the installed copy. It would survive if the new files were
    // merely written over the old ones, so the comparison below shows that the whole bundle is
    // exchanged.
    writeFile (target.getChildFile ("stale.txt"), "old");
    writeFile (target.getChildFile ("Contents/x86_64-linux/Plugin.so"), "old binary");
    EXPECT_EQ (installItem ({ source, destination }), "");
    EXPECT_EQ (describeTree (target), describeTree (source));

    // The installed folder has to go first, since a file cannot be written under the name of an
    // existing folder.
    system.removeTree (target);
    writeFile (target, "a plain file");
    EXPECT_EQ (installItem ({ source, destination }), "");
    EXPECT_EQ (describeTree (target), describeTree (source));

    // No temporary or set-aside copies are left behind.
    EXPECT_EQ (namesIn (destination), juce::StringArray ("Ozzamar.vst3"));
    ::chmod (source.getChildFile ("Contents/Resources").getFullPathName().toRawUTF8(), 0755);
}

TEST_F (Seam, InstallOfTheStandaloneKeepsItExecutable)
{
    const auto source = payload().getChildFile ("ZORAVEL");
    writeFile (source, "#!/bin/sh\necho key\n", 0755);
    // With the fake home in place, the applications folder is .local/bin below it.
    EXPECT_EQ (installItem ({ source, system.applicationsFolder() }), "");
    EXPECT_EQ (describeTree (system.home / ".local/bin/ZORAVEL"), describeTree (source));

    // A payload laid out with links (as the install script does) installs the file itself.
    const auto linked = payload().getChildFile ("linked/ZORAVEL");
    linked.getParentDirectory().createDirectory();
    ASSERT_EQ (::symlink (source.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);
    const auto elsewhere = system.home / "elsewhere";
    EXPECT_EQ (installItem ({ linked, elsewhere }), "");
    // Checked apart from the contents: a copied link could read the same today, but would break as
    // soon as the payload was moved or deleted.
    EXPECT_FALSE (elsewhere.getChildFile ("ZORAVEL").isSymbolicLink());
    EXPECT_EQ (describeTree (elsewhere.getChildFile ("ZORAVEL")), describeTree (source));
}

TEST_F (Seam, DestinationThatIsAPlainFileCannotBeCreated)
{
    const auto source = payload().getChildFile ("VST3/Ozzamar.vst3");
    makeBundle (source);
    const auto destination = system.home / ".vst3";
    writeFile (destination, "not a folder");
    EXPECT_EQ (installItem ({ source, destination }), "Couldn't create " + destination.getFullPathName());
    // A plain file where the destination folder should be is left alone and reported. That differs
    // from a plain file under the bundle's own name, which is replaced.
    EXPECT_EQ (destination.loadFileAsString(), "not a folder");
}

// Failures are injected along the steps of an install: copy the new bundle under a temporary name,
// move the old one aside, rename the new one in, remove the old one. Up to the rename, a failure
// must leave the old copy in place and complete.
TEST_F (Seam, AFailedCopyKeepsTheOldCopyAndLeavesNoTemporaryFolder)
{
    const auto source = payload().getChildFile ("VST3/Ozzamar.vst3");
    makeBundle (source, "new");
    const auto destination = system.home / ".vst3";
    makeBundle (destination.getChildFile ("Ozzamar.vst3"), "old");
    const auto oldTree = describeTree (destination.getChildFile ("Ozzamar.vst3"));

    struct Case
    {
        const char* what;
        // Sets the failure hooks when the case runs, not when the table is built, so each case
        // starts with a fresh count.
        std::function<void()> arrange;
        juce::String message;
    };
    const juce::String copyFailed = "Couldn't copy Ozzamar.vst3";
    const juce::String replaceFailed = "Couldn't replace the old Ozzamar.vst3. Close your DAW and try again.";
    const auto target = destination.getChildFile ("Ozzamar.vst3");
    // The counter is captured by value in a mutable lambda and so lives inside the hook after
    // arrange has returned. It goes 1, 2, 3 over the files, and only the second copy fails.
    const Case cases[] = {
        { "second file fails", [&] { int n = 0; system.failCopy = [n] (auto&, auto&) mutable { return ++n == 2; }; }, copyFailed },
        { "old copy cannot be moved aside", [&] { system.failMove = [target] (const juce::File& from, auto&) { return from == target; }; }, replaceFailed },
        { "new copy cannot be renamed in", [&] {
              int n = 0;
              // Only moves onto the target are counted, because the count is not reached when the
              // first condition is false. The first such move is the new copy going in and fails;
              // the second is the old copy being put back and must succeed, so failing every move
              // onto the target would defeat the restore.
              system.failMove = [target, n] (auto&, const juce::File& to) mutable { return to == target && ++n == 1; };
          }, copyFailed },
    };

    for (const auto& c : cases)
    {
        // The hooks of the previous case are still set and would otherwise fail this one at the
        // wrong step.
        system.failCopy = nullptr;
        system.failMove = nullptr;
        c.arrange();
        EXPECT_EQ (installItem ({ source, destination }), c.message) << c.what;
        // Besides being the result under test, the unchanged old copy is the starting point for
        // the next case.
        EXPECT_EQ (describeTree (target), oldTree) << c.what;
        EXPECT_EQ (namesIn (destination), juce::StringArray ("Ozzamar.vst3")) << c.what;
    }

    // An old copy that cannot be removed once the new one is in place is reported too.
    system.failMove = nullptr;
    // The copy moved aside carries ".old-" in its name, so this fails its removal and nothing
    // else. By then the new bundle is in place and stays there; the install returns an error
    // although the target already matches the source.
    system.failRemove = [] (const juce::File& p) { return p.getFileName().contains (".old-"); };
    EXPECT_EQ (installItem ({ source, destination }), replaceFailed);
    EXPECT_EQ (describeTree (target), describeTree (source));
}

TEST_F (Seam, SameOrNestedPathsAreRefusedUntouched)
{
    // The source here is itself an installed bundle. Moving the "old copy" aside would move the
    // source as well, so such pairs have to be refused before anything is touched.
    const auto bundle = system.home / ".vst3/Ozzamar.vst3";
    makeBundle (bundle);
    const auto before = describeTree (system.home);

    // The second field is the folder to install into, and the target is that folder plus the
    // source's name. In the second case the target is Ozzamar.vst3/Contents/Ozzamar.vst3, inside
    // the tree being copied.
    const Item cases[] = {
        { bundle, bundle.getParentDirectory() },                                      // onto itself
        { bundle, bundle.getChildFile ("Contents") },                                 // into itself
        { bundle.getChildFile ("Contents/Resources/deep"), bundle.getChildFile ("Contents/Resources/deep/er/..") },
        { bundle.getChildFile ("Contents"), bundle },                                 // target Contents is the source
    };
    for (const auto& item : cases)
    {
        EXPECT_EQ (installItem (item), "Couldn't copy " + item.source.getFileName()) << item.destination.getFullPathName();
        // The whole home is compared and not just the bundle, so a temporary folder left anywhere
        // in it would show.
        EXPECT_EQ (describeTree (system.home), before);
    }

    // A payload bundle inside the very bundle it would replace.
    const auto inner = bundle.getChildFile ("Contents/Ozzamar.vst3");
    makeBundle (inner);
    const auto withInner = describeTree (system.home);
    // The target is the outer bundle, which contains the source: replacing it would take away what
    // is being copied.
    EXPECT_EQ (installItem ({ inner, bundle.getParentDirectory() }), "Couldn't copy Ozzamar.vst3");
    EXPECT_EQ (describeTree (system.home), withInner);
}

TEST_F (Seam, AStopOrTimeOutEndsTheCopyBetweenFiles)
{
    const auto source = payload().getChildFile ("VST3/Ozzamar.vst3");
    makeBundle (source, "new");
    const auto destination = system.home / ".vst3";
    makeBundle (destination.getChildFile ("Ozzamar.vst3"), "old");
    const auto oldTree = describeTree (destination.getChildFile ("Ozzamar.vst3"));

    // Stop asked after the first file.
    std::atomic<bool> stop { false };
    // The stop is raised once the first file has been copied, so the next check between files sees
    // it. The count of 1 below shows that no second file was started.
    system.afterFile = [&] { stop = true; };
    EXPECT_EQ (installItem ({ source, destination }, [&] { return stop.load(); }), "Couldn't copy Ozzamar.vst3");
    EXPECT_EQ (system.filesCopied.load(), 1);
    EXPECT_EQ (describeTree (destination.getChildFile ("Ozzamar.vst3")), oldTree);
    EXPECT_EQ (namesIn (destination), juce::StringArray ("Ozzamar.vst3"));

    // Each file takes 70 s on the test clock: the second passes the 120 s limit.
    system.afterFile = nullptr;
    // The fake system keeps counting across installs, so the count starts again for this part.
    system.filesCopied = 0;
    system.fakeClock = true;
    system.clockStepPerFile = 70000.0;
    // The clock reads 70 000 ms after the first file, still within the limit, and 140 000 ms after
    // the second. The copy ends there, with two files copied and no real waiting.
    EXPECT_EQ (installItem ({ source, destination }), "Couldn't copy Ozzamar.vst3");
    EXPECT_EQ (system.filesCopied.load(), 2);
    EXPECT_EQ (describeTree (destination.getChildFile ("Ozzamar.vst3")), oldTree);
    EXPECT_EQ (namesIn (destination), juce::StringArray ("Ozzamar.vst3"));

    // At 50 s a file, the three files make it.
    system.clockStepPerFile = 50000.0;
    // The clock is not reset and goes on from 140 000 ms, so the limit counts from the start of
    // each install. The elapsed times are 50, 100 and 150 s: the third file starts within the
    // limit, and finishing past it is no failure.
    EXPECT_EQ (installItem ({ source, destination }), "");
    EXPECT_EQ (describeTree (destination.getChildFile ("Ozzamar.vst3")), describeTree (source));
}

//==============================================================================
namespace
{
// Polls about once a millisecond until the condition holds, and gives up with false after the time
// limit so that a worker that hangs fails the test instead of blocking it. The condition is read
// from the test's thread, so it should look only at atomics or locked data.
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}
} // namespace

// The products run in catalogue order: Ozzamar succeeds, Veltrin fails and Moravin is never begun.
TEST_F (Seam, WorkerStopsAtTheFirstFailure)
{
    makeBundle (payload().getChildFile ("VST3/Ozzamar.vst3"));
    makeBundle (payload().getChildFile ("VST3/Veltrin.vst3"));
    makeBundle (payload().getChildFile ("VST3/Moravin.vst3"));
    // Set before the thread starts, because the hook is called on the worker's thread.
    system.failCopy = [] (const juce::File& from, auto&) { return from.getFullPathName().contains ("Veltrin.vst3"); };

    Worker worker (scanPayload (payload()));
    EXPECT_EQ (worker.getThreadName(), "MAVELO install");
    worker.startThread();
    // The worker also reports finished after a failure; success or failure is told by whether
    // errorMessage is empty.
    ASSERT_TRUE (waitFor ([&] { return worker.finished.load(); }));
    worker.stopAndWait();

    // Only completed products are counted, so the failed one is left out.
    EXPECT_EQ (worker.productsDone.load(), 1);
    {
        // errorMessage is a string shared with the worker's thread, so it is read under the
        // worker's lock.
        const juce::ScopedLock sl (worker.lock);
        EXPECT_EQ (worker.errorMessage, "Couldn't copy Veltrin.vst3");
    }
    // The registrar is restarted only after a run without failures.
    EXPECT_EQ (system.registrarRestarts.load(), 0);
    EXPECT_FALSE ((system.home / ".vst3/Moravin.vst3").exists());
    EXPECT_TRUE ((system.home / ".vst3/Ozzamar.vst3").isDirectory());
}

TEST_F (Seam, WorkerSucceedsThenRestartsTheRegistrarAfterTheLastPause)
{
    makeBundle (payload().getChildFile ("VST3/Ozzamar.vst3"));
    makeBundle (payload().getChildFile ("VST3/Veltrin.vst3"));

    Worker worker (scanPayload (payload()));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    worker.startThread();
    ASSERT_TRUE (waitFor ([&] { return worker.finished.load(); }));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    worker.stopAndWait();

    EXPECT_EQ (worker.productsDone.load(), 2);
    // Two pauses of 260 ms make 520 ms; 5 ms are allowed for timer rounding. Leaving out the last
    // pause would give little more than 260 ms and fail.
    EXPECT_GE (elapsed, 2 * 260.0 - 5.0); // a pause after every product, the last one included
    // One restart for the whole run, not one per product.
    EXPECT_EQ (system.registrarRestarts.load(), 1);
    // Read without the lock, as stopAndWait has already ended the thread.
    EXPECT_TRUE (worker.errorMessage.isEmpty());
}

TEST_F (Seam, WorkerStoppedDuringThePauseEndsAtOnceUnfinished)
{
    makeBundle (payload().getChildFile ("VST3/Ozzamar.vst3"));
    makeBundle (payload().getChildFile ("VST3/Veltrin.vst3"));

    Worker worker (scanPayload (payload()));
    worker.startThread();
    // The count goes up before the pause, so reading 1 means the first product is complete and the
    // worker is about to pause or already pausing.
    ASSERT_TRUE (waitFor ([&] { return worker.productsDone.load() == 1; }));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    worker.stopAndWait();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    // Well below the 260 ms pause: the stop has to wake the worker, not wait for the pause to run
    // out.
    EXPECT_LT (elapsed, 150.0);
    // A stopped run never counts as finished, which sets it apart from both success and failure.
    EXPECT_FALSE (worker.finished.load());
    EXPECT_EQ (worker.productsDone.load(), 1);
    EXPECT_EQ (system.registrarRestarts.load(), 0);
    EXPECT_FALSE ((system.home / ".vst3/Veltrin.vst3").exists());
}

TEST_F (Seam, WorkerStoppedDuringACopyEndsBetweenFilesWithoutAMessage)
{
    makeBundle (payload().getChildFile ("VST3/Ozzamar.vst3"));
    std::atomic<bool> copying { false }, release { false };
    // Holds the worker inside its first copy until the test lets go, so the stop arrives in the
    // middle of a bundle whatever the thread timing. The flags are atomic because both threads use
    // them.
    system.afterFile = [&] {
        copying = true;
        while (! release)
            juce::Thread::sleep (1);
    };

    Worker worker (scanPayload (payload()));
    worker.startThread();
    ASSERT_TRUE (waitFor ([&] { return copying.load(); }));
    // The signal has to come before the release. The other way round the worker could go on to the
    // next file before seeing the stop.
    worker.signalThreadShouldExit();
    release = true;
    worker.stopAndWait();

    EXPECT_EQ (system.filesCopied.load(), 1);
    EXPECT_FALSE (worker.finished.load());
    // The interrupted copy itself counts as failed, but a requested stop is not shown to the user
    // as an error.
    EXPECT_TRUE (worker.errorMessage.isEmpty());
    // Neither a part of the bundle nor its temporary folder remains.
    EXPECT_EQ (namesIn (system.home / ".vst3"), juce::StringArray());
}

//==============================================================================
TEST (CommandLine, Tokens)
{
    // Blanks, tabs and line ends separate tokens except inside double quotes. The quotes stay in
    // the token, may open in its middle, and without a closing one run to the end of the text.
    const std::pair<juce::String, juce::StringArray> cases[] = {
        { "", {} },
        { "--install", { "--install" } },
        { "  --snapshot\t/tmp/a.png \n 5\r--install ", { "--snapshot", "/tmp/a.png", "5", "--install" } },
        { "--snapshot \"/tmp/my shot.png\" 3", { "--snapshot", "\"/tmp/my shot.png\"", "3" } },
        { "a\"b c\"d e", { "a\"b c\"d", "e" } },
        { "\"unterminated quote", { "\"unterminated quote" } },
    };
    for (const auto& [text, tokens] : cases)
        EXPECT_EQ (tokenise (text), tokens) << text;
}

TEST (CommandLine, ModeChoice)
{
    using K = Mode::Kind;
    struct Case
    {
        juce::String line;
        K kind;
        juce::String path, count, payload;
    };
    // A snapshot with a path wins over --install wherever either stands on the line. The path,
    // count and payload are kept as raw text, quotes included; turning them into files and numbers
    // is left to fileFromToken and readCount.
    const Case cases[] = {
        { "", K::window, {}, {}, {} },
        { "--install", K::install, {}, {}, {} },
        { "--snapshot", K::window, {}, {}, {} },                          // last token: absent
        { "--install --snapshot", K::install, {}, {}, {} },
        { "--snapshot shot.png 5 --install", K::snapshot, "shot.png", "5", {} },
        { "--install --snapshot shot.png", K::snapshot, "shot.png", {}, {} },
        { "--snapshot \"/tmp/my shot.png\"", K::snapshot, "\"/tmp/my shot.png\"", {}, {} },
        { "--Snapshot x --INSTALL", K::window, {}, {}, {} },              // exact case only
        { "--payload \"/tmp/my kit\" --install", K::install, {}, {}, "\"/tmp/my kit\"" },
        { "--install --payload", K::install, {}, {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto m = chooseMode (tokenise (c.line));
        EXPECT_EQ (m.kind, c.kind) << c.line;
        EXPECT_EQ (m.snapshotPath, c.path) << c.line;
        EXPECT_EQ (m.snapshotCount, c.count) << c.line;
        EXPECT_EQ (m.payloadFolder, c.payload) << c.line;
    }
}

TEST (CommandLine, CountsReadLikeAtoi)
{
    // Leading white space, one sign directly before the digits, then digits up to the first other
    // character; no digits give 0. "012" is decimal 12, not octal. Values outside the range of int
    // stop at its ends, where the standard atoi leaves the result undefined.
    const std::pair<const char*, int> cases[] = {
        { "5", 5 },     { "  7x", 7 }, { "-3", -3 },  { "+4", 4 },          { "abc", 0 },
        { "", 0 },      { "- 3", 0 },  { "012", 12 }, { "99999999999", INT_MAX }, { "-99999999999", INT_MIN },
        { "\t\n9", 9 },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ (readCount (text), value) << text;
}

TEST (CommandLine, PathTokens)
{
    // Single and double quotes are both taken off. A closing quote goes only if the token opened
    // with one: a missing closing quote is tolerated, but a lone one at the end stays as part of
    // the name.
    EXPECT_EQ (unquoted ("\"/tmp/my shot.png\""), "/tmp/my shot.png");
    EXPECT_EQ (unquoted ("'/tmp/a.png'"), "/tmp/a.png");
    EXPECT_EQ (unquoted ("\"/tmp/a.png"), "/tmp/a.png");
    EXPECT_EQ (unquoted ("/tmp/a.png\""), "/tmp/a.png\"");
    EXPECT_EQ (unquoted ("\""), "");
    // The quotes have to come off before the leading ~ can be seen and replaced by the home
    // folder.
    EXPECT_EQ (fileFromToken ("\"~/shots/a.png\""), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("shots/a.png"));
    // Relative paths are taken from the current working directory, not from the executable's
    // folder.
    EXPECT_EQ (fileFromToken ("rel/a.png"), juce::File::getCurrentWorkingDirectory().getChildFile ("rel/a.png"));
}

//==============================================================================
TEST (Platform, ToolsRunWithATimeLimitAndAreKilledThroughTheirHandle)
{
    EXPECT_TRUE (mavelo::runTool ({ "/bin/true" }).succeeded());
    const auto failed = mavelo::runTool ({ "/bin/sh", "-c", "exit 3" });
    // A tool that ran and returned an error is still marked as started, and its own exit code is
    // kept.
    EXPECT_TRUE (failed.started);
    EXPECT_EQ (failed.exitCode, 3);
    EXPECT_FALSE (mavelo::runTool ({ "/nonexistent/tool" }).succeeded());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The tool would sleep for 30 s and is allowed 200 ms. The bound of 3 s below leaves room for
    // a busy machine, yet a call that waited for the tool to end by itself would miss it.
    const auto slow = mavelo::runTool ({ "/bin/sleep", "30" }, 200);
    EXPECT_TRUE (slow.timedOut);
    EXPECT_FALSE (slow.succeeded());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0);
}

TEST (Platform, OneInstancePerUserAndHome)
{
    TempFolder temp;
    const auto homeA = temp / "a", homeB = temp / "b";
    auto first = std::make_unique<mavelo::InstanceLock> ("MAVELO Installer", homeA);
    ASSERT_TRUE (first->isHeld());
    // The same name and home are refused even within one process. The temporary lock is gone at
    // the end of the statement, so the attempt leaves nothing held.
    EXPECT_FALSE (mavelo::InstanceLock ("MAVELO Installer", homeA).isHeld());
    EXPECT_TRUE (mavelo::InstanceLock ("MAVELO Installer", homeB).isHeld());
    // Destroying the holder frees the lock, and the next attempt on the same home succeeds.
    first.reset();
    EXPECT_TRUE (mavelo::InstanceLock ("MAVELO Installer", homeA).isHeld());
}
