// Quenzel loaded from its bundle as a host loads it: the family's shared host checks against
// the product's table, then programs and the enhancer measured through the bundle.

#include "HostFixture.h"

#include <cmath>

using namespace mavelo::host;

namespace
{
const char* const captions[] = { "Low", "Lo-Mid", "Hi-Mid", "High" };

const HostExpectation& quenzel()
{
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = QUENZEL_BUNDLE;
        x.className = "Quenzel";
        x.pluginCode = "Qnzl";
        // The crossovers are skewed to 400, 800 and 1500 Hz; everything else is linear.
        x.params = {
            { "x1", "X Low", "Hz", 40, 2000, 396, 400, {}, "396 Hz", { { 2000, "2.00 kHz" }, { 90, "90.0 Hz" } } },
            { "x2", "X Mid", "Hz", 80, 5000, 639, 800, {}, "639 Hz", { { 2500, "2.50 kHz" } } },
            { "x3", "X High", "Hz", 150, 16000, 963, 1500, {}, "963 Hz", { { 16000, "16.0 kHz" }, { 6000, "6.00 kHz" } } },
        };
        const float zevo[4] = { 30, 15, 20, 35 };
        for (int band = 1; band <= 4; ++band)
        {
            const juce::String n (band), caption = juce::String (captions[band - 1]) + " ";
            x.params.push_back ({ "d" + n, caption + "Zevo", "%", 0, 100, zevo[band - 1], 0, {},
                                  juce::String ((int) zevo[band - 1]) + " %", { { 36.9f, "36.9 %" }, { 100, "100 %" } } });
            x.params.push_back ({ "l" + n, caption + "Level", "dB", -12, 12, 0, 0, {}, "0.0 dB", { { -12, "-12.0 dB" }, { 1.5f, "1.5 dB" } } });
        }
        x.params.push_back ({ "char", "Character", "%", 0, 100, 40, 0, {}, "40 %", { { 0, "0 %" } } });
        x.params.push_back ({ "out", "Output", "dB", -18, 18, 0, 0, {}, "0.0 dB", { { 18, "18.0 dB" }, { -6, "-6.0 dB" } } });
        x.programs = { {
            { { "d1", 20 }, { "d2", 10 }, { "d3", 15 }, { "d4", 30 }, { "l4", 1.5f }, { "char", 30 } },
            { { "x1", 90 }, { "x2", 396 }, { "x3", 3000 }, { "d1", 55 }, { "l1", 2 }, { "char", 80 } },
            { { "x1", 200 }, { "x2", 1200 }, { "x3", 5000 }, { "d3", 50 }, { "d4", 45 }, { "char", 15 } },
            { { "x1", 300 }, { "x2", 2500 }, { "x3", 8000 }, { "d4", 60 }, { "l4", 3 }, { "char", 50 } },
            { { "d1", 35 }, { "d2", 35 }, { "d3", 35 }, { "d4", 35 }, { "char", 55 } },
            { { "x3", 6000 }, { "d4", 70 }, { "l4", 2 }, { "d3", 30 }, { "char", 70 } },
            { { "x1", 396 }, { "x2", 639 }, { "x3", 963 }, { "d1", 33 }, { "d2", 66 }, { "d3", 99 }, { "d4", 36.9f },
              { "char", 69 } },
        } };
        // Every band driven hard and levelled, the output raised.
        x.activeSettings = { { "d1", 70 }, { "d2", 55 }, { "d3", 80 }, { "d4", 90 }, { "l1", -2 }, { "l3", 3 },
                             { "char", 75 }, { "out", 2 }, { "x2", 1200 } };
        x.settleSeconds = 0.5; // the residues' 10 Hz DC blockers
        return x;
    }();
    return e;
}
} // namespace

MAVELO_HOST_TESTS (QuenzelHost, quenzel)

// Program 1 puts the crossovers, the first three levels and the output back, whatever they
// were; program 6 sets its five values and the defaults elsewhere; program 7 sets d4 to 36.9.
TEST (QuenzelHost, ProgramsResetWhatTheyDoNotList)
{
    HostedPlugin h (quenzel());
    ASSERT_TRUE (h.loaded()) << h.error();
    ASSERT_TRUE (h.selectProgram (3));
    const Settings edits = { { "x1", 1500 }, { "x2", 80 }, { "x3", 12000 }, { "l1", 5 }, { "l2", -7 },
                             { "l3", 9 }, { "out", -11 }, { "d1", 90 }, { "d2", 80 } };
    h.apply (edits);
    h.settle();
    EXPECT_NEAR (h.value ("x1"), 1500.0f, 0.5f);

    ASSERT_TRUE (h.selectProgram (0));
    const std::pair<const char*, float> program1[] = { { "x1", 396 }, { "x2", 639 }, { "x3", 963 }, { "l1", 0 },
                                                        { "l2", 0 }, { "l3", 0 }, { "out", 0 }, { "d1", 20 },
                                                        { "d4", 30 }, { "l4", 1.5f }, { "char", 30 } };
    for (const auto& [id, v] : program1)
        EXPECT_NEAR (h.value (id), v, 0.02f) << "program 1, " << id;

    h.apply (edits);
    h.settle();
    ASSERT_TRUE (h.selectProgram (5));
    const std::pair<const char*, float> program6[] = { { "x3", 6000 }, { "d4", 70 }, { "l4", 2 }, { "d3", 30 },
                                                        { "char", 70 }, { "x1", 396 }, { "x2", 639 }, { "d1", 30 },
                                                        { "d2", 15 }, { "l1", 0 }, { "l2", 0 }, { "l3", 0 }, { "out", 0 } };
    for (const auto& [id, v] : program6)
        EXPECT_NEAR (h.value (id), v, 0.02f) << "program 6, " << id;

    ASSERT_TRUE (h.selectProgram (6));
    EXPECT_NEAR (h.value ("d4"), 36.9f, 0.01f);
}

// Through the bundle: with every Zevo at 0 the bands sum to the crossover's all-pass, so any
// tone passes at the output gain; at the defaults a quiet high tone passes as it came.
TEST (QuenzelHost, TonesThroughTheBundle)
{
    HostedPlugin h (quenzel());
    ASSERT_TRUE (h.loaded()) << h.error();
    h.setOnly ({ { "d1", 0 }, { "d2", 0 }, { "d3", 0 }, { "d4", 0 }, { "out", -6 } });
    for (double f : { 60.0, 500.0, 2000.0, 12000.0 })
        EXPECT_NEAR (h.gainDb (f, 0, 0.5f), -6.0, 0.01) << f << " Hz";

    h.setOnly ({});
    EXPECT_NEAR (h.gainDb (16000.0, 1, 0.01f), 0.0, 0.02) << "quiet 16 kHz at the defaults";
    // A loud low tone gains harmonics: the output holds more than the tone.
    h.setOnly ({ { "d1", 100 } });
    const auto rendered = h.render (sine (100.0, 48000.0, 48000, 0.7f));
    const double tone = toneLevelDb (rendered, 0, 100.0, 48000.0, 24000);
    const double third = toneLevelDb (rendered, 0, 300.0, 48000.0, 24000);
    EXPECT_GT (third - tone, -40.0) << "the third harmonic";
}

TEST (QuenzelHost, OpensItsEditor)
{
    HostedPlugin h (quenzel());
    ASSERT_TRUE (h.loaded()) << h.error();
    std::unique_ptr<juce::AudioProcessorEditor> editor (h.instance().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    editor.reset();
}
