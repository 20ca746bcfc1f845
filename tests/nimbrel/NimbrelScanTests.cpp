// Nimbrel's smart-scan mapping on hand-built analyses.
#include "Nimbrel.h"

#include <gtest/gtest.h>
