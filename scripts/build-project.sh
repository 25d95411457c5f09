#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, fetches the external sources when needed (the
# VST 3 SDK and Highway) and builds the whole project (plug-in, tools, tests)
# in build/.
#
# ZEMBREL_BUILD_DIR names another build folder; ZEMBREL_JOBS limits the
# number of parallel compile jobs (default: one per processor);
# ZEMBREL_SANITIZE=1 builds with AddressSanitizer and UndefinedBehavior-
# Sanitizer (scripts/test.sh does so in build-sanitize/); ZEMBREL_SETUP_DONE=1
# skips the installing and fetching, for a caller that has just done them.
# Arguments go to CMake's configure step (-DOPTION=VALUE).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEMBREL_BUILD_DIR:-"$root/build"}
jobs=${ZEMBREL_JOBS:-$(nproc)}

if [[ ${ZEMBREL_SETUP_DONE:-0} != 1 ]]; then
  bash "$root/scripts/install-deps.sh"
  # An SDK of the user's own (VST3_SDK_ROOT) needs no fetching.
  sources=(highway)
  [[ -n "${VST3_SDK_ROOT:-}" ]] || sources+=(vst3sdk)
  bash "$root/scripts/fetch-external.sh" "${sources[@]}"
fi

sanitize=OFF
[[ ${ZEMBREL_SANITIZE:-0} == 1 ]] && sanitize=ON

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEMBREL_SANITIZE="$sanitize" "$@"
cmake --build "$build" -j "$jobs"
