#pragma once
// Runs the message loop from a test body: the suites run on the message thread without a loop
// of their own, so posted messages and timer callbacks arrive only while this dispatches them.

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// JUCE's own message dispatch on Linux.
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

// Runs the message loop until the condition holds or the time is up; says whether it held.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (2);
    }
    return true;
}
} // namespace mavelo::test
