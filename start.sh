#!/usr/bin/env bash
# Starts a team against a running soccer server: the goalie first, then the field
# players, optionally on the external timer. Ctrl-C stops them all; the script ends when
# every player has ended, with status 1 when one of them failed (each failure is named
# on standard error as it happens).
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  echo "usage: $0 [-h HOST] [-p PORT] [-t TEAMNAME] [-n NUMBER] [-c CLOCK | -e] [-- PLAYER_OPTION ...]" >&2
  echo "  defaults: -h localhost -p 6000 -t Quorvex -n 11 (NUMBER: players to start, 1-11)" >&2
  echo "  -c CLOCK: the players' clock in real time, tick (the default: the interval timer" >&2
  echo "     ticks ten times a cycle) or event (wakes only for input and for decisions);" >&2
  echo "     a synchronous server needs no clock, whichever is named" >&2
  echo "  -e: the players take their ticks from quorvex_timer (one per PORT at a time)" >&2
  echo "  PLAYER_OPTIONs go to every player (e.g. -- -belief_log beliefs.txt)" >&2
  exit 2
}

host=localhost
port=6000
team=Quorvex
number=11
external=false
clock=tick
while getopts "h:p:t:n:c:e" option; do
  case $option in
    h) host=$OPTARG ;;
    p) port=$OPTARG ;;
    t) team=$OPTARG ;;
    n) number=$OPTARG ;;
    c) clock=$OPTARG ;;
    e) external=true ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
player_options=("$@")
[[ $port =~ ^[0-9]+$ ]] || usage
[[ $number =~ ^[0-9]+$ ]] && ((number >= 1 && number <= 11)) || usage
[[ $clock == tick || $clock == event ]] || usage
if $external && [[ $clock == event ]]; then
  echo "start.sh: -e and -c event name two clocks; choose one" >&2
  exit 2
fi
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
  tools/build_player.sh "${targets[@]}"
fi

# Without a server every player would wait 5 s and fail on its own: say it once instead.
command -v python3 >/dev/null || tools/install_dependencies.sh
if ! python3 tools/match/server_probe.py "$host" "$port"; then
  echo "start.sh: no soccer server answers at $host:$port; start one" \
    "(rcssserver server::port=$port server::say_msg_size=512) or play a whole match with ./match.sh" >&2
  exit 1
fi
# Each player runs in a directory of its own that holds the two formation files it loads.
player=$(realpath "$player")
run_dir=${QUORVEX_RUN_DIR:-build/run}/$team

pids=()
declare -A numbers  # each running player's number (its directory's name), by process id
stopping=false
stop() {
  trap - INT TERM
  stopping=true
  ((${#numbers[@]} == 0)) || kill "${!numbers[@]}" 2>/dev/null || true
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
# A script that ends early (a failed start) stops the players it had started.
trap 'stop; stop_timer' EXIT

common=(-host "$host" -port "$port" -team_name "$team")
if [[ $clock == event ]]; then common+=(-event_clock on); fi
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
  local unum=$1 dir=$run_dir/$1
  shift
  $stopping && return 0  # Ctrl-C while the team was starting
  mkdir -p "$dir"
  cp "$formations/obrona.frm" "$formations/atak.frm" "$dir/"
  if $external; then ln -sfn ../PID.soccertimer "$dir/PID.soccertimer"; fi
  (cd "$dir" && exec "$player" "${common[@]}" "$@" ${player_options[@]+"${player_options[@]}"}) &
  pids+=($!)
  numbers[$!]=$unum
}
start_player 1 -goalie on
sleep 0.5  # the server numbers players in the order they arrive: the goalie is 1
for ((i = 2; i <= number; i++)); do
  start_player "$i"
done

# The players only: the timer runs until they have all ended. Each player is reported as
# it ends; a trapped Ctrl-C cuts a wait short without ending a player.
status=0
remaining=${#pids[@]}
while ((remaining > 0)); do
  ended=
  code=0
  wait -n -p ended "${pids[@]}" 2>/dev/null || code=$?
  # A wait cut short by a trapped signal names no process. When the players were reaped
  # meanwhile there is nobody left to wait for (127): they have all ended.
  if [ -z "${ended:-}" ]; then
    if ((code == 127)); then
      numbers=()
      break
    fi
    continue
  fi
  remaining=$((remaining - 1))
  unum=${numbers[$ended]}
  unset "numbers[$ended]"  # ended: its process id may be another's from now on
  ((code != 0)) || continue
  # A player ended by this script's own stop is no failure.
  if $stopping && ((code == 128 + $(kill -l TERM))); then continue; fi
  status=1
  if ((code > 128)); then
    echo "start.sh: $team player $unum (process $ended) was killed by signal" \
      "$(kill -l $((code - 128)) 2>/dev/null || echo $((code - 128)))" >&2
  else
    echo "start.sh: $team player $unum (process $ended) ended with status $code" >&2
  fi
done
stop_timer
exit $status
