#!/usr/bin/env bash
# Installs with apt-get whatever building and running the team needs and the machine lacks;
# with --tests, also what the tests and benchmarks need: GoogleTest and Google Benchmark;
# with --fuzz, what the fuzz targets need: clang and its libFuzzer and sanitizer runtimes;
# with --browser, the browser the replay page is tested in: Chromium; with --format, the
# formatter the sources are checked with: clang-format; with --evaluate, what the evaluator
# runs on: Debian's Python with Dask (the cluster); with --tune, what the tuner adds to that:
# Optuna.
set -euo pipefail

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v make >/dev/null || missing+=(make)
# The match runner, its report and the launcher's server check are Python scripts.
command -v python3 >/dev/null || missing+=(python3)
case "${1:-}" in
  --tests) packages=(googletest libgtest-dev libgmock-dev libbenchmark-dev) ;;
  --fuzz) packages=(clang libclang-rt-dev) ;;
  --browser) packages=(chromium) ;;
  --format) packages=(clang-format) ;;
  --evaluate) packages=(python3 python3-distributed) ;;
  --tune) packages=(python3 python3-optuna python3-distributed) ;;
  *) packages=() ;;
esac
exec "$(dirname "$0")/install_packages.sh" "${missing[@]}" "${packages[@]}"
