#!/usr/bin/env bash
# Fuzzes the player: builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, then runs each for SECONDS (default 20), starting
# from the recorded real traffic, the seeds and every input kept in tests/fuzz/regressions.
# What the targets learn is kept in build-fuzz/corpus/ for the next run.
#
# usage: tests/fuzz/run_fuzzers.sh [SECONDS [TARGET...]]
#   e.g. tests/fuzz/run_fuzzers.sh 600 dispatch   # ten minutes on the message dispatch
#
# An input that makes a target fail is written to build-fuzz/found/ and the run fails; replay
# it with build/bin/TARGET_replay FILE, mend the fault, and keep the input in
# tests/fuzz/regressions/TARGET/ under a name that says what it is.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-20}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(dispatch params say options formation)

tools/install_dependencies.sh --fuzz
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEX_FUZZ=ON -DQUORVEX_SANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target quorvex_fuzzers quorvex_formations

mkdir -p "$build/found"
# The targets write their files under TMPDIR; a target that crashes or is stopped cannot
# remove its own, so they all go with this one directory however the run ends.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvex-fuzz.XXXXXX")
fuzzer=
finish() {
  if [ -n "$fuzzer" ]; then
    kill "$fuzzer" 2>/dev/null || true
    wait "$fuzzer" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  if [ "$target" = dispatch ]; then
    python3 -B tests/fuzz/make_seeds.py "$corpus" >/dev/null
  fi
  starts=("$corpus")
  for kept in tests/fuzz/seeds/$target tests/fuzz/regressions/$target; do
    [ -d "$kept" ] && starts+=("$kept")
  done
  [ "$target" = formation ] && starts+=("$build/data")

  log=$build/found/$target.log
  # Commands printed by the player go nowhere; the fuzzer's own lines go to the log. It runs
  # in the background so that a signal to this script stops it at once (finish).
  TMPDIR=$scratch "$build/bin/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$build/found/$target-" "${starts[@]}" >"$log" 2>&1 &
  fuzzer=$!
  code=0
  wait "$fuzzer" || code=$?
  fuzzer=
  if ((code == 0)); then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $target: ${runs:-?} inputs in ${seconds} s, no failure"
  else
    echo "fuzz $target: FAILED; the end of $log:"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
