#!/usr/bin/env bash
# Starts a team against a running soccer server: the goalie first, then the field
# players, optionally on the external timer. Ctrl-C stops them all; the script ends when
# every player has ended.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  echo "usage: $0 [-h HOST] [-p PORT] [-t TEAMNAME] [-n NUMBER] [-e]" >&2
  echo "  defaults: -h localhost -p 6000 -t Quorvex -n 11 (NUMBER: players to start, 1-11)" >&2
  echo "  -e: the players take their ticks from quorvex_timer (one per PORT at a time)" >&2
  exit 2
}

host=localhost
port=6000
team=Quorvex
number=11
external=false
while getopts "h:p:t:n:e" option; do
  case $option in
    h) host=$OPTARG ;;
    p) port=$OPTARG ;;
    t) team=$OPTARG ;;
    n) number=$OPTARG ;;
    e) external=true ;;
    *) usage ;;
  esac
done
[[ $port =~ ^[0-9]+$ ]] || usage
[[ $number =~ ^[0-9]+$ ]] && ((number >= 1 && number <= 11)) || usage
# The name goes into the server's init message as one word.
[[ $team =~ ^[A-Za-z0-9_-]+$ ]] || { echo "team name: letters, digits, _ and - only" >&2; exit 2; }

player=${QUORVEX_PLAYER:-build/bin/quorvex_player}
formations=${QUORVEX_FORMATIONS:-build/data}
timer=${QUORVEX_TIMER:-build/bin/quorvex_timer}
targets=()
if [ ! -x "$player" ] || [ ! -f "$formations/obrona.frm" ] || [ ! -f "$formations/atak.frm" ]; then
  targets+=(quorvex_player quorvex_formations)
fi
if $external && [ ! -x "$timer" ]; then targets+=(quorvex_timer); fi
if ((${#targets[@]})); then
  tools/install_dependencies.sh
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"
fi
# Each player runs in a directory of its own that holds the two formation files it loads.
player=$(realpath "$player")
run_dir=${QUORVEX_RUN_DIR:-build/run}/$team

pids=()
stopping=false
stop() {
  trap - INT TERM
  stopping=true
  ((${#pids[@]} == 0)) || kill "${pids[@]}" 2>/dev/null || true
}
trap stop INT TERM

# The timer removes its queue and its PID file when it ends, however this script ends.
timer_pid=
stop_timer() {
  [ -n "$timer_pid" ] || return 0
  kill -TERM "$timer_pid" 2>/dev/null || true
  wait "$timer_pid" 2>/dev/null || true
  timer_pid=
}
trap stop_timer EXIT

common=(-host "$host" -port "$port" -team_name "$team")
if $external; then
  timer=$(realpath "$timer")
  mkdir -p "$run_dir"
  rm -f "$run_dir/PID.soccertimer"  # a stale one would send the players to a dead timer
  (cd "$run_dir" && exec "$timer" -p "$port") &
  timer_pid=$!
  for ((tries = 0; tries < 50; tries++)); do  # 5 s at most
    if [ -s "$run_dir/PID.soccertimer" ] || $stopping || ! kill -0 "$timer_pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  $stopping && exit 0
  if [ ! -s "$run_dir/PID.soccertimer" ]; then
    echo "quorvex_timer did not start" >&2
    exit 1
  fi
  common+=(-use_external_timer on)
fi

start_player() {
  local dir=$run_dir/$1
  shift
  $stopping && return 0  # Ctrl-C while the team was starting
  mkdir -p "$dir"
  cp "$formations/obrona.frm" "$formations/atak.frm" "$dir/"
  if $external; then ln -sfn ../PID.soccertimer "$dir/PID.soccertimer"; fi
  (cd "$dir" && exec "$player" "${common[@]}" "$@") &
  pids+=($!)
}
start_player 1 -goalie on
sleep 0.5  # the server numbers players in the order they arrive: the goalie is 1
for ((i = 2; i <= number; i++)); do
  start_player "$i"
done
# The players only: the timer runs until they have all ended. A trapped Ctrl-C cuts a wait
# short, so each player is waited for once more.
for _ in 1 2; do
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
done
stop_timer
