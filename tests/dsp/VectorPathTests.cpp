#include "dsp/VectorPaths.h"

#include <gtest/gtest.h>

// A portable build that still compiled the x86-64 forms would test them twice and the plain
// twins never.
TEST (VectorPaths, TheBuildCompilesTheFormItAsksFor)
{
#if defined(MAVELO_PORTABLE_DSP)
    EXPECT_EQ (MAVELO_X86_VECTORS, 0);
    EXPECT_EQ (MAVELO_X86_DISPATCH, 0);
#elif defined(__x86_64__)
    EXPECT_EQ (MAVELO_X86_VECTORS, 1);
    EXPECT_EQ (MAVELO_X86_DISPATCH, 1);
#endif
}
