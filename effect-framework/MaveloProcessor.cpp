#include "MaveloProcessor.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace mavelo
{

namespace
{
// Work buffers beyond this gain nothing (longer host blocks are processed in chunks) and an
// absurd host maximum must not make prepareToPlay throw.
constexpr int maxWorkBlockSize = 1 << 16;

// Six seconds at up to 2.8 MHz; higher rates capture fewer seconds instead of failing.
constexpr double maxCaptureSamples = (double) (1 << 24);
// A choice stays a float parameter with a step of 1, but tells the host how many steps it has,
// so that hosts offer the choices rather than a continuous control.
class ChoiceParameter final : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

    int getNumSteps() const override { return juce::roundToInt (range.end - range.start) + 1; }
    bool isDiscrete() const override { return true; }
};
} // namespace

MaveloProcessor::MaveloProcessor (const PluginSpec& productSpec)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      spec (&productSpec),
      apvts (*this, nullptr, "MAVELO", makeLayout (productSpec))
{
    rawValues.reserve (spec->params.size());
    for (auto& p : spec->params)
        rawValues.push_back (apvts.getRawParameterValue (p.id));
}

MaveloProcessor::~MaveloProcessor()
{
    stopTimer();
}

juce::AudioProcessorValueTreeState::ParameterLayout MaveloProcessor::makeLayout (const PluginSpec& productSpec)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& p : productSpec.params)
    {
        juce::NormalisableRange<float> range (p.min, p.max, 0.0f, 1.0f, false);

        if (p.isChoice())
            range.interval = 1.0f;

        if (p.min < p.centre && p.centre < p.max)
            range.skew = std::log (0.5f) / std::log ((p.centre - p.min) / (p.max - p.min));

        auto attributes = juce::AudioParameterFloatAttributes()
                              .withLabel (p.unit)
                              .withStringFromValueFunction ([p] (float value, int length)
                                                            { return paramValueToText (p, value, length); });

        // Text that reads as no finite number ("nan", "inf") keeps the current value instead
        // of poisoning it.
        auto self = std::make_shared<juce::AudioParameterFloat*> (nullptr);
        attributes = attributes.withValueFromStringFunction (
            [self, p] (const juce::String& text)
            { return paramTextToValue (p, text, *self != nullptr ? (*self)->get() : p.defaultValue); });

        const juce::ParameterID paramId { p.id, 1 };
        const auto name = hostParameterName (productSpec, p);
        std::unique_ptr<juce::AudioParameterFloat> param;
        if (p.isChoice())
            param = std::make_unique<ChoiceParameter> (paramId, name, range, p.defaultValue, attributes);
        else
            param = std::make_unique<juce::AudioParameterFloat> (paramId, name, range, p.defaultValue, attributes);
        *self = param.get();
        layout.add (std::move (param));
    }

    return layout;
}

const juce::String MaveloProcessor::getName() const { return spec->name; }

void MaveloProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Products divide by the rate; a host that gives none still gets a working plug-in.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        sampleRate = 48000.0;

    const int blockSize = juce::jlimit (minBlockSize, maxWorkBlockSize, maximumExpectedSamplesPerBlock);
    workBuffer.setSize (2, blockSize, true, true, false);

    const int capacity = (int) std::trunc (juce::jmin (6.0 * sampleRate, maxCaptureSamples));

    if (capacity != captureCapacity.load (std::memory_order_relaxed))
    {
        // Stop the audio thread's appending before the captures are reassigned.
        scanState.store (ScanState::idle, std::memory_order_relaxed);
        captureL.assign ((size_t) capacity, 0.0f);
        captureR.assign ((size_t) capacity, 0.0f);
        captureCapacity.store (capacity, std::memory_order_relaxed);
        captureWrite.store (0, std::memory_order_relaxed);
    }

    prepare (sampleRate, blockSize);

    // The product has told its latency by now. Without one, bypass is JUCE's pass-through and
    // nothing here is kept.
    if (const int latency = getLatencySamples(); latency > 0)
    {
        bypassLine.setSize (2, latency, false, false, false);
        bypassLine.clear();
        bypassDelayed.setSize (2, blockSize, false, false, false);
    }
    else
    {
        bypassLine = juce::AudioBuffer<double>();
        bypassDelayed = juce::AudioBuffer<double>();
    }
    bypassWrite = 0;
    bypassMix = -1.0;
    bypassFadeStep = 1.0 / juce::jmax (1.0, std::round (bypassFadeSeconds * sampleRate));
}

void MaveloProcessor::releaseResources() {}

bool MaveloProcessor::supportsDoublePrecisionProcessing() const { return true; }
double MaveloProcessor::getTailLengthSeconds() const { return 0.0; }
bool MaveloProcessor::acceptsMidi() const { return false; }
bool MaveloProcessor::producesMidi() const { return false; }
bool MaveloProcessor::isMidiEffect() const { return false; }
bool MaveloProcessor::hasEditor() const { return true; }

bool MaveloProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    if (in == out)
        return true;

    return spec->monoToStereo && in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo();
}

bool MaveloProcessor::hasResponseCurve() const { return false; }
double MaveloProcessor::responseDb (double) const { return 0.0; }
std::vector<double> MaveloProcessor::curveMarkers() const { return {}; }

std::vector<double> MaveloProcessor::crossoverMarkers() const
{
    std::vector<double> markers;
    for (size_t i = 0; i < 3 && i < rawValues.size(); ++i)
        markers.push_back ((double) rawValues[i]->load (std::memory_order_relaxed));
    return markers;
}
ParamValueList MaveloProcessor::smartScanTargets (const SmartScanResult&) { return {}; }

bool MaveloProcessor::setParamFromUnits (const ParamSpec& param, float value, bool withGesture)
{
    auto* hostParam = apvts.getParameter (param.id);
    if (hostParam == nullptr)
        return false;

    const float normalised = hostParam->convertTo0to1 (legalValue (param, value));

    if (withGesture)
        hostParam->beginChangeGesture();

    hostParam->setValueNotifyingHost (normalised);

    if (withGesture)
        hostParam->endChangeGesture();

    return true;
}

} // namespace mavelo
