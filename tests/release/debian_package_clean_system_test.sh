#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package on a minimal Debian 12 (debootstrap's minbase: no build
# tools, no X libraries): apt installs it with exactly the runtime packages
# it needs and no development package, the SDK's validator passes the
# installed plug-in as an ordinary user, the installed renderer renders a
# factory preset by its name, and apt removes every file of it again.
# Needs root and debootstrap, and the Debian archive of this machine's apt
# sources; exits 77 (skipped) without them.
#   bash debian_package_clean_system_test.sh CPACK BUILD VERSION VALIDATOR ARCHIVE_URI_SCRIPT
set -euo pipefail
if (($# != 5)); then
  echo "usage: debian_package_clean_system_test.sh CPACK BUILD VERSION VALIDATOR ARCHIVE_URI_SCRIPT" >&2
  exit 2
fi
cpack=$1
build=$2
version=$3
validator=$4
archive_uri_script=$5

skip() {
  echo "skipped: $*"
  exit 77
}
((EUID == 0)) || skip "only root may build and enter a minimal system"
command -v debootstrap >/dev/null || skip "no debootstrap (Debian's package debootstrap)"
mirror=$(bash "$archive_uri_script") || skip "no Debian archive in this machine's apt sources"

scratch=$(mktemp -d)
system="$scratch/system"
cleanup() {
  umount "$system/proc" 2>/dev/null || true
  # Never remove through a file system still mounted in the minimal system.
  if grep -qF " $system/" /proc/self/mounts; then
    echo "left $scratch behind: something is still mounted in it" >&2
  else
    rm -rf "$scratch"
  fi
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../common/checks.sh"

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; check "CPack makes the package" false; checks_summary; exit; }
package="$scratch/package/zembrel_${version}_amd64.deb"

# A system that cannot be had (the archive out of reach) is no fault of the
# package: the test is skipped, saying why.
if ! debootstrap --variant=minbase bookworm "$system" "$mirror" >"$scratch/debootstrap.log" 2>&1; then
  tail -n 5 "$scratch/debootstrap.log"
  skip "debootstrap could not make a minimal Debian 12"
fi
cp /etc/resolv.conf "$system/etc/resolv.conf"
mount -t proc proc "$system/proc"
in_system() { chroot "$system" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
as_player() { chroot --userspec=player:player "$system" env -i PATH=/usr/bin:/bin HOME=/home/player "$@"; }

in_system apt-get update -qq >"$scratch/update.log" 2>&1 || { cat "$scratch/update.log"; skip "apt cannot read the archive"; }
in_system dpkg-query -W -f '${Package}\n' | sort >"$scratch/before"
check "the minimal system has no X library" bash -c '! grep -qE "^libx11-6$|^libxcb1$" "$1"' _ "$scratch/before"
cp "$package" "$system/tmp/"
install_status=0
in_system env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "/tmp/$(basename "$package")" >"$scratch/install.log" 2>&1 || install_status=$?
check "apt installs the package with what it depends on" test "$install_status" = 0
((install_status == 0)) || { tail -n 20 "$scratch/install.log"; checks_summary; exit; }
in_system dpkg-query -W -f '${Package}\n' | sort >"$scratch/after"
added=$(comm -13 "$scratch/before" "$scratch/after")
check "it pulls in no development package" bash -c '! grep -q -- "-dev$" <<<"$1"' _ "$added"
check "it pulls in the desktop libraries the plug-in links" \
  bash -c 'for p in libxcb1 libxcb-cursor0 libcairo2 libpango-1.0-0 libsndfile1; do grep -qx "$p" <<<"$1" || exit 1; done' \
  _ "$added"
echo "installed with it: $(tr '\n' ' ' <<<"$added")"

in_system useradd --create-home player
cp "$validator" "$system/tmp/validator"
validator_status=0
as_player /tmp/validator /usr/lib/vst3/Zembrel.vst3 >"$scratch/validator.log" 2>&1 || validator_status=$?
check "the validator passes the installed plug-in as an ordinary user" test "$validator_status" = 0
check "and reports no errors" bash -c '! grep -q "ERROR:" "$1"' _ "$scratch/validator.log"
((validator_status == 0)) || tail -n 20 "$scratch/validator.log"

render_status=0
(cd "$system/home/player" && as_player sh -c 'cd && zembrel-render -o demo.wav --preset "glass bell"') \
  >"$scratch/render.log" 2>&1 || render_status=$?
check "the installed renderer renders a factory preset by its name" test "$render_status" = 0
check "into a WAV file" bash -c 'head -c 4 "$1" | grep -q RIFF' _ "$system/home/player/demo.wav"
((render_status == 0)) || cat "$scratch/render.log"

in_system dpkg-query -L zembrel >"$scratch/files"
in_system env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq zembrel >"$scratch/remove.log" 2>&1 ||
  cat "$scratch/remove.log"
left=""
while IFS= read -r file; do
  [[ $file == /. || -z $file ]] && continue
  # Folders the package shares with others stay; its own files go.
  [[ -d $system$file ]] && continue
  [[ -e $system$file ]] && left+=" $file"
done <"$scratch/files"
check "apt remove leaves no file of it behind (left:${left:- none})" test -z "$left"
check "nor its own folders" bash -c '! test -e "$1/usr/lib/vst3/Zembrel.vst3" && ! test -e "$1/usr/share/vst3/presets/Tarvik/Zembrel"' \
  _ "$system"

checks_summary
