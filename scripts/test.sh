#!/usr/bin/env bash
# Builds everything and runs every test (under a virtual X display for the window tests).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/setup.sh"
xvfb-run -a ctest --test-dir "$build" -j"$(nproc)" --output-on-failure

# The plain C++ twins of the vector paths, with the DSP and in-process product suites.
portable="${MAVELO_PORTABLE_BUILD_DIR:-$root/build-portable}"
cmake -S "$root" -B "$portable" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMAVELO_PORTABLE_DSP=ON
cmake --build "$portable" -j"$(nproc)" --target mavelo_tests
ctest --test-dir "$portable" -j"$(nproc)" --output-on-failure
