#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Obtains the external sources the build compiles, once, and unpacks them
# into external/:
#   vst3sdk   the VST 3 SDK 3.7.10 with VSTGUI, into external/vst3sdk-3.7.10/
#   highway   the Highway SIMD library 1.0.3, into external/highway-1.0.3/
#
# Each comes from the upstream tarballs of the Debian source package of that
# name, downloaded by their paths in the archive's pool (with the fixes in
# scripts/patches that a source lists applied on top). Those paths hold
# only the upstream version, so they stay the same while Debian revises its
# packaging (the -4 of vst3sdk 3.7.10.14+~4.13.3-4), and no source index or
# .dsc is needed. The archive URI is read from the machine's own apt
# sources; apt's own downloader fetches the files, and every tarball is
# checked against its pinned SHA-256 before anything is unpacked.
#
# Moving a source to a new upstream version:
#   1. Take the new version's .dsc from the package's pool folder (pool_folder
#      below) of the archive and check its signature (dscverify, or gpgv with
#      the debian-keyring package's keyrings).
#   2. Set upstream_version to its upstream part (the text between
#      "PACKAGE_" and ".orig" in the tarball names) and folder to the name
#      the tree gets in external/.
#   3. Copy the SHA-256 sums from the .dsc's Checksums-Sha256 field into
#      sha256_of; add or drop parts in folder_of if the set of tarballs
#      changed.
#   4. Change the folder name where the build looks for the tree
#      (cmake/VST3SDK.cmake, cmake/Highway.cmake), then build and run every
#      test.
#
# Usage: scripts/fetch-external.sh [SOURCE...]   (no SOURCE: all of them)
# Does nothing for a tree that is already complete.
set -euo pipefail

all_sources=(vst3sdk highway)

# Sets, for one source: upstream_version, folder, pool_folder, folder_of
# (tarball -> folder inside the tree, "." the tree itself, the main tarball
# first in main_tarball), sha256_of, required_files (one file per part that
# the build cannot do without) and patches (files in scripts/patches, applied
# in this order to the unpacked tree).
describe_vst3sdk() {
  upstream_version="3.7.10.14+~4.13.3"
  folder=vst3sdk-3.7.10
  pool_folder=pool/main/v/vst3sdk
  local prefix="vst3sdk_${upstream_version}.orig"
  main_tarball="$prefix.tar.gz"
  folder_of=(
    ["$prefix.tar.gz"]=.
    ["$prefix-base.tar.gz"]=base
    ["$prefix-cmake.tar.gz"]=cmake
    ["$prefix-pluginterfaces.tar.gz"]=pluginterfaces
    ["$prefix-public-sdk.tar.gz"]=public.sdk
    ["$prefix-vstgui4.tar.gz"]=vstgui4
  )
  sha256_of=(
    ["$prefix-base.tar.gz"]=b9eb5c1e57ca2ef6b2560dd0e13822dd5a51e437b8f5a6c421b099d621d2bffb
    ["$prefix-cmake.tar.gz"]=f4699e910a67e585d7d177b2a48f6aa43706b3f073c8e454615f094484374349
    ["$prefix-pluginterfaces.tar.gz"]=fd426c6b26ef93fdfdc8aef7e9b836c1bf43f25b8a1ef4c0642a41fb9250ab8a
    ["$prefix-public-sdk.tar.gz"]=ca1f70406b36f0763c799085c67deed5befc69514cc2b9cacb804512e95db335
    ["$prefix-vstgui4.tar.gz"]=5a7673c7b22a66086a6749a0c7ff447fcfc4a10d2c2013d58ff1320be4e8456f
    ["$prefix.tar.gz"]=0c9fa7b578f8549d6ce6efeb427e9c7df8ca0e018bea13a523b78bb167663b81
  )
  required_files=(
    CMakeLists.txt
    base/source/fobject.h
    cmake/modules/SMTG_AddVST3Library.cmake
    pluginterfaces/base/funknown.h
    public.sdk/source/main/pluginfactory.h
    public.sdk/samples/vst-hosting/validator/CMakeLists.txt
    vstgui4/vstgui/vstgui.h
  )
}

describe_highway() {
  upstream_version="1.0.3"
  folder=highway-1.0.3
  pool_folder=pool/main/h/highway
  main_tarball="highway_${upstream_version}.orig.tar.gz"
  folder_of=(["$main_tarball"]=.)
  sha256_of=(["$main_tarball"]=566fc77315878473d9a6bd815f7de78c73734acdcb745c3dde8579560ac5440e)
  required_files=(
    CMakeLists.txt
    LICENSE
    hwy/highway.h
    hwy/targets.cc
    hwy/contrib/math/math-inl.h
  )
  # Drop a patch when moving to an upstream version that has its fix.
  patches=(highway-1.0.3-scalar-bitcast.patch)
}

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
external="$project_root/external"
patch_folder="$project_root/scripts/patches"
stamp_name=".fetch-complete"

fail() {
  echo "fetch-external: $*" >&2
  exit 1
}

# What the stamp of a complete tree says: the version and the patches.
stamp_text() {
  echo "$source $upstream_version"
  local p
  for p in "${patches[@]}"; do
    echo "patched with $p"
  done
}

tree_is_complete() {
  local dir=$1
  [[ -f "$dir/$stamp_name" && "$(cat "$dir/$stamp_name")" == "$(stamp_text)" ]] || return 1
  local f
  for f in "${required_files[@]}"; do
    [[ -e "$dir/$f" ]] || return 1
  done
}

# The archive URI of the machine's plain release entry (not -security).
archive_uri() { bash "$project_root/scripts/debian-archive-uri.sh"; }

checksum_matches() {
  local name=$1
  [[ "$(sha256sum "$work/download/$name" | cut -d' ' -f1)" == "${sha256_of[$name]}" ]]
}

# Fetches the tarballs that an earlier, interrupted run did not leave
# behind intact. apt-helper checks the pinned SHA-256 itself and keeps a
# mismatching download only under a .FAILED name.
download() {
  local source=$1 uri name
  uri=$(archive_uri) || fail "no Debian archive URI found in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list."
  mkdir -p "$work/download"
  # Downloads go into a folder of this user, so apt needs no sandbox user.
  local apt_options=(-qq -o "APT::Sandbox::User=$(id -un)")
  for name in "${!sha256_of[@]}"; do
    if [[ -f "$work/download/$name" ]] && checksum_matches "$name"; then
      continue
    fi
    rm -f "$work/download/$name" "$work/download/$name.FAILED"
    echo "fetch-external: downloading $name"
    /usr/lib/apt/apt-helper "${apt_options[@]}" download-file "$uri/$pool_folder/$name" \
      "$work/download/$name" "SHA256:${sha256_of[$name]}" ||
      fail "could not download $uri/$pool_folder/$name with the pinned checksum (see apt's message above). If the archive no longer has $source $upstream_version, move to a new version as this script's header describes."
  done
}

verify() {
  local name bad=0
  for name in "${!sha256_of[@]}"; do
    if ! checksum_matches "$name"; then
      echo "fetch-external: checksum mismatch for $name (expected ${sha256_of[$name]})" >&2
      rm -f "$work/download/$name"
      bad=1
    fi
  done
  ((bad == 0)) || fail "refusing to unpack tarballs that do not match the pinned checksums (the bad files were removed)."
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

fetch() {
  local source=$1
  local upstream_version folder pool_folder main_tarball
  local -A folder_of=() sha256_of=()
  local -a required_files=() patches=()
  "describe_$source"

  local target="$external/$folder"
  if tree_is_complete "$target"; then
    return 0
  fi
  if [[ -e "$target" ]]; then
    fail "$target exists but is incomplete or fetched with other patches; remove it and run this script again."
  fi

  work="$external/.$source-download"
  download "$source"
  verify

  local staging="$target.partial" name part
  rm -rf "$staging"
  unpack "$work/download/$main_tarball" "$staging"
  for name in "${!folder_of[@]}"; do
    part=${folder_of[$name]}
    [[ "$part" == . ]] && continue
    # The main tarball may carry empty placeholders for the parts.
    rm -rf "${staging:?}/$part"
    unpack "$work/download/$name" "$staging/$part"
  done

  for name in "${patches[@]}"; do
    patch -d "$staging" -p1 --forward --quiet <"$patch_folder/$name" ||
      fail "could not apply $name to $source $upstream_version."
  done

  local f
  for f in "${required_files[@]}"; do
    [[ -e "$staging/$f" ]] || fail "the unpacked $source lacks $f; the tarballs do not have the expected layout."
  done
  stamp_text >"$staging/$stamp_name"
  mv "$staging" "$target"
  rm -rf "$work"
  echo "fetch-external: $source $upstream_version is in $target"
}

[[ -x /usr/lib/apt/apt-helper ]] || fail "apt's /usr/lib/apt/apt-helper is missing; this script needs a Debian system with apt."
command -v patch >/dev/null || fail "the patch program is missing (Debian package patch; scripts/install-deps.sh installs it)."

requested=("$@")
((${#requested[@]})) || requested=("${all_sources[@]}")
for source in "${requested[@]}"; do
  declare -F "describe_$source" >/dev/null || fail "no source named '$source' (known: ${all_sources[*]})."
done
for source in "${requested[@]}"; do
  fetch "$source"
done
