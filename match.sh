#!/usr/bin/env bash
# Plays one whole match on a local soccer server and prints its report; ./match.sh -h
# explains the options. Everything it needs is built or installed on the first run.
set -euo pipefail
cd "$(dirname "$0")"
command -v python3 >/dev/null || tools/install_dependencies.sh
exec python3 tools/match/match.py "$@"
