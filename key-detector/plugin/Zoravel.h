#pragma once

#include "engine/ChromaAnalyser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace mavelo
{

// The key detector: passes the host's audio through untouched and, while listening, feeds a
// mono mix of every block to its chroma analyser. The key is estimated on the message thread
// (board, file analysis), never here.
class Zoravel : public juce::AudioProcessor
{
public:
    static const std::array<const char*, 7> presetNames;
    static const std::array<std::array<float, 4>, 7> presetValues;   // bass, low, high, memory
    static const std::array<const char*, 4> parameterIds;

    Zoravel();
    ~Zoravel() override;

    const juce::String getName() const override { return "ZORAVEL"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return (int) presetNames.size(); }
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;
    std::unique_ptr<ChromaAnalyser> analyser;
    std::vector<float> monoScratch;
    std::atomic<bool> listening { false };
    std::atomic<int> currentProgram { 0 };

private:
    template <typename Sample>
    void analyse (const juce::AudioBuffer<Sample>& buffer) noexcept;

    std::array<std::atomic<float>*, 4> rawValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Zoravel)
};

// The editor the processor opens; a function of its own so the board can replace it.
juce::AudioProcessorEditor* createZoravelEditor (Zoravel& processor);

} // namespace mavelo
