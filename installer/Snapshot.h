#pragma once
// The "--snapshot path [count]" mode: the view rendered off screen, with the first products shown
// as placed, into a PNG file. Needs no display.
#include "InstallerView.h"

namespace mavelo::installer
{
// Stops the view's timer and shows the first count products as placed (count read like atoi; an
// empty payload's placeholders count as products).
void prepareSnapshot (InstallerView& view, const juce::String& countToken);

// The view with its button at scale 2, with alpha: 1560 by 1120 for the 780 by 560 view.
juce::Image renderSnapshot (InstallerView& view);

// Writes the image as PNG to a temporary file beside path and renames it over path only once
// the whole file is written; an existing file stays untouched on failure. Returns an empty text
// on success, otherwise what went wrong.
juce::String writeSnapshot (const juce::Image& image, const juce::File& path);

// The whole mode; returns the exit code (1 when the file could not be written).
int runSnapshot (const juce::String& pathToken, const juce::String& countToken);
} // namespace mavelo::installer
