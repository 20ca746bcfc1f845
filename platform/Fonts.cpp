#include "Fonts.h"

#include <typeinfo>
#include <juce_gui_basics/juce_gui_basics.h>

#include "MaveloFonts.h"

namespace mavelo
{
namespace
{
juce::Typeface::Ptr fromMemory (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// JUCE resolves every typeface name through the default look and feel, so the mapping sits
// there; it changes nothing else about that look and feel.
class FontMappingLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        if (auto mapped = familyTypefaceFor (font))
            return mapped;
        return juce::LookAndFeel_V4::getTypefaceForFont (font);
    }
};
} // namespace

juce::Typeface::Ptr roundedTypeface()
{
    static const juce::Typeface::Ptr face = fromMemory (MaveloFonts::ComfortaaBold_ttf, MaveloFonts::ComfortaaBold_ttfSize);
    return face;
}

juce::Typeface::Ptr labelTypeface (bool bold)
{
    static const juce::Typeface::Ptr regular = fromMemory (MaveloFonts::LiberationSansRegular_ttf,
                                                           MaveloFonts::LiberationSansRegular_ttfSize);
    static const juce::Typeface::Ptr boldFace = fromMemory (MaveloFonts::LiberationSansBold_ttf,
                                                            MaveloFonts::LiberationSansBold_ttfSize);
    return bold ? boldFace : regular;
}

juce::Typeface::Ptr familyTypefaceFor (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();
    if (name == roundedFontName)
        return roundedTypeface();
    if (name == labelFontName)
        return labelTypeface (font.isBold());
    return nullptr;
}

void installFamilyFonts()
{
    static FontMappingLookAndFeel mapping;
    auto& current = juce::LookAndFeel::getDefaultLookAndFeel();
    if (&current == &mapping)
        return;
    // Replace only JUCE's own plain default (also a fresh one after JUCE was restarted in this
    // process); a default look and feel that an application chose stays in place.
    if (typeid (current) != typeid (juce::LookAndFeel_V4))
        return;

    juce::LookAndFeel::setDefaultLookAndFeel (&mapping);
    // Faces resolved before the mapping was in place must not linger in JUCE's cache.
    juce::Typeface::clearTypefaceCache();
}
} // namespace mavelo
