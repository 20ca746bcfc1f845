#include "Zoravel.h"

namespace mavelo
{
// Until the board lands, JUCE's generic editor shows the four parameters.
juce::AudioProcessorEditor* createZoravelEditor (Zoravel& processor)
{
    return new juce::GenericAudioProcessorEditor (processor);
}
} // namespace mavelo
