// Nimbrel's description and smart-scan mapping, on direct calls.
#include "Nimbrel.h"

#include <gtest/gtest.h>

TEST (NimbrelSpec, ThreeNamesAreSharedByAMacroAndASwitch)
{
    const auto& spec = mavelo::Nimbrel::makeSpec();
    ASSERT_EQ (spec.params.size(), 15u);
    for (auto [macro, layer] : { std::pair { "zevo", "on4" }, { "width", "on6" }, { "deess", "on3" } })
        EXPECT_EQ (spec.findParam (macro)->name, spec.findParam (layer)->name) << macro;
    for (int i = 8; i < 14; ++i)
    {
        EXPECT_EQ (spec.params[(size_t) i].defaultValue, 1.0f);
        EXPECT_EQ (spec.params[(size_t) i].choices, juce::StringArray ({ "OFF", "ON" }));
        EXPECT_EQ (spec.params[(size_t) i].group, 3);
    }
}
