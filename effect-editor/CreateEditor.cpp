// The processor's editor: the product's board inside the scalable device frame.

#include <memory>

#include "MaveloProcessor.h"
#include "board/MaveloBoard.h"
#include "look/FramedEditor.h"

namespace mavelo
{
juce::AudioProcessorEditor* MaveloProcessor::createEditor()
{
    // The board is fully built and sized before the frame measures it.
    auto board = std::make_unique<MaveloBoard> (*this);
    return new FramedEditor (*this, std::move (board), spec->colours);
}
} // namespace mavelo
