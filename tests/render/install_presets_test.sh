#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/install-presets.sh: a first install, a second one after a preset
# was renamed, the user's own presets and a factory copy the user changed,
# and the move from category folders to the flat folder hosts read.
#   bash install_presets_test.sh scripts/install-presets.sh
set -euo pipefail
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
from="$scratch/build/presets"
to="$scratch/home/.vst3/presets/Tarvik/Zembrel"
source "$(dirname "${BASH_SOURCE[0]}")/../common/checks.sh"
preset() { mkdir -p "$(dirname "$1")" && printf '%s' "$2" >"$1"; }

preset "$from/Pads/Warm Pad.vstpreset" warm
preset "$from/Basses/Acid Bass.vstpreset" acid
preset "$to/Mine/My Pad.vstpreset" mine
preset "$to/Pads/Evening Pad.vstpreset" evening
said=$(bash "$script" "$from" "$to")
check "says how many it installed and where" test "$said" = "Installed 2 factory presets: $to"
check "installs into the category folders" test "$(cat "$to/Pads/Warm Pad.vstpreset")" = warm
check "installs every preset" test "$(cat "$to/Basses/Acid Bass.vstpreset")" = acid

# The next build renamed Acid Bass, changed Warm Pad and added a preset.
rm "$from/Basses/Acid Bass.vstpreset"
preset "$from/Basses/Rubber Bass.vstpreset" rubber
preset "$from/Pads/Warm Pad.vstpreset" warmer
preset "$from/Bells/Glass Bell.vstpreset" glass
bash "$script" "$from" "$to" >/dev/null
check "takes away the copy of a renamed preset" test ! -e "$to/Basses/Acid Bass.vstpreset"
check "installs the renamed preset" test "$(cat "$to/Basses/Rubber Bass.vstpreset")" = rubber
check "replaces an unchanged older copy" test "$(cat "$to/Pads/Warm Pad.vstpreset")" = warmer
check "installs a new category" test "$(cat "$to/Bells/Glass Bell.vstpreset")" = glass
check "keeps the user's own presets" test "$(cat "$to/Mine/My Pad.vstpreset")" = mine
check "keeps the user's presets in a factory category" test "$(cat "$to/Pads/Evening Pad.vstpreset")" = evening

# The user saved over a factory copy; the next install leaves it.
preset "$to/Bells/Glass Bell.vstpreset" "my glass"
rm "$from/Basses/Rubber Bass.vstpreset"
said=$(bash "$script" "$from" "$to")
check "keeps a factory copy the user changed" test "$(cat "$to/Bells/Glass Bell.vstpreset")" = "my glass"
check "says it kept it" grep -q "Kept your own $to/Bells/Glass Bell.vstpreset" <<<"$said"
check "takes away a category folder it emptied" test ! -e "$to/Basses"
bash "$script" "$from" "$to" >/dev/null
check "still keeps the changed copy after one more install" test "$(cat "$to/Bells/Glass Bell.vstpreset")" = "my glass"
check "leaves nothing of its own but the list" test "$(find "$to" -name '.factory-presets*' | wc -l)" = 1

# A build that puts its presets straight into the folder, over an install
# from category folders: the old copies go, the flat ones come, and what is
# the user's stays where it is.
rm -rf "$from"
preset "$from/Warm Pad.vstpreset" warmer
preset "$from/Glass Bell.vstpreset" glass
bash "$script" "$from" "$to" >/dev/null
check "moves the factory copies out of their category folders" test "$(cat "$to/Warm Pad.vstpreset")" = warmer
check "takes the old category copies away" test ! -e "$to/Pads/Warm Pad.vstpreset"
check "keeps the user's presets in an old category folder" test "$(cat "$to/Pads/Evening Pad.vstpreset")" = evening
check "keeps the changed copy in its category folder" test "$(cat "$to/Bells/Glass Bell.vstpreset")" = "my glass"
check "installs the flat copy beside it" test "$(cat "$to/Glass Bell.vstpreset")" = glass
check "keeps the user's own folder" test "$(cat "$to/Mine/My Pad.vstpreset")" = mine

checks_summary
