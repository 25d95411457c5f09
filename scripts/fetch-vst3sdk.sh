#!/usr/bin/env bash
# Obtains the VST 3 SDK source once and unpacks it into external/vst3sdk-3.7.10/.
#
# The SDK is taken from Debian's source package, downloaded with a private apt
# configuration (own sources list, state and cache directories) so the
# machine's apt setup stays untouched. The archive URI is read from the
# machine's own apt sources. Every tarball is checked against a pinned SHA-256
# before anything is unpacked.
#
# Usage: scripts/fetch-vst3sdk.sh [target-directory]
# Does nothing when the target tree is already complete.
set -euo pipefail

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:-"$project_root/external/vst3sdk-3.7.10"}
work="$(dirname "$target")/.vst3sdk-download"
stamp_name=".fetch-complete"

source_package=vst3sdk
source_version=3.7.10.14+~4.13.3-4
suite=trixie
prefix="vst3sdk_3.7.10.14+~4.13.3.orig"

# tarball -> folder inside the SDK root ("." is the root itself)
declare -A folder_of=(
  ["$prefix.tar.gz"]=.
  ["$prefix-base.tar.gz"]=base
  ["$prefix-cmake.tar.gz"]=cmake
  ["$prefix-pluginterfaces.tar.gz"]=pluginterfaces
  ["$prefix-public-sdk.tar.gz"]=public.sdk
  ["$prefix-vstgui4.tar.gz"]=vstgui4
)
declare -A sha256_of=(
  ["$prefix-base.tar.gz"]=b9eb5c1e57ca2ef6b2560dd0e13822dd5a51e437b8f5a6c421b099d621d2bffb
  ["$prefix-cmake.tar.gz"]=f4699e910a67e585d7d177b2a48f6aa43706b3f073c8e454615f094484374349
  ["$prefix-pluginterfaces.tar.gz"]=fd426c6b26ef93fdfdc8aef7e9b836c1bf43f25b8a1ef4c0642a41fb9250ab8a
  ["$prefix-public-sdk.tar.gz"]=ca1f70406b36f0763c799085c67deed5befc69514cc2b9cacb804512e95db335
  ["$prefix-vstgui4.tar.gz"]=5a7673c7b22a66086a6749a0c7ff447fcfc4a10d2c2013d58ff1320be4e8456f
  ["$prefix.tar.gz"]=0c9fa7b578f8549d6ce6efeb427e9c7df8ca0e018bea13a523b78bb167663b81
)

# One file per part that the build cannot do without.
required_files=(
  CMakeLists.txt
  base/source/fobject.h
  cmake/modules/SMTG_AddVST3Library.cmake
  pluginterfaces/base/funknown.h
  public.sdk/source/main/pluginfactory.h
  public.sdk/samples/vst-hosting/validator/CMakeLists.txt
  vstgui4/vstgui/vstgui.h
)

fail() {
  echo "fetch-vst3sdk: $*" >&2
  exit 1
}

tree_is_complete() {
  local dir=$1
  [[ -f "$dir/$stamp_name" ]] || return 1
  local f
  for f in "${required_files[@]}"; do
    [[ -e "$dir/$f" ]] || return 1
  done
}

if tree_is_complete "$target"; then
  exit 0
fi
if [[ -e "$target" ]]; then
  fail "$target exists but is incomplete; remove it and run this script again."
fi

# The archive URI of the machine's plain release entry (not -security).
archive_uri() {
  local file uri
  shopt -s nullglob
  for file in /etc/apt/sources.list.d/*.sources; do
    # deb822 stanzas are separated by blank lines; pick the URIs of a stanza
    # whose Suites list a suite without a dash (the release itself).
    uri=$(awk '
      BEGIN { RS = ""; FS = "\n" }
      {
        uris = ""; plain = 0
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^[ \t]*#/) continue
          if (line ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", line); split(line, u, /[ \t]+/); uris = u[1] }
          if (line ~ /^Suites:/) {
            sub(/^Suites:[ \t]*/, "", line)
            n = split(line, s, /[ \t]+/)
            for (j = 1; j <= n; j++) if (s[j] != "" && s[j] !~ /-/) plain = 1
          }
        }
        if (plain && uris != "") { print uris; exit }
      }' "$file")
    if [[ -n "$uri" ]]; then
      echo "$uri"
      return 0
    fi
  done
  shopt -u nullglob
  if [[ -f /etc/apt/sources.list ]]; then
    # deb [options] URI suite components...
    uri=$(awk '
      $1 == "deb" || $1 == "deb-src" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) !~ /-/) { print $i; exit }
      }' /etc/apt/sources.list)
    if [[ -n "$uri" ]]; then
      echo "$uri"
      return 0
    fi
  fi
  return 1
}

all_tarballs_present() {
  local name
  for name in "${!sha256_of[@]}"; do
    [[ -f "$work/download/$name" ]] || return 1
  done
}

download() {
  local uri
  uri=$(archive_uri) || fail "no Debian archive URI found in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list."

  local conf="$work/apt"
  mkdir -p "$conf/sources.list.d" "$conf/preferences.d" "$conf/state/lists/partial" \
    "$conf/cache/archives/partial" "$work/download"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  local options=""
  [[ -f "$keyring" ]] && options="[signed-by=$keyring] "
  echo "deb-src ${options}${uri} ${suite} main" >"$conf/sources.list"

  local apt_options=(
    -o "Dir::Etc::SourceList=$conf/sources.list"
    -o "Dir::Etc::SourceParts=$conf/sources.list.d"
    -o "Dir::Etc::Preferences=$conf/preferences"
    -o "Dir::Etc::PreferencesParts=$conf/preferences.d"
    -o "Dir::State=$conf/state"
    -o "Dir::State::Lists=$conf/state/lists"
    -o "Dir::Cache=$conf/cache"
    -o "APT::Sandbox::User=root"
    -o "Acquire::Languages=none"
  )
  echo "fetch-vst3sdk: reading the $suite source index from $uri"
  apt-get "${apt_options[@]}" update -qq || fail "apt-get update with the private configuration failed."

  echo "fetch-vst3sdk: downloading $source_package $source_version"
  # The mirror may refuse the .dsc or the Debian tarball; only the six
  # upstream tarballs are needed, so their presence is what counts.
  (cd "$work/download" &&
    apt-get "${apt_options[@]}" source --download-only "$source_package=$source_version") ||
    echo "fetch-vst3sdk: apt-get source reported an error; checking the tarballs that arrived." >&2
  all_tarballs_present || fail "not all six upstream tarballs of $source_package $source_version could be downloaded."
}

verify() {
  local name actual bad=0
  for name in "${!sha256_of[@]}"; do
    actual=$(sha256sum "$work/download/$name" | cut -d' ' -f1)
    if [[ "$actual" != "${sha256_of[$name]}" ]]; then
      echo "fetch-vst3sdk: checksum mismatch for $name" >&2
      echo "  expected ${sha256_of[$name]}" >&2
      echo "  got      $actual" >&2
      bad=1
    fi
  done
  if ((bad)); then
    rm -f "$work/download/"*.tar.gz
    fail "refusing to unpack tarballs that do not match the pinned checksums (the bad downloads were removed)."
  fi
}

# Unpacks one tarball into dir, dropping its single top-level folder.
unpack() {
  local tarball=$1 dir=$2
  mkdir -p "$dir"
  local tops
  tops=$(tar -tzf "$tarball" | cut -d/ -f1 | sort -u | wc -l)
  if [[ "$tops" -eq 1 ]]; then
    tar -xzf "$tarball" -C "$dir" --strip-components=1
  else
    tar -xzf "$tarball" -C "$dir"
  fi
}

mkdir -p "$work/download"
all_tarballs_present || download
verify

staging="$target.partial"
rm -rf "$staging"
unpack "$work/download/$prefix.tar.gz" "$staging"
for name in "${!folder_of[@]}"; do
  folder=${folder_of[$name]}
  [[ "$folder" == . ]] && continue
  # The main tarball may carry empty placeholders for the parts.
  rm -rf "${staging:?}/$folder"
  unpack "$work/download/$name" "$staging/$folder"
done

for f in "${required_files[@]}"; do
  [[ -e "$staging/$f" ]] || fail "the unpacked SDK lacks $f; the tarballs do not have the expected layout."
done
echo "$source_package $source_version" >"$staging/$stamp_name"
mv "$staging" "$target"
rm -rf "$work"
echo "fetch-vst3sdk: the SDK is in $target"
