// Round trip: the family's built bundles, laid out as the install script lays them out and put in
// place by the real installer under a temporary HOME, load from ~/.vst3 as a host loads them.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "InstallerTestSupport.h"

using namespace installertest;

namespace
{
// Nothing reads this pointer. Its initialiser registers the environment before the tests run, and
// GoogleTest then owns the object and deletes it.
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);
} // namespace

TEST (InstallerRoundTrip, InstalledBundlesLoadFromTheUsersVst3Folder)
{
    const auto list = juce::File (MAVELO_BUILD_DIR).getChildFile ("plugin-bundles.txt");
    juce::StringArray bundles;
    bundles.addLines (list.loadFileAsString());
    bundles.removeEmptyStrings();
    ASSERT_FALSE (bundles.isEmpty()) << list.getFullPathName();

    TempFolder temp;
    const auto home = temp / "home";
    home.createDirectory();
    // The copy gets a folder of its own so that Payload/VST3 can be laid out beside it without
    // touching the build tree.
    const auto installer = copyOfInstaller (juce::File (MAVELO_INSTALLER), temp / "kit");
    const auto vst3 = temp / "kit/Payload/VST3";
    vst3.createDirectory();
    // Existing links are not overwritten, so two listed bundles with the same file name stop the
    // test here.
    for (const auto& b : bundles)
        ASSERT_TRUE (juce::File (b).createSymbolicLink (vst3.getChildFile (juce::File (b).getFileName()), false)) << b;

    // Standard output is read to its end first. The two minutes then limit the wait for the
    // process to exit.
    const auto r = runInstaller (installer, home, { "--install" }, false, 120000);
    EXPECT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (r.output.endsWith ("MAVELO installed\n")) << r.output;

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::VST3PluginFormat vst3Format;
    for (const auto& b : bundles)
    {
        const auto name = juce::File (b).getFileName();
        const auto installed = home.getChildFile (".vst3").getChildFile (name);
        // A real copy, not the payload's link.
        ASSERT_TRUE (installed.isDirectory()) << name;
        EXPECT_FALSE (installed.isSymbolicLink()) << name;

        juce::OwnedArray<juce::PluginDescription> types;
        vst3Format.findAllTypesForFile (types, installed.getFullPathName());
        // This has to be an ASSERT, because the lines below dereference types[0], which is null
        // when nothing was found.
        ASSERT_EQ (types.size(), 1) << name;
        EXPECT_EQ (types[0]->manufacturerName, "MAVELO") << name;
        EXPECT_EQ (types[0]->name, juce::File (b).getFileNameWithoutExtension()) << name;

        juce::String error;
        auto instance = formats.createPluginInstance (*types[0], 48000.0, 256, error);
        ASSERT_NE (instance, nullptr) << name << ": " << error;
        instance->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        // At 48 kHz a step of 0.05 radians per sample is a tone of about 382 Hz. The comma joins
        // both channel writes into one loop body.
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, 0.25f * std::sin (0.05f * (float) i)), buffer.setSample (1, i, buffer.getSample (0, i));
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        float peak = buffer.getMagnitude (0, 256);
        // No MIDI note is sent, so a silent plug-in passes too: the peak has to be finite, not
        // above some level.
        EXPECT_TRUE (std::isfinite (peak)) << name;
        instance->releaseResources();
    }
}
