#!/usr/bin/env bash
# Builds everything and runs every test: engine, plug-in (with the SDK's
# validator), editor (in its own X server) and renderer. Then builds all of
# it again with AddressSanitizer and UndefinedBehaviorSanitizer, in a build
# folder of its own, and runs every test there as well.
#
# ZEMBREL_BUILD_DIR and ZEMBREL_SANITIZE_BUILD_DIR name other build folders
# for the two; ZEMBREL_JOBS limits the parallel jobs of builds and tests.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEMBREL_BUILD_DIR:-"$root/build"}
sanitize_build=${ZEMBREL_SANITIZE_BUILD_DIR:-"$root/build-sanitize"}
jobs=${ZEMBREL_JOBS:-$(nproc)}

bash "$root/scripts/build-project.sh"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900)

# For the build too: it runs the instrumented programs (test discovery, the
# factory presets). Any report ends the program with an error, and so fails
# its test; leaks are reported at exit. The suppressions name only programs
# and libraries that are not the project's.
suppressions="$root/scripts/sanitizer-suppressions"
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions='$suppressions/undefined.txt'"
export LSAN_OPTIONS="print_suppressions=0:suppressions='$suppressions/leaks.txt'"
ZEMBREL_BUILD_DIR="$sanitize_build" ZEMBREL_SANITIZE=1 bash "$root/scripts/build-project.sh"
(cd "$sanitize_build" && ctest --output-on-failure -j "$jobs" --timeout 1800)
