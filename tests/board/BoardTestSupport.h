#pragma once
// Helpers shared by the board suites: running the message loop for a while, and a parameter
// listener that counts host gestures.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own message dispatch on Linux (the suites run on the message thread without a loop).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace mavelo::test
{
// Delivers posted messages and timer callbacks for about the given time.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounterHiRes() < end);
}

// Counts the change gestures and value changes of one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~GestureCounter() override { param.removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        ++changes;
        if (open != 1)
            ++changesOutsideGesture;
    }
    void parameterGestureChanged (int, bool starting) override
    {
        open += starting ? 1 : -1;
        if (starting)
            ++begins;
        else
            ++ends;
    }

    juce::AudioProcessorParameter& param;
    int begins = 0, ends = 0, open = 0, changes = 0, changesOutsideGesture = 0;
};
} // namespace mavelo::test
