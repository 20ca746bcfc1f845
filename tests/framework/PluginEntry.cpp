// The test product as a plug-in, for the suite that loads it through VST3 hosting.

#include "TestProduct.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::testing::TestProduct();
}
