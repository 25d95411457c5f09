#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The main job's install: the build's install rules into a release folder and
# scripts/install-release.sh from there into a home, as scripts/run.sh does;
# then once more after the user added a preset of their own and an old
# bundle had a file the new one does not.
#   bash install_release_test.sh CMAKE BUILD SCRIPT BUNDLE PRESETS RENDERER
set -euo pipefail
if (($# != 6)); then
  echo "usage: install_release_test.sh CMAKE BUILD SCRIPT BUNDLE PRESETS RENDERER" >&2
  exit 2
fi
cmake=$1
build=$2
script=$3
built_bundle=$4
built_presets=$5
built_renderer=$6

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../common/checks.sh"

home="$scratch/home"
mkdir -p "$home"
"$cmake" --install "$build" --prefix "$scratch/release" --component archive >/dev/null
said=$(HOME="$home" PATH="/usr/bin:/bin" bash "$script" "$scratch/release")
presets="$home/.vst3/presets/Tarvik/Zembrel"
check "installs the bundle into ~/.vst3" diff -r "$built_bundle" "$home/.vst3/Zembrel.vst3"
check "installs the factory presets straight into the preset folder" \
  diff -r -x .factory-presets "$built_presets" "$presets"
check "lists what it installed for the next install" \
  test "$(wc -l <"$presets/.factory-presets")" = "$(find "$built_presets" -name '*.vstpreset' | wc -l)"
check "installs the renderer into ~/.local/bin" cmp -s "$built_renderer" "$home/.local/bin/zembrel-render"
check "the installed renderer is executable" test -x "$home/.local/bin/zembrel-render"
check "says that ~/.local/bin is not on the PATH" grep -q "is not on your PATH" <<<"$said"

render_status=0
HOME="$home" "$home/.local/bin/zembrel-render" --quiet --plugin "$home/.vst3/Zembrel.vst3" \
  -o "$scratch/installed.wav" || render_status=$?
check "the installed renderer renders the demo through the installed bundle" test "$render_status" = 0
"$built_renderer" --quiet --plugin "$built_bundle" -o "$scratch/built.wav"
check "as the build's own files do" cmp -s "$scratch/built.wav" "$scratch/installed.wav"

mkdir -p "$presets/Mine"
printf mine >"$presets/Mine/My Sound.vstpreset"
printf old >"$home/.vst3/Zembrel.vst3/Contents/Resources/left-over.txt"
said=$(HOME="$home" PATH="$home/.local/bin:/usr/bin:/bin" bash "$script" "$scratch/release")
check "keeps the user's own preset" test "$(cat "$presets/Mine/My Sound.vstpreset")" = mine
check "replaces the old bundle as a whole" test ! -e "$home/.vst3/Zembrel.vst3/Contents/Resources/left-over.txt"
check "still has every factory preset" diff -r -x .factory-presets -x Mine "$built_presets" "$presets"
check "says nothing of the PATH when ~/.local/bin is on it" bash -c '! grep -q "PATH" <<<"$1"' _ "$said"

status=0
HOME="$home" bash "$script" "$scratch/nothing" 2>/dev/null || status=$?
check "refuses a folder that is no release" test "$status" = 1

checks_summary
