#!/usr/bin/env python3
"""Plays one whole match on a local soccer server: builds the player, gets the server,
starts it, our team and an opponent, shows the play as it goes, and at the end prints the
score, the match report and where every file is. Either side may be any team that
tools/match/teams.py can name (ours at a revision, helios-base, a start command).

Exit status 0 when the match was played through and every player of ours ended well; 1 when
the server could not be had or failed, a team could not connect or came with fewer than
eleven players, a player of either team left before the end, a player of ours crashed or
ended with a non-zero status, or (synchronous) the server missed a cycle waiting for a
player; 2 on bad usage.
"""
import argparse
import contextlib
import datetime
import fcntl
import json
import os
import re
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "match_report"))
sys.path.insert(0, os.path.join(ROOT, "tools", "replay"))
DAMAGE_PROXY = os.path.join(ROOT, "tools", "damage_proxy", "damage_proxy.py")

import match_report  # noqa: E402
import replay_page  # noqa: E402
import server_probe  # noqa: E402
import teams  # noqa: E402

TEAM_NAME = re.compile(r"[A-Za-z0-9_-]{1,15}")
PLAYERS = 11
CYCLES_PER_SECOND = 10  # the server's default step of 100 ms
SERVER_START_S = 10
CONNECT_S = 20
JOIN_SETTLE_S = 2
TEAMS_END_S = 15  # players end 2 s after the server falls silent
STOP_GRACE_S = 3
BELIEFS = "beliefs.txt"
REPLAY = "match.html"
SERVER = "server"  # its output goes to server.out and server.err, the teams' to NAME.out, NAME.err
PROXY = "damage_proxy"  # likewise damage_proxy.out, .err, and .log: every datagram it damaged
PROXY_START_S = 5
PROXY_READY = re.compile(r"listening on 127\.0\.0\.1:(\d+) .* seed (\d+)")
PROXY_TOTALS = re.compile(r"^damage_proxy: totals (.*)$", re.M)
# A synchronous server waits at most 1.25 s for each player's (done), then says so and goes
# on; a player that stopped answering makes it miss every cycle, so the match is stopped at
# the third cycle missed in a row.
MISSED_CYCLE = re.compile(r"^Someone missed a cycle at (\d+)$", re.M)
MISSED_IN_A_ROW_TO_STOP = 3
LEFT = re.compile(r"^A player disconnected : \((\S+) (\d+)\)")
CLOCKS = ("tick", "event")
# The server seeds its random generator from the second it starts in and reads no seed
# option, so two servers started in the same second would play the same dice: the servers
# of this machine take turns, each in a second of its own.
SEED = re.compile(r"^Simulator Random Seed: (-?\d+)$", re.M)
SERVER_STARTS = os.path.join(teams.CACHE, "server-starts")
CPU_SAMPLE_S = 1.0


class MatchError(Exception):
    """Something that ends the match: the message says what, for the user."""


def say(text):
    print(f"match: {text}", flush=True)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="match.sh",
        description="Plays one whole match of our team on a local rcssserver 19.0.0, built "
        "once from its source (see tools/rcssserver/rcssserver.sh), and prints the match report.",
        epilog="TEAM is 'ours' (this tree's team; 'ours:OPTIONS' with player options, e.g. "
        "'ours:-event_clock on'; 'ours@REVISION' as it was at a git revision, built once in a "
        "worktree of its own), 'helios' (the reference team helios-base, built once from its "
        "source, see tools/helios/helios.sh), 'still' (a team that only takes its places and "
        "stands still), or any other team's start command, in which {host}, {port} and "
        "{team} stand for the server's host and port and the team's name, e.g. "
        "-o '/opt/other/start.sh {host} {port} {team}'. The command runs through bash in this "
        "directory and must start all its players.")
    parser.add_argument("-l", "--half", type=int, default=3000, metavar="CYCLES",
                        help="length of each of the two halves in cycles, a multiple of 10 "
                        "(default 3000: a full match of 10 minutes)")
    parser.add_argument("-p", "--port", type=int, metavar="PORT",
                        help="the server's player port; the coach ports are the next two "
                        "(default: three free ports)")
    parser.add_argument("-d", "--dir", metavar="DIR",
                        help="where the match's files go (default matches/DATE-TIME-TEAM-vs-OPPONENT)")
    parser.add_argument("-t", "--team", default="Quorvex", metavar="NAME",
                        help="the left team's name (default Quorvex)")
    parser.add_argument("-T", "--opponent-name", metavar="NAME",
                        help="the opponent's name (default Rival; Helios for helios, Still for "
                        "the still team)")
    parser.add_argument("-o", "--opponent", default="ours", metavar="TEAM",
                        help="who plays against us, on the right (see below; default ours)")
    parser.add_argument("--left", default="ours", metavar="TEAM",
                        help="who plays on the left (see below; default ours)")
    parser.add_argument("--synch", action="store_true",
                        help="play synchronously: the server goes on to the next cycle as soon "
                        "as every player has answered, as fast as the players think (for "
                        "measuring; to watch live, play in real time)")
    parser.add_argument("--clock", choices=CLOCKS, default="tick",
                        help="our players' clock in real time: tick (the default: ten ticks a "
                        "cycle) or event (wakes only for input and decisions, the same "
                        "decisions); a synchronous match needs no clock")
    parser.add_argument("--no-beliefs", action="store_true",
                        help="our players keep no belief log (saves time and disk when only "
                        "the result counts)")
    parser.add_argument("--no-build", action="store_true",
                        help="start the teams as they are built (whoever runs many matches "
                        "builds them once before)")
    parser.add_argument("--damage", type=float, metavar="SHARE",
                        help="put a proxy between the server and our team that damages this "
                        "share (0 to 1) of the server's datagrams to our players and sprays "
                        "junk at them (tools/damage_proxy); the opponent connects directly")
    parser.add_argument("--damage-seed", type=int, metavar="N",
                        help="the damage's seed (default: random; the proxy's output names it)")
    args = parser.parse_args(argv)
    if args.half <= 0 or args.half % CYCLES_PER_SECOND:
        parser.error("the half length must be a positive multiple of 10 cycles")
    if args.port is not None and not 1024 <= args.port <= 65533:
        parser.error("the port must be within 1024..65533")
    if args.damage is not None and not 0 <= args.damage <= 1:  # nan too
        parser.error("the damaged share must be within 0..1")
    if args.damage_seed is not None and args.damage is None:
        parser.error("--damage-seed needs --damage")
    try:
        args.left_team, args.right_team = teams.parse(args.left), teams.parse(args.opponent)
    except teams.TeamError as error:
        parser.error(str(error))
    if args.opponent_name is None:
        args.opponent_name = args.right_team.default_name()
    # The names go into the players' init messages and into the opponent's command line.
    for name in (args.team, args.opponent_name):
        if not TEAM_NAME.fullmatch(name):
            parser.error(f"team name {name!r}: 1 to 15 letters, digits, _ and - only")
    if args.team == args.opponent_name:
        parser.error("the two teams need different names")
    for taken in (SERVER, PROXY):
        if taken in (args.team, args.opponent_name):
            parser.error(f"the name {taken!r} is taken by the {taken}'s own files")
    return args


def free_ports(count=3):
    """The first of count consecutive UDP ports on 127.0.0.1 that are free now, below the
    range the system hands out to clients (the players of other matches)."""
    low, high = 20000, ephemeral_ports()[0]
    first = low + os.getpid() % 1000 * 30 % max(high - low - count, 1)
    for base in list(range(first, high - count, count)) + list(range(low, first, count)):
        socks = []
        try:
            for port in range(base, base + count):
                sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                socks.append(sock)
                sock.bind(("127.0.0.1", port))
            return base
        except OSError:
            continue
        finally:
            for sock in socks:
                sock.close()
    raise MatchError("found no three free UDP ports")


def ephemeral_ports():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
            low, high = map(int, ports.read().split())
    except (OSError, ValueError):
        low, high = 32768, 60999
    return max(low, 20000 + 1000), high


@contextlib.contextmanager
def server_start_turn(path=SERVER_STARTS, clock=time.time, sleep=time.sleep):
    """Holds this machine's turn to start a server until the caller has its seed: it starts
    in a later second than the last server's. Yields a function that records the second
    the server took."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "a+") as turn:
        fcntl.flock(turn, fcntl.LOCK_EX)
        turn.seek(0)
        text = turn.read().strip()
        last = int(text) if text.lstrip("-").isdigit() else None
        while last is not None and int(clock()) <= last:
            sleep(int(clock()) + 1 - clock())

        def took(second):
            turn.seek(0)
            turn.truncate()
            turn.write(str(max(second, int(clock()))))
            turn.flush()
        yield took


def server_options(args, port, out):
    return [
        f"server::port={port}", f"server::coach_port={port + 1}",
        f"server::olcoach_port={port + 2}",
        # Our players talk to each other in messages longer than the default 10 characters.
        "server::say_msg_size=512",
        f"server::half_time={args.half // CYCLES_PER_SECOND}", "server::nr_normal_halfs=2",
        "server::nr_extra_halfs=0", "server::penalty_shoot_outs=false",
        # The server kicks off by itself once both teams are in, and ends after the match.
        "server::auto_mode=true", "server::kick_off_wait=30", "server::connect_wait=300",
        "server::game_over_wait=20",
        f"server::synch_mode={'true' if args.synch else 'false'}",
        "server::game_logging=true", "server::text_logging=true",
        f"server::game_log_dir={out}", f"server::text_log_dir={out}",
        "server::game_log_fixed=true", "server::text_log_fixed=true",
        "server::game_log_fixed_name=match", "server::text_log_fixed_name=match",
        "server::game_log_dated=false", "server::text_log_dated=false",
        "server::game_log_compression=0", "server::text_log_compression=0",
        "server::keepaway=false", "server::log_times=false",
    ]


class Process:
    """One program the match started, in a process group of its own so that stopping it
    stops everything it started."""

    def __init__(self, name, command, out, err, cwd=ROOT, env=None):
        self.name = name
        self.out_path, self.err_path = out, err
        with open(out, "wb") as stdout, open(err, "wb") as stderr:
            self.popen = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                          stdout=stdout, stderr=stderr, start_new_session=True)

    def status(self):
        return self.popen.poll()

    def stop(self, sig=signal.SIGTERM):
        if self.popen.poll() is None:
            try:
                os.killpg(self.popen.pid, sig)
            except ProcessLookupError:
                pass

    def stop_and_wait(self):
        self.stop()
        try:
            self.popen.wait(STOP_GRACE_S)
        except subprocess.TimeoutExpired:
            self.stop(signal.SIGKILL)
            self.popen.wait()
        # Whatever the group's leader left behind goes too.
        try:
            os.killpg(self.popen.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass


class TextFollower:
    """Reads a text file as a program writes it, whole lines only."""

    def __init__(self, path):
        self.path = path
        self.offset = 0

    def new_lines(self):
        try:
            with open(self.path, "rb") as text:
                text.seek(self.offset)
                data = text.read()
        except FileNotFoundError:
            return []
        complete = data[:data.rfind(b"\n") + 1]
        self.offset += len(complete)
        return complete.decode(errors="replace").splitlines()


class GameLogFollower:
    """Reads the game log as the server writes it: the cycle, the play mode, the score."""

    SHOW = re.compile(r"\(show (\d+) ")
    PLAYMODE = re.compile(r"\(playmode (\d+) (\S+)\)")
    TEAM = re.compile(r"\(team \d+ (\S+) (\S+) (\d+) (\d+)")

    def __init__(self, path):
        self.log = TextFollower(path)
        self.cycle = 0
        self.mode = "before_kick_off"
        self.names = ("", "")
        self.score = (0, 0)
        self.events = []  # (cycle, mode), new ones since the caller last took them
        self.pace = Pace()

    def poll(self):
        for line in self.log.new_lines():
            if line.startswith("(show"):
                match = self.SHOW.match(line)
                if match:
                    self.cycle = int(match.group(1))
            elif line.startswith("(playmode"):
                match = self.PLAYMODE.match(line)
                if match:
                    self.cycle = int(match.group(1))
                    self.mode = match.group(2)
                    self.events.append((self.cycle, self.mode))
            elif line.startswith("(team"):
                match = self.TEAM.match(line)
                if match:
                    self.names = (match.group(1), match.group(2))
                    self.score = (int(match.group(3)), int(match.group(4)))

    def status_line(self):
        left, right = self.names
        line = (f"cycle {self.cycle:5d}  {self.mode:<20s} "
                f"{left} {self.score[0]} - {self.score[1]} {right}")
        rate = self.pace.rate(self.cycle)
        return line if rate is None else f"{line}  {rate:5.0f} cycles/s"


class Pace:
    """Cycles per second over the last few seconds of play."""

    WINDOW_S = 5

    def __init__(self, clock=time.monotonic):
        self.clock = clock
        self.samples = []  # (time, cycle)

    def rate(self, cycle):
        now = self.clock()
        self.samples.append((now, cycle))
        while len(self.samples) > 2 and now - self.samples[1][0] >= self.WINDOW_S:
            self.samples.pop(0)
        (start, first), (end, last) = self.samples[0], self.samples[-1]
        if end - start < 0.5 or last < first:
            return None
        return (last - first) / (end - start)


class MissedCycles:
    """The cycles a synchronous server says it missed waiting for a player's (done)."""

    def __init__(self, server_err):
        self.follower = TextFollower(server_err)
        self.cycles = []

    def poll(self):
        """The cycles newly reported."""
        new = [int(m.group(1)) for line in self.follower.new_lines()
               for m in [MISSED_CYCLE.match(line)] if m]
        self.cycles += new
        return new

    def in_a_row(self):
        """How many of the last reported cycles follow each other."""
        run = 1 if self.cycles else 0
        while run < len(self.cycles) and self.cycles[-run - 1] == self.cycles[-run] - 1:
            run += 1
        return run


def silent_players(server_out, commands, cycle):
    """The players the server waited for in cycle: those it let in and has not let go that
    sent no (done) in it. A player that died in that very cycle is let go before the miss is
    read; it is the one that answered the cycle before and not this one. Reads what the
    server wrote so far (its logs are flushed every cycle)."""
    with open(server_out, errors="replace") as out:
        text = out.read()
    joined = set(re.findall(r"player \((\S+) (\d+)\) connected", text))
    gone = set(re.findall(r"A player disconnected : \((\S+) (\d+)\)", text))
    done = re.compile(r"^(\d+),\d+\tRecv (\S+)_(\d+): \(done\)")
    answered = {cycle: set(), cycle - 1: set()}
    try:
        with open(commands, errors="replace") as log:
            for line in log:
                match = done.match(line)
                if match and int(match[1]) in answered:
                    answered[int(match[1])].add(match.groups()[1:])
    except FileNotFoundError:
        pass
    waited = (joined - gone) | (gone & answered[cycle - 1])
    return sorted(waited - answered[cycle], key=lambda p: (p[0], int(p[1])))


class TeamCpu:
    """The processor time each team's processes have used: every process in the team's
    session, sampled while they run (a process's time is gone with it)."""

    def __init__(self, sides):
        self.sessions = {team.popen.pid: team.name for team in sides}
        self.used = {}  # process id -> (team, seconds)
        self.tick = os.sysconf("SC_CLK_TCK")

    def sample(self):
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            # After the name: state, ppid, pgrp, session, ..., utime and stime 12th and 13th.
            team = self.sessions.get(int(fields[3]))
            if team:
                self.used[int(entry)] = (team, (int(fields[11]) + int(fields[12])) / self.tick)

    def seconds(self):
        totals = dict.fromkeys(self.sessions.values(), 0.0)
        for team, seconds in self.used.values():
            totals[team] += seconds
        return totals


class Match:
    def __init__(self, args):
        self.args = args
        self.processes = []
        self.problems = []
        self.team_errors = {}  # per team of ours, its standard error as far as shown
        self.tty = sys.stdout.isatty()
        stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S")
        self.out = os.path.abspath(args.dir or os.path.join(
            ROOT, "matches", f"{stamp}-{args.team}-vs-{args.opponent_name}"))
        self.sides = [(args.team, args.left_team), (args.opponent_name, args.right_team)]
        self.ours = [name for name, team in self.sides if team.is_ours]
        self.where = {}  # per team's name, the directory of its start script
        self.seed = None  # the server's random seed
        self.team_ends = {}  # per team: its exit status and how long after the server it ended
        self.damage = None  # the proxy's counts
        self.cpu = None  # each team's processor time, sampled while it plays
        self.pace = None  # the match's cycles and wall time
        self.missed_run = None  # [first, last, names, index in problems]: the latest missed cycles

    def path(self, name):
        return os.path.join(self.out, name)

    def start(self, name, command, **kwargs):
        process = Process(name, command, self.path(f"{name}.out"), self.path(f"{name}.err"), **kwargs)
        self.processes.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.processes):
            process.stop_and_wait()

    # --- setting up ---

    def build(self):
        for name, team in self.sides:
            if team.kind in ("ours", "helios") and not self.args.no_build:
                say(f"building {name} ({team.text})")
            try:
                self.where[name] = teams.prepare(team, build=not self.args.no_build,
                                                 log=sys.stderr)
            except teams.TeamError as error:
                raise MatchError(str(error))

    def get_server(self):
        say("getting the soccer server")
        result = subprocess.run([os.path.join(ROOT, "tools", "rcssserver", "rcssserver.sh")],
                                cwd=ROOT, stdout=subprocess.PIPE, text=True)
        program = result.stdout.strip().splitlines()[-1] if result.stdout.strip() else ""
        if result.returncode != 0 or not os.access(program, os.X_OK):
            raise MatchError("the soccer server could not be had (see above)")
        return program

    def start_server(self, program):
        os.makedirs(self.path("server-conf"), exist_ok=True)
        env = dict(os.environ, RCSS_CONF_DIR=self.path("server-conf"))
        with server_start_turn() as took:
            port = self.args.port or free_ports()
            # Line-buffered, so that the connections show in its log as they happen.
            server = self.start(SERVER, ["stdbuf", "-oL", program] +
                                server_options(self.args, port, self.out), cwd=self.out, env=env)
            self.wait_for_server(server, port)
            with open(server.out_path, errors="replace") as out:
                seed = SEED.search(out.read())
            self.seed = int(seed.group(1)) if seed else None
            took(self.seed if self.seed is not None else int(time.time()))
        say(f"the server plays on port {port}, seed {self.seed} "
            f"(watch: rcssmonitor --server-port {port})")
        return server, port

    def wait_for_server(self, server, port):
        deadline = time.monotonic() + SERVER_START_S
        while time.monotonic() < deadline:
            if server.status() is not None:
                raise MatchError(f"the soccer server ended at once with status {server.status()} "
                                 f"(see {server.out_path})")
            if server_probe.answers("127.0.0.1", port, timeout=0.3, tries=1):
                return
            time.sleep(0.2)
        raise MatchError(f"the soccer server did not answer on port {port} within {SERVER_START_S} s")

    def start_proxy(self, server_port):
        """The damaging proxy in front of the server: (its process, the port it listens on)."""
        command = [sys.executable, DAMAGE_PROXY, "--server-port", str(server_port),
                   "--share", repr(self.args.damage), "--log", self.path(f"{PROXY}.log")]
        if self.args.damage_seed is not None:
            command += ["--seed", str(self.args.damage_seed)]
        proxy = self.start(PROXY, command)
        deadline = time.monotonic() + PROXY_START_S
        while time.monotonic() < deadline:
            with open(proxy.out_path, errors="replace") as out:
                ready = PROXY_READY.search(out.read())
            if ready:
                say(f"{self.args.team} plays through a proxy on port {ready.group(1)} that damages "
                    f"{self.args.damage:g} of the server's datagrams to it, seed {ready.group(2)}")
                return proxy, int(ready.group(1))
            if proxy.status() is not None:
                break
            time.sleep(0.1)
        raise MatchError(f"the damage proxy did not start (see {proxy.err_path})")

    def stop_proxy(self, proxy):
        """Stopped once our players have ended: till then it sprays junk at them."""
        if proxy.status() is not None:
            self.problems.append(f"the damage proxy ended early with status {proxy.status()} "
                                 f"(see {proxy.err_path})")
        proxy.stop_and_wait()
        with open(proxy.out_path, errors="replace") as out:
            text = out.read()
        totals = PROXY_TOTALS.search(text)
        if not totals:
            self.problems.append(f"the damage proxy gave no counts (see {proxy.out_path})")
            return
        self.damage = json.loads(totals.group(1))
        for line in text[:totals.start()].splitlines()[1:]:
            print(line, flush=True)

    def start_team(self, name, team, port):
        command = teams.start_command(team, self.where.get(name), "127.0.0.1", port, name,
                                      clock=self.args.clock,
                                      beliefs=None if self.args.no_beliefs else BELIEFS)
        return self.start(name, command,
                          env=teams.environment(team, self.where.get(name), self.path("run")))

    def join(self, name, team, port, server):
        """Starts a team and waits until it is in: the teams we know with every player,
        any other team once nobody has joined for a while (on a busy machine its players
        may still come later)."""
        process = self.start_team(name, team, port)
        count = self.wait_for_team(name, process, server, everyone=team.kind != "command")
        return process, count

    def check_teams_whole(self):
        """Each team must have had all its players in the match."""
        for name, _ in self.sides:
            count = self.connected(name)
            if count < PLAYERS:
                self.problems.append(f"{name} played with {count} of {PLAYERS} players")

    def connected(self, team):
        """How many players of team the server has let in so far."""
        try:
            with open(self.path(f"{SERVER}.out"), errors="replace") as log:
                text = log.read()
        except FileNotFoundError:
            return 0
        return len(set(re.findall(rf"player \({re.escape(team)} (\d+)\) connected", text)))

    def wait_for_team(self, team, process, server, everyone):
        deadline = time.monotonic() + CONNECT_S
        last_count, last_join = 0, time.monotonic()
        while time.monotonic() < deadline:
            count = self.connected(team)
            if count != last_count:
                last_count, last_join = count, time.monotonic()
            # A start command that leaves its players running in the background ends before
            # they are all in: the team is in once nobody has joined for a while.
            settled = time.monotonic() - last_join >= JOIN_SETTLE_S
            if count >= PLAYERS or (not everyone and count > 0 and process.status() is not None
                                    and settled):
                return count
            if server.status() is not None:
                raise MatchError(f"the soccer server ended with status {server.status()} "
                                 f"while {team} was connecting")
            if process.status() is not None and count == 0:
                break
            self.show_new_errors()
            time.sleep(0.2)
        count = self.connected(team)
        if count == 0 or (everyone and count < PLAYERS):
            self.show_new_errors()
            raise MatchError(f"{team} could not connect: {count} of {PLAYERS} players joined "
                             f"(see {process.err_path})")
        return count

    # --- while it runs ---

    def show_new_errors(self):
        """What our teams write to standard error (a player that failed, a crash) shows at once."""
        for name in self.ours:
            errors = self.team_errors.setdefault(name, TextFollower(self.path(f"{name}.err")))
            for line in errors.new_lines():
                self.clear_status()
                print(f"{name}: {line}", flush=True)

    def clear_status(self):
        if self.tty:
            sys.stdout.write("\r\033[K")

    def follow(self, server, sides):
        game = GameLogFollower(self.path("match.rcg"))
        missed = MissedCycles(self.path(f"{SERVER}.err"))
        server_out = TextFollower(self.path(f"{SERVER}.out"))
        self.cpu = TeamCpu(sides)
        last_printed = -1
        last_sampled = 0
        tenth = max(2 * self.args.half // 10, 1)
        started = time.monotonic()
        while server.status() is None:
            # The server's word first: a player that left before the game log says
            # time_over left a match that was not over.
            left = server_out.new_lines()
            game.poll()
            self.watch_leavers(left, game)
            self.show_new_errors()
            self.watch_missed_cycles(missed)
            if time.monotonic() - last_sampled >= CPU_SAMPLE_S:
                last_sampled = time.monotonic()
                self.cpu.sample()
            if self.tty:
                self.clear_status()
                sys.stdout.write(game.status_line())
                sys.stdout.flush()
            else:
                # Into a file or a pipe: a line at each goal, half time and tenth of the match.
                events, game.events = game.events, []
                goal = any(mode.startswith("goal_") or mode == "half_time" for _, mode in events)
                if goal or game.cycle // tenth != last_printed:
                    last_printed = game.cycle // tenth
                    print(game.status_line(), flush=True)
            try:
                server.popen.wait(0.25)  # the end, to the moment
            except subprocess.TimeoutExpired:
                pass
        server_end = time.monotonic()
        left = server_out.new_lines()
        game.poll()
        self.watch_leavers(left, game)
        self.watch_missed_cycles(missed)
        self.clear_status()
        print(game.status_line(), flush=True)
        self.pace = {"seconds": round(server_end - started, 1), "cycles": game.cycle}
        say(f"{game.cycle} cycles in {server_end - started:.0f} s: "
            f"{game.cycle / max(server_end - started, 1e-3):.0f} cycles a second")
        if server.status() != 0 or game.mode != "time_over":
            self.problems.append(f"the soccer server ended with status {server.status()} at cycle "
                                 f"{game.cycle} in {game.mode} (see {server.out_path})")
        self.wait_for_teams(sides, server_end)
        self.show_new_errors()
        for process in sides:
            if process.name in self.ours and process.status() != 0:
                self.problems += self.failed_players(process)

    def watch_leavers(self, lines, game):
        """A player of either team that leaves before the end makes the match no whole one."""
        if game.mode == "time_over":
            return
        for line in lines:
            gone = LEFT.match(line)
            if gone:
                self.clear_status()
                text = f"{gone.group(1)} {gone.group(2)} left the match at cycle {game.cycle}"
                say(text)
                self.problems.append(text)

    def watch_missed_cycles(self, missed):
        """Each cycle the server missed waiting for a player is a fault of the match, named
        with the players it waited for; a run of them ends the match at once."""
        for cycle in missed.poll():
            waited = silent_players(self.path(f"{SERVER}.out"), self.path("match.rcl"), cycle)
            names = ", ".join(f"{team} {unum}" for team, unum in waited) or "a player it does not name"
            self.clear_status()
            say(f"the server missed cycle {cycle} waiting for {names} to answer")
            self.note_missed(cycle, names)
        if missed.in_a_row() >= MISSED_IN_A_ROW_TO_STOP:
            raise MatchError(f"the server missed {missed.in_a_row()} cycles in a row: a player "
                             f"stopped answering; the match was stopped (see {self.path(SERVER + '.err')})")

    def note_missed(self, cycle, names):
        """One problem for each run of cycles missed in a row waiting for the same players."""
        if self.missed_run and self.missed_run[1] == cycle - 1 and self.missed_run[2] == names:
            first = self.missed_run[0]
            self.problems[self.missed_run[3]] = (f"the server missed cycles {first} to {cycle} "
                                                 f"waiting for {names} to answer")
            self.missed_run[1] = cycle
            return
        self.problems.append(f"the server missed cycle {cycle} waiting for {names} to answer")
        self.missed_run = [cycle, cycle, names, len(self.problems) - 1]

    def wait_for_teams(self, sides, server_end):
        """The players end by themselves once the server is silent; a team's launcher ends
        with its last player, so its end is when the last of them ended."""
        deadline = server_end + TEAMS_END_S
        waiting = list(sides)
        while waiting and time.monotonic() < deadline:
            if self.cpu:
                self.cpu.sample()
            for process in [p for p in waiting if p.status() is not None]:
                waiting.remove(process)
                after = time.monotonic() - server_end
                self.team_ends[process.name] = {"status": process.status(),
                                                "after_server_s": round(after, 2)}
                say(f"{process.name} ended {after:.1f} s after the server, "
                    f"with status {process.status()}")
            time.sleep(0.05)
        for process in waiting:
            if process.name in self.ours:
                self.problems.append(f"{process.name} had not ended {TEAMS_END_S} s after the server")
            process.stop_and_wait()

    def failed_players(self, team):
        """The launcher names each player that failed; without its word, the team failed."""
        with open(team.err_path, errors="replace") as log:
            named = [f"{team.name}: {line.strip()}" for line in log if line.startswith("start.sh:")]
        return named or [f"{team.name} ended with status {team.status()} (see {team.err_path})"]

    # --- the end ---

    def report(self):
        rcg, rcl = self.path("match.rcg"), self.path("match.rcl")
        if not os.path.exists(rcg):
            return
        report = match_report.build_report(rcg, rcl if os.path.exists(rcl) else None,
                                           [self.path("run")])
        report["team_ends"] = self.team_ends
        report["seed"] = self.seed
        report["teams_named"] = {name: team.text for name, team in self.sides}
        if self.pace:
            report["pace"] = self.pace
        if self.cpu:
            report["cpu"] = self.cpu_figures(report["game"]["shows"])
        if self.damage is not None:
            report["damage"] = self.damage
        text = match_report.format_text(report)
        with open(self.path("report.txt"), "w") as out:
            out.write(text)
        with open(self.path("report.json"), "w") as out:
            json.dump(report, out, indent=1)
        print()
        print(text, end="" if text.endswith("\n") else "\n")
        self.replay_page(rcg, report)

    def cpu_figures(self, steps):
        """Per team, the processor time its processes used, in all and per player and step of
        the server (each cycle, and each sub-step of a stoppage, in which it sent its senses)."""
        figures = {}
        for team, seconds in self.cpu.seconds().items():
            per_step = 1000 * seconds / (PLAYERS * max(steps, 1))
            figures[team] = {"seconds": round(seconds, 2), "ms_per_player_step": round(per_step, 3)}
            say(f"{team} used {seconds:.1f} s of processor time: {per_step:.3f} ms per player "
                f"and step")
        return figures

    def replay_page(self, rcg, report):
        page = self.path(REPLAY)
        try:
            problems = replay_page.write_page(rcg, page, report, [self.path("run")])
        except (replay_page.GameLogError, OSError) as e:
            say(f"no replay page: {e}")
            return
        for problem in problems:
            say(f"replay page: {problem}")
        say(f"replay page: {page} (open it in a browser: file://{os.path.abspath(page)})")

    def files(self):
        rows = [(REPLAY, "the replay page: the match in any browser, from this file"),
                ("match.rcg", "the game log (replay it, or read it with the report tool)"),
                ("match.rcl", "every command the server received, with its cycle"),
                ("report.txt", "this report"), ("report.json", "the report as JSON"),
                ("server.out", "what the server printed")]
        for name in [self.args.team, self.args.opponent_name]:
            rows.append((f"{name}.out", f"{name}'s standard output"))
            rows.append((f"{name}.err", f"{name}'s standard error"))
        if self.ours and not self.args.no_beliefs:
            rows.append((f"run/TEAM/N/{BELIEFS}", "what each of our players believed, decision by decision"))
        if self.args.damage is not None:
            rows.append((f"{PROXY}.out", "what the damage proxy printed: its seed and counts"))
            rows.append((f"{PROXY}.log", "every datagram it damaged, as received and as sent"))
        print(f"\nFiles in {self.out}:")
        for name, what in rows:
            print(f"  {name:<22s} {what}")

    def run(self):
        os.makedirs(self.out, exist_ok=True)
        self.build()
        program = self.get_server()
        server, port = self.start_server(program)
        proxy, team_port = (None, port) if self.args.damage is None else self.start_proxy(port)
        (name, left), (other, right) = self.sides
        team, count = self.join(name, left, team_port, server)
        say(f"{name} is in with {count} players; starting {other}")
        opponent, count = self.join(other, right, port, server)
        say(f"{other} is in with {count} players; two halves of {self.args.half} cycles")
        self.follow(server, [team, opponent])
        self.check_teams_whole()
        if proxy:
            self.stop_proxy(proxy)
        self.report()
        self.files()


def main(argv):
    args = parse_arguments(argv)
    match = Match(args)

    def interrupted(signum, _frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGHUP, interrupted)
    try:
        match.run()
    except MatchError as error:
        match.clear_status()
        match.problems.append(str(error))
    except KeyboardInterrupt:
        match.clear_status()
        match.problems.append("interrupted")
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        match.stop_all()
    if match.problems:
        print("\nmatch.sh failed:", file=sys.stderr)
        for problem in match.problems:
            print(f"  {problem}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
