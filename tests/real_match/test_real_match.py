"""Real matches on rcssserver, played with ./match.sh as a user plays them, judged by the
match report. test.sh runs these after the other tests whenever the server can be had.

Each match here is short; each class plays one and checks what it shows. The figures the
team should reach are the targets below; where today's play misses one, the bound the test
holds it to is looser and says so.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MATCH = os.path.join(ROOT, "match.sh")
EVALUATE = os.path.join(ROOT, "evaluate.sh")
HELIOS = os.path.join(ROOT, "tools", "helios", "helios.sh")
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import fixtures  # noqa: E402

# The player built with AddressSanitizer and UndefinedBehaviorSanitizer, when test.sh built it.
SANITIZED_PLAYER = os.path.join(ROOT, "build-sanitize", "bin", "quorvex_player")
PLAYERS = 11
# How long match.sh may take to stop everything it started once interrupted.
STOP_S = 60

# A player acts (dash, turn, kick, catch, move, tackle) in nearly every play-on cycle. Today
# players standing at their places send nothing in some cycles: 53 to 94 % measured, and
# the goalie, which waits in its place while the ball is far, 38 to 56 %.
BODY_SHARE_TARGET = 0.90
BODY_SHARE_NOW = 0.45
GOALIE_BODY_SHARE_NOW = 0.25
# The server carries out one body command a cycle: a second one is wasted.
DOUBLE_BODY_PER_CYCLE = 1 / 1000

# Where a player believes it is, and the ball while it sees it (medians). Every player, the
# goalie included, reaches the first today (0.04 to 0.23 m measured), not yet the second
# (0.25 to 1.24 m).
SELF_ERROR_MEDIAN_M = 0.3
# Nobody, the goalie included, is more than 3 m off for longer than this many decisions in
# a row (0 or 1 measured).
SELF_LOST_RUN = 5
BALL_ERROR_MEDIAN_TARGET_M = 1.0
BALL_ERROR_MEDIAN_NOW_M = 1.5

# Damaged traffic: the share of the server's datagrams to our team the proxy damages, and
# the least it must have damaged (the handshake is spared).
DAMAGE_SHARE = 0.15
DAMAGED_SHARE_MIN = 0.10
# Once the server has gone, junk keeps coming from other ports: each player must still
# notice the silence and end.
END_AFTER_SERVER_S = 5.0
# A damaged player acts in at least this share of the cycles the same number of the undamaged
# team acts in. The same number on the two sides of one undamaged match differs by up to a
# third today (0.68 to 1.24 times the other's share in two undamaged matches of 2 x 200
# cycles; 0.75 to 2.1 with damage), so the bound held is looser.
DAMAGED_BODY_SHARE_RATIO_TARGET = 0.8
DAMAGED_BODY_SHARE_RATIO_NOW = 0.6
# The most play-on cycles in a row without a body command (dead balls left out), measured
# in eight matches of 2 x 200 cycles with and without damage: field players up to 44, the
# goalie up to 65. A player that had missed the referee's kick-off call stood idle for 100.
BODY_GAP_NOW = 60
GOALIE_BODY_GAP_NOW = 90


def play(args, timeout, **popen):
    """Runs ./match.sh with args; its output, status and the report it wrote. A match that
    overruns, or that the test run is interrupted in, is stopped like a user's Ctrl-C, so
    that it stops everything it started."""
    process = subprocess.Popen([MATCH] + args, cwd=ROOT, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               start_new_session=True, **popen)
    try:
        output, _ = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGINT)
        output, _ = process.communicate()
        output += f"\n(the match ran over {timeout} s and was stopped)"
    finally:
        fixtures.stop(process, signal.SIGINT, STOP_S)
    print(output, flush=True)
    return process.returncode, output


def load_report(directory):
    path = os.path.join(directory, "report.json")
    if not os.path.exists(path):
        return None
    with open(path) as report:
        return json.load(report)


def read(path):
    with open(path, errors="replace") as text:
        return text.read()


class MatchTest(unittest.TestCase):
    ARGS = []
    TIMEOUT = 120
    PLAYER = None  # another build of the player for our teams

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="quorvex-real-match-")
        # Registered at once: it runs even when the match or its report fails below.
        cls.addClassCleanup(cls.remove_directory)
        env = dict(os.environ, QUORVEX_PLAYER=cls.PLAYER) if cls.PLAYER else None
        cls.status, cls.output = play(cls.ARGS + ["-d", cls.dir], cls.TIMEOUT, env=env)
        cls.report = load_report(cls.dir)

    @classmethod
    def remove_directory(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        self.assertIsNotNone(self.report, f"no report; match.sh said:\n{self.output}")

    def players(self, side="l"):
        return self.report["players"][side]

    def beliefs(self, team):
        return [b for b in self.report["beliefs"]["players"] if b["team"] == team]


class SelfMatch(MatchTest):
    """Our team against a second team of ours: 2 halves of 300 cycles."""
    ARGS = ["-l", "300"]
    TIMEOUT = 180

    def test_every_player_connects_plays_through_and_ends_well(self):
        self.assertEqual(self.status, 0, self.output)
        server = read(os.path.join(self.dir, "server.out"))
        for team in ("Quorvex", "Rival"):
            joined = set(re.findall(rf"player \({team} (\d+)\) connected", server))
            self.assertEqual(len(joined), PLAYERS, team)
            # Nothing unexpected on standard error: no fatal error, no crash, no report of a
            # failed player.
            self.assertEqual(read(os.path.join(self.dir, f"{team}.err")), "", team)
        self.assertEqual(self.report["playmodes"][-1][1], "time_over")

    def test_every_player_acts_in_nearly_every_play_on_cycle(self):
        for side in "lr":
            for player in self.players(side):
                with self.subTest(side=side, unum=player["unum"]):
                    bound = GOALIE_BODY_SHARE_NOW if player["goalie"] else BODY_SHARE_NOW
                    self.assertGreaterEqual(player["body_share"], bound, player)

    def test_a_player_rarely_sends_two_body_commands_in_a_cycle(self):
        cycles = self.report["game"]["last_cycle"]
        for side in "lr":
            for player in self.players(side):
                with self.subTest(side=side, unum=player["unum"]):
                    self.assertLessEqual(player["double_body_cycles"],
                                         DOUBLE_BODY_PER_CYCLE * cycles, player)

    def test_players_know_where_they_are_and_where_the_ball_is(self):
        for team in ("Quorvex", "Rival"):
            beliefs = self.beliefs(team)
            self.assertEqual(len(beliefs), PLAYERS, team)
            for belief in beliefs:
                with self.subTest(team=team, unum=belief["unum"]):
                    self.assertLessEqual(belief["pos_error_median"], SELF_ERROR_MEDIAN_M, belief)
                    self.assertLessEqual(belief["pos_lost_run"], SELF_LOST_RUN, belief)
                    self.assertLessEqual(belief["ball_error_median"], BALL_ERROR_MEDIAN_NOW_M, belief)

    def test_say_messages_are_accepted_and_decoded_by_teammates(self):
        # The game log counts the says the server took up to its last step; the players
        # talk on for a moment after the end.
        after_the_end = self.says_after(self.report["game"]["last_cycle"])
        for side, team in (("l", "Quorvex"), ("r", "Rival")):
            players = self.players(side)
            said = sum(p["says"] for p in players)
            accepted = sum(p["says_accepted"] for p in players)
            self.assertGreater(said, 0, team)
            self.assertEqual(accepted, said - after_the_end[team], team)
            for belief in self.beliefs(team):
                with self.subTest(team=team, unum=belief["unum"]):
                    self.assertGreater(belief["heard"], 0, belief)


    def test_no_backward_dash_is_sent_as_a_negative_power(self):
        # The server takes a negative dash power for 0: such a dash does nothing.
        negative = re.findall(r"Recv (\w+_\d+): \(dash -", read(os.path.join(self.dir, "match.rcl")))
        self.assertEqual(negative, [])

    def test_no_set_piece_is_lost_to_a_free_kick_fault(self):
        for side in "lr":
            with self.subTest(side=side):
                self.assertNotIn("free_kick_fault", self.report["faults"][side])

    def says_after(self, cycle):
        """Per team, the says the server received at cycle."""
        counts = {"Quorvex": 0, "Rival": 0}
        with open(os.path.join(self.dir, "match.rcl"), errors="replace") as log:
            for line in log:
                match = re.match(rf"{cycle},\d+\tRecv (\w+?)_\d+: \(say ", line)
                if match and match.group(1) in counts:
                    counts[match.group(1)] += 1
        return counts


    def test_the_replay_page_is_written_beside_the_logs_and_named(self):
        page = os.path.join(self.dir, "match.html")
        self.assertIn(f"replay page: {page}", self.output)
        game = json.loads(re.search(r"const GAME = (\{.*?\});\n", read(page)).group(1))
        shows = read(os.path.join(self.dir, "match.rcg")).count("\n(show ")
        self.assertEqual(game["frameCount"], shows)
        self.assertEqual(game["problems"], [])
        self.assertEqual(game["summary"]["score"], self.report["score"])
        # Both teams are ours: every player's beliefs can be drawn.
        self.assertEqual(len(game["beliefs"]), 2 * PLAYERS)


class AgainstStillTeam(MatchTest):
    """Our team, sanitizer-built when there is such a build, against a team that only
    stands: 2 halves of 100 cycles."""
    ARGS = ["-l", "100", "-o", "still"]
    PLAYER = SANITIZED_PLAYER if os.access(SANITIZED_PLAYER, os.X_OK) else None

    def test_real_traffic_makes_no_sanitizer_finding(self):
        if not self.PLAYER:
            self.skipTest("no sanitizer build")
        self.assertEqual(self.status, 0, self.output)
        self.assertEqual(read(os.path.join(self.dir, "Quorvex.err")), "")

    def test_before_kick_off_everyone_of_ours_stands_in_our_half(self):
        self.assertEqual(self.status, 0, self.output)
        kickoffs = self.report["kickoff_positions"]
        self.assertGreaterEqual(len(kickoffs), 2)
        for kickoff in kickoffs:
            with self.subTest(cycle=kickoff["cycle"], mode=kickoff["mode"]):
                # Where the players put themselves, and where they stood at the kick-off.
                self.assertEqual(kickoff["moved_outside"]["l"], [], kickoff)
                self.assertEqual(kickoff["outside"]["l"], 0, kickoff)


class DamagedTraffic(MatchTest):
    """Our team, sanitizer-built when there is such a build, against a second team of ours,
    through tools/damage_proxy: 15 % of the server's datagrams to our players damaged, junk
    sprayed at them from other ports; 2 halves of 200 cycles. The seed is random unless
    QUORVEX_DAMAGE_SEED names one (match.sh's output shows it). When a check fails, the
    match's directory is kept: damage_proxy.log there holds every damaged datagram."""
    SEED = os.environ.get("QUORVEX_DAMAGE_SEED")
    ARGS = (["-l", "200", "--damage", str(DAMAGE_SHARE)] +
            (["--damage-seed", SEED] if SEED else []))
    PLAYER = SANITIZED_PLAYER if os.access(SANITIZED_PLAYER, os.X_OK) else None
    failed = False

    def run(self, result=None):
        result = result or self.defaultTestResult()
        before = len(result.failures) + len(result.errors)
        super().run(result)
        if len(result.failures) + len(result.errors) > before:
            type(self).failed = True
        return result

    @classmethod
    def remove_directory(cls):
        if cls.failed:
            print(f"kept {cls.dir} for its damage_proxy.log", flush=True)
        else:
            super().remove_directory()

    def test_the_match_is_played_through_and_every_player_ends_soon_after_the_server(self):
        self.assertEqual(self.status, 0, self.output)
        self.assertEqual(self.report["playmodes"][-1][1], "time_over")
        server = read(os.path.join(self.dir, "server.out"))
        for team in ("Quorvex", "Rival"):
            with self.subTest(team=team):
                joined = set(re.findall(rf"player \({team} (\d+)\) connected", server))
                self.assertEqual(len(joined), PLAYERS)
                # A team's launcher ends with its last player, with status 0 only when every
                # player ended so.
                end = self.report["team_ends"][team]
                self.assertEqual(end["status"], 0, end)
                self.assertLessEqual(end["after_server_s"], END_AFTER_SERVER_S, end)

    def test_the_proxy_damaged_the_share_asked_for_in_every_way_and_sprayed_junk(self):
        damage = self.report["damage"]
        self.assertGreaterEqual(damage["damaged"] / damage["server_datagrams"], DAMAGED_SHARE_MIN,
                                damage)
        self.assertTrue(all(damage["kinds"].values()), damage)
        self.assertGreater(damage["junk"], 0, damage)
        self.assertEqual(read(os.path.join(self.dir, "damage_proxy.err")), "")

    def test_damage_makes_no_sanitizer_finding_crash_or_fatal_error(self):
        # What a player finds wrong in a message goes nowhere unless asked for: anything on
        # standard error is a sanitizer's finding, a crash or a fatal error.
        for team in ("Quorvex", "Rival"):
            with self.subTest(team=team):
                self.assertEqual(read(os.path.join(self.dir, f"{team}.err")), "")

    def test_damaged_players_keep_acting(self):
        # Undamaged, standing players send no body command in some cycles (field players
        # 0.67 to 0.90 of them, the goalie about 0.38): each damaged player is held to a share
        # of what the same number of the undamaged team sent in the same match, to the floor
        # the undamaged match is held to, and to a longest idle stretch, which is what a
        # player that lost track of the play shows first.
        undamaged = {p["unum"]: p for p in self.players("r")}
        for player in self.players("l"):
            with self.subTest(unum=player["unum"]):
                counterpart = undamaged[player["unum"]]["body_share"]
                floor = GOALIE_BODY_SHARE_NOW if player["goalie"] else BODY_SHARE_NOW
                self.assertGreaterEqual(player["body_share"],
                                        max(DAMAGED_BODY_SHARE_RATIO_NOW * counterpart, floor),
                                        (player, counterpart))
                gap = GOALIE_BODY_GAP_NOW if player["goalie"] else BODY_GAP_NOW
                self.assertLessEqual(player["body_gap"], gap, player)


class EventClockSelfMatch(SelfMatch):
    """The same checks as SelfMatch, both teams on the event clock: it wakes only for input
    and for the player's decision, and must play the same. 2 halves of 200 cycles."""
    ARGS = ["-l", "200", "--clock", "event"]


class SynchronousSelfMatch(SelfMatch):
    """The same checks as SelfMatch on a synchronous server, which goes on as soon as every
    player has answered: 2 halves of 500 cycles."""
    ARGS = ["-l", "500", "--synch"]

    def test_every_player_answers_every_cycle(self):
        self.assertEqual(self.status, 0, self.output)
        self.assertNotIn("missed a cycle", read(os.path.join(self.dir, "server.err")))
        for team in ("Quorvex", "Rival"):
            with self.subTest(team=team):
                self.assertEqual(self.report["team_ends"][team]["status"], 0)

    def test_it_plays_faster_than_real_time(self):
        pace = self.report["pace"]
        self.assertEqual(pace["cycles"], 1000)
        self.assertLess(pace["seconds"], 1000 / 10 / 2, pace)


class KilledPlayer(unittest.TestCase):
    """A player of ours killed mid-match: the match goes on, and match.sh fails naming it.
    On a synchronous server the dead player is let go at the server's next send to it (it
    may first wait out the cycle in which the player died), and a player that lives but
    never answers makes match.sh stop the match and name it."""

    def harm_player_5(self, args, sig, timeout):
        directory = fixtures.temporary_directory(self.addCleanup, "quorvex-real-match-")
        victim_dir = os.path.join(directory, "run", "Quorvex", "5")
        harm = subprocess.Popen(
            [sys.executable, "-c", HARM_WHEN_PLAYING, directory, victim_dir, str(int(sig))])
        self.addCleanup(fixtures.stop, harm)
        status, output = play(args + ["-d", directory], timeout)
        self.assertEqual(harm.wait(5), 0, "the player was never found to be harmed")
        self.assertNotEqual(status, 0, output)
        return directory, output

    def test_match_sh_fails_and_names_the_player(self):
        _, output = self.harm_player_5(["-l", "100"], signal.SIGKILL, 120)
        self.assertRegex(output, r"Quorvex player 5 \(process \d+\) was killed by signal KILL")

    def test_synchronous_match_goes_on_without_a_killed_player(self):
        directory, output = self.harm_player_5(["--synch", "-l", "1000"], signal.SIGKILL, 120)
        self.assertRegex(output, r"Quorvex player 5 \(process \d+\) was killed by signal KILL")
        self.assertIn("A player disconnected : (Quorvex 5)", read(os.path.join(directory, "server.out")))
        # The server may wait out the one cycle in which the player died; no other.
        missed = set(re.findall(r"the server missed cycles? ([\d to]+) waiting for (.*) to answer",
                                output))
        self.assertLessEqual(len(missed), 1, output)
        self.assertEqual({names for _, names in missed} - {"Quorvex 5"}, set(), output)
        self.assertIn("match: 2000 cycles in", output)

    def test_synchronous_match_is_stopped_when_a_player_stops_answering(self):
        _, output = self.harm_player_5(["--synch", "-l", "3000"], signal.SIGSTOP, 120)
        self.assertIn("waiting for Quorvex 5 to answer", output)
        self.assertIn("a player stopped answering; the match was stopped", output)


class VersusReferenceTeam(MatchTest):
    """One short synchronous match against the reference team, helios-base, built on demand
    from its source. Where it cannot be had and no source was named, the class is skipped.
    Its name puts it last: test.sh builds the team meanwhile, in the processor time the
    real-time matches leave."""
    ARGS = ["-l", "100", "--synch", "-o", "helios"]
    TIMEOUT = 180

    @classmethod
    def setUpClass(cls):
        built = subprocess.run([HELIOS], stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if built.returncode != 0:
            if os.environ.get("QUORVEX_HELIOS_SOURCE"):
                raise AssertionError(f"helios-base could not be built:\n{built.stderr}")
            raise unittest.SkipTest("helios-base could not be had; set QUORVEX_HELIOS_SOURCE "
                                    "and QUORVEX_LIBRCSC_SOURCE to clones or bundles")
        super().setUpClass()

    def test_both_teams_play_the_match_through(self):
        self.assertEqual(self.status, 0, self.output)
        server = read(os.path.join(self.dir, "server.out"))
        self.assertEqual(len(set(re.findall(r"player \(Helios (\d+)\) connected", server))), PLAYERS)
        self.assertTrue(self.report["game"]["complete"])
        self.assertEqual(self.report["teams"]["r"]["name"], "Helios")
        self.assertNotIn("missed a cycle", read(os.path.join(self.dir, "server.err")))


class VersusReferenceTeamStrongPlay(VersusReferenceTeam):
    """The same with our stronger play: no crash, no fault of ours, and our players know
    where they are and where the ball is."""
    ARGS = ["-l", "100", "--synch", "--left", "ours:-strong_play on", "-o", "helios"]

    def test_no_crash_and_no_fault_of_ours(self):
        self.assertEqual(read(os.path.join(self.dir, "Quorvex.err")), "")
        self.assertEqual(self.report["faults"]["l"], {}, self.report["fault_events"])

    def test_our_beliefs_stay_in_bounds(self):
        beliefs = self.beliefs("Quorvex")
        self.assertEqual(len(beliefs), PLAYERS)
        for belief in beliefs:
            with self.subTest(unum=belief["unum"]):
                self.assertLessEqual(belief["pos_error_median"], SELF_ERROR_MEDIAN_M, belief)
                self.assertLessEqual(belief["pos_lost_run"], SELF_LOST_RUN, belief)
                self.assertLessEqual(belief["ball_error_median"], BALL_ERROR_MEDIAN_NOW_M, belief)


class EvaluationOnACluster(unittest.TestCase):
    """A tiny evaluation, ours against the still team, through a real Dask scheduler and two
    workers of one match slot each, all on 127.0.0.1; everything they started ends."""

    @classmethod
    def setUpClass(cls):
        cls.dir = fixtures.temporary_directory(cls.addClassCleanup, "quorvex-cluster-")
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        address = f"tcp://127.0.0.1:{port}"
        cls.cluster = []
        for command in ([EVALUATE, "--scheduler", f"127.0.0.1:{port}"],
                        [EVALUATE, "--worker", address, "1"], [EVALUATE, "--worker", address, "1"]):
            log = open(os.path.join(cls.dir, f"cluster-{len(cls.cluster)}.log"), "w")
            cls.addClassCleanup(log.close)
            process = subprocess.Popen(command, cwd=ROOT, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
            cls.addClassCleanup(fixtures.stop, process, signal.SIGINT, STOP_S)
            cls.cluster.append(process)
        cls.out = os.path.join(cls.dir, "evaluation")
        evaluation = subprocess.run(
            [EVALUATE, "ours@HEAD", "still", "-n", "4", "-l", "50", "--cluster", address,
             "-d", cls.out], cwd=ROOT, stdin=subprocess.DEVNULL, capture_output=True, text=True,
            timeout=600)
        cls.status, cls.output = evaluation.returncode, evaluation.stdout + evaluation.stderr
        print(cls.output, flush=True)
        # A worker's process outlives its nanny for a moment.
        cls.left = {}
        for process in cls.cluster:
            fixtures.stop(process, signal.SIGINT, STOP_S)
            cls.left[process.pid] = group_lives_on(process.pid, STOP_S)
            if cls.left[process.pid]:
                os.killpg(process.pid, signal.SIGKILL)

    def test_every_match_is_played_and_counted(self):
        self.assertEqual(self.status, 0, self.output)
        with open(os.path.join(self.out, "summary.json")) as text:
            summary = json.load(text)
        rows = summary["rows"]
        self.assertEqual([(row["index"], row["a_side"], row["valid"]) for row in rows],
                         [(0, "l", True), (1, "r", True), (2, "l", True), (3, "r", True)])
        self.assertEqual(len({row["seed"] for row in rows}), 4, "two servers shared a seed")
        self.assertEqual(summary["stats"]["valid"], 4)
        for row in rows:
            with self.subTest(match=row["index"]):
                report = load_report(os.path.join(self.out, row["dir"]))
                self.assertEqual(report["pace"]["cycles"], 100)
                # Logs are not kept unless asked for.
                self.assertFalse(os.path.exists(os.path.join(self.out, row["dir"], "match.rcg")))
        self.assertTrue(os.path.exists(os.path.join(self.out, "summary.html")))

    def test_everything_the_cluster_started_has_ended(self):
        for process in self.cluster:
            with self.subTest(command=process.args[1]):
                self.assertIsNotNone(process.poll())
                self.assertFalse(self.left[process.pid], "a process of its group lived on")


def group_lives_on(group, timeout):
    """Whether any process of the group is still there after timeout seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            os.killpg(group, 0)
        except ProcessLookupError:
            return False
        time.sleep(0.2)
    return True


# Waits for play to start, then sends the signal argv[3] to the player whose working
# directory is argv[2].
HARM_WHEN_PLAYING = r"""
import os, re, signal, sys, time
directory, victim, sig = sys.argv[1], os.path.realpath(sys.argv[2]), int(sys.argv[3])
deadline = time.monotonic() + 90
while time.monotonic() < deadline:
    try:
        log = open(os.path.join(directory, "match.rcg"), "rb").read()
    except FileNotFoundError:
        log = b""
    if b"play_on" in log:
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.path.realpath(f"/proc/{pid}/cwd") == victim:
                    os.kill(int(pid), sig)
                    sys.exit(0)
            except OSError:
                pass
    time.sleep(0.2)
sys.exit(1)
"""

if __name__ == "__main__":
    unittest.main()
