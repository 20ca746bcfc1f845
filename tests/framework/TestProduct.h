#pragma once

// A small product for driving the framework the way a host does: a Hz parameter with a skew
// centre, a dB gain, a ratio, a two-choice and a four-choice parameter. Its process hook
// records every call, applies the gain and can be told to emit non-finite samples.

#include "MaveloProcessor.h"

#include <array>
#include <atomic>

namespace mavelo::testing
{

// The product description; monoToStereo selects the variant that accepts mono in, stereo out.
const PluginSpec& testProductSpec (bool monoToStereo = false);

class TestProduct : public MaveloProcessor
{
public:
    explicit TestProduct (const PluginSpec& productSpec = testProductSpec());

    void prepare (double sampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;
    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // What the frame handed to prepare.
    int prepareCalls = 0;
    double preparedRate = 0.0;
    int preparedBlock = 0;

    // What the frame handed to process, call by call (fixed storage: the audio path allocates nothing).
    static constexpr int maxRecorded = 64;
    struct Call
    {
        int numChannels = 0;
        int numSamples = 0;
        bool channelsEqual = false; // channel 1 held the same samples as channel 0
        bool inputFinite = true;
        unsigned int mxcsr = 0;
    };
    std::array<Call, maxRecorded> calls {};
    int numCalls = 0;
    void clearCalls() { numCalls = 0; }

    // Non-finite output on request: the first sample of each call becomes this value.
    enum class Emit { nothing, nan, infinity, huge };
    Emit emit = Emit::nothing;

    // The smart-scan hook returns these and keeps the result it was given.
    ParamValueList targets;
    int targetCalls = 0;
    SmartScanResult lastResult;

    // A parameter's live value in its units, by id.
    float value (const juce::String& id) const;
};

} // namespace mavelo::testing
