#!/usr/bin/env bash
# Fails, listing them, when tracked C++ sources differ from what .clang-format makes of them.
# With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/../.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.c')
else
  mapfile -t files < <(find src platform tests bench fuzz tools examples -name '*.cpp' -o -name '*.hpp' \
    -o -name '*.h' -o -name '*.c')
fi
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format -i
  exit 0
fi
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format --dry-run 2>&1 \
  | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "These files are not formatted (tools/format/check-format.sh --fix formats them):"
  echo "$bad"
  exit 1
fi
echo "${#files[@]} files formatted"
