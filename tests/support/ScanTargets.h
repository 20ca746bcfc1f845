#pragma once

// Smart-scan suggestions by parameter id, for tests that check them one at a time.

#include "PluginSpec.h"

#include <map>

namespace mavelo::test
{
// The last value listed for each id wins; `order`, when given, receives the ids as listed.
inline std::map<juce::String, float> targetsById (const ParamValueList& targets, juce::StringArray* order = nullptr)
{
    std::map<juce::String, float> byId;
    for (const auto& [id, value] : targets)
    {
        byId[id] = value;
        if (order != nullptr)
            order->add (id);
    }
    return byId;
}
} // namespace mavelo::test
