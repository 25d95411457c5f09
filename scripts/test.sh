#!/usr/bin/env bash
# Builds everything and runs every test: engine, plug-in (with the SDK's
# validator), editor (in its own X server) and renderer.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEMBREL_BUILD_DIR:-"$root/build"}

bash "$root/scripts/build-project.sh"
cd "$build"
ctest --output-on-failure -j "${ZEMBREL_JOBS:-$(nproc)}" --timeout 900
