#!/bin/sh
# Runs the stand-alone app for three seconds: it must still be running when the time is up.
[ -n "$DISPLAY" ] || { echo "no display: skipped"; exit 77; }
timeout 3 "$1"
rc=$?
[ "$rc" -eq 124 ] || { echo "the stand-alone app ended early with $rc"; exit 1; }
