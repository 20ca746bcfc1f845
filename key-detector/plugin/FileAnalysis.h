#pragma once

#include "engine/KeyEstimator.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>

namespace mavelo
{

// Finds the key of one dropped audio file on a thread of its own ("ZORAVEL file"): decodes it
// block by block, mixes to mono, feeds a fresh analyser with the board's settings and no
// memory, and publishes progress, done, failed and the estimate. Ends where the decoded stream
// does, even when a damaged header claims far more.
class FileAnalysis : public juce::Thread
{
public:
    static constexpr int blockSize = 8192;

    // Registers the formats the analysis may read with; the default is the platform's set.
    using FormatRegistrar = std::function<void (juce::AudioFormatManager&)>;

    FileAnalysis (const juce::File& file, double bassWeight, double lowLimit, double highLimit,
                  FormatRegistrar registrar = {});
    // Asks the loop to stop and waits until it has left (it checks between blocks).
    ~FileAnalysis() override;

    void run() override;

    const juce::File file;
    const double bassWeight;
    const double lowLimit;
    const double highLimit;
    const double memorySeconds = 0.0;
    std::atomic<bool> done { false };
    std::atomic<bool> failed { false };
    std::atomic<double> progress { 0.0 };
    juce::CriticalSection lock;
    KeyEstimate result;             // under lock, complete once done is true

private:
    void finish (const ChromaAnalyser* analyser);

    FormatRegistrar registrar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileAnalysis)
};

} // namespace mavelo
