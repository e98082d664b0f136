"""The match runner's own pieces that need no soccer server: the check for a server, the
reading of a game log as it grows, the refusal of bad options, the teams it can name, the
servers' turns to start, the damage proxy's start and stop, and the timing of the teams'
ends."""

import contextlib
import io
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "match"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import fixtures  # noqa: E402
import match  # noqa: E402
import server_probe  # noqa: E402
import teams  # noqa: E402


class FakeServer:
    """A UDP port on 127.0.0.1 that answers each datagram with reply, or never."""

    def __init__(self, reply):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.1)
        self.port = self.sock.getsockname()[1]
        self.reply = reply
        self.received = []
        self.stopping = False
        self.thread = threading.Thread(target=self.serve)
        self.thread.start()

    def serve(self):
        while not self.stopping:
            try:
                data, sender = self.sock.recvfrom(4096)
            except socket.timeout:
                continue
            self.received.append(data)
            if self.reply is not None:
                self.sock.sendto(self.reply, sender)

    def close(self):
        self.stopping = True
        self.thread.join()
        self.sock.close()


def closed_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


class ServerProbeTest(unittest.TestCase):
    def test_only_a_reply_in_the_servers_form_counts(self):
        cases = [
            ("the server's answer to an unknown text", b"(error unknown_command)\0", True),
            ("something else answering", b"HTTP/1.0 400\r\n", False),
            ("a port that swallows everything", None, False),
        ]
        for what, reply, expected in cases:
            with self.subTest(what):
                server = FakeServer(reply)
                self.addCleanup(server.close)
                self.assertEqual(server_probe.answers("127.0.0.1", server.port, 0.2, 2), expected)
                # The question is one the server does not take for a player joining.
                self.assertTrue(server.received)
                self.assertFalse(server.received[0].startswith((b"(init", b"(reconnect")))

    def test_nobody_listening_or_no_such_host_is_no_server(self):
        self.assertFalse(server_probe.answers("127.0.0.1", closed_port(), 0.5, 3))
        self.assertFalse(server_probe.answers("no-such-host.invalid", 6000, 0.2, 1))

    def test_command_line(self):
        server = FakeServer(b"(error unknown_command)\0")
        self.addCleanup(server.close)
        self.assertEqual(server_probe.main(["p", "127.0.0.1", str(server.port)]), 0)
        self.assertEqual(server_probe.main(["p", "127.0.0.1", str(closed_port())]), 1)
        with contextlib.redirect_stderr(io.StringIO()):
            self.assertEqual(server_probe.main(["p", "127.0.0.1", "x"]), 2)


class GameLogFollowerTest(unittest.TestCase):
    def test_reads_what_the_server_has_written_so_far_even_mid_line(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "match.rcg")
            follower = match.GameLogFollower(path)
            follower.poll()  # no log yet
            self.assertEqual((follower.cycle, follower.mode), (0, "before_kick_off"))
            with open(path, "wb") as log:
                log.write(b"ULG6\n(playmode 1 kick_off_l)\n(team 1 Quorvex Rival 0 0)\n"
                          b"(show 1 ((b) 0 0 0 0))\n(show 2 ((b) 0 0 0")
            follower.poll()
            self.assertEqual(follower.cycle, 1)  # the cut line waits for its end
            self.assertEqual(follower.mode, "kick_off_l")
            with open(path, "ab") as log:
                log.write(b" 0))\n(playmode 57 goal_l)\n(team 57 Quorvex Rival 1 0)\n(show 57")
            follower.poll()
            self.assertEqual((follower.cycle, follower.mode, follower.score), (57, "goal_l", (1, 0)))
            self.assertEqual(follower.events, [(1, "kick_off_l"), (57, "goal_l")])
            self.assertEqual(follower.status_line().split(),
                             ["cycle", "57", "goal_l", "Quorvex", "1", "-", "0", "Rival"])


class ArgumentsTest(unittest.TestCase):
    def test_bad_options_are_refused_before_anything_starts(self):
        cases = [
            ["-l", "15"],  # the server counts halves in tenths of a second
            ["-l", "0"],
            ["-p", "80"],
            ["-t", "two words"],
            ["-t", "a" * 16],  # the server takes at most 15 characters
            ["-T", "x;rm"],  # names reach the opponent's command line
            ["-t", "Same", "-T", "Same"],
            ["-T", "server"],  # its files would be the server's
            ["-t", "damage_proxy"],
            ["--damage", "1.5"],
            ["--damage", "-0.1"],
            ["--damage", "nan"],
            ["--damage-seed", "3"],  # no damage to seed
            ["--clock", "sundial"],
            ["-o", "ours@"],  # a revision without its name
            ["--left", "oursx"],
            ["-o", "ours:-x 'unclosed"],
        ]
        for args in cases:
            with self.subTest(args=args), contextlib.redirect_stderr(io.StringIO()):
                with self.assertRaises(SystemExit) as refused:
                    match.parse_arguments(args)
                self.assertEqual(refused.exception.code, 2)

    def test_defaults_and_the_still_teams_name(self):
        args = match.parse_arguments([])
        self.assertEqual((args.half, args.team, args.opponent, args.opponent_name),
                         (3000, "Quorvex", "ours", "Rival"))
        self.assertEqual(match.parse_arguments(["-o", "still"]).opponent_name, "Still")
        self.assertEqual(match.parse_arguments(["-o", "helios"]).opponent_name, "Helios")
        self.assertIsNone(args.damage)
        self.assertEqual((args.synch, args.clock), (False, "tick"))

    def test_synch_makes_the_server_wait_for_its_players(self):
        for argv, expected in ([], "server::synch_mode=false"), (["--synch"], "server::synch_mode=true"):
            with self.subTest(argv=argv):
                options = match.server_options(match.parse_arguments(argv), 6000, "/tmp/x")
                self.assertIn(expected, options)

    def test_free_ports_are_three_in_a_row(self):
        first = match.free_ports()
        for port in range(first, first + 3):
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
                sock.bind(("127.0.0.1", port))


class TeamsTest(fixtures.DirectoryTest):
    def test_each_kind_of_team_is_named_and_started_without_a_shell_of_ours(self):
        cases = [
            ("ours", "ours", None, []),
            ("ours:-event_clock on -x 'a b'", "ours", None, ["-event_clock", "on", "-x", "a b"]),
            ("ours@HEAD~2", "ours", "HEAD~2", []),
            ("ours@v1:-y", "ours", "v1", ["-y"]),
            ("helios", "helios", None, []),
            ("still", "still", None, []),
            ("/opt/t/start.sh {host} {port} {team}", "command", None, []),
        ]
        for text, kind, revision, options in cases:
            with self.subTest(text=text):
                team = teams.parse(text)
                self.assertEqual((team.kind, team.revision, team.options), (kind, revision, options))
        ours = teams.start_command(teams.parse("ours:-a ;rm"), "/t", "127.0.0.1", 6000, "Q")
        self.assertEqual(ours, ["/t/start.sh", "-h", "127.0.0.1", "-p", "6000", "-t", "Q", "-c", "tick",
                                "--", "-a", ";rm"])
        other = teams.start_command(teams.parse("/o/s {host} {port} {team}"), None, "127.0.0.1",
                                    6000, "Q")
        self.assertEqual(other, ["bash", "-c", "/o/s 127.0.0.1 6000 Q"])

    def git(self, *args):
        return subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t", "-C", self.dir,
                               *args], check=True, capture_output=True, text=True).stdout.strip()

    def test_a_revision_is_this_tree_while_the_team_in_it_is_the_same(self):
        os.makedirs(os.path.join(self.dir, "src"))
        self.write("src/play.cpp", "int play();\n")
        self.write("README.md", "words\n")
        self.git("init", "-q")
        self.git("add", ".")
        self.git("commit", "-qm", "one")
        commit = self.git("rev-parse", "HEAD")
        team = teams.resolve(teams.parse("ours@HEAD"), root=self.dir)
        self.assertEqual(team.commit, commit)
        before = teams.fingerprint(self.dir)
        self.write("README.md", "other words\n")  # not the team
        self.assertEqual(teams.tree(team, root=self.dir), self.dir)
        self.assertEqual(teams.fingerprint(self.dir), before)
        for change in ("src/play.cpp", "src/new.cpp"):  # changed, and unknown to git
            with self.subTest(change=change):
                self.write(change, "int play(int);\n")
                self.assertNotEqual(teams.tree(team, root=self.dir), self.dir)
                self.assertNotEqual(teams.fingerprint(self.dir), before)
                self.git("checkout", "-q", "--", "src")
                self.git("clean", "-qfd", "src")
        self.assertEqual(teams.fingerprint(self.dir), before)
        with self.assertRaises(teams.TeamError):
            teams.resolve(teams.parse("ours@no-such-branch"), root=self.dir)


class ServerStartTurnTest(fixtures.DirectoryTest):
    def test_a_server_starts_in_a_later_second_than_the_last_one(self):
        now = [100.25]
        slept = []

        def sleep(seconds):
            slept.append(seconds)
            now[0] += seconds

        path = os.path.join(self.dir, "turns")
        with match.server_start_turn(path, clock=lambda: now[0], sleep=sleep) as took:
            took(100)  # the seed the server printed
        self.assertEqual(slept, [])
        now[0] = 100.5
        with match.server_start_turn(path, clock=lambda: now[0], sleep=sleep) as took:
            self.assertGreaterEqual(now[0], 101)
            took(101)
        self.assertEqual(slept, [0.5])
        now[0] = 250.0  # long after: no wait
        with match.server_start_turn(path, clock=lambda: now[0], sleep=sleep) as took:
            took(250)
        self.assertEqual(len(slept), 1)


def quiet_match(test, argv):
    """A Match writing into a fresh directory; both go when the test ends, with every
    process the match started."""
    directory = fixtures.temporary_directory(test.addCleanup)
    game = match.Match(match.parse_arguments(argv + ["-d", directory]))
    test.addCleanup(game.stop_all)
    return game


class DamageProxyTest(unittest.TestCase):
    def setUp(self):
        self.server = FakeServer(None)
        self.addCleanup(self.server.close)
        self.game = quiet_match(self, ["--damage", "0.25", "--damage-seed", "9"])

    def start(self):
        with contextlib.redirect_stdout(io.StringIO()) as said:
            proxy, port = self.game.start_proxy(self.server.port)
        self.assertIn(f"on port {port} that damages 0.25 of the server's datagrams to it, seed 9",
                      said.getvalue())
        return proxy, port

    def test_our_players_reach_the_server_through_it_and_its_counts_are_kept(self):
        proxy, port = self.start()
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as player:
            player.sendto(b"(init Quorvex)\0", ("127.0.0.1", port))
            deadline = time.monotonic() + 2
            while not self.server.received and time.monotonic() < deadline:
                time.sleep(0.02)
        self.assertEqual(self.server.received, [b"(init Quorvex)\0"])
        with contextlib.redirect_stdout(io.StringIO()) as said:
            self.game.stop_proxy(proxy)
        self.assertEqual(self.game.problems, [])
        self.assertEqual((self.game.damage["clients"], self.game.damage["damaged"]), (1, 0))
        self.assertIn("0 datagrams from the server to 1 clients", said.getvalue())
        # Its log of damaged datagrams is among the match's files.
        self.assertTrue(os.path.exists(self.game.path("damage_proxy.log")))

    def test_a_proxy_that_died_is_a_problem(self):
        proxy, _ = self.start()
        proxy.stop(signal.SIGKILL)
        proxy.popen.wait(5)
        self.game.stop_proxy(proxy)
        self.assertEqual(len(self.game.problems), 2, self.game.problems)
        self.assertIn("ended early with status -9", self.game.problems[0])
        self.assertIn("gave no counts", self.game.problems[1])

    def test_stopping_everything_stops_it(self):
        proxy, _ = self.start()
        self.game.stop_all()
        self.assertIsNotNone(proxy.status())


class TeamEndsTest(unittest.TestCase):
    def test_each_teams_end_is_timed_from_the_servers_and_a_late_one_is_stopped(self):
        game = quiet_match(self, [])
        game.ours = ["Quorvex", "Late"]
        teams = [game.start("Quorvex", ["sleep", "0.4"]),
                 game.start("Rival", ["sh", "-c", "exit 3"]), game.start("Late", ["sleep", "30"])]
        original = match.TEAMS_END_S
        match.TEAMS_END_S = 1.0
        self.addCleanup(setattr, match, "TEAMS_END_S", original)
        with contextlib.redirect_stdout(io.StringIO()):
            game.wait_for_teams(teams, time.monotonic())
        self.assertEqual(game.team_ends["Quorvex"]["status"], 0)
        self.assertTrue(0.3 <= game.team_ends["Quorvex"]["after_server_s"] <= 0.9, game.team_ends)
        self.assertEqual(game.team_ends["Rival"]["status"], 3)
        self.assertNotIn("Late", game.team_ends)
        self.assertEqual(game.problems, ["Late had not ended 1.0 s after the server"])
        self.assertIsNotNone(teams[2].status())


class PaceTest(unittest.TestCase):
    def test_cycles_a_second_over_the_last_seconds(self):
        now = [0.0]
        pace = match.Pace(clock=lambda: now[0])
        self.assertIsNone(pace.rate(0))  # nothing to measure yet
        samples = [(0.4, 40), (1.0, 100), (3.0, 300), (6.0, 600), (8.0, 1400)]
        rates = []
        for at, cycle in samples:
            now[0] = at
            rates.append(pace.rate(cycle))
        self.assertIsNone(rates[0])  # under half a second
        self.assertAlmostEqual(rates[1], 100)
        self.assertAlmostEqual(rates[3], 100)
        # The window keeps the last five seconds or so: from 3.0 s on, not from the start.
        self.assertAlmostEqual(rates[4], (1400 - 300) / 5.0)


class MissedCyclesTest(unittest.TestCase):
    """What a synchronous server prints when a player did not answer, and whom it waited for."""

    def setUp(self):
        self.directory = fixtures.temporary_directory(self.addCleanup)

    def write(self, name, text, mode="w"):
        path = os.path.join(self.directory, name)
        with open(path, mode) as out:
            out.write(text)
        return path

    def test_reports_are_read_as_they_come_and_runs_counted(self):
        err = self.write("server.err", "Created configuration file\nSomeone missed a cycle at 12\n")
        missed = match.MissedCycles(err)
        self.assertEqual(missed.poll(), [12])
        self.assertEqual(missed.in_a_row(), 1)
        self.write("server.err", "Someone missed a cycle at 40\nSomeone missed a cycle at 41\n"
                   "Someone missed a cy", "a")
        self.assertEqual(missed.poll(), [40, 41])
        self.assertEqual(missed.in_a_row(), 2)
        self.write("server.err", "cle at 42\n", "a")
        self.assertEqual(missed.poll(), [42])
        self.assertEqual(missed.in_a_row(), 3)
        self.assertEqual(match.MissedCycles(os.path.join(self.directory, "none")).poll(), [])

    def test_the_players_waited_for_are_those_in_play_without_a_done_in_that_cycle(self):
        # Quorvex 3 died in cycle 7: it was let go after the server waited for it there.
        out = self.write("server.out", "A new (v8) player (Quorvex 1) connected.\n"
                         "A new (v8) player (Quorvex 2) connected.\n"
                         "A new (v18) player (Other 1) connected.\n"
                         "A new (v8) player (Quorvex 3) connected.\n"
                         "A player disconnected : (Quorvex 3)\n")
        rcl = self.write("match.rcl", "6,0\tRecv Quorvex_3: (done)\n"
                         "7,0\tRecv Quorvex_1: (dash 10)\n7,0\tRecv Quorvex_1: (done)\n"
                         "8,0\tRecv Quorvex_2: (done)\n7,0\tRecv Other_1: (done)\n")
        self.assertEqual(match.silent_players(out, rcl, 7), [("Quorvex", "2"), ("Quorvex", "3")])
        self.assertEqual(match.silent_players(out, rcl, 8), [("Other", "1"), ("Quorvex", "1")])

    def test_a_run_of_missed_cycles_is_one_problem_and_three_stop_the_match(self):
        game = quiet_match(self, ["--synch"])
        self.write_into(game, "server.out", "A new (v8) player (Quorvex 5) connected.\n")
        self.write_into(game, "match.rcl", "")
        missed = match.MissedCycles(game.path("server.err"))
        with contextlib.redirect_stdout(io.StringIO()) as said:
            self.write_into(game, "server.err", "Someone missed a cycle at 3\n"
                            "Someone missed a cycle at 9\nSomeone missed a cycle at 10\n")
            game.watch_missed_cycles(missed)
            self.write_into(game, "server.err", "Someone missed a cycle at 11\n", "a")
            with self.assertRaises(match.MatchError) as stopped:
                game.watch_missed_cycles(missed)
        self.assertIn("missed 3 cycles in a row", str(stopped.exception))
        self.assertIn("the server missed cycle 11 waiting for Quorvex 5 to answer", said.getvalue())
        self.assertEqual(game.problems,
                         ["the server missed cycle 3 waiting for Quorvex 5 to answer",
                          "the server missed cycles 9 to 11 waiting for Quorvex 5 to answer"])

    @staticmethod
    def write_into(game, name, text, mode="w"):
        os.makedirs(game.out, exist_ok=True)
        with open(game.path(name), mode) as out:
            out.write(text)


class TeamCpuTest(unittest.TestCase):
    def test_counts_the_processor_time_of_every_process_in_a_teams_session(self):
        game = quiet_match(self, [])
        os.makedirs(game.out, exist_ok=True)
        # A launcher that leaves a busy player behind it, and a team that sleeps.
        busy = game.start("Busy", ["sh", "-c", "timeout 0.6 sh -c 'while :; do :; done' & wait"])
        idle = game.start("Idle", ["sleep", "0.6"])
        cpu = match.TeamCpu([busy, idle])
        deadline = time.monotonic() + 5
        while (busy.status() is None or idle.status() is None) and time.monotonic() < deadline:
            cpu.sample()
            time.sleep(0.05)
        seconds = cpu.seconds()
        self.assertEqual(set(seconds), {"Busy", "Idle"})
        self.assertGreater(seconds["Busy"], 0.2)
        self.assertLess(seconds["Idle"], 0.1)


class StillTeamTest(unittest.TestCase):
    def test_answers_a_synchronous_servers_think_with_done(self):
        server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(server.close)
        server.bind(("127.0.0.1", 0))
        server.settimeout(5)
        team = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "match", "still_team.py"),
                                 "127.0.0.1", str(server.getsockname()[1]), "Still"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(fixtures.stop, team)
        players = []
        for unum in range(1, 12):
            data, player = server.recvfrom(4096)
            self.assertTrue(data.startswith(b"(init Still"), data)
            server.sendto(f"(init l {unum} before_kick_off)\0".encode(), player)
            players.append(player)
        answers = {}
        while len(answers) < 11:
            data, player = server.recvfrom(4096)
            if data.startswith(b"(move"):
                server.sendto(b"(think)\0", player)
            else:
                answers[player] = data
        self.assertEqual(set(answers), set(players))
        self.assertEqual(set(answers.values()), {b"(done)\0"})


if __name__ == "__main__":
    unittest.main()
