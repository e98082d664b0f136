#!/usr/bin/env bash
# Plays many matches of one team against another and says which is stronger, with stated
# confidence; ./evaluate.sh -h explains. Also starts either end of a Dask cluster:
#   ./evaluate.sh --scheduler [[HOST:]PORT]     a scheduler here (default port 8786)
#   ./evaluate.sh --worker tcp://HOST:PORT [SLOTS]  this machine serves matches, a slot a core
# Everything it needs is built or installed on the first run.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_dependencies.sh --evaluate >&2
# Debian's interpreter: the one that sees the packages apt-get installed (Dask).
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
case "${1:-}" in
  --scheduler) shift; exec "$python" -B tools/evaluate/cluster.py scheduler "$@" ;;
  --worker) shift; exec "$python" -B tools/evaluate/cluster.py worker "$@" ;;
esac
exec "$python" -B tools/evaluate/evaluate.py "$@"
