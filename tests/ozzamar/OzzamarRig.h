// Ozzamar driven in-process through the processing frame, with parameters set in units.
#pragma once

#include "Ozzamar.h"
#include "ProductRig.h"

namespace mavelo::test
{
struct OzzamarRig : ProductRig<Ozzamar>
{
    Ozzamar& oz = plugin;

    // Every band passes untouched and both bells are off.
    void neutral()
    {
        set ({ { "r1", 1.0f }, { "r2", 1.0f }, { "r3", 1.0f }, { "r4", 1.0f }, { "fa_r", 0.0f }, { "fb_r", 0.0f } });
    }
};
} // namespace mavelo::test
