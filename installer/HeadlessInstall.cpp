/*
 * Scans the payload, installs its items one after another and sums up the failures in the exit
 * code. A failed item doesn't stop the rest. Skipped components are printed first and don't count
 * as problems.
 */
#include "HeadlessInstall.h"

#include "Catalogue.h"
#include "InstallSteps.h"
#include <cstdio>

namespace mavelo::installer
{
namespace
{
// Names come from the payload: they go to printf as arguments, never as its format.
void printLine (const juce::File& source, const juce::String& message)
{
    std::printf ("%-28s %s\n", source.getFileName().toRawUTF8(), message.toRawUTF8());
}
} // namespace

int runHeadlessInstall()
{
    std::vector<SkippedBundle> skipped;
    const auto products = scanPayload (findPayloadDirectory(), &skipped);
    // An empty payload counts as one problem, so the run exits with 1 though no item failed.
    int problems = products.empty() ? 1 : 0;

    for (const auto& s : skipped)
        printLine (s.source, s.reason);

    for (const auto& product : products)
        for (const auto& item : product.items)
        {
            const auto message = installItem (item);
            printLine (item.source, message.isEmpty() ? juce::String ("installed") : message);
            if (message.isNotEmpty())
                ++problems;
        }

    // Runs after failures too, since other items may be in place.
    restartComponentRegistrar();

    std::printf ("%s\n", problems != 0 ? "MAVELO install had problems" : "MAVELO installed");
    std::fflush (stdout);
    return problems != 0 ? 1 : 0;
}
} // namespace mavelo::installer
