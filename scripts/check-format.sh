#!/usr/bin/env bash
# Fails when a C++ source or header differs from the layout in .clang-format
# (clang-format 14, Debian 12), and names the files. To fix: run this script
# with --fix, which rewrites them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --fix ]]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>"${TMPDIR:-/tmp}/ktvr-format.log"; then
  echo "These files differ from .clang-format (bash scripts/check-format.sh --fix rewrites them):"
  grep -o '^[^:]*:' "${TMPDIR:-/tmp}/ktvr-format.log" | sort -u | sed 's/:$//; s/^/  /'
  exit 1
fi
echo "Every C++ file follows .clang-format."
