#pragma once

#include "MaveloProcessor.h"
#include "dsp/DeEsser.h"

namespace mavelo
{

// The de-esser: a band-pass detector at "Frequency" drives a 4:1 reduction above "Threshold",
// capped at "Range", applied above a split just below the detector frequency ("SPLIT") or to
// the whole signal ("WIDE"); "LISTEN" plays the detector signal.
class Ysandor : public MaveloProcessor
{
public:
    Ysandor();
    ~Ysandor() override;

    static const PluginSpec& makeSpec();

    // A choice parameter that starts on its first choice, in the "Mode" group.
    static ParamSpec makeChoiceParam (const juce::String& id, const juce::String& name, juce::StringArray choices);

    void prepare (double newSampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;

    bool hasResponseCurve() const override { return true; }
    double responseDb (double frequencyHz) const override;
    std::vector<double> curveMarkers() const override;

    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // Parameter copies, refreshed at the start of every prepare and process call.
    double frequency = 6390.0;
    double threshold = -30.0;
    double range = 10.0;
    bool wide = false;
    bool listen = false;
    double output = 0.0;
    double sampleRate = 48000.0;

    // Detectors, splits and the linked envelope of both channels.
    DeEsser deEsser;

private:
    void readParameters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ysandor)
};

} // namespace mavelo
