// Hollisar loaded from its bundle as a host loads it: the family's shared host checks against
// the product's table, then the equaliser measured with sines through the bundle.

#include "HostFixture.h"

#include <cmath>

using namespace mavelo::host;

namespace
{
// Hosts list the six bands' parameters under their group captions.
juce::String caption (int band)
{
    // Bands count from 1 and the array from 0, so band 6 reads the last entry, "High Shelf".
    static const char* captions[] = { "Low Shelf", "Bell 2", "Bell 3", "Bell 4", "Bell 5", "High Shelf" };
    return captions[band - 1];
}

HostParam freq (int band, float min, float max, float def, const char* defText)
{
    const juce::String n (band);
    // The centre is the geometric mean of the range: 200 to 20000 Hz gives 2000.
    return { "f" + n, caption (band) + " Freq", "Hz", min, max, def, std::sqrt (min * max), {}, defText, {} };
}

HostParam gain (int band)
{
    // The extra pair checks rounding to one decimal: 4.26 must read "4.3 dB".
    return { "g" + juce::String (band), caption (band) + " Gain", "dB", -18.0f, 18.0f, 0.0f, 0.0f, {}, "0.0 dB",
             { { -18.0f, "-18.0 dB" }, { 4.26f, "4.3 dB" } } };
}

HostParam q (int band, float def, const char* defText)
{
    return { "q" + juce::String (band), caption (band) + " Q", "", 0.2f, 8.0f, def, 1.2f, {}, defText, { { 8.0f, "8.00" } } };
}

const HostExpectation& hollisar()
{
    // Built once on first use and then shared by reference, so the tests all read the same table.
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = HOLLISAR_BUNDLE;
        x.className = "Hollisar";
        x.pluginCode = "Hlsr";
        // The order matters: three entries per band, then low cut and output. The index 12 used
        // below is therefore the frequency of band 5 (3 x 4), and 15 that of band 6.
        x.params = {
            freq (1, 20, 1000, 39.6f, "39.6 Hz"),    gain (1), q (1, 0.7f, "0.70"),
            freq (2, 40, 8000, 396, "396 Hz"),       gain (2), q (2, 1, "1.00"),
            freq (3, 40, 8000, 639, "639 Hz"),       gain (3), q (3, 1, "1.00"),
            freq (4, 40, 8000, 963, "963 Hz"),       gain (4), q (4, 1, "1.00"),
            freq (5, 200, 20000, 3960, "3.96 kHz"),  gain (5), q (5, 1, "1.00"),
            freq (6, 1000, 20000, 9630, "9.63 kHz"), gain (6), q (6, 0.7f, "0.70"),
            { "hp", "Low Cut", "Hz", 10, 500, 10, 60, {}, "10.0 Hz", { { 99.94f, "99.9 Hz" }, { 250, "250 Hz" } } },
            { "out", "Output", "dB", -18, 18, 0, 0, {}, "0.0 dB", { { 6, "6.0 dB" } } },
        };
        // Band 5 and 6 texts across the kilohertz seams.
        x.params[12].texts = { { 999.5f, "999.5 Hz" }, { 1500, "1.50 kHz" }, { 12500, "12.5 kHz" } };
        // The number of decimals follows the value before rounding: 9999 Hz is below 10 kHz, so it
        // keeps two decimals and rounds up to "10.00 kHz", while 20000 gets one.
        x.params[15].texts = { { 20000, "20.0 kHz" }, { 9999, "10.00 kHz" } };
        // Values stand as the programs list them, even out of range: the last one asks for 9.63 on
        // q4, above that parameter's maximum of 8.
        x.programs = { {
            { { "g1", -2 }, { "g2", -2 }, { "g5", 1.5f }, { "g6", 3 }, { "hp", 40 } },
            { { "g1", 4 }, { "f1", 60 }, { "g2", -3 }, { "g5", -1.5f }, { "g6", -2 } },
            { { "hp", 90 }, { "g2", -4 }, { "q2", 2 }, { "g4", 2 }, { "g5", 3 }, { "f5", 3000 } },
            { { "hp", 120 }, { "g3", -2 }, { "g5", 2.5f }, { "f5", 5000 }, { "g6", 4.5f }, { "f6", 12000 } },
            { { "g1", 2 }, { "g3", -1.5f }, { "g4", -1.5f }, { "g6", 2 }, { "hp", 30 } },
            { { "g6", 6 }, { "f6", 14000 }, { "g5", 2 }, { "q5", 0.6f }, { "g2", -3 } },
            { { "g2", 3 }, { "g3", 6 }, { "g4", 9 }, { "q2", 3.96f }, { "q3", 6.39f }, { "q4", 9.63f },
              { "g1", -3 }, { "g6", 3 }, { "hp", 36.9f } },
        } };
        // Every band, the low cut and the output at work.
        x.activeSettings = { { "g1", 3 }, { "g2", -4 }, { "q2", 2 }, { "g3", 5 }, { "g4", -3 }, { "q4", 6 },
                             { "g5", 2 }, { "g6", -2 }, { "hp", 40 }, { "out", -1.5f } };
        x.settleSeconds = 0.15;
        return x;
    }();
    return e;
}

struct Tone
{
    double hz, db, tolerance;
};

// Applies the settings once and then measures each tone on both channels, so a fault in one
// channel alone is reported with its number and frequency.
void expectTones (HostedPlugin& h, const Settings& settings, std::initializer_list<Tone> tones)
{
    h.setOnly (settings);
    for (auto& t : tones)
        for (int channel : { 0, 1 })
            EXPECT_NEAR (h.gainDb (t.hz, channel), t.db, t.tolerance) << "at " << t.hz << " Hz, channel " << channel;
}
} // namespace

MAVELO_HOST_TESTS (HollisarHost, hollisar)

TEST (HollisarHost, NeutralSettingsAreBitTransparent)
{
    HostedPlugin h (hollisar());
    ASSERT_TRUE (h.loaded()) << h.error();
    // The first render runs before any parameter is touched and so tests the state the plug-in
    // loads with.
    const auto input = noise (30000, 0.9f, 2, 11);
    EXPECT_EQ (maxAbsDifference (h.render (input), input), 0.0f);
    // Low Cut 10.5 Hz is still off.
    h.setOnly ({ { "hp", 10.5f } });
    EXPECT_EQ (maxAbsDifference (h.render (input), input), 0.0f);
}

TEST (HollisarHost, MeasuredResponses)
{
    HostedPlugin h (hollisar());
    ASSERT_TRUE (h.loaded()) << h.error();
    {
        SCOPED_TRACE ("bell +6 dB at 1 kHz, Q 1");
        // A bell reaches half its dB gain where the frequency ratio w satisfies |w - 1/w| = 1/Q.
        // For Q 1 that is 0.618 and 1.618, or 618.0 and 1618.0 Hz; the bilinear transform at 48
        // kHz moves them to 618.6 and 1614.3.
        expectTones (h, { { "f3", 1000 }, { "g3", 6 }, { "q3", 1 } },
                     { { 1000, 6.0, 0.01 }, { 618.6, 3.0, 0.05 }, { 1614.3, 3.0, 0.05 }, { 50, 0.0, 0.02 } });
    }
    {
        SCOPED_TRACE ("low cut at 100 Hz");
        // Each of the two stages loses 10 log10 (1 + (100/f)^4) dB. At 50 Hz that is 10 log10 (17)
        // = 12.3, doubled to 24.6; at 25 Hz it is 24.1, doubled to 48.2.
        expectTones (h, { { "hp", 100 } },
                     { { 100, -6.02, 0.02 }, { 50, -24.6, 0.15 }, { 25, -48.2, 0.3 }, { 1000, 0.0, 0.01 } });
    }
    {
        SCOPED_TRACE ("low cut at 10.6 Hz runs");
        // The smallest step past the 10.5 Hz threshold must already give the full filter, 6.02 dB
        // down at its cutoff.
        expectTones (h, { { "hp", 10.6f } }, { { 10.6, -6.02, 0.05 } });
    }
    {
        SCOPED_TRACE ("low shelf +6 dB at 100 Hz");
        expectTones (h, { { "f1", 100 }, { "g1", 6 } }, { { 20, 6.0, 0.3 }, { 5000, 0.0, 0.02 } });
    }
    {
        SCOPED_TRACE ("high shelf -6 dB at 2 kHz");
        expectTones (h, { { "f6", 2000 }, { "g6", -6 } }, { { 18000, -6.0, 0.3 }, { 100, 0.0, 0.02 } });
    }
    {
        SCOPED_TRACE ("shelves at Q 2 ring past their gain (the Q form, not the slope form)");
        // At the corner a shelf has half its gain, here 3 dB. With Q 2 it overshoots to 8.25 dB on
        // the boosted side and dips to -2.685 dB beyond the corner, before settling at 6 and 0.
        expectTones (h, { { "f1", 100 }, { "g1", 6 }, { "q1", 2 } },
                     { { 60, 8.25, 0.05 }, { 100, 3.0, 0.02 }, { 150, -2.685, 0.05 } });
        expectTones (h, { { "f6", 2000 }, { "g6", -6 }, { "q6", 2 } },
                     { { 1300, 2.577, 0.05 }, { 2000, -3.0, 0.02 }, { 3000, -8.659, 0.05 } });
    }
    {
        SCOPED_TRACE ("output gain");
        expectTones (h, { { "out", -6 } }, { { 1000, -6.0, 0.005 }, { 60, -6.0, 0.005 } });
        expectTones (h, { { "out", 12 } }, { { 3000, 12.0, 0.005 } });
    }
}

TEST (HollisarHost, BypassPassesTheInputThrough)
{
    HostedPlugin h (hollisar());
    ASSERT_TRUE (h.loaded()) << h.error();
    // These settings would clearly alter a 1 kHz sine, so a bypass that did nothing could not
    // pass.
    h.setOnly ({ { "g3", 9 }, { "hp", 200 } });
    ASSERT_NE (h.bypassParameter(), nullptr);
    h.bypassParameter()->setValueNotifyingHost (1.0f);
    // Rendering waits for the plug-in to settle, so that the switch to bypass is not part of the
    // comparison.
    h.settle();
    const auto input = sine (1000.0, 48000.0, 9600, 0.5f);
    EXPECT_LT (maxAbsDifference (h.render (input), input), 1.0e-6f);
}

TEST (HollisarHost, OpensItsEditor)
{
    HostedPlugin h (hollisar());
    ASSERT_TRUE (h.loaded()) << h.error();
    // The editor is declared after the plug-in, so it is destroyed first even when an assertion
    // leaves the test early; an editor must not outlive its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (h.instance().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    // The plug-in keeps playing with its editor open.
    h.setOnly ({ { "out", -6 } });
    EXPECT_NEAR (h.gainDb (1000.0), -6.0, 0.01);
    editor.reset();
}
