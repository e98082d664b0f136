#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer build, checks the formatting,
# runs every test in both, drives the replay page in a browser, fuzzes each way input reaches
# the player for a while, then plays real matches on rcssserver whenever it can be had.
set -euo pipefail
cd "$(dirname "$0")"

tools/install_dependencies.sh --tests
tools/install_dependencies.sh --evaluate
tools/install_dependencies.sh --tune

jobs=$(nproc 2>/dev/null || echo 2)
# Each tree is configured with exactly these flags every time, whichever script made it.
build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DBUILD_TESTING=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE=OFF -DQUORVEX_FUZZ=OFF
build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_SANITIZE=ON -DQUORVEX_FUZZ=OFF

status=0
echo "== formatting"
tools/check_format.sh || status=1

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for dir in build build-sanitize; do
  echo "== tests in $dir"
  (cd "$dir" && ctest --output-on-failure -j "$jobs") || status=1
done

# The replay page in a real browser, Chromium without a screen. Where it cannot be installed
# the tests are skipped and say so, except in CI, which must run them.
echo "== browser tests"
if tools/install_dependencies.sh --browser && command -v chromium >/dev/null; then
  for pages in tests/tools/replay tests/tools/evaluate; do
    python3 -B -m unittest discover -v -s "$pages" -p 'browser_*.py' || status=1
  done
elif [ -n "${CI:-}" ]; then
  echo "== browser tests failed: Chromium could not be installed (see above)"
  status=1
else
  echo "== browser tests skipped: Chromium could not be installed (see above)"
fi

# Each fuzz target for a bounded time (tests/fuzz/run_fuzzers.sh runs longer on request).
echo "== fuzzing"
tests/fuzz/run_fuzzers.sh "${QUORVEX_FUZZ_SECONDS:-20}" || status=1

# Real matches need the soccer server, built once from its source. Without a source named in
# QUORVEX_SERVER_SOURCE, the official repository is tried; a machine that cannot reach it
# skips these tests and says why. A source that is named must work.
echo "== real-match tests"
if server=$(tools/rcssserver/rcssserver.sh); then
  echo "with $server"
  # The reference team builds meanwhile, on what the real-time matches leave of the
  # processors; its match comes last and waits for the build.
  nice -n 19 tools/helios/helios.sh >build/helios-build.log 2>&1 &
  helios=$!
  python3 -B -m unittest -v tests/real_match/test_real_match.py || status=1
  wait $helios || true
elif [ -n "${QUORVEX_SERVER_SOURCE:-}" ]; then
  echo "== real-match tests failed: no soccer server from $QUORVEX_SERVER_SOURCE (see above)"
  status=1
else
  echo "== real-match tests skipped: the soccer server could not be built from the official"
  echo "   repository (see above); set QUORVEX_SERVER_SOURCE to a clone or bundle of rcssserver"
fi
exit $status
