#!/usr/bin/env bash
# Starts a team against a running soccer server: the goalie first, then the field
# players. Ctrl-C stops them all; the script ends when every player has ended.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  echo "usage: $0 [-h HOST] [-p PORT] [-t TEAMNAME] [-n NUMBER]" >&2
  echo "  defaults: -h localhost -p 6000 -t Quorvex -n 11 (NUMBER: players to start, 1-11)" >&2
  exit 2
}

host=localhost
port=6000
team=Quorvex
number=11
while getopts "h:p:t:n:" option; do
  case $option in
    h) host=$OPTARG ;;
    p) port=$OPTARG ;;
    t) team=$OPTARG ;;
    n) number=$OPTARG ;;
    *) usage ;;
  esac
done
[[ $port =~ ^[0-9]+$ ]] || usage
[[ $number =~ ^[0-9]+$ ]] && ((number >= 1 && number <= 11)) || usage
# The name goes into the server's init message as one word.
[[ $team =~ ^[A-Za-z0-9_-]+$ ]] || { echo "team name: letters, digits, _ and - only" >&2; exit 2; }

player=${QUORVEX_PLAYER:-build/bin/quorvex_player}
formations=${QUORVEX_FORMATIONS:-build/data}
if [ ! -x "$player" ] || [ ! -f "$formations/obrona.frm" ] || [ ! -f "$formations/atak.frm" ]; then
  tools/install_dependencies.sh
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target quorvex_player quorvex_formations
fi
# Each player runs in a directory of its own that holds the two formation files it loads.
player=$(realpath "$player")
run_dir=${QUORVEX_RUN_DIR:-build/run}/$team

pids=()
stop() {
  trap - INT TERM
  kill "${pids[@]}" 2>/dev/null || true
}
trap stop INT TERM

common=(-host "$host" -port "$port" -team_name "$team")
start_player() {
  local dir=$run_dir/$1
  shift
  mkdir -p "$dir"
  cp "$formations/obrona.frm" "$formations/atak.frm" "$dir/"
  (cd "$dir" && exec "$player" "${common[@]}" "$@") &
  pids+=($!)
}
start_player 1 -goalie on
sleep 0.5  # the server numbers players in the order they arrive: the goalie is 1
for ((i = 2; i <= number; i++)); do
  start_player "$i"
done
# A trapped Ctrl-C interrupts the first wait; the second collects the players as they end.
wait || wait
