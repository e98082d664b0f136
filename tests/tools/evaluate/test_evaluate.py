"""The evaluator without a server: which side each team plays, how a match's report becomes
A's row, what makes a match invalid, going on where a run stopped, and what comes back
from a worker."""

import contextlib
import io
import json
import os
import sys
import unittest
from unittest import mock

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, os.path.join(ROOT, "tools", "evaluate"))

import fixtures  # noqa: E402
import evaluate  # noqa: E402
import play  # noqa: E402


def report(left, right, score, shots, thirds_left, faults, complete=True):
    """A match report as the match runner writes it, with what a row reads."""
    def third(own, middle, attacking):
        return {"own": own, "middle": middle, "attacking": attacking}
    return {
        "game": {"complete": complete},
        "teams": {"l": {"name": left, "score": score[0]}, "r": {"name": right, "score": score[1]}},
        "team_play": {"l": {"shots": shots[0], "thirds_share": third(*thirds_left)},
                      "r": {"shots": shots[1], "thirds_share": third(*reversed(thirds_left))}},
        # Cards are no faults of play.
        "faults": {"l": {"offside": faults[0], "yellow_card": 2}, "r": {"foul_charge": faults[1]}},
        "seed": 1797504823, "pace": {"cycles": 6000, "seconds": 61.5},
    }


class JobTest(unittest.TestCase):
    def test_the_sides_swap_every_other_match(self):
        for index, side, left, right in ((0, "l", "A", "B"), (1, "r", "B", "A"),
                                         (2, "l", "A", "B"), (7, "r", "B", "A")):
            with self.subTest(index=index):
                job = play.job(index, "ours@abc", "helios", ["Quorvex", "Helios"], 3000)
                spec = {"A": "ours@abc", "B": "helios"}
                name = {"A": "Quorvex", "B": "Helios"}
                self.assertEqual((job["a_side"], job["left"], job["right"]),
                                 (side, spec[left], spec[right]))
                self.assertEqual((job["left_name"], job["right_name"]), (name[left], name[right]))
                self.assertEqual(job["dir"], f"match-{index:04d}")

    def test_the_match_runner_gets_both_teams_and_nothing_runs_through_a_shell(self):
        job = play.job(1, "ours:-event_clock on", "/opt/x/start.sh {host} {port} {team}",
                       ["Quorvex", "Rival"], 50, keep_logs=False)
        command = play.command(job, "/tmp/m")
        self.assertEqual(command[command.index("--left") + 1], "/opt/x/start.sh {host} {port} {team}")
        self.assertEqual(command[command.index("-o") + 1], "ours:-event_clock on")
        self.assertEqual(command[command.index("-t") + 1], "Rival")
        for flag in ("--synch", "--no-beliefs", "--no-build"):
            self.assertIn(flag, command)


class RowTest(fixtures.DirectoryTest):
    def row(self, job, status=0, log=""):
        self.write("match.log", log)
        return play.row(job, self.dir, status)

    def test_a_match_with_a_on_the_right_is_read_from_a_point_of_view(self):
        job = play.job(1, "ours", "helios", ["Quorvex", "Helios"], 3000)
        self.write("report.json", json.dumps(
            report("Helios", "Quorvex", [5, 1], [12, 3], (0.2, 0.3, 0.5), [4, 1])))
        row = self.row(job)
        self.assertTrue(row["valid"], row)
        self.assertEqual((row["a_side"], row["score"], row["shots"], row["faults"]),
                         ("r", [1, 5], [3, 12], [1, 4]))
        # The ball in Helios' third is in Quorvex' attacking third.
        self.assertEqual(row["thirds"], {"own": 0.5, "middle": 0.3, "attacking": 0.2})
        self.assertEqual((row["seed"], row["cycles"], row["seconds"]), (1797504823, 6000, 61.5))
        self.assertIsNone(row["replay"])

    def test_a_match_not_played_through_is_invalid_with_its_reason(self):
        job = play.job(0, "ours", "still", ["Quorvex", "Still"], 3000)
        whole = report("Quorvex", "Still", [2, 0], [5, 0], (0.1, 0.2, 0.7), [0, 0])
        failed = ("match: ...\nmatch.sh failed:\n  Quorvex: start.sh: Quorvex player 5 (process 9) "
                  "was killed by signal KILL\n  Quorvex 5 left the match at cycle 800\n")
        cases = [
            ("a player crashed", whole, 1, failed,
             "Quorvex: start.sh: Quorvex player 5 (process 9) was killed by signal KILL; "
             "Quorvex 5 left the match at cycle 800"),
            ("the runner failed without a word", whole, 1, "", "the match runner ended with status 1"),
            ("no report", None, 0, "", "no result: the match left no report"),
            ("cut short", dict(whole, game={"complete": False}), 0, "",
             "the game log ends before the match did"),
        ]
        for what, content, status, log, reason in cases:
            with self.subTest(what):
                path = os.path.join(self.dir, "report.json")
                if os.path.exists(path):
                    os.remove(path)
                if content is not None:
                    self.write("report.json", json.dumps(content))
                row = self.row(job, status, log)
                self.assertFalse(row["valid"])
                self.assertEqual(row["reason"], reason)


class StoppedMatchTest(fixtures.DirectoryTest):
    def test_a_match_the_run_stopped_leaves_no_row_and_is_played_again(self):
        job = play.job(0, "ours", "still", ["Quorvex", "Still"], 3000)
        with mock.patch.object(play, "play", return_value=1):
            self.assertIsNone(play.play_here(job, self.dir, stopped=lambda: True))
            self.assertIsNone(play.read_row(self.dir))
            self.assertFalse(play.play_here(job, self.dir)["valid"])
        self.assertIsNotNone(play.read_row(self.dir))


class WorkerResultTest(fixtures.DirectoryTest):
    def test_files_come_back_into_the_match_directory_and_nowhere_else(self):
        target = os.path.join(self.dir, "match-0003")
        status = play.unpack({"status": 0, "files": {"report.json": b"{}", "run/x/beliefs.txt": b"b"}},
                             target)
        self.assertEqual(status, 0)
        self.assertTrue(os.path.exists(os.path.join(target, "run", "x", "beliefs.txt")))
        for name in ("../escaped", "/tmp/escaped", "run/../../escaped", "."):
            with self.subTest(name=name), self.assertRaises(ValueError):
                play.unpack({"status": 0, "files": {name: b"x"}}, target)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "escaped")))


class ResumeTest(fixtures.DirectoryTest):
    """The matches are played by a stand-in that writes rows as a finished match would."""

    def setUp(self):
        super().setUp()
        self.played = []
        patches = [mock.patch.object(play, "play_here", self.fake_play),
                   mock.patch.object(play, "prepare_teams", lambda texts: None)]
        for patch in patches:
            patch.start()
            self.addCleanup(patch.stop)

    def fake_play(self, job, directory, stopped):
        self.played.append(job["index"])
        os.makedirs(directory, exist_ok=True)
        score = [job["index"] % 3, 1]
        row = {"index": job["index"], "dir": job["dir"], "a_side": job["a_side"], "valid": True,
               "reason": None, "seed": job["index"], "score": score, "shots": [1, 1],
               "thirds": None, "faults": [0, 0], "cycles": 100, "seconds": 1.0, "replay": None}
        play.write_row(directory, row)
        return row

    def evaluate(self, *argv, b="still"):
        args = evaluate.parse_arguments(["ours", b, "-l", "50", "-j", "2", "-d", self.dir, *argv])
        with contextlib.redirect_stdout(io.StringIO()):
            return evaluate.Evaluation(args).run()

    def test_a_second_run_plays_only_what_is_missing(self):
        self.evaluate("-n", "2")
        self.assertEqual(sorted(self.played), [0, 1])
        # A match left half-played by a stopped run has no row: it is played again.
        os.makedirs(os.path.join(self.dir, "match-0002"))
        self.write("match-0002/match.log", "stopped")
        self.played.clear()
        stats = self.evaluate("-n", "4")
        self.assertEqual(sorted(self.played), [2, 3])
        self.assertEqual(stats["valid"], 4)
        # Goal differences -1, 0, 1, -1.
        self.assertEqual((stats["wins"], stats["draws"], stats["losses"]), (1, 1, 2))
        with open(os.path.join(self.dir, "summary.json")) as text:
            self.assertEqual([row["index"] for row in json.load(text)["rows"]], [0, 1, 2, 3])
        self.played.clear()
        self.evaluate("-n", "4")
        self.assertEqual(self.played, [])

    def test_a_directory_of_another_evaluation_is_not_mixed_in(self):
        self.evaluate("-n", "1")
        for argv, b in ((["-n", "2"], "helios"), (["-n", "2", "--real-time"], "still")):
            with self.subTest(argv=argv, b=b), self.assertRaises(evaluate.EvaluationError) as error:
                self.evaluate(*argv, b=b)
            self.assertIn("name another directory", str(error.exception))


if __name__ == "__main__":
    unittest.main()
