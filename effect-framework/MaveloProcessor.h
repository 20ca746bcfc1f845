#pragma once

// The base of every effect product: host parameters from the product's PluginSpec, seven
// programs, the saved state, the double-precision processing frame with meters and scope
// history, and the smart scan. A product passes its PluginSpec in and overrides the hooks.

#include "PluginSpec.h"
#include "dsp/SmartScanAnalysis.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace mavelo
{

// Values of MaveloProcessor::scanState.
struct ScanState
{
    enum : int
    {
        idle = 0,      // no scan; the capture is not written
        listening = 1, // the audio thread fills the capture; the processor's timer runs
        done = 2       // the last scan was analysed and applied, or heard only silence
    };
};

class MaveloProcessor : public juce::AudioProcessor, public juce::Timer
{
public:
    static constexpr int scopeSize = 16384;
    static constexpr int numDisplayValues = 8;
    static constexpr int displayCurveSize = 128;
    static constexpr int minBlockSize = 32;
    static constexpr int scanTimerMs = 100;
    static constexpr float captureThreshold = 1e-4f;
    static constexpr double bypassFadeSeconds = 0.01; // a latency product's switch into and out of bypass

    explicit MaveloProcessor (const PluginSpec& productSpec);
    ~MaveloProcessor() override;

    // One juce::AudioParameterFloat per ParamSpec, in params order, with the family's value text.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (const PluginSpec& productSpec);

    //==============================================================================
    // Shared with the audio thread and the editor; every value crossing threads is a relaxed atomic.
    std::atomic<float> inPeak[2] {};                    // linear peak of the last input block
    std::atomic<float> outPeak[2] {};                   // linear peak of the last output block
    std::atomic<float> displayValues[numDisplayValues] {};   // product meters, stored per process call
    std::atomic<float> displayCurve[displayCurveSize] {};    // dB at 20 * 1000^(j / 127) Hz
    std::atomic<bool> displayCurveReady { false };
    std::atomic<float> scopeL[scopeSize] {};            // most recent output samples, left
    std::atomic<float> scopeR[scopeSize] {};            // right (the left again for a mono output)
    std::atomic<int> scopeWrite { 0 };                  // next ring slot to write
    const PluginSpec* spec;                             // never null, never changed
    juce::AudioProcessorValueTreeState apvts;           // state type "MAVELO"
    std::vector<std::atomic<float>*> rawValues;         // per ParamSpec, in parameter units
    juce::AudioBuffer<double> workBuffer;               // two channels, at least 32 samples once prepared
    std::atomic<int> currentProgram { 0 };
    std::vector<float> captureL;                        // smart-scan capture, captureCapacity long
    std::vector<float> captureR;
    std::atomic<int> captureWrite { 0 };                // samples captured so far
    std::atomic<int> scanState { ScanState::idle };
    std::atomic<int> captureCapacity { 0 };             // six seconds at the prepared rate
    std::atomic<int> sprinkled { 0 };                   // 1 after a smart scan was applied
    juce::String scanStatus;                            // message thread only

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    // The host's bypass. A product with latency keeps it: its output is its input that many
    // samples late, and it keeps running unheard so that its timeline never jumps at a switch.
    // A product without latency passes the audio through, at no cost.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override; // defined by the editor library
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Product hooks.

    // Prepares the product's DSP; blockSize is the work buffer's length, at least 32.
    virtual void prepare (double sampleRate, int blockSize) = 0;

    // Processes numSamples (1 .. work buffer length) samples of the first numChannels (1 or 2)
    // channels in place, on the audio thread. channels[1] is valid but unfilled for one channel.
    virtual void process (double** channels, int numChannels, int numSamples) = 0;

    // The response curve the curve screen draws (message thread).
    virtual bool hasResponseCurve() const;
    virtual double responseDb (double freqHz) const;
    virtual std::vector<double> curveMarkers() const;

    // The live values of the first three parameters, as set (unclamped, unspaced): the markers
    // of the multiband products, whose descriptions open with their crossovers x1, x2, x3.
    std::vector<double> crossoverMarkers() const;

    // The product's parameter suggestions for an analysed track (message thread).
    virtual ParamValueList smartScanTargets (const SmartScanResult& result);

    // Finishes a listening smart scan once the capture is full (message thread, every 100 ms).
    void timerCallback() override;

    //==============================================================================
    // Applies an analysis: sets the product's targets inside change gestures and sets the status.
    void applySmartScan (const SmartScanResult& result);

    // The status texts of a smart scan.
    static juce::String scanSummary (const SmartScanResult& result);
    static constexpr const char* silenceStatus = "SPRINKLE heard only silence: play the track and press again";

private:
    template <typename Sample>
    void runFrame (juce::AudioBuffer<Sample>& buffer, bool bypassed);
    template <typename Sample>
    void passThroughBypassed (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi);

    // The latency products' bypass, all sized in prepareToPlay: every input sample passes
    // through the line, processing or not, so that either path can take over at any block.
    void feedBypassLine (double* const* channels, int numChannels, int numSamples, bool keepDelayed);
    void mixBypass (double* const* channels, int numChannels, int numSamples, bool bypassed);

    juce::AudioBuffer<double> bypassLine;     // two channels, latency samples; empty without latency
    juce::AudioBuffer<double> bypassDelayed;  // the line's output for one chunk
    int bypassWrite = 0;                      // next slot of the line, which holds its oldest sample
    double bypassMix = -1.0;                  // 0 processed .. 1 bypassed; below 0 until the first block
    double bypassFadeStep = 1.0;

    // Sets a parameter from a value in its own units, made legal first; false if there is none.
    bool setParamFromUnits (const ParamSpec& param, float value, bool withGesture);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MaveloProcessor)
};

} // namespace mavelo
