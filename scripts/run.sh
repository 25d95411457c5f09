#!/usr/bin/env bash
# The main job: builds Zembrel, installs Zembrel.vst3 into ~/.vst3 (the
# per-user VST 3 folder on Linux), its factory presets into
# ~/.vst3/presets/Tarvik/Zembrel (where hosts look for its presets) and
# zembrel-render into ~/.local/bin (the per-user folder for programs), and
# renders the demo to a WAV file.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEMBREL_BUILD_DIR:-"$root/build"}

bash "$root/scripts/build-project.sh"

bundle=$(find "$build/VST3" -maxdepth 2 -type d -name Zembrel.vst3 | head -n 1)
if [[ -z "$bundle" ]]; then
  echo "run.sh: the build produced no Zembrel.vst3" >&2
  exit 1
fi
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Zembrel.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed the plug-in: $HOME/.vst3/Zembrel.vst3"

bash "$root/scripts/install-presets.sh" "$build/presets" "$HOME/.vst3/presets/Tarvik/Zembrel"

# install replaces the file rather than writing into it, so a copy that is
# running meanwhile is not disturbed.
bin="$HOME/.local/bin"
install -D -m 0755 "$build/tools/render/zembrel-render" "$bin/zembrel-render"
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

mkdir -p "$root/out"
demo="$root/out/demo.wav"
"$bin/zembrel-render" --plugin "$HOME/.vst3/Zembrel.vst3" -o "$demo"
echo "Rendered the demo: $demo"
