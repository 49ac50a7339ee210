#!/usr/bin/env bash
# Function lengths (lines from signature to closing brace) over src/ and platform/, lambdas left
# out: the count, median, 90th percentile and how many pass 80 lines. --list prints those.
set -euo pipefail
cd "$(dirname "$0")/../.."
lengths=$(ctags -R --languages=C++ --c++-kinds=f --fields=+ne -o - src platform 2>/dev/null |
  awk -F'\t' '$1 !~ /^__anon/ {
      line = end = 0
      for (i = 4; i <= NF; i++) {
        if ($i ~ /^line:/) line = substr($i, 6)
        if ($i ~ /^end:/) end = substr($i, 5)
      }
      if (line && end) print end - line + 1, $2 ":" line, $1
    }' | sort -n)
[ "${1:-}" = "--list" ] && awk '$1 > 80' <<<"$lengths"
awk '{ len[NR] = $1 } $1 > 80 { over++ }
     END { printf "functions %d, median %d lines, p90 %d, over 80 lines %d\n",
                  NR, len[int((NR + 1) / 2)], len[int(NR * 0.9)], over }' <<<"$lengths"
