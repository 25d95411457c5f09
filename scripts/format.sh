#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats our C++ sources in place with the repository's .clang-format
# (Debian 12's clang-format, version 14); files that are generated hold a
# "clang-format off" marker and are left as they are.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
git ls-files -z -- 'source/*.cpp' 'source/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' \
  | xargs -0 clang-format -i --style=file
