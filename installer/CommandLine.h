#pragma once
// The installer's command line: the tokens of the text JUCE hands the application and the mode
// they choose.
#include <juce_core/juce_core.h>

namespace mavelo::installer
{
// Splits at blank, newline, carriage return and tab; a stretch in double quotes stays one
// token, quotes included. Empty tokens are dropped.
juce::StringArray tokenise (const juce::String& commandLine);

// A token without its enclosing quotes: a leading double or single quote is dropped, and then
// a trailing one.
juce::String unquoted (const juce::String& token);

// A count read like the C function atoi: leading white space, an optional sign, digits;
// anything else gives 0, and so does an empty token. Values beyond int saturate.
int readCount (const juce::String& token);

struct Mode
{
    enum class Kind { window, install, snapshot };
    Kind kind = Kind::window;
    juce::String snapshotPath;  // the path token, still quoted
    juce::String snapshotCount; // the count token, empty when absent
    juce::String payloadFolder; // the folder token after "--payload", still quoted; empty when absent
};

// "--snapshot" with a token after it wins, then "--install", else the window. "--payload DIR"
// names the fallback payload in every mode.
Mode chooseMode (const juce::StringArray& tokens);

// Where the path token points: unquoted, "~" is the home folder, a relative path is taken from
// the current working directory.
juce::File fileFromToken (const juce::String& token);
} // namespace mavelo::installer
