#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the Debian archive URI of this machine's own apt sources: the URI
# of the plain release entry (not -security or -updates), from a deb822
# .sources file or from /etc/apt/sources.list. Exits 1 when there is none.
# The scripts that download from the archive (the external sources, the
# package test's minimal system) take it from here, so that no mirror's
# name is written into the project.
set -euo pipefail

archive_uri() {
  local file uri
  shopt -s nullglob
  for file in /etc/apt/sources.list.d/*.sources; do
    # deb822 stanzas are separated by blank lines; pick the URIs of a stanza
    # whose Suites list a suite without a dash (the release itself).
    uri=$(awk '
      BEGIN { RS = ""; FS = "\n" }
      {
        uris = ""; plain = 0
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^[ \t]*#/) continue
          if (line ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", line); split(line, u, /[ \t]+/); uris = u[1] }
          if (line ~ /^Suites:/) {
            sub(/^Suites:[ \t]*/, "", line)
            n = split(line, s, /[ \t]+/)
            for (j = 1; j <= n; j++) if (s[j] != "" && s[j] !~ /-/) plain = 1
          }
        }
        if (plain && uris != "") { print uris; exit }
      }' "$file")
    if [[ -n "$uri" ]]; then
      echo "${uri%/}"
      return 0
    fi
  done
  shopt -u nullglob
  if [[ -f /etc/apt/sources.list ]]; then
    # deb [options] URI suite components...
    uri=$(awk '
      $1 == "deb" || $1 == "deb-src" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) !~ /-/) { print $i; exit }
      }' /etc/apt/sources.list)
    if [[ -n "$uri" ]]; then
      echo "${uri%/}"
      return 0
    fi
  fi
  return 1
}

archive_uri
