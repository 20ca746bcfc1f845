// A product's audio path allocates nothing, whatever its settings: compiled once per product
// with MAVELO_PRODUCT_HEADER and MAVELO_PRODUCT_CLASS naming it.

#include "AllocationCounter.h"
#include MAVELO_PRODUCT_HEADER

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using Product = MAVELO_PRODUCT_CLASS;
using mavelo::test::allocationsDuring;

template <typename Sample>
juce::AudioBuffer<Sample> programme (int channels, int samples, double amplitude)
{
    juce::AudioBuffer<Sample> b (channels, samples);
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, (Sample) (amplitude * (0.6 * std::sin (0.031 * i + ch) + 0.4 * noise (rng))));
    return b;
}

// Every parameter somewhere in its range, so each stage of the product is at work.
void randomise (Product& p, std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (unit (rng));
}
} // namespace

TEST (ProductAudioPath, AllocatesNothingAtAnySetting)
{
    Product p;
    p.prepareToPlay (48000.0, 512);
    p.captureWrite.store (0);
    p.scanState.store (mavelo::ScanState::listening); // the capture appends as well

    auto f = programme<float> (2, 512, 0.5);
    auto d = programme<double> (2, 512, 0.5);
    auto longBlock = programme<float> (2, 2000, 0.9); // more than one chunk
    auto quiet = programme<float> (2, 512, 1.0e-3);

    std::mt19937 rng (5);
    for (int setting = 0; setting < 8; ++setting)
    {
        if (setting > 0)
            randomise (p, rng);
        for (int pass = 0; pass < 3; ++pass) // settings arrive with the first block
        {
            EXPECT_EQ (allocationsDuring (p, f), 0) << "setting " << setting;
            EXPECT_EQ (allocationsDuring (p, d), 0) << "setting " << setting;
        }
        EXPECT_EQ (allocationsDuring (p, longBlock), 0) << "setting " << setting;
        EXPECT_EQ (allocationsDuring (p, quiet), 0) << "setting " << setting;
    }
}

TEST (ProductAudioPath, MonoAllocatesNothing)
{
    Product p;
    ASSERT_TRUE (p.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    p.prepareToPlay (44100.0, 256);
    auto m = programme<float> (1, 256, 0.5);
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ (allocationsDuring (p, m), 0);
}

// Into the host's bypass and out again, through each crossfade, in blocks of every kind.
TEST (ProductAudioPath, BypassAllocatesNothing)
{
    for (int channels : { 2, 1 })
    {
        Product p;
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        ASSERT_TRUE (p.setBusesLayout ({ { set }, { set } }));
        p.prepareToPlay (48000.0, 512);
        auto f = programme<float> (channels, 512, 0.5);
        auto d = programme<double> (channels, 512, 0.5);
        auto shortBlock = programme<float> (channels, 37, 0.5);
        auto longBlock = programme<double> (channels, 2000, 0.9); // more than one chunk
        for (int pass = 0; pass < 3; ++pass)
        {
            EXPECT_EQ (allocationsDuring (p, f, true), 0) << channels << " channel(s)";
            EXPECT_EQ (allocationsDuring (p, shortBlock, true), 0) << channels << " channel(s)";
            EXPECT_EQ (allocationsDuring (p, d, true), 0) << channels << " channel(s)";
            EXPECT_EQ (allocationsDuring (p, longBlock, true), 0) << channels << " channel(s)";
            EXPECT_EQ (allocationsDuring (p, shortBlock), 0) << channels << " channel(s)";
            EXPECT_EQ (allocationsDuring (p, f), 0) << channels << " channel(s)";
        }
    }
}
