#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and runs every test: engine, plug-in (with the SDK's
# validator), editor (in its own X server) and renderer. Then builds it all
# again with AddressSanitizer and UndefinedBehaviorSanitizer, in a build
# folder of its own, and runs the tests there that the sanitizers can add to
# (see which_tests_run_where below). Ends with the wall time of each phase.
#
# ZEMBREL_BUILD_DIR and ZEMBREL_SANITIZE_BUILD_DIR name other build folders
# for the two; ZEMBREL_JOBS limits the parallel jobs of builds and tests.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEMBREL_BUILD_DIR:-"$root/build"}
sanitize_build=${ZEMBREL_SANITIZE_BUILD_DIR:-"$root/build-sanitize"}
jobs=${ZEMBREL_JOBS:-$(nproc)}

# --- which tests run where --------------------------------------------------
# Every test runs in the normal build. The sanitizer build runs every test
# too, except the ones below: sweeps of float arithmetic over all (or a dense
# sample of all) 2^32 floats, and long bit-exact renders of the voice lanes
# against the scalar engine. They compare numbers that the sanitizers do not
# change, through code paths that the sanitizer build's other tests walk as
# well (every plug-in, renderer, editor and engine test: notes, chords,
# steals through the lanes' ring, releases, state loads, hosts and threads),
# and under AddressSanitizer they take 15 to 20 times as long: three
# quarters of all test time. So they run once, in the normal build, where
# they are fastest.
#   Pieces/AllFloats.*          the lanes' sin, cos and exp2 against the C
#                               library, every float
#   VoiceBankHyperbolic.*       the lanes' tanh and sinh, a dense sweep
#   Lanes/LaneOracle.*          the lane engine against the scalar one, every
#   Lanes/VoiceBankOracle.*     compiled target, over the benchmark patches,
#   Factory/FactoryPresetOracle.*  and over every factory preset
normal_build_only='^(Pieces/AllFloats|VoiceBankHyperbolic|Lanes/LaneOracle|Lanes/VoiceBankOracle|Factory/FactoryPresetOracle)\.'

# --- phases, and where the time went ----------------------------------------
phase_names=()
phase_seconds=()
phase_started=
phase_name=
begin_phase() {
  end_phase
  phase_name=$1
  phase_started=$SECONDS
}
end_phase() {
  if [[ -n $phase_name ]]; then
    phase_names+=("$phase_name")
    phase_seconds+=($((SECONDS - phase_started)))
    phase_name=
  fi
}
report_phases() {
  local status=$?
  end_phase
  local line="test.sh phases:" total=0 i s
  for i in "${!phase_names[@]}"; do
    s=${phase_seconds[$i]}
    total=$((total + s))
    line+=" ${phase_names[$i]} $((s / 60))m$((s % 60))s,"
  done
  line+=" total $((total / 60))m$((total % 60))s ($jobs jobs)"
  ((status == 0)) || line+=", failed"
  echo "$line"
}
trap report_phases EXIT

# --- the run -----------------------------------------------------------------
begin_phase set-up
bash "$root/scripts/install-deps.sh"
# An SDK of the user's own (VST3_SDK_ROOT) needs no fetching.
sources=(highway)
[[ -n "${VST3_SDK_ROOT:-}" ]] || sources+=(vst3sdk)
bash "$root/scripts/fetch-external.sh" "${sources[@]}"
export ZEMBREL_SETUP_DONE=1

begin_phase build
ZEMBREL_BUILD_DIR="$build" bash "$root/scripts/build-project.sh"

begin_phase tests
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900)

# For the build too: it runs the instrumented programs (test discovery, the
# factory presets). Any report ends the program with an error, and so fails
# its test; leaks are reported at exit. The suppressions name only programs
# and libraries that are not the project's.
suppressions="$root/scripts/sanitizer-suppressions"
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions='$suppressions/undefined.txt'"
export LSAN_OPTIONS="print_suppressions=0:suppressions='$suppressions/leaks.txt'"

# No benchmarks there: no test runs them, and the normal build compiles them.
begin_phase sanitizer-build
ZEMBREL_BUILD_DIR="$sanitize_build" ZEMBREL_SANITIZE=1 bash "$root/scripts/build-project.sh" \
  -DZEMBREL_BUILD_BENCHMARKS=OFF

begin_phase sanitizer-tests
(cd "$sanitize_build" && ctest --output-on-failure -j "$jobs" --timeout 1800 -E "$normal_build_only")
