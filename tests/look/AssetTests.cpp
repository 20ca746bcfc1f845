/*
 * Checks the PNG images compiled into the binary, and the committed files they should match,
 * against one list of names. That list drives the tests: it fixes which resources exist, in which
 * order, and which pictures are loaded and measured. One test runs the external image generator
 * into a temporary folder and compares its pictures with the committed ones from disk, while the
 * others go through loadSharedImage and so see the compiled copies. The last two look at the
 * pixels themselves, for the caps' colour and for the area a knob may cover.
 */
#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "MaveloAssets.h"
#include "look/PaintHelpers.h"

using namespace mavelo;

namespace
{
// The order counts, because the compiled list is compared with this one entry by entry. A new
// image needs an entry here and a higher literal count below; a 256-pixel image needs "256" in its
// name, since the expected size is read from it.
const juce::StringArray assetNames {
    "mavelo_badge_128.png", "knob_base_128.png",     "knob_ozzamar_128.png",  "knob_veltrin_128.png",
    "knob_moravin_128.png", "knob_quenzel_128.png",  "knob_ulmenor_128.png",  "knob_ebrisk_128.png",
    "knob_ysandor_128.png", "knob_idrovane_128.png", "knob_jastrel_128.png",  "knob_hollisar_128.png",
    "knob_nimbrel_128.png", "knob_zoravel_128.png",  "knob_zoravel_256.png",
};

// Reads straight from disk, past the shared images. A file that cannot be opened gives a null
// image, which the caller's isValid checks report.
juce::Image decode (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.openedOk() ? juce::PNGImageFormat().decodeImage (in) : juce::Image();
}
} // namespace

TEST (Assets, CompiledInByFileName)
{
    ASSERT_EQ (MaveloAssets::namedResourceListSize, 15);
    juce::StringArray compiled;
    for (int i = 0; i < MaveloAssets::namedResourceListSize; ++i)
    {
        const juce::String id (MaveloAssets::namedResourceList[i]);
        const juce::String file (MaveloAssets::getNamedResourceOriginalFilename (MaveloAssets::namedResourceList[i]));
        compiled.add (file);
        // The identifier is the file name with its full stop as an underscore.
        EXPECT_EQ (id, file.replace (".", "_").removeCharacters ("-"));
    }
    // Compares order and letter case as well as content, so a missing, extra or moved resource
    // fails.
    EXPECT_EQ (compiled, assetNames);

    for (const auto& name : assetNames)
    {
        const auto image = loadSharedImage (name);
        ASSERT_TRUE (image.isValid()) << name;
        const int side = name.contains ("256") ? 256 : 128;
        EXPECT_EQ (image.getWidth(), side) << name;
        // The base is a strip of 64 square frames stacked downwards, 128 wide and 8192 tall; the
        // others are single squares.
        EXPECT_EQ (image.getHeight(), name == "knob_base_128.png" ? 128 * 64 : side) << name;
    }
    // Names must match exactly: a wrong case, a size that is not there and an empty name each give
    // a null image instead of a near match.
    EXPECT_FALSE (loadSharedImage ("Knob_Base_128.png").isValid());
    EXPECT_FALSE (loadSharedImage ("knob_base_256.png").isValid());
    EXPECT_FALSE (loadSharedImage ({}).isValid());
    // Decoded once: a second request shares the image.
    EXPECT_EQ (loadSharedImage ("mavelo_badge_128.png").getPixelData(), loadSharedImage ("mavelo_badge_128.png").getPixelData());
}

TEST (Assets, CommittedImagesAreWhatTheGeneratorDraws)
{
    // Only supplies an unused path; the generator is given it as its output folder.
    const juce::TemporaryFile folder;
    const auto out = folder.getFile();
    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { MAVELO_ASSET_GENERATOR, out.getFullPathName() }));
    ASSERT_TRUE (generator.waitForProcessToFinish (60000));
    ASSERT_EQ (generator.getExitCode(), 0u);

    const auto committed = juce::File (MAVELO_SOURCE_DIR).getChildFile ("assets/images");
    // The loop below looks at listed names only, so the counts are what catch an extra PNG on
    // either side.
    EXPECT_EQ (out.findChildFiles (juce::File::findFiles, false, "*.png").size(), assetNames.size());
    EXPECT_EQ (committed.findChildFiles (juce::File::findFiles, false, "*.png").size(), assetNames.size());
    for (const auto& name : assetNames)
    {
        // Decoded pictures are compared, not file bytes, so a different PNG compression alone does
        // not fail.
        const auto fresh = decode (out.getChildFile (name)), kept = decode (committed.getChildFile (name));
        ASSERT_TRUE (fresh.isValid()) << name;
        ASSERT_TRUE (kept.isValid()) << name;
        EXPECT_TRUE (looktest::samePixels (fresh, kept)) << name << " differs: re-run mavelo_asset_generator assets/images";
    }
    // The folder has files in it, so it is removed here with its contents.
    out.deleteRecursively();
}

TEST (Assets, CapsAreWholeKnobsInTheirOwnColour)
{
    // Alone, a cap shows an opaque body in its catalogue colour and a transparent surround.
    struct Case
    {
        const char* name;
        juce::uint32 colour;
    };
    const Case cases[] = { { "knob_ozzamar_128.png", 0xffff1f8f }, { "knob_ulmenor_128.png", 0xff1f5bff },
                           { "knob_ysandor_128.png", 0xffffd400 }, { "knob_zoravel_256.png", 0xff9fe03a } };
    for (const auto& c : cases)
    {
        const auto image = loadSharedImage (c.name);
        ASSERT_TRUE (image.isValid());
        // Pixels per unit of a 128-wide drawing: at 256 wide u is 2, and the wall point (58, 85)
        // becomes (116, 170).
        const auto u = (float) image.getWidth() / 128.0f;
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << c.name;
        // Middle of the front wall: the catalogue hue, fully opaque.
        const auto wall = image.getPixelAt (juce::roundToInt (58 * u), juce::roundToInt (85 * u));
        EXPECT_EQ (wall.getAlpha(), 255) << c.name;
        // Hue runs from 0 to 1, so 0.04 is about 14 degrees; shading may change the brightness
        // freely. The plain difference works because none of these hues lies near the wrap at red.
        EXPECT_NEAR (wall.getHue(), juce::Colour (c.colour).getHue(), 0.04f) << c.name;
    }
}

TEST (Assets, KnobsStayInsideTheWindowTheKnobDrawingCrops)
{
    // The knob drawing shows 80 % of a frame's width from 10 % in and 94 % of its height from 3 %
    // down; anything outside that window would never be seen.
    auto strayPixels = [] (const juce::Image& image, int frameSide) {
        // For a side of 128 this gives left 13, top 4, width 102 and height 120, so columns 13 to
        // 114 and rows 4 to 123 are inside.
        const auto left = juce::roundToInt (0.1f * (float) frameSide), top = juce::roundToInt (0.03f * (float) frameSide);
        const juce::Rectangle<int> window (left, top, juce::roundToInt (0.8f * (float) frameSide),
                                           juce::roundToInt (0.94f * (float) frameSide));
        int stray = 0;
        // y % frameSide brings each row of a strip back into its own frame, so every frame is held
        // to the same window.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! window.contains (x, y % frameSide) && image.getPixelAt (x, y).getAlpha() > 0)
                    ++stray;
        return stray;
    };
    for (const auto& name : assetNames)
        if (name.startsWith ("knob_"))
        {
            const auto image = loadSharedImage (name);
            ASSERT_TRUE (image.isValid()) << name;
            // Frames are square, so the image's width is the frame side for the tall base strip as
            // well as for single caps.
            EXPECT_EQ (strayPixels (image, image.getWidth()), 0) << name;
        }
}
