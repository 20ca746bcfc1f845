// Ozzamar loaded from its bundle as a host loads it: the family's shared host checks against
// the product's table, then the compressor and a bell measured through the bundle.

#include "HostFixture.h"

#include <cmath>

using namespace mavelo::host;

namespace
{
// Builds one table of what a host should see of the compressor, then measures the hosted plugin
// against it. The two small helpers fill rows that share a unit, the table function assembles
// everything once, and the shared checks and the tests below draw on the same result. Each test
// opens its own plugin, stops if loading failed, and chooses its settings before it measures. The
// expected levels rest on the defaults, so a new default threshold, ratio, knee or bell A setting
// needs new numbers there.
HostParam crossover (const char* id, const char* name, float min, float max, float def, float centre, const char* text)
{
    return { id, name, "Hz", min, max, def, centre, {}, text, {} };
}

HostParam db (const juce::String& id, const juce::String& name, float min, float max, float def, const char* text)
{
    return { id, name, "dB", min, max, def, 0.0f, {}, text, {} };
}

const HostExpectation& ozzamar()
{
    // The lambda runs on the first call and its result is handed out by reference from then on, so
    // each caller reads the same table.
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = OZZAMAR_BUNDLE;
        x.className = "Ozzamar";
        x.pluginCode = "Ozmr";
        x.params = {
            crossover ("x1", "X Low", 40, 2000, 396, 400, "396 Hz"),
            crossover ("x2", "X Mid", 80, 5000, 639, 800, "639 Hz"),
            crossover ("x3", "X High", 150, 16000, 963, 1500, "963 Hz"),
        };
        for (int band = 1; band <= 4; ++band)
        {
            // The digit ends the ids and band - 1 picks the caption, so band 2 yields t2, r2 and
            // g2 with names such as "Lo-Mid Thresh".
            const juce::String n (band);
            // Hosts list the bands' parameters under their group captions.
            const juce::String caption = juce::StringArray { "Low", "Lo-Mid", "Hi-Mid", "High" }[band - 1] + " ";
            x.params.push_back (db ("t" + n, caption + "Thresh", -60, 0, -18, "-18.0 dB"));
            x.params.push_back ({ "r" + n, caption + "Ratio", ":1", 1, 20, 3, 4, {}, "3.0:1", { { 20, "20.0:1" } } });
            x.params.push_back (db ("g" + n, caption + "Gain", -12, 12, 0, "0.0 dB"));
        }
        // The text after the centre is how the default reads; the trailing pairs pin further
        // values. They matter where the format changes with size: 3.96 kHz has two decimals, 12.5
        // kHz one.
        x.params.insert (x.params.end(), {
            { "fa_f", "Float A Freq", "Hz", 1000, 16000, 3960, 4000, {}, "3.96 kHz", { { 12500, "12.5 kHz" } } },
            { "fa_q", "Float A Q", "", 0.3f, 8, 2, 2, {}, "2.00", { { 0.3f, "0.30" } } },
            db ("fa_t", "Float A Thresh", -60, 0, -30, "-30.0 dB"),
            db ("fa_r", "Float A Range", -18, 18, -4, "-4.0 dB"),
            { "fb_f", "Float B Freq", "Hz", 1000, 20000, 9630, 6000, {}, "9.63 kHz", { { 20000, "20.0 kHz" } } },
            { "fb_q", "Float B Q", "", 0.3f, 8, 2, 2, {}, "2.00", {} },
            db ("fb_t", "Float B Thresh", -60, 0, -30, "-30.0 dB"),
            db ("fb_r", "Float B Range", -18, 18, -3, "-3.0 dB"),
            { "att", "Attack", "ms", 0.1f, 200, 10, 15, {}, "10.0 ms", { { 0.1f, "0.1 ms" } } },
            { "rel", "Release", "ms", 10, 2000, 120, 200, {}, "120 ms", { { 2000, "2000 ms" } } },
            db ("knee", "Knee", 0, 24, 6, "6.0 dB"),
            { "mix", "Mix", "%", 0, 100, 100, 0, {}, "100 %", { { 60, "60 %" } } },
            db ("out", "Output", -18, 18, 0, "0.0 dB"),
        });
        // Where a program sets the crossovers they rise by a factor of at least 1.5 (963 / 639),
        // clear of the 1.26 to which the audio path spreads closer ones.
        x.programs = { {
            { { "t1", -22 }, { "t2", -20 }, { "t3", -20 }, { "t4", -24 }, { "r4", 2.5f }, { "att", 18 },
              { "rel", 260 }, { "fb_r", -2 } },
            { { "x1", 120 }, { "x2", 396 }, { "x3", 2400 }, { "t1", -26 }, { "r1", 4 }, { "g1", 2 },
              { "rel", 400 }, { "att", 25 }, { "fa_r", 0 }, { "fb_r", 0 } },
            { { "x1", 200 }, { "x2", 1200 }, { "x3", 5000 }, { "t3", -26 }, { "r3", 5 }, { "t4", -28 },
              { "r4", 4 }, { "fa_f", 5200 }, { "fa_r", -6 }, { "att", 3 }, { "rel", 90 } },
            { { "x1", 250 }, { "x2", 2000 }, { "x3", 8000 }, { "t4", -30 }, { "r4", 2 }, { "g4", 2.5f },
              { "fa_f", 3200 }, { "fa_r", -5 }, { "fb_f", 7400 }, { "fb_r", -6 }, { "att", 1 }, { "rel", 60 } },
            { { "t1", -16 }, { "t2", -16 }, { "t3", -16 }, { "t4", -16 }, { "r1", 2 }, { "r2", 2 },
              { "r3", 2 }, { "r4", 2 }, { "rel", 600 }, { "att", 40 }, { "mix", 60 } },
            { { "x1", 150 }, { "x2", 900 }, { "x3", 6000 }, { "t4", -20 }, { "g4", 3 }, { "fb_f", 12000 },
              { "fb_r", 4 }, { "fb_t", -40 }, { "knee", 12 }, { "rel", 300 } },
            { { "x1", 396 }, { "x2", 639 }, { "x3", 963 }, { "t1", -21 }, { "t2", -24 }, { "t3", -27 },
              { "r1", 3 }, { "r2", 6 }, { "r3", 9 }, { "fa_f", 3960 }, { "fb_f", 9630 }, { "fa_q", 3 },
              { "fb_q", 6 }, { "fa_r", -3 }, { "fb_r", -6 }, { "att", 3 }, { "rel", 369 }, { "knee", 9 } },
        } };
        // Every band compressing the fixture's signals, both bells cutting, fast enough times
        // for the recovery check.
        x.activeSettings = { { "t1", -40 }, { "t2", -36 }, { "t3", -40 }, { "t4", -44 }, { "r1", 4 },
                             { "r2", 6 }, { "r3", 3 }, { "r4", 8 }, { "g2", 3 }, { "fa_f", 1000 },
                             { "fa_t", -40 }, { "fa_r", -6 }, { "fb_t", -50 }, { "fb_r", 5 },
                             { "att", 2 }, { "rel", 40 }, { "mix", 80 }, { "out", 2 } };
        // Ten times the 40 ms release set above; a longer release there needs a longer wait here.
        x.settleSeconds = 0.4;
        return x;
    }();
    return e;
}
} // namespace

MAVELO_HOST_TESTS (OzzamarHost, ozzamar)

// Only the low band carries DC: at the defaults (-18 dB, 3:1, knee 6 dB) 0 dBFS comes out at
// -12 dBFS and -15 dBFS, inside the knee, at -17 dBFS.
TEST (OzzamarHost, LowBandStaticCurve)
{
    HostedPlugin h (ozzamar());
    ASSERT_TRUE (h.loaded()) << h.error();
    // The ratio of 3 removes two thirds of the excess: 0 dBFS is 18 dB over the threshold and
    // loses 12 dB. The knee spans -21 to -15 dBFS, so -15 is its upper edge, 3 dB over, and loses
    // 2 dB. -30 lies below it and passes.
    for (auto [in, out] : { std::pair { 0.0f, -12.0f }, std::pair { -15.0f, -17.0f }, std::pair { -30.0f, -30.0f } })
    {
        h.setOnly ({});
        const auto rendered = h.render (constant (juce::Decibels::decibelsToGain (in), 48000));
        // Only the last sample is compared, when the filters and the 10 ms attack have settled.
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (juce::Decibels::gainToDecibels (rendered.getSample (c, 47999)), out, 0.02)
                << in << " dBFS, channel " << c;
    }
}

// A loud tone at bell A's frequency is cut by the bell's range, a quiet one passes; mix and
// output scale what is left.
TEST (OzzamarHost, FloatingBellThroughTheBundle)
{
    HostedPlugin h (ozzamar());
    ASSERT_TRUE (h.loaded()) << h.error();
    // Ratio 1 stops the bands from reducing and range 0 idles bell B, which leaves bell A at its
    // defaults: 3960 Hz, -30 dB threshold, -4 dB range.
    const Settings neutral = { { "r1", 1 }, { "r2", 1 }, { "r3", 1 }, { "r4", 1 }, { "fb_r", 0 } };

    h.setOnly (neutral);
    // 0.5 is about -6 dBFS, 24 dB over the threshold; the full range is reached 12 dB over it.
    EXPECT_NEAR (h.gainDb (3960.0, 0, 0.5f), -4.0, 0.05) << "loud";
    h.setOnly (neutral);
    // 0.003 is about -50 dBFS, 20 dB under the threshold.
    EXPECT_NEAR (h.gainDb (3960.0, 1, 0.003f), 0.0, 0.02) << "quiet";

    auto withOutput = neutral;
    withOutput.push_back ({ "out", -6.0f });
    withOutput.push_back ({ "mix", 50.0f });
    h.setOnly (withOutput);
    // Half of the -4 dB cut in amplitude terms, then -6 dB.
    const double halfCut = juce::Decibels::gainToDecibels (0.5 + 0.5 * juce::Decibels::decibelsToGain (-4.0));
    // -4 dB is a factor of 0.631, its mean with 1 is 0.815 or -1.77 dB, so about -7.8 dB is
    // expected.
    EXPECT_NEAR (h.gainDb (3960.0, 0, 0.5f), halfCut - 6.0, 0.1);
}

TEST (OzzamarHost, OpensItsEditor)
{
    HostedPlugin h (ozzamar());
    ASSERT_TRUE (h.loaded()) << h.error();
    // The caller owns the editor, which must be destroyed before its processor. Declaring it after
    // h keeps that order even when an assertion returns early.
    std::unique_ptr<juce::AudioProcessorEditor> editor (h.instance().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    // With bands and bells idle only the output gain is left, so the tone must come out at -6 dB
    // while the editor is open.
    h.setOnly ({ { "r1", 1 }, { "r2", 1 }, { "r3", 1 }, { "r4", 1 }, { "fa_r", 0 }, { "fb_r", 0 }, { "out", -6 } });
    EXPECT_NEAR (h.gainDb (1000.0), -6.0, 0.01);
    editor.reset();
}
