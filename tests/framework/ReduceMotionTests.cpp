// The desktop's animation settings, read from a configuration folder made for each case.

#include "ReduceMotion.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
const juce::File dataDir = juce::File (MAVELO_SOURCE_DIR).getChildFile ("tests/framework/data");

class ReduceMotion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config = juce::File::createTempFile ("mavelo-config");
        ASSERT_TRUE (config.createDirectory());
        if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (previous.isEmpty())
            ::unsetenv ("XDG_CONFIG_HOME");
        else
            ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        config.deleteRecursively();
    }

    void write (const char* relativePath, const juce::String& text)
    {
        auto f = config.getChildFile (relativePath);
        ASSERT_TRUE (f.getParentDirectory().createDirectory());
        ASSERT_TRUE (f.replaceWithText (text));
    }

    void useDconf (const char* fixture)
    {
        auto f = config.getChildFile ("dconf/user");
        ASSERT_TRUE (f.getParentDirectory().createDirectory());
        ASSERT_TRUE (dataDir.getChildFile (fixture).copyFileTo (f));
    }

    juce::File config;
    juce::String previous;
};
} // namespace

TEST_F (ReduceMotion, NothingConfiguredMeansFalse)
{
    EXPECT_FALSE (mavelo::reduceMotion());
}

TEST_F (ReduceMotion, GnomeEnableAnimationsFromTheDconfDatabase)
{
    useDconf ("dconf-animations-off.gvdb");
    EXPECT_TRUE (mavelo::reduceMotion());
    useDconf ("dconf-animations-on.gvdb");
    EXPECT_FALSE (mavelo::reduceMotion());
    useDconf ("dconf-no-animation-key.gvdb");
    EXPECT_FALSE (mavelo::reduceMotion());
}

TEST_F (ReduceMotion, AskedAnewOnEveryCall)
{
    EXPECT_FALSE (mavelo::reduceMotion());
    write ("gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\ngtk-enable-animations = false\n");
    EXPECT_TRUE (mavelo::reduceMotion());
    write ("gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=1\n");
    EXPECT_FALSE (mavelo::reduceMotion());
}

TEST_F (ReduceMotion, GtkAndKdeSettingFiles)
{
    struct Case
    {
        const char* path;
        const char* text;
        bool reduce;
    };
    const Case cases[] = {
        { "gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=0\n", true },
        { "gtk-3.0/settings.ini", "[Other]\ngtk-enable-animations=0\n", false },
        { "gtk-3.0/settings.ini", "[Settings]\n# gtk-enable-animations=0\n", false },
        { "kdeglobals", "[General]\nfoo=1\n\n[KDE]\nAnimationDurationFactor=0\n", true },
        { "kdeglobals", "[KDE]\nAnimationDurationFactor=0.5\n", false },
        { "kdeglobals", "[KDE]\nAnimationDurationFactor=0.0\n", true },
        { "kdeglobals", "[KDE]\nAnimationDurationFactor=\n", false },
    };

    for (const auto& c : cases)
    {
        config.deleteRecursively();
        config.createDirectory();
        write (c.path, c.text);
        EXPECT_EQ (mavelo::reduceMotion(), c.reduce) << c.path << ": " << c.text;
    }
}

TEST_F (ReduceMotion, BrokenDatabasesReadAsFalse)
{
    juce::MemoryBlock good;
    ASSERT_TRUE (dataDir.getChildFile ("dconf-animations-off.gvdb").loadFileAsData (good));
    auto target = config.getChildFile ("dconf/user");
    target.getParentDirectory().createDirectory();

    // Every truncation, and bytes overwritten across the whole file, must neither crash nor
    // invent a setting the database does not hold.
    // The fixture's hash table ends at byte 340 and its values follow it: a file cut before
    // the table's end holds no setting; one cut later may still hold the whole value.
    for (size_t cut = 0; cut < good.getSize(); cut += 5)
    {
        target.replaceWithData (good.getData(), cut);
        const bool reduce = mavelo::reduceMotion();
        if (cut < 340)
        {
            EXPECT_FALSE (reduce) << "truncated at " << cut;
        }
    }

    juce::Random random (3);
    for (int round = 0; round < 300; ++round)
    {
        auto damaged = good;
        for (int k = 0; k < 4; ++k)
            static_cast<char*> (damaged.getData())[random.nextInt ((int) damaged.getSize())] = (char) random.nextInt (256);
        target.replaceWithData (damaged.getData(), damaged.getSize());
        mavelo::reduceMotion(); // any answer, but no crash and no hang
    }

    // A FIFO in place of the database would block a reader that opened it.
    target.deleteFile();
    ASSERT_EQ (::mkfifo (target.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (mavelo::reduceMotion());
}
