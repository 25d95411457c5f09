#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the tests and the tools need, when
# any of them is missing. Safe to run again; does nothing when all are there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates dpkg-dev patch clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev libsndfile1-dev
  # VST 3 SDK and VSTGUI on Linux
  libx11-xcb-dev libxcb-util-dev libxcb-cursor-dev libxcb-xkb-dev
  libxcb-keysyms1-dev libxkbcommon-dev libxkbcommon-x11-dev libfontconfig1-dev
  libcairo2-dev libpango1.0-dev libexpat1-dev
  # Nothing of ours uses them, but the SDK's VSTGUI support always configures
  # VSTGUI's standalone library, which requires both to be found.
  libsqlite3-dev libgtkmm-3.0-dev
  # editor tests and pictures
  xvfb x11-utils x11-apps xdotool fonts-liberation fonts-noto-color-emoji imagemagick
  # renderer and documentation
  sox
  # the Debian package's tests: its checks, and a minimal system to install it in
  lintian debootstrap
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
