#!/usr/bin/env bash
# Builds the family and installs it for the current user through the installer: the built
# bundles are laid out as the installer's payload beside it (Payload/VST3/*.vst3, and the key
# finder's stand-alone executable as Payload/ZORAVEL when it was built), then
# `MaveloInstaller --install` copies them into ~/.vst3 (and ~/.local/bin).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/setup.sh"

installer="$build/installer/MaveloInstaller"
payload="$build/installer/Payload"
rm -rf "$payload"
mkdir -p "$payload/VST3"
while IFS= read -r bundle; do
    [ -n "$bundle" ] || continue
    ln -s "$bundle" "$payload/VST3/$(basename "$bundle")"
done < "$build/plugin-bundles.txt"
# The key finder's stand-alone executable goes in as ZORAVEL, whatever the build named it.
if [ -f "$build/standalone-apps.txt" ]; then
    app="$(head -n 1 "$build/standalone-apps.txt")"
    if [ -n "$app" ] && [ -f "$app" ]; then
        ln -s "$app" "$payload/ZORAVEL"
    fi
fi

"$installer" --install
