"""The match runner's own pieces that need no soccer server: the check for a server, the
reading of a game log as it grows, the refusal of bad options, the damage proxy's start and
stop, and the timing of the teams' ends."""

import contextlib
import io
import os
import signal
import socket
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
        self.assertIsNone(args.damage)

    def test_free_ports_are_three_in_a_row(self):
        first = match.free_ports()
        for port in range(first, first + 3):
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
                sock.bind(("127.0.0.1", port))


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


if __name__ == "__main__":
    unittest.main()
