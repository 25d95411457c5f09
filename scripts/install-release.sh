#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a release folder for the current user, each part where the
# release's INSTALL text says: Zembrel.vst3 into ~/.vst3 (the per-user VST 3
# folder on Linux), the factory presets into ~/.vst3/presets/Tarvik/Zembrel
# (where hosts look for Zembrel's presets) and zembrel-render into
# ~/.local/bin (the per-user folder for programs).
#   bash scripts/install-release.sh FOLDER
# FOLDER is what the build's install rules write (cmake --install build
# --component archive --prefix FOLDER, as scripts/run.sh does) or an
# unpacked release archive.
# The presets go in through install-presets.sh: the copies an earlier install
# made are replaced or taken away, the user's own presets stay.
set -euo pipefail

if (($# != 1)); then
  echo "usage: install-release.sh FOLDER" >&2
  exit 2
fi
from=${1%/}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for part in Zembrel.vst3 presets zembrel-render; do
  if [[ ! -e $from/$part ]]; then
    echo "install-release.sh: $from holds no $part; is it a release folder?" >&2
    exit 1
  fi
done

# A new bundle in place of the old one, so nothing of an older version stays
# inside it.
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Zembrel.vst3"
cp -R "$from/Zembrel.vst3" "$HOME/.vst3/"
echo "Installed the plug-in: $HOME/.vst3/Zembrel.vst3"

bash "$here/install-presets.sh" "$from/presets" "$HOME/.vst3/presets/Tarvik/Zembrel"

# install replaces the file rather than writing into it, so a copy that is
# running meanwhile is not disturbed.
bin="$HOME/.local/bin"
install -D -m 0755 "$from/zembrel-render" "$bin/zembrel-render"
echo "Installed the renderer: $bin/zembrel-render"
case ":${PATH:-}:" in
  *":$bin:"* | *":$bin/:"*) ;;
  *)
    echo "Note: $bin is not on your PATH, so your shell does not find zembrel-render yet."
    if grep -qs '\.local/bin' "$HOME/.profile"; then
      echo "      Your ~/.profile adds it at your next login; for this shell, run:"
    else
      echo "      Add it to your PATH, for example with this line in ~/.profile:"
    fi
    echo '        export PATH="$HOME/.local/bin:$PATH"'
    ;;
esac
