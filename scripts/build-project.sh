#!/usr/bin/env bash
# Installs what is missing, fetches the VST 3 SDK when needed and builds the
# whole project (plug-in, tools, tests) in build/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEMBREL_BUILD_DIR:-"$root/build"}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/fetch-vst3sdk.sh"

jobs=$(nproc)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
