/*
 * Opens the editor for a Zoravel processor: a new ZoravelBoard inside a FramedEditor.
 */
#include "look/FramedEditor.h"
#include "Zoravel.h"
#include "ZoravelBoard.h"

namespace mavelo
{
juce::AudioProcessorEditor* createZoravelEditor (Zoravel& processor)
{
    return new FramedEditor (processor, std::make_unique<ZoravelBoard> (processor), zoravelPalette);
}
} // namespace mavelo
