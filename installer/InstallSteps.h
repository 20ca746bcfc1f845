#pragma once
// Installing one bundle, the registrar step after an install, and the thread that installs
// every product for the window.
#include "Catalogue.h"

#include <atomic>
#include <functional>
#include <juce_core/juce_core.h>

namespace mavelo::installer
{
// Copies the item's source into its destination folder and returns the message for the user,
// empty on success. The user's working copy is never removed before the new one is complete:
// the copy goes to a hidden sibling first and is renamed in once whole. A copy that passes
// 120000 ms or is asked to stop (shouldStop, asked between files) fails and leaves the old copy.
juce::String installItem (const Item& item, const std::function<bool()>& shouldStop = {});

// Lets the system pick up new plug-ins; nothing to do on Linux. Never fails.
void restartComponentRegistrar();

class Worker : public juce::Thread
{
public:
    explicit Worker (std::vector<Product> productsToInstall);
    ~Worker() override;

    void run() override;

    // Asks the run to end and waits until it has: a copy stops between files, the pause at
    // once. Never kills the thread.
    void stopAndWait();

    std::vector<Product> products;
    std::atomic<int> productsDone { 0 };
    std::atomic<bool> finished { false };
    juce::CriticalSection lock;
    juce::String errorMessage; // guarded by lock

    static constexpr int pauseMilliseconds = 260;
};
} // namespace mavelo::installer
