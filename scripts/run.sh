#!/usr/bin/env bash
# The main job: builds Zembrel, installs Zembrel.vst3 into ~/.vst3 (the
# per-user VST 3 folder on Linux) and renders the demo to a WAV file.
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

mkdir -p "$root/out"
demo="$root/out/demo.wav"
"$build/tools/render/zembrel-render" --plugin "$HOME/.vst3/Zembrel.vst3" -o "$demo"
echo "Rendered the demo: $demo"
