#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# docs/examples/song.mid is checked in; scripts/write-example-song.sh must
# still write exactly its bytes, so that the script is the song's source.
#   bash example_song_test.sh scripts/write-example-song.sh docs/examples/song.mid
set -euo pipefail
script=$1
song=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash "$script" "$scratch/song.mid"
if ! cmp "$scratch/song.mid" "$song"; then
  echo "FAILED: $song is not what $script writes; run: bash $script $song" >&2
  exit 1
fi
# The file is a format 1 MIDI file with a tempo track and two more.
if [[ $(od -An -tx1 -N14 "$song" | tr -d ' \n') != 4d546864000000060001000301e0 ]]; then
  echo "FAILED: $song does not start with the header of a format 1 file of three tracks" >&2
  exit 1
fi
echo "ok: $song is what $script writes"
