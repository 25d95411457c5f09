#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The main job: builds Zembrel, installs Zembrel.vst3 into ~/.vst3 (the
# per-user VST 3 folder on Linux), its factory presets into
# ~/.vst3/presets/Tarvik/Zembrel (where hosts look for its presets) and
# zembrel-render into ~/.local/bin (the per-user folder for programs), and
# renders the demo to a WAV file.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEMBREL_BUILD_DIR:-"$root/build"}

bash "$root/scripts/build-project.sh"

# The build's install rules write the release, laid out as in the release
# archive, into a folder of the build; from there each part goes where the
# archive's INSTALL text says.
release="$build/release"
rm -rf "$release"
cmake --install "$build" --prefix "$release" --component archive >/dev/null
bash "$root/scripts/install-release.sh" "$release"

mkdir -p "$root/out"
demo="$root/out/demo.wav"
"$HOME/.local/bin/zembrel-render" --plugin "$HOME/.vst3/Zembrel.vst3" -o "$demo"
echo "Rendered the demo: $demo"
