#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# needed_libraries.sh on a module that needs libsndfile, which is on the
# renderer's allow-list but not the plug-in's: the check must pass the one
# and reject the other, naming the library. And on a module that asks for a
# newer glibc than the check allows.
#   bash needed_libraries_rejection_test.sh CHECK READELF SNDFILE_MODULE NEW_GLIBC_MODULE
set -euo pipefail
check_script=$1
readelf=$2
module=$3
new_glibc_module=$4
source "$(dirname "${BASH_SOURCE[0]}")/../common/checks.sh"

status=0
said=$(bash "$check_script" "$readelf" plugin "$module") || status=$?
echo "$said"
check "rejects a library outside the plug-in's list" test "$status" = 1
check "names the library" grep -q "outside the plugin allow-list: libsndfile.so.1$" <<<"$said"

status=0
said=$(bash "$check_script" "$readelf" renderer "$module") || status=$?
check "takes the same module with the renderer's list" test "$status" = 0

status=0
said=$(bash "$check_script" "$readelf" renderer "$new_glibc_module") || status=$?
echo "$said"
check "rejects a binary that asks for a newer glibc" test "$status" = 1
check "names the version" grep -q "asks for GLIBC_2.36, newer than GLIBC_2.34$" <<<"$said"

status=0
said=$(bash "$check_script" "$readelf" plugin "$check_script" 2>&1) || status=$?
check "fails on a file that is no binary" test "$status" = 1

checks_summary
