// Veltrin driven in-process through the processing frame, with parameters set in units.
#pragma once

#include "ProductRig.h"
#include "Veltrin.h"

#include <array>
#include <vector>

namespace mavelo::test
{
struct VeltrinRig : ProductRig<Veltrin>
{
    Veltrin& v = plugin;

    // Every range at 0: the bands play at their static gains whatever the level.
    void neutral()
    {
        set ({ { "rg1", 0.0f }, { "rg2", 0.0f }, { "rg3", 0.0f }, { "rg4", 0.0f } });
    }

    // The same signal on both channels, recording the four published values after every block.
    std::vector<std::array<float, 4>> runMetered (std::vector<double> mono, int blockSize)
    {
        std::vector<std::array<float, 4>> meters;
        auto right = mono;
        processInBlocks (v, mono, right, blockSize, [&] (size_t) {
            meters.push_back ({ meter (0), meter (1), meter (2), meter (3) });
        });
        return meters;
    }
};
} // namespace mavelo::test
