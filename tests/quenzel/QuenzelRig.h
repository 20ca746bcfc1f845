// Quenzel driven in-process through the processing frame, with parameters set in units.
#pragma once

#include "ProductRig.h"
#include "Quenzel.h"

namespace mavelo::test
{
struct QuenzelRig : ProductRig<Quenzel>
{
    Quenzel& q = plugin;

    // Every Zevo at 0: no band is saturated into the output.
    void dry() { set ({ { "d1", 0.0f }, { "d2", 0.0f }, { "d3", 0.0f }, { "d4", 0.0f } }); }
};
} // namespace mavelo::test
