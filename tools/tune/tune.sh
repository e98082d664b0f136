#!/usr/bin/env bash
# Tunes the stronger play's parameters against an opponent with Optuna, each trial an
# evaluation (./evaluate.sh); tools/tune/tune.sh -h explains. What it needs is installed on
# the first run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../install_dependencies.sh" --tune >&2
# Debian's interpreter: the one that sees the packages apt-get installed (Optuna).
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
exec "$python" -B "$here/tune.py" "$@"
