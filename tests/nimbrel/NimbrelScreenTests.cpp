// Nimbrel's rack screen: the harmonic-level and correlation rows carry no unit.
#include "Nimbrel.h"
#include "RecordingContext.h"
#include "screens/RackDisplay.h"

#include <gtest/gtest.h>

TEST (NimbrelScreen, RowsFourAndSixHaveNoDecibels)
{
    mavelo::Nimbrel plugin;
    const float values[6] = { 4.2f, 3.0f, 1.5f, 0.9f, 2.4f, -0.31f };
    for (int i = 0; i < 6; ++i)
        plugin.displayValues[i].store (values[i]);
    mavelo::RackDisplay screen (plugin);
    screen.setSize (560, 260);
    mavelo::test::RecordingContext rec;
    rec.record (screen);
    for (auto text : { "4.2 dB", "3.0 dB", "1.5 dB", "0.9", "2.4 dB", "-0.3" })
        EXPECT_TRUE (rec.hasText (text)) << text;
    EXPECT_FALSE (rec.hasText ("0.9 dB"));
    EXPECT_FALSE (rec.hasText ("-0.3 dB"));
}
