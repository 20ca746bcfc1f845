// The real installer binary, run headless with HOME set to a temporary folder and a payload laid
// out beside a copy of it.
#include <gtest/gtest.h>

#include "InstallerSystem.h"
#include "InstallerTestSupport.h"

using namespace installertest;

namespace
{
// Each test gets its own temporary folder holding both the home and the installer, so a run never
// touches the user's own plug-ins and the tests don't see each other's files.
struct Binary : ::testing::Test
{
    // Declared ahead of home, whose initialiser uses it; members are initialised in declaration
    // order.
    TempFolder temp;
    juce::File home = temp / "home";
    juce::File installer;

    void SetUp() override
    {
        home.createDirectory();
        // The copy goes into kit so that the payload beside the executable is kit/Payload, which
        // each test fills or leaves out.
        installer = copyOfInstaller (juce::File (MAVELO_INSTALLER), temp / "kit");
    }

    juce::File payload() const { return temp / "kit/Payload"; }
    // Tests that compare the whole output leave stdErr off; those that look for an error message
    // pass true.
    RunResult run (const juce::StringArray& args, bool stdErr = false) const { return runInstaller (installer, home, args, stdErr); }
};
} // namespace

TEST_F (Binary, ReportsEveryBundleAndInstallsThem)
{
    const juce::String longName = "MAVELO Idrovane          .vst3"; // 30 characters, still Idrovane
    makeBundle (payload().getChildFile ("VST3/Ozzamar.vst3"));
    makeBundle (payload().getChildFile ("VST3/" + longName));
    makeBundle (payload().getChildFile ("VST3/Not Ours.vst3"));
    makeBundle (payload().getChildFile ("Components/Ozzamar.component"));
    writeFile (payload().getChildFile ("ZORAVEL"), "#!/bin/sh\necho key\n", 0755);

    const auto r = run ({ "--install" });
    ASSERT_TRUE (r.started);
    EXPECT_EQ (r.exitCode, 0);
    // The skipped component gets a line but is no failure, so the exit code stays 0. Rows follow
    // the catalogue's product order, with the skipped bundle ahead of them. The long name overruns
    // the column and is not cut; one blank separates it from its result.
    EXPECT_EQ (r.output, "Ozzamar.component            skipped: Audio Units are macOS only\n"
                         "Ozzamar.vst3                 installed\n"
                         "MAVELO Idrovane          .vst3 installed\n"
                         "ZORAVEL                      installed\n"
                         "MAVELO installed\n");

    EXPECT_EQ (describeTree (home / ".vst3/Ozzamar.vst3"), describeTree (payload().getChildFile ("VST3/Ozzamar.vst3")));
    EXPECT_EQ (describeTree (home / (".vst3/" + longName)), describeTree (payload().getChildFile ("VST3/" + longName)));
    EXPECT_EQ (describeTree (home / ".local/bin/ZORAVEL"), describeTree (payload().getChildFile ("ZORAVEL")));
    // Nothing else: no component, no bundle of another maker, nothing beside the destinations.
    EXPECT_EQ (namesIn (home / ".vst3"), juce::StringArray (longName, "Ozzamar.vst3"));
    EXPECT_EQ (namesIn (home), juce::StringArray (".local", ".vst3"));
}

TEST_F (Binary, EmptyPayloadIsAProblem)
{
    // No Payload beside the executable; bundles lying next to it are not a payload.
    makeBundle (temp / "kit/VST3/Ozzamar.vst3");
    // The first run looks beside the executable, the second is sent to a folder that does not
    // exist. Both end as an empty payload, which counts as a failure and not as nothing to do.
    for (const auto& args : { juce::StringArray ("--install"), juce::StringArray ("--install", "--payload", (temp / "missing").getFullPathName()) })
    {
        const auto r = run (args);
        EXPECT_EQ (r.exitCode, 1) << args.joinIntoString (" ");
        EXPECT_EQ (r.output, "MAVELO install had problems\n") << args.joinIntoString (" ");
    }
    // The destination folders are not created when there is nothing to put in them.
    EXPECT_EQ (namesIn (home), juce::StringArray());
}

TEST_F (Binary, OneFailingItemLeavesTheRestInstalled)
{
    makeBundle (payload().getChildFile ("VST3/Ozzamar.vst3"));
    makeBundle (payload().getChildFile ("VST3/Veltrin.vst3"));
    writeFile (payload().getChildFile ("ZORAVEL"), "#!/bin/sh\n", 0755);
    // This blocks only the standalone's destination; the two VST3 bundles go to .vst3 and are
    // unaffected.
    writeFile (home / ".local/bin", "a file where the folder should be");

    const auto r = run ({ "--install" });
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_EQ (r.output, "Ozzamar.vst3                 installed\n"
                         "Veltrin.vst3                 installed\n"
                         "ZORAVEL                      Couldn't create " + (home / ".local/bin").getFullPathName() + "\n"
                         "MAVELO install had problems\n");
    // The bundles installed before the failure stay; nothing is rolled back.
    EXPECT_EQ (namesIn (home / ".vst3"), juce::StringArray ("Ozzamar.vst3", "Veltrin.vst3"));
}

TEST_F (Binary, ASecondInstanceDoesNothingAndSaysSo)
{
    makeBundle (payload().getChildFile ("VST3/Ozzamar.vst3"));
    // The test process takes the lock under the same name and home as the child will use, so the
    // child finds it held. It has to live until both runs below are over.
    const mavelo::InstanceLock running ("MAVELO Installer", home);
    ASSERT_TRUE (running.isHeld());

    const auto r = run ({ "--install" }, true);
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_TRUE (r.output.contains ("already running")) << r.output;
    EXPECT_FALSE ((home / ".vst3").exists());

    // A second window start is dropped quietly, as a hand-over to the running window.
    EXPECT_EQ (run ({}).exitCode, 0);
}

TEST_F (Binary, TheWindowWithoutADisplayIsAnErrorNotACrash)
{
    makeBundle (payload().getChildFile ("VST3/Ozzamar.vst3"));
    // A lone --snapshot has no path after it and counts as absent, so both runs ask for the
    // window.
    for (const auto& args : { juce::StringArray(), juce::StringArray ("--snapshot") })
    {
        const auto r = run (args, true);
        EXPECT_EQ (r.exitCode, 1) << args.joinIntoString (" ");
        EXPECT_TRUE (r.output.contains ("needs a display")) << r.output;
    }
    EXPECT_FALSE ((home / ".vst3").exists());
}

TEST_F (Binary, CommandLineTokens)
{
    const auto spaced = temp / "my kit/Payload";
    makeBundle (spaced.getChildFile ("VST3/Hollisar.vst3"));

    struct Case
    {
        const char* what;
        juce::StringArray args;
        int exitCode;
        bool installs;
    };
    // In the last case the wrongly cased --Snapshot x.png must be ignored: a real --snapshot with
    // a path would win over --install and nothing would be installed.
    const Case cases[] = {
        { "--snapshot last counts as absent", { "--payload", spaced.getFullPathName(), "--install", "--snapshot" }, 0, true },
        { "a path with blanks stays one token", { "--payload", spaced.getFullPathName(), "--install" }, 0, true },
        { "case matters", { "--INSTALL", "--Snapshot", "x.png", "--payload", spaced.getFullPathName(), "--install" }, 0, true },
    };
    for (const auto& c : cases)
    {
        // A bundle left by the previous case would satisfy the check below even if this run
        // installed nothing.
        home.deleteRecursively();
        home.createDirectory();
        const auto r = run (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.what;
        EXPECT_EQ ((home / ".vst3/Hollisar.vst3").isDirectory(), c.installs) << c.what;
    }
}
