#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the factory presets of a build into a VST 3 preset folder:
#   bash scripts/install-presets.sh BUILD/presets ~/.vst3/presets/Tarvik/Zembrel
# Folders in FROM are kept as they are (a build has none: hosts list a
# plug-in's presets one level deep). The copies an earlier run installed are
# replaced or, when a preset was renamed or removed, taken away; the user's
# own presets stay, and so does a factory copy the user has changed since
# (the new one is then not installed over it). What was installed is listed
# with checksums in .factory-presets in the preset folder.
set -euo pipefail

if (($# != 2)); then
  echo "usage: install-presets.sh FROM TO" >&2
  exit 2
fi
from=${1%/}
to=${2%/}
if [[ ! -d $from ]]; then
  echo "install-presets.sh: no factory presets in $from" >&2
  exit 1
fi
list="$to/.factory-presets"

checksum() { sha256sum <"$1" | cut -d' ' -f1; }

mkdir -p "$to"
if [[ -f $list ]]; then
  while IFS= read -r line; do
    sum=${line%%  *}
    relative=${line#*  }
    installed="$to/$relative"
    if [[ -f $installed && $(checksum "$installed") == "$sum" ]]; then
      rm -f "$installed"
      folder=$(dirname "$installed")
      [[ $folder == "$to" ]] || rmdir --ignore-fail-on-non-empty "$folder"
    fi
  done <"$list"
fi

new_list=$(mktemp "$to/.factory-presets.XXXXXX")
trap 'rm -f "$new_list"' EXIT
count=0
while IFS= read -r -d '' preset; do
  relative=${preset#"$from"/}
  target="$to/$relative"
  if [[ -e $target ]] && ! cmp -s "$preset" "$target"; then
    echo "Kept your own $target; the factory preset of that name is $preset"
    continue
  fi
  install -D -m 0644 "$preset" "$target"
  printf '%s  %s\n' "$(checksum "$preset")" "$relative" >>"$new_list"
  count=$((count + 1))
done < <(find "$from" -type f -name '*.vstpreset' -print0 | sort -z)
chmod 0644 "$new_list"
mv "$new_list" "$list"
trap - EXIT
echo "Installed $count factory presets: $to"
