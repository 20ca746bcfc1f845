// Veltrin loaded from its bundle as a host loads it: the family's shared host checks against
// the product's table, then the band dynamics heard through the bundle.

#include "HostFixture.h"

#include <cmath>

using namespace mavelo::host;

namespace
{
HostParam crossover (const char* id, const char* name, float min, float max, float def, float centre, const char* text,
                     std::vector<std::pair<float, juce::String>> texts)
{
    return { id, name, "Hz", min, max, def, centre, {}, text, std::move (texts) };
}

const HostExpectation& veltrin()
{
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = VELTRIN_BUNDLE;
        x.className = "Veltrin";
        x.pluginCode = "Vltr";
        x.params = {
            crossover ("x1", "X Low", 40, 2000, 396, 400, "396 Hz", { { 40, "40.0 Hz" }, { 2000, "2.00 kHz" } }),
            crossover ("x2", "X Mid", 80, 5000, 639, 800, "639 Hz", { { 5000, "5.00 kHz" } }),
            crossover ("x3", "X High", 150, 16000, 963, 1500, "963 Hz", { { 16000, "16.0 kHz" } }),
        };
        const char* attackText[4] = { "25.0 ms", "15.0 ms", "8.0 ms", "4.0 ms" };
        const char* releaseText[4] = { "250 ms", "160 ms", "110 ms", "70 ms" };
        const float attack[4] = { 25, 15, 8, 4 };
        const float release[4] = { 250, 160, 110, 70 };
        for (int b = 0; b < 4; ++b)
        {
            const juce::String n (b + 1);
            // Hosts list the bands' parameters under their group captions.
            const juce::String caption = juce::StringArray { "Low", "Lo-Mid", "Hi-Mid", "High" }[b] + " ";
            x.params.push_back ({ "t" + n, caption + "Thresh", "dB", -60, 0, -24, 0, {}, "-24.0 dB", { { -60, "-60.0 dB" } } });
            x.params.push_back ({ "rg" + n, caption + "Range", "dB", -24, 24, -6, 0, {}, "-6.0 dB", { { 24, "24.0 dB" }, { 2.5f, "2.5 dB" } } });
            x.params.push_back ({ "a" + n, caption + "Attack", "ms", 0.1f, 200, attack[b], 15, {}, attackText[b], { { 0.1f, "0.1 ms" } } });
            x.params.push_back ({ "r" + n, caption + "Release", "ms", 10, 2000, release[b], 200, {}, releaseText[b], { { 2000, "2000 ms" } } });
            x.params.push_back ({ "g" + n, caption + "Gain", "dB", -12, 12, 0, 0, {}, "0.0 dB", { { -12, "-12.0 dB" } } });
        }
        x.params.push_back ({ "knee", "Knee", "dB", 0, 24, 8, 0, {}, "8.0 dB", { { 0, "0.0 dB" } } });
        x.params.push_back ({ "out", "Output", "dB", -18, 18, 0, 0, {}, "0.0 dB", { { 18, "18.0 dB" } } });

        x.programs = { {
            { { "rg1", -4 }, { "rg2", -3 }, { "rg3", -3 }, { "rg4", -2 }, { "t4", -30 } },
            { { "x1", 90 }, { "x2", 396 }, { "x3", 3000 }, { "rg1", -8 }, { "t1", -28 }, { "a1", 40 }, { "r1", 500 },
              { "g1", 3 } },
            { { "x1", 200 }, { "x2", 1500 }, { "x3", 6000 }, { "rg3", -9 }, { "t3", -30 }, { "rg4", -6 }, { "a3", 1 },
              { "a4", 0.5f } },
            { { "x1", 300 }, { "x2", 2500 }, { "x3", 9000 }, { "rg4", 6 }, { "t4", -36 }, { "rg3", -4 }, { "a4", 2 },
              { "r4", 60 } },
            { { "rg1", -3 }, { "rg2", 3 }, { "rg3", 3 }, { "rg4", -3 }, { "t2", -34 }, { "t3", -34 }, { "knee", 14 } },
            { { "x1", 150 }, { "x2", 800 }, { "x3", 7000 }, { "rg4", 9 }, { "t4", -40 }, { "g4", 1.5f }, { "rg1", -5 },
              { "knee", 16 } },
            { { "x1", 396 }, { "x2", 639 }, { "x3", 963 }, { "rg1", -3 }, { "rg2", -6 }, { "rg3", -9 }, { "rg4", 3 },
              { "t1", -21 }, { "t2", -24 }, { "t3", -27 }, { "a1", 9 }, { "a2", 6 }, { "a3", 3 }, { "r1", 369 },
              { "r2", 369 }, { "r3", 369 }, { "knee", 9 } },
        } };
        // Every band at work on the fixture's signals, two of them lifting, with times short
        // enough for the recovery check.
        x.activeSettings = { { "t1", -40 }, { "t2", -36 }, { "t3", -40 }, { "t4", -44 }, { "rg1", -9 }, { "rg2", 6 },
                             { "rg3", -12 }, { "rg4", 4 }, { "a1", 2 }, { "a2", 1 }, { "a3", 0.5f }, { "a4", 0.3f },
                             { "r1", 40 }, { "r2", 30 }, { "r3", 25 }, { "r4", 20 }, { "g2", 2 }, { "knee", 4 },
                             { "x1", 250 }, { "x2", 1500 }, { "x3", 5000 }, { "out", 1.5f } };
        x.settleSeconds = 0.4;
        return x;
    }();
    return e;
}
} // namespace

MAVELO_HOST_TESTS (VeltrinHost, veltrin)

// Program 2 lists only band 1 and the crossovers: every other band goes back to its own
// defaults. Program 7 leaves band 4 at its defaults but for rg4, so r4 returns to 70 ms.
TEST (VeltrinHost, ProgramsResetWhatTheyDoNotList)
{
    HostedPlugin h (veltrin());
    ASSERT_TRUE (h.loaded()) << h.error();
    // Everything away from its default first.
    Settings moved;
    for (const auto& p : veltrin().params)
        moved.push_back ({ p.id, p.min + 0.3f * (p.max - p.min) });
    h.apply (moved);
    ASSERT_TRUE (h.settle ([&] { return std::abs (h.value ("r4") - (10 + 0.3f * 1990)) < 1; }));

    ASSERT_TRUE (h.selectProgram (1));
    const std::pair<const char*, float> second[] = {
        { "x1", 90 },  { "x2", 396 }, { "x3", 3000 }, { "rg1", -8 }, { "t1", -28 }, { "a1", 40 }, { "r1", 500 },
        { "g1", 3 },   { "rg2", -6 }, { "rg3", -6 },  { "rg4", -6 }, { "t2", -24 }, { "t3", -24 }, { "t4", -24 },
        { "a2", 15 },  { "a3", 8 },   { "a4", 4 },    { "knee", 8 }, { "r4", 70 },  { "out", 0 },
    };
    for (const auto& [id, value] : second)
        EXPECT_NEAR (h.value (id), value, 0.01f + 1e-4f * std::abs (value)) << "program 2, " << id;

    h.apply (moved);
    ASSERT_TRUE (h.settle ([&] { return std::abs (h.value ("r4") - (10 + 0.3f * 1990)) < 1; }));
    ASSERT_TRUE (h.selectProgram (6));
    const std::pair<const char*, float> seventh[] = {
        { "rg4", 3 },  { "t4", -24 },  { "a4", 4 },    { "r4", 70 }, { "g4", 0 },  { "r1", 369 },
        { "r2", 369 }, { "r3", 369 },  { "a1", 9 },    { "a2", 6 },  { "a3", 3 },  { "knee", 9 },
        { "t3", -27 }, { "rg3", -9 },  { "x3", 963 },  { "out", 0 },
    };
    for (const auto& [id, value] : seventh)
        EXPECT_NEAR (h.value (id), value, 0.01f + 1e-4f * std::abs (value)) << "program 7, " << id;
}

// DC reaches the low band only: at the defaults -16 dBFS comes out at -19.79 dBFS, and a
// range of +6 lifts it by as much.
TEST (VeltrinHost, LowBandStaticCurve)
{
    HostedPlugin h (veltrin());
    ASSERT_TRUE (h.loaded()) << h.error();
    for (auto [range, out] : { std::pair { -6.0f, -19.79f }, std::pair { 6.0f, -12.21f } })
    {
        h.setOnly ({ { "rg1", range } });
        const auto rendered = h.render (constant (juce::Decibels::decibelsToGain (-16.0f), 48000));
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (juce::Decibels::gainToDecibels (rendered.getSample (c, 47999)), out, 0.02)
                << "range " << range << ", channel " << c;
    }
}

// With every range at 0 a tone passes at the gain of its band and the output gain (within
// what the neighbouring bands' slopes let through at these crossovers).
TEST (VeltrinHost, BandGainsAndOutput)
{
    HostedPlugin h (veltrin());
    ASSERT_TRUE (h.loaded()) << h.error();
    h.setOnly ({ { "rg1", 0 }, { "rg2", 0 }, { "rg3", 0 }, { "rg4", 0 }, { "g1", -6 }, { "g2", -2 }, { "g3", 2 },
                 { "g4", 6 }, { "x1", 100 }, { "x2", 800 }, { "x3", 8000 }, { "out", 2 } });
    EXPECT_NEAR (h.gainDb (25.0), -6 + 2, 0.15);
    EXPECT_NEAR (h.gainDb (283.0), -2 + 2, 0.15);
    EXPECT_NEAR (h.gainDb (2530.0, 1), 2 + 2, 0.15);
    EXPECT_NEAR (h.gainDb (20000.0), 6 + 2, 0.15);
}

TEST (VeltrinHost, OpensItsEditor)
{
    HostedPlugin h (veltrin());
    ASSERT_TRUE (h.loaded()) << h.error();
    std::unique_ptr<juce::AudioProcessorEditor> editor (h.instance().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    h.setOnly ({ { "rg1", 0 }, { "rg2", 0 }, { "rg3", 0 }, { "rg4", 0 }, { "out", -6 } });
    EXPECT_NEAR (h.gainDb (1000.0), -6.0, 0.01);
    editor.reset();
}
