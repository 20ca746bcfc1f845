#pragma once
// The family asks for its two typefaces by name. Neither is installed on Linux, where JUCE
// would silently pick a different face per machine, so this layer maps both names to freely
// licensed faces compiled into the binary: every machine draws the same text.
#include <juce_graphics/juce_graphics.h>

namespace mavelo
{
// The rounded face of buttons, titles and popups (drawn with Comfortaa Bold).
inline constexpr const char* roundedFontName = "Arial Rounded MT Bold";
// The label face (drawn with Liberation Sans, regular or bold).
inline constexpr const char* labelFontName = "Helvetica Neue";

// Makes the two names resolve to the embedded faces in this process by installing a default
// look and feel that differs from JUCE's plain one only in its typeface lookup. Cheap to call
// again; it re-installs the mapping if JUCE was shut down and started anew in the same process,
// and leaves alone a default look and feel that the application set itself (such a look and
// feel can return familyTypefaceFor from its getTypefaceForFont). Message thread only.
void installFamilyFonts();

// The embedded face that stands in for the font's typeface name and style, or nullptr when the
// name is not one of the two mapped names.
juce::Typeface::Ptr familyTypefaceFor (const juce::Font& font);

// The embedded faces themselves (never null).
juce::Typeface::Ptr roundedTypeface();
juce::Typeface::Ptr labelTypeface (bool bold);
} // namespace mavelo
