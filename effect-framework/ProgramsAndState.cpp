// Factory programs and the host's state chunk.

#include "MaveloProcessor.h"

#include <cmath>

namespace mavelo
{

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;
const juce::Identifier programProperty ("program");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
} // namespace

int MaveloProcessor::getNumPrograms() { return numFactoryPrograms; }

int MaveloProcessor::getCurrentProgram() { return currentProgram.load (std::memory_order_relaxed); }

const juce::String MaveloProcessor::getProgramName (int index)
{
    if (index < 0 || index >= numFactoryPrograms)
        return {};

    return programNames[index];
}

void MaveloProcessor::changeProgramName (int, const juce::String&) {}

void MaveloProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= numFactoryPrograms)
        return;

    currentProgram.store (index, std::memory_order_relaxed);
    sprinkled.store (0, std::memory_order_relaxed);

    const auto& program = spec->programs[(size_t) index];

    for (const auto& p : spec->params)
    {
        float v = p.defaultValue;
        for (const auto& [id, value] : program)
            if (id == p.id)
                v = value;

        setParamFromUnits (p, v, false);
    }

    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

void MaveloProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty (programProperty, currentProgram.load (std::memory_order_relaxed), nullptr);

    auto xml = state.createXml();
    if (xml == nullptr)
        return;

    // JUCE's own binary wrapper writes the XML on one line; the chunk carries the default text
    // format instead (declaration, CR LF, wrapped attributes), so the header is written here.
    juce::MemoryOutputStream text;
    xml->writeTo (text);

    destData.reset();
    juce::MemoryOutputStream out (destData, false);
    out.writeInt ((int) stateMagic);
    out.writeInt ((int) text.getDataSize());
    out.write (text.getData(), text.getDataSize());
    out.writeByte (0);
}

void MaveloProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;

    // JUCE's reader parses whatever part of the text is there, and a document cut short still
    // yields its root element, which would reset every parameter missing from it: a chunk must
    // hold all the text its length announces.
    const auto declared = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if ((juce::int64) declared > (juce::int64) sizeInBytes - 8)
        return;

    // Text that is not UTF-8 is no chunk of ours.
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data) + 8, (int) declared))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    const auto loaded = juce::ValueTree::fromXml (*xml);
    if (! loaded.isValid())
        return;

    // Keep the tree's own type even when the chunk spelt it in another case.
    juce::ValueTree restored (apvts.state.getType());
    restored.copyPropertiesAndChildrenFrom (loaded, nullptr);

    // A saved value that reads as no finite number would put NaN into the parameter.
    for (auto child : restored)
        if (auto* p = spec->findParam (child.getProperty (idProperty).toString()))
            if (! std::isfinite ((double) child.getProperty (valueProperty)))
                child.setProperty (valueProperty, p->defaultValue, nullptr);

    const int program = parseLeadingInteger (restored.getProperty (programProperty).toString());
    currentProgram.store (juce::jlimit (0, numFactoryPrograms - 1, program), std::memory_order_relaxed);

    apvts.replaceState (restored);
}

} // namespace mavelo
