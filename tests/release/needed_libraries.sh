#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what a built binary needs from the machine that loads it: every
# shared library in its dynamic section (NEEDED) must be on the allow-list of
# its kind, the C and C++ runtimes no newer than the versions below, and it
# may carry no RPATH or RUNPATH (a folder of the build machine). Fails,
# naming them, when it needs anything else.
#   bash needed_libraries.sh READELF plugin|renderer FILE
set -euo pipefail

if (($# != 3)); then
  echo "usage: needed_libraries.sh READELF plugin|renderer FILE" >&2
  exit 2
fi
readelf=$1
kind=$2
file=$3

# Library names without their version (libpango-1.0 for libpango-1.0.so.0).
runtimes=(
  # C and C++ runtimes (libdl, libpthread and librt are part of libc since
  # glibc 2.34, but older toolchains link them by name)
  libc libm libstdc++ libgcc_s libdl libpthread librt
)
desktop=(
  # X11 and xcb, with the keyboard tables VSTGUI reads through them
  libX11 libX11-xcb libxcb libxcb-util libxcb-cursor libxcb-xkb libxcb-keysyms
  libxkbcommon libxkbcommon-x11
  # cairo, pango, fontconfig, freetype
  libcairo libpango-1.0 libpangocairo-1.0 libpangoft2-1.0 libfontconfig libfreetype
  # glib
  libglib-2.0 libgobject-2.0 libgio-2.0 libgmodule-2.0
)
# The newest version of each runtime a binary may ask for: glibc 2.34 and the
# C++ runtime of GCC 11, which Debian 12, Ubuntu 22.04 and their successors
# have.
newest_allowed=(GLIBC_2.34 GLIBCXX_3.4.29 CXXABI_1.3.13)

case $kind in
  # A DAW's machine has a desktop; nothing else may be expected there.
  plugin) allowed=("${runtimes[@]}" "${desktop[@]}") ;;
  # A command-line program: the runtimes and the WAV library.
  renderer) allowed=("${runtimes[@]}" libsndfile) ;;
  *)
    echo "needed_libraries.sh: no allow-list named '$kind' (plugin, renderer)" >&2
    exit 2
    ;;
esac

dynamic=$("$readelf" -d "$file") || {
  echo "needed_libraries.sh: $readelf could not read $file" >&2
  exit 1
}
mapfile -t needed < <(sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' <<<"$dynamic")
if ((${#needed[@]} == 0)); then
  echo "needed_libraries.sh: $file names no libraries at all; is it a dynamically linked binary?" >&2
  exit 1
fi

foreign=()
for soname in "${needed[@]}"; do
  name=${soname%%.so*}
  found=no
  for entry in "${allowed[@]}"; do
    [[ $name == "$entry" ]] && found=yes && break
  done
  if [[ $found == yes ]]; then
    echo "allowed: $soname"
  else
    echo "not on the $kind allow-list: $soname"
    foreign+=("$soname")
  fi
done

status=0
if ((${#foreign[@]})); then
  echo "$file needs libraries outside the $kind allow-list: ${foreign[*]}"
  status=1
fi
# The symbol versions it asks of its libraries (GLIBC_2.34 and the like).
mapfile -t versions < <("$readelf" -V "$file" |
  sed -n '/Version needs section/,$ s/.*Name: \([A-Za-z]*_[0-9.]*\) .*/\1/p' | sort -u)
for version in "${versions[@]}"; do
  for newest in "${newest_allowed[@]}"; do
    [[ ${version%_*} == "${newest%_*}" ]] || continue
    if [[ $(printf '%s\n' "${version##*_}" "${newest##*_}" | sort -V | tail -n 1) != "${newest##*_}" ]]; then
      echo "$file asks for $version, newer than $newest"
      status=1
    fi
  done
done

search_paths=$(grep -E '\((RPATH|RUNPATH)\)' <<<"$dynamic" || true)
if [[ -n $search_paths ]]; then
  echo "$file carries library search paths of the build machine:"
  echo "$search_paths"
  status=1
fi
exit $status
