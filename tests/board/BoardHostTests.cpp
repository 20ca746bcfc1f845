// Every effect bundle of the build, loaded as a host loads it, opens the framed board.
#include <gtest/gtest.h>

#include <cmath>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// The initial window of a board of bw x bh in its frame: natural size plus the frame's
// margins, scaled by min(1040 / natural width, 0.84).
bool isFramedBoardWindow (int width, int height)
{
    for (int bh : { 650, 700, 780 })
        for (int bw = 980; bw <= 3000; ++bw)
        {
            const double nw = bw + 52, nh = bh + 90;
            const double s = std::min (1040.0 / nw, 0.84);
            if (juce::roundToInt (nw * s) == width && juce::roundToInt (nh * s) == height)
                return true;
        }
    return false;
}

juce::StringArray effectBundles()
{
    juce::StringArray lines, effects;
    lines.addLines (juce::File (MAVELO_BUILD_DIR).getChildFile ("plugin-bundles.txt").loadFileAsString());
    for (const auto& path : lines)
        // Zoravel frames a board of its own; only the bundle's name tells (folders may say anything).
        if (path.isNotEmpty() && ! juce::File (path).getFileName().equalsIgnoreCase ("Zoravel.vst3"))
            effects.add (path);
    return effects;
}
} // namespace

TEST (BoardHost, EveryEffectOpensItsBoardInAHost)
{
    const auto bundles = effectBundles();
    if (bundles.isEmpty())
        GTEST_SKIP() << "no effect bundles in this build";

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::VST3PluginFormat vst3;

    for (const auto& path : bundles)
    {
        SCOPED_TRACE (path.toStdString());
        juce::OwnedArray<juce::PluginDescription> types;
        vst3.findAllTypesForFile (types, path);
        ASSERT_EQ (types.size(), 1);

        juce::String error;
        auto plugin = formats.createPluginInstance (*types[0], 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (48000.0, 512);
        EXPECT_TRUE (plugin->hasEditor());

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (isFramedBoardWindow (editor->getWidth(), editor->getHeight()))
            << editor->getWidth() << " x " << editor->getHeight();
        editor.reset();
        plugin->releaseResources();
    }
}
