// Once the host has called setupProcessing and setActive, a bundle's whole VST3 process call
// allocates nothing: the wrapper's part as well as the processor's, for single and double
// precision, stereo and mono, bypassed or not. The plain SDK host makes the process calls itself,
// on a thread of their own as a host's audio thread does, and the allocations of that thread are
// counted around nothing but the bundle's process (the executable exports its counting allocator,
// so the bundle's calls reach it).
#include <AllocationCounter.h>
#include <Vst3TestHost.h>

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

using namespace mavelo::vst3host;

namespace
{
struct Bundle
{
    const char* path;
    bool mono; // takes a mono layout (in and out) besides stereo
};

const Bundle bundles[] = { { EBRISK_BUNDLE, true },  { HOLLISAR_BUNDLE, true }, { IDROVANE_BUNDLE, true },
                           { JASTREL_BUNDLE, true }, { MORAVIN_BUNDLE, true },  { NIMBREL_BUNDLE, true },
                           { OZZAMAR_BUNDLE, true }, { QUENZEL_BUNDLE, true },  { ULMENOR_BUNDLE, true },
                           { VELTRIN_BUNDLE, true }, { YSANDOR_BUNDLE, true },  { ZORAVEL_BUNDLE, false } };

juce::String nameOf (const Bundle& b) { return juce::File (b.path).getFileNameWithoutExtension(); }
void PrintTo (const Bundle& b, std::ostream* os) { *os << nameOf (b); }

class ProcessAllocation : public ::testing::TestWithParam<Bundle>
{
};

TEST_P (ProcessAllocation, NoneInTheWholeProcessCall)
{
    Module module (GetParam().path);
    ASSERT_TRUE (module.loaded()) << module.error();

    // The counting reaches the bundle: making an instance allocates in there.
    mavelo::test::startCountingAllocations();
    auto p = std::make_unique<Plugin> (module);
    EXPECT_GT (mavelo::test::stopCountingAllocations(), 0) << "the bundle's allocations are not counted";
    ASSERT_TRUE (p->loaded()) << p->error();

    const Plugin::Param* bypass = nullptr;
    for (auto& param : p->params())
        if ((param.flags & Vst::ParameterInfo::kIsBypass) != 0)
            bypass = &param;
    ASSERT_NE (bypass, nullptr);

    constexpr int blocks = 16;
    for (bool doublePrecision : { false, true })
        for (int channels : { 2, 1 })
            for (bool bypassed : { false, true })
            {
                if (channels == 1 && ! GetParam().mono)
                    continue;

                const auto name = juce::String (doublePrecision ? "double" : "float") + (channels == 2 ? " stereo" : " mono")
                                + (bypassed ? " bypassed" : "");
                ASSERT_TRUE (p->prepare (48000.0, 512, channels, doublePrecision)) << name;

                int allocations = 0;
                std::thread audio ([&] {
                    for (int b = 0; b < blocks; ++b)
                    {
                        // The bypass switches with the first block, as a host's automation would.
                        if (b == 0)
                            p->queueChange (bypass->id, bypassed ? 1.0 : 0.0);
                        p->processBlock ([&] (const std::function<void()>& process) {
                            mavelo::test::startCountingAllocations();
                            process();
                            allocations += mavelo::test::stopCountingAllocations();
                        });
                    }
                });
                audio.join();

                std::cout << nameOf (GetParam()) << ", " << name << ": "
                          << (double) allocations / blocks << " allocations per process call\n";
                EXPECT_EQ (allocations, 0) << name;
            }
}

INSTANTIATE_TEST_SUITE_P (Wrapper, ProcessAllocation, ::testing::ValuesIn (bundles),
                          [] (const auto& info) { return nameOf (info.param).toStdString(); });
} // namespace
