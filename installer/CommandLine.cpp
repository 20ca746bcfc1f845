/*
 * Turns the command line text into tokens and picks the run mode from them. Quotes stay on the
 * tokens through tokenise and chooseMode, and go only when fileFromToken turns a path token into a
 * file. The count token stays text in the Mode as well.
 */
#include "CommandLine.h"

#include <climits>

namespace mavelo::installer
{
juce::StringArray tokenise (const juce::String& commandLine)
{
    juce::StringArray tokens;
    juce::String token;
    bool quoted = false, any = false;

    for (auto p = commandLine.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // The quote flips the state and is then appended like other characters, so --payload "a b"
        // gives two tokens. An unclosed quote runs to the end of the text.
        if (c == '"')
            quoted = ! quoted;
        else if (! quoted && (c == ' ' || c == '\n' || c == '\r' || c == '\t'))
        {
            if (any)
                tokens.add (token);
            token.clear();
            any = false;
            continue;
        }
        token += juce::String::charToString (c);
        any = true;
    }

    if (any)
        tokens.add (token);
    return tokens;
}

juce::String unquoted (const juce::String& token)
{
    auto isQuote = [] (juce::juce_wchar c) { return c == '"' || c == '\''; };
    if (token.isEmpty() || ! isQuote (token[0]))
        return token;
    auto rest = token.substring (1);
    if (rest.isNotEmpty() && isQuote (rest.getLastCharacter()))
        rest = rest.dropLastCharacters (1);
    return rest;
}

int readCount (const juce::String& token)
{
    auto p = token.getCharPointer();
    while (! p.isEmpty() && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }

    long long value = 0;
    // Capped one past INT_MAX, so a long run of digits can't overflow, yet -2147483648 still comes
    // out exact.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<long long> (value * 10 + (*p - '0'), (long long) INT_MAX + 1);

    value = negative ? -value : value;
    return (int) juce::jlimit<long long> (INT_MIN, INT_MAX, value);
}

Mode chooseMode (const juce::StringArray& tokens)
{
    Mode mode;

    // Read before the snapshot branch, which returns early.
    const int payload = tokens.indexOf ("--payload");
    if (payload >= 0 && payload + 1 < tokens.size())
        mode.payloadFolder = tokens[payload + 1];

    const int snapshot = tokens.indexOf ("--snapshot");
    if (snapshot >= 0 && snapshot + 1 < tokens.size())
    {
        mode.kind = Mode::Kind::snapshot;
        mode.snapshotPath = tokens[snapshot + 1];
        if (snapshot + 2 < tokens.size())
            mode.snapshotCount = tokens[snapshot + 2];
        return mode;
    }

    if (tokens.contains ("--install"))
        mode.kind = Mode::Kind::install;
    return mode;
}

juce::File fileFromToken (const juce::String& token)
{
    const auto path = unquoted (token);
    // "~/out" loses two characters, because getChildFile would take "/out" as an absolute path and
    // leave the home folder.
    if (path == "~" || path.startsWith ("~/"))
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (path.substring (path == "~" ? 1 : 2));
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace mavelo::installer
