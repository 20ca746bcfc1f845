// The real binary's "--snapshot" mode, run without a display and with a temporary HOME.
#include <gtest/gtest.h>

#include "FakeSystem.h"
#include "InstallerSystem.h"
#include "InstallerTestSupport.h"
#include "InstallerView.h"
#include "Snapshot.h"

using namespace installertest;
using namespace mavelo::installer;

namespace
{
// The names stand in catalogue order, so the bundle made from names[i] is the product whose cap
// colour is productCatalogue[i].
const char* const names[] = { "Ozzamar", "Veltrin", "Moravin", "Quenzel", "Ulmenor", "Ebrisk",
                              "Ysandor", "Idrovane", "Jastrel", "Hollisar", "Nimbrel", "Zoravel" };

// Gives each test its own home and kit folder. The payload starts out absent, and a test that
// needs one calls fillPayload before it runs the binary.
struct Snapshot : ::testing::Test
{
    TempFolder temp;
    juce::File home = temp / "home";
    juce::File installer;

    void SetUp() override
    {
        home.createDirectory();
        installer = copyOfInstaller (juce::File (MAVELO_INSTALLER), temp / "kit");
    }

    void fillPayload (int count)
    {
        for (int i = 0; i < count; ++i)
            makeBundle (temp / ("kit/Payload/VST3/" + juce::String (names[i]) + ".vst3"));
    }

    // An empty cwd leaves the child in the test's own working directory. stdErr selects the error
    // stream instead of standard output, so a test sees one of the two, not both.
    RunResult run (const juce::StringArray& args, bool stdErr = false, const juce::File& cwd = {}) const
    {
        return runInstaller (installer, home, args, stdErr, 60000, cwd);
    }
};

// A file that is missing or cannot be decoded gives a null image, which callers detect with
// isValid.
juce::Image load (const juce::File& f)
{
    juce::FileInputStream in (f);
    return in.openedOk() ? juce::PNGImageFormat().decodeImage (in) : juce::Image();
}

// The centre of a landed knob in snapshot pixels: twice the view's coordinates.
juce::Colour landedCentre (const juce::Image& image, int slot)
{
    const auto c = geometry::landingCentre (slot, 780.0f) * 2.0f;
    return image.getPixelAt (juce::roundToInt (c.x), juce::roundToInt (c.y));
}

bool showsCap (juce::Colour pixel, int product)
{
    const juce::Colour cap (productCatalogue[(size_t) product].colour);
    // The saturation floor rejects greyish pixels, whose hue says little. The hue tolerance leaves
    // room for the shading drawn over the cap's plain colour.
    return pixel.getAlpha() == 255 && std::abs (pixel.getHue() - cap.getHue()) < 0.05f && pixel.getSaturation() > 0.25f;
}

// A landed knob shows its cap at the landing centre; an empty place shows the bare tray.
void expectSlot (const juce::Image& image, int slot, bool landed, const juce::Image& emptyTray)
{
    // The slot number also serves as the product index. That holds only with twelve knobs, where
    // knob j lands in slot j; with four, knob 0 would land in slot 4.
    const auto pixel = landedCentre (image, slot);
    if (landed)
        EXPECT_TRUE (showsCap (pixel, slot)) << "slot " << slot << " should hold its cap";
    else
        EXPECT_EQ (pixel, landedCentre (emptyTray, slot)) << "slot " << slot << " should be empty";
}

// The same snapshot drawn in this process, for the parts that do not move with the clock.
juce::Image localSnapshot (const juce::File& executable, const juce::File& home, const juce::String& count)
{
    FakeSystem system;
    system.home = home;
    system.executable = executable;
    // The declaration order matters: the view is destroyed first, then the scope, then the system
    // the scope was built from.
    const mavelo::ScopedInstallerSystem scope (system);
    InstallerView view;
    prepareSnapshot (view, count);
    return renderSnapshot (view);
}

// The button, away from the clouds' reach.
int differingButtonPixels (const juce::Image& a, const juce::Image& b)
{
    // The area is 210 by 54 view units inside the button's 240 by 64, doubled to 420 by 108
    // snapshot pixels, or 45360 comparisons. The DONE and INSTALL pictures have to differ in more
    // than 1000 of them.
    int differing = 0;
    for (int y = 2 * 468; y < 2 * 522; ++y)
        for (int x = 2 * 280; x < 2 * 490; ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing;
}
} // namespace

TEST_F (Snapshot, CommandLines)
{
    fillPayload (12);
    // With no count nothing is placed, so this picture supplies the bare tray colour for the slots
    // expected to be empty.
    const auto emptyTray = localSnapshot (installer, home, "");
    struct Case
    {
        const char* what;
        juce::StringArray args;
        const char* count; // as the snapshot reads it
        int landed;
    };
    const auto shot = (temp / "shot.png").getFullPathName();
    // A count above the number of products is capped, so 99 places 12. An --install on either side
    // of --snapshot must not install anything, which the check for a missing .vst3 folder
    // confirms.
    const Case cases[] = {
        { "five placed, nothing installed", { "--snapshot", shot, "5", "--install" }, "5", 5 },
        { "no count", { "--snapshot", shot }, "", 0 },
        { "all placed", { "--snapshot", shot, "99" }, "99", 12 },
        { "--install before it", { "--install", "--snapshot", shot, "3" }, "3", 3 },
    };
    for (const auto& c : cases)
    {
        const auto r = run (c.args);
        EXPECT_EQ (r.exitCode, 0) << c.what;
        EXPECT_FALSE ((home / ".vst3").exists()) << c.what;

        const auto image = load (temp / "shot.png");
        ASSERT_TRUE (image.isValid()) << c.what;
        EXPECT_EQ (image.getWidth(), 1560);
        EXPECT_EQ (image.getHeight(), 1120);
        EXPECT_TRUE (image.hasAlphaChannel());
        // With a count of 5, slots 0 to 4 must show caps and slots 5 to 11 must match the empty
        // tray.
        for (int s = 0; s < 12; ++s)
            expectSlot (image, s, s < c.landed, emptyTray);

        // "INSTALL" or "DONE" on the button, exactly as this process draws the same state.
        EXPECT_EQ (differingButtonPixels (image, localSnapshot (installer, home, c.count)), 0) << c.what;
        (temp / "shot.png").deleteFile();
    }
    // The DONE and INSTALL buttons do differ.
    EXPECT_GT (differingButtonPixels (localSnapshot (installer, home, "99"), localSnapshot (installer, home, "")), 1000);
}

TEST_F (Snapshot, EmptyPayloadCountsThePlaceholders)
{
    const auto shot = temp / "empty.png";
    ASSERT_EQ (run ({ "--snapshot", shot.getFullPathName() }).exitCode, 0);
    const auto none = load (shot);
    ASSERT_TRUE (none.isValid());
    // Twelve waiting caps in the row (they bob by up to 4 pixels around y = 200).
    for (int j = 0; j < 12; ++j)
    {
        // Doubling gives snapshot pixels: the first cap's centre is at 78.33 units, so column 157
        // is sampled.
        const auto x = geometry::rowCentreX (j, 12, 780.0f) * 2.0f;
        bool found = false;
        // Row 400 is y = 200 doubled. The bob of 4 units becomes 8 pixels, so a search of 10
        // either way finds the cap at whatever moment the picture was drawn.
        for (int dy = -10; dy <= 10 && ! found; ++dy)
            found = showsCap (none.getPixelAt (juce::roundToInt (x), 400 + dy), j);
        EXPECT_TRUE (found) << "placeholder " << j;
    }
    EXPECT_EQ (differingButtonPixels (none, localSnapshot (installer, home, "")), 0);

    ASSERT_EQ (run ({ "--snapshot", shot.getFullPathName(), "3" }).exitCode, 0);
    const auto three = load (shot);
    // The earlier picture, with no knob landed, is the reference for the nine slots that stay
    // empty.
    for (int s = 0; s < 12; ++s)
        expectSlot (three, s, s < 3, none);
}

TEST_F (Snapshot, AnExplicitPayloadStandsInForAMissingPayloadFolder)
{
    // This folder lies outside the kit and holds VST3 directly, so the products can be reached
    // only through the --payload argument.
    const auto kit = temp / "my download";
    for (int i = 0; i < 12; ++i)
        makeBundle (kit.getChildFile ("VST3/" + juce::String (names[i]) + ".vst3"));
    const auto shot = temp / "shot.png";
    ASSERT_EQ (run ({ "--payload", kit.getFullPathName(), "--snapshot", shot.getFullPathName(), "2" }).exitCode, 0);
    const auto image = load (shot);
    ASSERT_TRUE (image.isValid());
    // Twelve real products, so two of twelve placed: the first two slots hold their caps.
    const auto empty = localSnapshot (installer, home, "");
    // The reference was drawn without this payload. That does no harm, since only its bare tray is
    // compared.
    for (int s = 0; s < 12; ++s)
        expectSlot (image, s, s < 2, empty);
}

TEST_F (Snapshot, PathsQuotedRelativeAndFromHome)
{
    fillPayload (2);
    const auto spaced = temp / "my shots/my shot.png";
    spaced.getParentDirectory().createDirectory();
    // Arguments are passed as a list, so the spaces in the path reach the installer intact without
    // added quotes.
    EXPECT_EQ (run ({ "--snapshot", spaced.getFullPathName(), "1" }).exitCode, 0);
    EXPECT_TRUE (load (spaced).isValid());

    // The helper changes to temp.folder before starting the binary, so a relative path must
    // resolve there and not beside the executable.
    EXPECT_EQ (run ({ "--snapshot", "relative.png" }, false, temp.folder).exitCode, 0);
    EXPECT_TRUE (load (temp / "relative.png").isValid());

    // No shell runs in this call, so the tilde arrives unexpanded and the installer itself has to
    // resolve it against the HOME it was given.
    EXPECT_EQ (run ({ "--snapshot", "~/home.png" }).exitCode, 0);
    EXPECT_TRUE (load (home / "home.png").isValid());
}

TEST_F (Snapshot, AFileThatCannotBeWrittenIsAnErrorAndChangesNothing)
{
    fillPayload (1);
    // (JUCE's display query leaves a dconf cache in the home folder; only the paths matter here.)
    const auto before = describeTree (temp / "kit");

    const auto missing = run ({ "--snapshot", (temp / "missing/shot.png").getFullPathName() }, true);
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_TRUE (missing.output.contains ("snapshot not written")) << missing.output;

    // An existing folder is a target that cannot be replaced by a picture. The tree comparison
    // shows its contents and permissions untouched, and the listing below shows no temporary file
    // left beside it.
    const auto folder = run ({ "--snapshot", (temp / "kit").getFullPathName() }, true);
    EXPECT_EQ (folder.exitCode, 1);
    EXPECT_EQ (describeTree (temp / "kit"), before);
    EXPECT_EQ (namesIn (temp.folder), juce::StringArray ({ "home", "kit" }));

    // An existing picture is replaced whole.
    const auto shot = temp / "shot.png";
    // The old content is not a PNG, so a picture that decodes afterwards proves that the text was
    // replaced.
    writeFile (shot, "an older file");
    EXPECT_EQ (run ({ "--snapshot", shot.getFullPathName() }).exitCode, 0);
    EXPECT_TRUE (load (shot).isValid());
    EXPECT_EQ (namesIn (temp.folder), juce::StringArray ({ "home", "kit", "shot.png" }));
}

TEST_F (Snapshot, ASecondInstanceWritesNothing)
{
    // The lock is taken for the same home folder the child is given, and it stays held until the
    // test ends, so the child starts while another instance appears to be running.
    const mavelo::InstanceLock running ("MAVELO Installer", home);
    ASSERT_TRUE (running.isHeld());
    const auto r = run ({ "--snapshot", (temp / "shot.png").getFullPathName() }, true);
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_TRUE (r.output.contains ("already running")) << r.output;
    EXPECT_FALSE ((temp / "shot.png").exists());
}
