// The smart scan's message-thread side: finishing a full capture and applying the product's
// suggestions as if the user had moved each control.

#include "MaveloProcessor.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace mavelo
{

// Polls the capture while listening: an early return leaves the timer running, so the next tick
// looks again until the write position reaches the capacity.
void MaveloProcessor::timerCallback()
{
    if (scanState.load (std::memory_order_relaxed) != ScanState::listening)
    {
        stopTimer();
        return;
    }

    const int capacity = captureCapacity.load (std::memory_order_relaxed);
    if (captureWrite.load (std::memory_order_relaxed) < capacity)
        return;

    // Stopped before the analysis, so one full capture is analysed and applied once.
    stopTimer();

    // A rate that is zero, negative or not finite would spoil the analysis, so 48000 stands in.
    double sampleRate = getSampleRate();
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        sampleRate = 48000.0;

    // The smallest of the three lengths keeps the analysis inside both buffers.
    const int count = juce::jmin (capacity, (int) captureL.size(), (int) captureR.size());
    const auto result = analyseCapture (captureL.data(), captureR.data(), count, sampleRate);
    applySmartScan (result);
    // Reached for an invalid result too; then only the status text differs.
    scanState.store (ScanState::done, std::memory_order_relaxed);
}

juce::String MaveloProcessor::scanSummary (const SmartScanResult& result)
{
    // Written with a point whatever the host's locale.
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::fixed << std::setprecision (0) << result.seconds << " s heard: level " << result.levelDb
        << " dBFS, dynamics " << (result.p95Db - result.p10Db) << " dB, noise " << result.noiseDb
        << " dBFS, sibilance " << std::setprecision (1) << (result.sibilanceHz / 1000.0) << " kHz";

    // Fixed notation can write a huge value with hundreds of digits, so the text is cut to 199
    // characters.
    auto text = out.str();
    if (text.size() > 199)
        text.resize (199);

    return juce::String (text);
}

void MaveloProcessor::applySmartScan (const SmartScanResult& result)
{
    if (! result.valid)
    {
        scanStatus = silenceStatus;
        return;
    }

    for (const auto& [id, value] : smartScanTargets (result))
    {
        const auto* p = spec->findParam (id);

        // A suggestion that is no number is no suggestion.
        if (p == nullptr || ! std::isfinite (value))
            continue;

        setParamFromUnits (*p, value, true);
    }

    // Set even if no suggestion was usable; setCurrentProgram clears it.
    sprinkled.store (1, std::memory_order_relaxed);
    scanStatus = "SPRINKLED  " + scanSummary (result);
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true));
}

} // namespace mavelo
