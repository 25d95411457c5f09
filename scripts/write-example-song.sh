#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes docs/examples/song.mid, the song the README's rendering examples
# play: eight bars at 120 beats a minute, chords and a bass line on channel 1
# and a melody on channel 2, as a format 1 Standard MIDI File with a tempo
# track. The file is checked in; a test checks that this script still
# writes the same bytes.
#   bash scripts/write-example-song.sh docs/examples/song.mid
set -euo pipefail

if (($# != 1)); then
  echo "usage: write-example-song.sh FILE" >&2
  exit 2
fi

ticks_per_beat=480

# The bytes of a value as a MIDI variable-length quantity, in hex.
vlq() {
  local value=$1 out
  out=$(printf '%02x' $((value & 0x7f)))
  while ((value >>= 7)); do
    out=$(printf '%02x' $(((value & 0x7f) | 0x80)))$out
  done
  printf '%s' "$out"
}

# A track chunk around event bytes in hex.
chunk() {
  printf '4d54726b%08x%s' $((${#1} / 2)) "$1"
}

# Notes as "start-beat length-beats pitch velocity" lines on stdin become
# the hex bytes of a track on the channel (0 to 15): each note sounds for
# nine tenths of its length, so that repeated chords are heard as such, and
# at one tick a note-off comes before a note-on.
notes_track() {
  local channel=$1 name=$2
  local events="00ff03$(printf '%02x' ${#name})$(printf '%s' "$name" | od -An -v -tx1 | tr -d ' \n')"
  local now=0 tick kind pitch velocity
  while read -r tick kind pitch velocity; do
    if ((kind == 0)); then
      events+=$(vlq $((tick - now)))$(printf '%02x%02x40' $((0x80 | channel)) "$pitch")
    else
      events+=$(vlq $((tick - now)))$(printf '%02x%02x%02x' $((0x90 | channel)) "$pitch" "$velocity")
    fi
    now=$tick
  done < <(while read -r start length pitch velocity; do
      on=$((start * ticks_per_beat / 2))
      off=$((on + length * ticks_per_beat * 9 / 20))
      echo "$on 1 $pitch $velocity"
      echo "$off 0 $pitch $velocity"
    done | sort -n -k1,1 -k2,2 -k3,3)
  chunk "${events}00ff2f00"
}

# Beats are counted in halves: "0 2" starts on the first beat and lasts one.
# Dm7, G7, Cmaj7, Am7, Dm7, G7, then Cmaj7 for two bars, each chord struck
# on beats 1 and 3 over its root.
harmony() {
  local bar=0 chord
  for chord in "38 53 57 60" "43 53 59 62" "36 52 55 59" "45 52 55 60" "38 53 57 60" "43 53 59 62" "36 52 55 59"; do
    set -- $chord
    local start
    for start in $((bar * 8)) $((bar * 8 + 4)); do
      echo "$start 4 $1 88"
      echo "$start 4 $2 70"
      echo "$start 4 $3 70"
      echo "$start 4 $4 70"
    done
    bar=$((bar + 1))
  done
  echo "56 8 36 88"
  echo "56 8 52 70"
  echo "56 8 55 70"
  echo "56 8 59 70"
}

# The melody, "start length pitch" in half beats; accented on the first
# beat of each bar.
melody() {
  while read -r start length pitch; do
    if ((start % 8 == 0)); then echo "$start $length $pitch 108"; else echo "$start $length $pitch 92"; fi
  done <<'NOTES'
0 2 74
2 2 77
4 4 81
8 2 79
10 1 77
11 1 76
12 4 74
16 2 76
18 2 79
20 4 83
24 2 81
26 1 79
27 1 76
28 4 72
32 2 74
34 2 77
36 2 81
38 2 84
40 2 83
42 2 79
44 2 77
46 2 74
48 2 76
50 2 74
52 2 76
54 2 79
56 8 72
NOTES
}

# Tempo 120 (500000 microseconds a beat), 4/4, and the song's name.
title="Zembrel example song"
tempo_track=$(chunk "00ff03$(printf '%02x' ${#title})$(printf '%s' "$title" | od -An -v -tx1 | tr -d ' \n')00ff5103$(printf '%06x' 500000)00ff580404021808$(vlq $((32 * ticks_per_beat)))ff2f00")
hex="4d5468640000000600010003$(printf '%02x' $((ticks_per_beat >> 8)))$(printf '%02x' $((ticks_per_beat & 0xff)))"
hex+=$tempo_track
hex+=$(harmony | notes_track 0 "Chords and bass")
hex+=$(melody | notes_track 1 "Melody")

escaped=$(printf '%s' "$hex" | sed 's/../\\x&/g')
mkdir -p "$(dirname "$1")"
printf '%b' "$escaped" >"$1.tmp"
mv "$1.tmp" "$1"
