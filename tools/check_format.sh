#!/usr/bin/env bash
# Checks that every C++ source is formatted as .clang-format says and names the places that
# are not; with --fix, formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || tools/install_dependencies.sh --format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
elif ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check_format: the places above are not formatted; tools/check_format.sh --fix formats them" >&2
  exit 1
fi
