#!/usr/bin/env bash
# Builds the family and installs every plug-in for the current user into ~/.vst3.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/setup.sh"
dest="$HOME/.vst3"
mkdir -p "$dest"
count=0
while IFS= read -r bundle; do
    [ -n "$bundle" ] || continue
    name="$(basename "$bundle")"
    rm -rf "${dest:?}/$name"
    cp -R "$bundle" "$dest/$name"
    echo "installed $dest/$name"
    count=$((count + 1))
done < "$build/plugin-bundles.txt"
echo "$count plug-in(s) installed into $dest"
