#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as CPack writes it: its name and checksum, its control
# fields (section, the runtime libraries from dpkg-shlibdeps and no
# development package), the system's places for every part, and every
# place the release README names for the package.
#   bash debian_package_test.sh CPACK BUILD VERSION PRESETS README
set -euo pipefail
if (($# != 5)); then
  echo "usage: debian_package_test.sh CPACK BUILD VERSION PRESETS README" >&2
  exit 2
fi
cpack=$1
build=$2
version=$3
built_presets=$4
readme=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../common/checks.sh"

package="$scratch/zembrel_${version}_amd64.deb"
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  check "CPack makes the package" false
  checks_summary
  exit
fi
check "CPack writes zembrel_${version}_amd64.deb" test -f "$package"
check "a checksum file beside it that sha256sum -c confirms" \
  bash -c 'cd "$(dirname "$1")" && sha256sum --quiet -c "$(basename "$1").sha256"' _ "$package"

field() { dpkg-deb -f "$package" "$1"; }
check "is the package zembrel" test "$(field Package)" = zembrel
check "of the version $version" test "$(field Version)" = "$version"
check "in the section sound" test "$(field Section)" = sound
check "for amd64" test "$(field Architecture)" = amd64
depends=$(field Depends)
for library in libc6 libstdc++6 libcairo2 libpango-1.0-0 libxcb1 libxcb-cursor0 libxcb-util1 libxkbcommon-x11-0 \
  libsndfile1; do
  check "depends on $library" bash -c 'tr "," "\n" <<<"$1" | sed "s/^ *//; s/ .*//" | grep -qxF "$2"' _ "$depends" "$library"
done
check "depends on no development package" bash -c '! grep -q -- "-dev" <<<"$1"' _ "$depends"
check "describes itself to a musician" grep -q "VST 3 instrument" <<<"$(field Description)"

# The names after the five columns of the listing, spaces and all.
files=$(dpkg-deb -c "$package" | sed -E 's/^([^ ]+ +){5}//; s|^\./|/|')
has() { grep -qxF "$1" <<<"$files"; }
check "the plug-in in /usr/lib/vst3" has /usr/lib/vst3/Zembrel.vst3/Contents/x86_64-linux/Zembrel.so
check "the bundle's module information" has /usr/lib/vst3/Zembrel.vst3/Contents/Resources/moduleinfo.json
check "the renderer in /usr/bin" has /usr/bin/zembrel-render
check "its manual page" has /usr/share/man/man1/zembrel-render.1.gz
for doc in README.md copyright changelog.gz licenses/GPL-3; do
  check "/usr/share/doc/zembrel/$doc" has "/usr/share/doc/zembrel/$doc"
done
missing=""
while IFS= read -r -d '' preset; do
  has "/usr/share/vst3/presets/Tarvik/Zembrel/$(basename "$preset")" || missing+=" $(basename "$preset")"
done < <(find "$built_presets" -name '*.vstpreset' -print0)
check "every factory preset straight in /usr/share/vst3/presets/Tarvik/Zembrel (missing:${missing:- none})" \
  test -z "$missing"
check "nothing outside /usr" bash -c '! grep -v "^/usr/" <<<"$1" | grep -qv "^/$"' _ "$files"
check "the renderer and the module are stripped" \
  bash -c 'mkdir "$2/x" && dpkg-deb -x "$1" "$2/x" &&
    ! readelf -S "$2/x/usr/bin/zembrel-render" "$2/x/usr/lib/vst3/Zembrel.vst3/Contents/x86_64-linux/Zembrel.so" |
    grep -q "\.symtab"' _ "$package" "$scratch"

# Debian's own checks of a package: no error (warnings are listed).
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$package" >"$scratch/lintian.log" 2>&1 || true
  grep -E "^(W|I): " "$scratch/lintian.log" || true
  check "lintian finds no error" bash -c '! grep -q "^E: " "$1"' _ "$scratch/lintian.log"
  grep "^E: " "$scratch/lintian.log" || true
else
  echo "lintian is not installed: its checks are left out"
fi

# Every place of the package that the release README names is in it.
missing=""
while IFS= read -r named; do
  has "${named%/}" || has "${named%/}/" || missing+=" $named"
done < <(grep -o '`/usr/[^` ]*`' "$readme" | tr -d '`' | sort -u)
check "every place the README names for the package is in it (missing:${missing:- none})" test -z "$missing"

checks_summary
