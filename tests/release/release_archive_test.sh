#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The release archive as a user gets it: CPack writes it, it unpacks into one
# folder that holds what the build made, the SDK's validator passes the
# unpacked bundle, the unpacked renderer renders through it what the build's
# own renderer renders, and the commands of its INSTALL text put each part
# in its place.
#   bash release_archive_test.sh CMAKE CPACK BUILD VERSION BUNDLE PRESETS RENDERER VALIDATOR
set -euo pipefail
if (($# != 8)); then
  echo "usage: release_archive_test.sh CMAKE CPACK BUILD VERSION BUNDLE PRESETS RENDERER VALIDATOR" >&2
  exit 2
fi
cmake=$1
cpack=$2
build=$3
version=$4
built_bundle=$5
built_presets=$6
built_renderer=$7
validator=$8

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../common/checks.sh"
finish() {
  checks_summary
  exit
}

name="Zembrel-$version-linux-x86_64"
archive="$scratch/package/$name.tar.gz"
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  check "CPack makes the archive" false
  finish
fi
check "CPack writes $name.tar.gz" test -f "$archive"
[[ -f $archive ]] || finish
check "a checksum file beside it that sha256sum -c confirms" \
  bash -c 'cd "$(dirname "$1")" && sha256sum --quiet -c "$(basename "$1").sha256"' _ "$archive"
check "everything in the archive is inside the folder $name" \
  test "$(tar -tzf "$archive" | cut -d/ -f1 | sort -u)" = "$name"

mkdir "$scratch/unpacked"
tar -xzf "$archive" -C "$scratch/unpacked"
release="$scratch/unpacked/$name"
check "holds the plug-in, the presets, the renderer, README.md, INSTALL, LICENSE and the licences" \
  test "$(cd "$release" && ls -A | tr '\n' ' ')" = "INSTALL LICENSE README.md Zembrel.vst3 licenses presets zembrel-render "
check "LICENSE says GPL-3.0-or-later" grep -q "SPDX-License-Identifier: GPL-3.0-or-later" "$release/LICENSE"
check "carries the full text of the GNU GPL version 3" \
  grep -q "GNU GENERAL PUBLIC LICENSE" "$release/licenses/GPL-3"
check "carries the notices of the code built in" \
  test "$(cd "$release/licenses" && ls | wc -l)" -ge 6
check "holds the bundle the build made" diff -r "$built_bundle" "$release/Zembrel.vst3"
check "holds the build's factory presets" diff -r "$built_presets" "$release/presets"
# The README of the release speaks of the release: every file of the
# archive it names (a relative path in backquotes, no <placeholder>) is in
# it, and it points at no folder of the repository or of a build.
missing=""
while IFS= read -r named; do
  [[ -e $release/$named ]] || missing+=" $named"
done < <(grep -o '`[^` ~/<][^` <]*`' "$release/README.md" | tr -d '`' | sort -u)
check "every file the README names is in the release (missing:${missing:- none})" test -z "$missing"
check "the README names no folder of the sources or of a build" \
  bash -c '! grep -qE "(scripts|docs|build|resource|tests)/" "$1"' _ "$release/README.md"
check "the README is the release's own" grep -q "^# Zembrel for Linux" "$release/README.md"
check "holds the renderer the build made" cmp -s "$built_renderer" "$release/zembrel-render"
check "the renderer is executable" test -x "$release/zembrel-render"
check "the module is executable" test -x "$release/Zembrel.vst3/Contents/x86_64-linux/Zembrel.so"
check "INSTALL names the version" grep -q "^Zembrel $version " "$release/INSTALL"

"$cmake" --install "$build" --prefix "$scratch/installed" --component archive >/dev/null
check "cmake --install writes the same files as the archive holds" diff -r "$scratch/installed" "$release"

validator_status=0
"$validator" "$release/Zembrel.vst3" >"$scratch/validator.log" 2>&1 || validator_status=$?
check "the SDK's validator passes the unpacked bundle" test "$validator_status" = 0
check "the validator reports no errors" bash -c '! grep -q "ERROR:" "$1"' _ "$scratch/validator.log"
((validator_status == 0)) || tail -n 30 "$scratch/validator.log"

# One factory preset rendered from the unpacked files, in a home of its own,
# and the same through the build's files.
preset=$(cd "$release/presets" && find . -name '*.vstpreset' | sort | head -n 1)
preset=${preset#./}
render_status=0
HOME="$scratch/home" "$release/zembrel-render" --quiet --plugin "$release/Zembrel.vst3" \
  --preset "$release/presets/$preset" -o "$scratch/unpacked.wav" || render_status=$?
check "the unpacked renderer renders $preset through the unpacked bundle" test "$render_status" = 0
"$built_renderer" --quiet --plugin "$built_bundle" --preset "$built_presets/$preset" -o "$scratch/built.wav"
check "and writes what the build's renderer writes" cmp -s "$scratch/built.wav" "$scratch/unpacked.wav"

# The commands INSTALL gives, from its "In a terminal" line to the blank line
# after them, run in the unpacked folder for a fresh home.
commands=$(awk '/^In a terminal/ { on = 1; next } on && /^  / { print; seen = 1; next } seen { exit }' "$release/INSTALL")
check "INSTALL gives the commands to install" test -n "$commands"
mkdir -p "$scratch/user"
install_status=0
(cd "$release" && HOME="$scratch/user" bash -euo pipefail -c "$commands") || install_status=$?
check "the commands run" test "$install_status" = 0
check "they put the bundle into ~/.vst3" diff -r "$built_bundle" "$scratch/user/.vst3/Zembrel.vst3"
check "the presets into ~/.vst3/presets/Tarvik/Zembrel" diff -r "$built_presets" "$scratch/user/.vst3/presets/Tarvik/Zembrel"
check "and the renderer into ~/.local/bin" test -x "$scratch/user/.local/bin/zembrel-render"

# The README's uninstall commands, the indented block after its "Uninstall"
# heading, with a preset of the user's own and a changed factory copy.
user_presets="$scratch/user/.vst3/presets/Tarvik/Zembrel"
printf 'mine' >"$user_presets/My Sound.vstpreset"
changed=$(cd "$user_presets" && ls -- *.vstpreset | grep -v '^My Sound' | head -n 1)
printf 'changed' >"$user_presets/$changed"
uninstall=$(awk '/^## Uninstall/ { on = 1; next } on && /^## / { exit } on && /^    / { sub(/^    /, ""); print }' \
  "$release/README.md")
check "the README gives the commands to uninstall" test -n "$uninstall"
uninstall_status=0
(cd "$release" && HOME="$scratch/user" bash -euo pipefail -c "$uninstall") || uninstall_status=$?
check "they run" test "$uninstall_status" = 0
check "they take the bundle away" test ! -e "$scratch/user/.vst3/Zembrel.vst3"
check "and the renderer" test ! -e "$scratch/user/.local/bin/zembrel-render"
check "and leave only the user's own and changed presets" \
  test "$(cd "$user_presets" && ls -A | tr '\n' '|')" = "$changed|My Sound.vstpreset|"

finish
