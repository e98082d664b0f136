#!/usr/bin/env bash
# Builds the given targets (default: the player and its formations) in build/, installing
# what the build needs first. Only what changed is rebuilt. A tree this script configures
# has no tests: running the team needs neither GoogleTest nor Google Benchmark. A tree
# test.sh configured keeps its tests.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install_dependencies.sh
# The player is built with these flags every time, whichever script configured the tree.
testing=()
[ -f build/CMakeCache.txt ] || testing=(-DBUILD_TESTING=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE=OFF -DQUORVEX_FUZZ=OFF \
  "${testing[@]}" >/dev/null
targets=("$@")
((${#targets[@]})) || targets=(quorvex_player quorvex_formations)
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"
