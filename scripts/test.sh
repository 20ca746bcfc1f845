#!/usr/bin/env bash
# Builds everything and runs every test (under a virtual X display for the window tests).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/setup.sh"
xvfb-run -a ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
