#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws docs/presets.png: the spectrogram of every factory preset playing the
# demo phrase, a row per category. Needs sox and ImageMagick, which
# scripts/install-deps.sh installs; run it through the build:
#   cmake --build build --target update-presets-picture
# or by hand:
#   bash docs/presets-picture.sh build/tools/render/zembrel-render resource/presets build/presets docs/presets.png
# The rows are the category folders of the preset texts; the built presets
# lie in one folder, by name.
set -euo pipefail

tool=$1
sources=${2%/}
presets=${3%/}
picture=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds=12   # the demo phrase and the first two seconds of its tails
columns=5
font=Liberation-Sans
background='#1b1b1b'

rows=()
for category in "$sources"/*/; do
  category=${category%/}
  name=$(basename "$category")
  tiles=()
  while IFS= read -r -d '' text; do
    title=$(basename "$text" .txt)
    preset="$presets/$title.vstpreset"
    sound="$work/sound.wav"
    "$tool" --preset "$preset" -o "$sound" --format float --quiet
    # One channel (they are the same), 0 to 11 kHz, every tile the same
    # length so that the time axes line up.
    tile="$work/$name-${#tiles[@]}.png"
    sox -V1 "$sound" -n remix 1 rate 22050 pad 0 "$seconds" trim 0 "$seconds" \
      spectrogram -r -x 300 -y 130 -z 90 -o "$tile"
    tiles+=(-label "$title" "$tile")
  done < <(find "$category" -maxdepth 1 -type f -name '*.txt' -print0 | sort -z)
  ((${#tiles[@]})) || continue
  row="$work/row-${#rows[@]}.png"
  montage "${tiles[@]}" -tile "${columns}x1" -geometry +6+6 -font "$font" -pointsize 15 \
    -background "$background" -fill white "$row"
  convert "$row" -gravity west -background "$background" -splice 110x0 -font "$font-Bold" -pointsize 17 \
    -fill white -annotate +12+0 "$name" "$row"
  rows+=("$row")
done
((${#rows[@]})) || { echo "presets-picture.sh: no presets in $presets" >&2; exit 1; }

header="$work/header.png"
width=$(identify -format '%w' "${rows[0]}")
convert -size "${width}x58" "xc:$background" -font "$font" -fill white \
  -pointsize 22 -annotate +12+26 "Zembrel's factory presets playing the demo phrase" \
  -pointsize 15 -annotate +12+49 "Each picture: time across (0 to $seconds s), frequency up (0 to 11 kHz), brighter is louder (90 dB range)" \
  "$header"
convert "$header" "${rows[@]}" -background "$background" -append -strip -depth 8 "PNG8:$work/presets.png"
mv "$work/presets.png" "$picture"
echo "Wrote $picture"
