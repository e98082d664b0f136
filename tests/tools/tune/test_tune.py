"""The tuner: its parameter file, the options a trial's values become, the study going on
where it stopped, failed trials, the best values written back and measured afresh, and a
stop signal reaching the evaluation. The evaluator is a stand-in (fake_evaluate.py) except
in the last class, which plays short real matches against the still team."""

import contextlib
import io
import json
import os
import re
import shlex
import signal
import subprocess
import sys
import time
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, os.path.join(ROOT, "tools", "tune"))

import fixtures  # noqa: E402
import parameters  # noqa: E402
import tune  # noqa: E402
import optuna  # noqa: E402  (tune has made sure it is there)

TUNE = os.path.join(ROOT, "tools", "tune", "tune.sh")
FAKE = os.path.join(HERE, "fake_evaluate.py")
COMPLETE, FAIL = optuna.trial.TrialState.COMPLETE, optuna.trial.TrialState.FAIL

# The stand-in scores alpha goals a match and concedes one in every other match.
CONF = """# What the stand-in evaluator plays with.

# range 0 9
alpha 1
# range -1.5 2.5
beta 0.25
"""
DEFAULT_TEAM = "ours:-strong_play on -alpha 1 -beta 0.25"


def stand_in(directory):
    """An evaluator command that runs fake_evaluate.py on this interpreter."""
    path = os.path.join(directory, "evaluate")
    with open(path, "w") as script:
        script.write(f'#!/bin/sh\nexec {shlex.quote(sys.executable)} -B {shlex.quote(FAKE)} "$@"\n')
    os.chmod(path, 0o755)
    return path


class ParameterFileTest(unittest.TestCase):
    def test_each_key_gets_its_range_its_default_and_its_kind(self):
        text = ("# The numbers.\n"
                "\n"
                "# range -50 -10\n"
                "clear_x -30\n"
                "# range 0 3\n"
                "weight 1.5\n"
                "# lines about the next one\n"
                "#range 0.5 2\n"
                "room 1\n")
        params = parameters.parse(text, "f.conf")
        self.assertEqual(params, [
            parameters.Parameter("clear_x", -50, -10, -30, True, 4),
            parameters.Parameter("weight", 0.0, 3.0, 1.5, False, 6),
            parameters.Parameter("room", 0.5, 2.0, 1.0, False, 9)])
        # A float parameter is searched over the reals even where its numbers are whole.
        self.assertEqual([type(p.low) for p in params], [int, float, float])

    def test_the_shipped_file_can_be_tuned(self):
        self.assertTrue(parameters.read(tune.PARAMS))

    def test_a_malformed_file_is_refused_naming_its_line(self):
        cases = [
            ("a key without a range", "# range 0 9\nalpha 1\nbeta 2\n", 3, "no '# range"),
            ("min above max", "# range 9 0\nalpha 1\n", 1, "above its MAX"),
            ("default outside its range", "# range 0 9\nalpha 1\n# range 0 1\nbeta 1.5\n", 4,
             "outside its range"),
            ("an unknown line", "# range 0 9\nalpha 1\nsome words here\n", 3, "neither"),
            ("a value that is no number", "# range 0 9\nalpha one\n", 2, "neither"),
            ("a range with one end", "# range 0\nalpha 1\n", 1, "two numbers"),
            ("an endless range", "# range 0 inf\nalpha 1\n", 1, "two numbers"),
            ("a range apart from its key", "# range 0 9\n\nalpha 1\n", 1, "not followed"),
            ("a range with no key", "# range 0 9\nalpha 1\n# range 0 9\n", 3, "not followed"),
            ("a key twice", "# range 0 9\nalpha 1\n# range 0 9\nalpha 2\n", 4, "twice"),
        ]
        for what, text, line, words in cases:
            with self.subTest(what), self.assertRaises(parameters.ParameterError) as error:
                parameters.parse(text, "f.conf")
            message = str(error.exception)
            self.assertTrue(message.startswith(f"f.conf:{line}: "), message)
            self.assertIn(words, message)
            self.assertNotIn("\n", message)


class ValuesTest(unittest.TestCase):
    PARAMS = parameters.parse("# range -50 -10\nclear_x -30\n# range 0 1\nweight 0.5\n"
                              "# range 0 1\ntiny 0.5\n", "f.conf")

    def test_values_become_options_the_player_reads_back_exactly(self):
        values = {"clear_x": -43, "weight": 0.1 + 0.2, "tiny": 1e-05}
        team = parameters.team(self.PARAMS, values)
        self.assertTrue(team.startswith("ours:-strong_play on -"), team)
        words = shlex.split(team.split(":", 1)[1])[2:]
        self.assertEqual(words[0::2], ["-clear_x", "-weight", "-tiny"])
        texts = dict(zip(words[0::2], words[1::2]))
        self.assertEqual(texts["-clear_x"], "-43")
        self.assertEqual(float(texts["-weight"]), 0.1 + 0.2)
        self.assertEqual(float(texts["-tiny"]), 1e-05)

    def test_best_conf_takes_the_values_and_keeps_every_other_line(self):
        with open(tune.PARAMS) as text:
            shipped = text.read()
        params = parameters.parse(shipped, "shipped")
        # The defaults written back give the file itself.
        self.assertEqual(parameters.substitute(shipped, params, parameters.defaults(params)),
                         shipped)
        text = "# a\r\n# range -50 -10\r\nclear_x -30\r\n# range 0 1\r\nweight 0.5\r\n"
        params = parameters.parse(text, "f.conf")
        written = parameters.substitute(text, params, {"clear_x": -11, "weight": 0.125})
        self.assertEqual(written, "# a\r\n# range -50 -10\r\nclear_x -11\r\n# range 0 1\r\n"
                                  "weight 0.125\r\n")


class DifferenceTest(unittest.TestCase):
    def test_the_difference_of_two_means_has_welchs_interval(self):
        # Expected figures from SciPy (stats.t.ppf with the Welch-Satterthwaite freedom).
        cases = [
            ([3, 1, 4, 1, 5], [0, 2, -1, 0], 2.55, 0.139081019, 4.960918981),
            ([2, 2, 2, 3], [0, 1], 1.75, -1.520804714, 5.020804714),
            ([2, 2], [1, 1, 1], 1.0, 1.0, 1.0),
            ([2], [1, 0], 1.5, None, None),
        ]
        for a, b, mean, low, high in cases:
            with self.subTest(a=a, b=b):
                got = tune.difference(a, b)
                self.assertAlmostEqual(got["mean"], mean, places=9)
                for key, value in (("low", low), ("high", high)):
                    if value is None:
                        self.assertIsNone(got[key])
                    else:
                        self.assertAlmostEqual(got[key], value, places=6)


class StudyTest(fixtures.DirectoryTest):
    """Whole runs of the tuner in this process, on the stand-in evaluator."""

    def setUp(self):
        super().setUp()
        self.conf = self.write("tune.conf", CONF)
        self.out = os.path.join(self.dir, "study")
        self.calls_path = os.path.join(self.dir, "calls")
        patch = mock.patch.dict(os.environ, {"QUORVEX_TUNE_EVALUATE": stand_in(self.dir),
                                             "FAKE_CALLS": self.calls_path})
        patch.start()
        self.addCleanup(patch.stop)

    def tune(self, *argv, opponent="still", conf=None, **env):
        argv = [opponent, "-n", "3", "-l", "50", "--fresh", "0", "-d", self.out,
                "--params", conf or self.conf, *argv]
        output = io.StringIO()
        with mock.patch.dict(os.environ, env), contextlib.redirect_stdout(output), \
                contextlib.redirect_stderr(output):
            status = tune.main(argv)
        return status, output.getvalue()

    def calls(self):
        if not os.path.exists(self.calls_path):
            return []
        with open(self.calls_path) as lines:
            return [json.loads(line) for line in lines]

    def trials(self):
        study = optuna.load_study(study_name="tune against still",
                                  storage=f"sqlite:///{os.path.join(self.out, 'study.db')}")
        return study.get_trials()

    def result(self):
        with open(os.path.join(self.out, "tune.json")) as text:
            return json.load(text)

    def test_the_defaults_come_first_and_a_second_run_goes_on_to_the_total(self):
        status, output = self.tune("-t", "2", "-j", "1", "--cluster", "tcp://127.0.0.1:8786")
        self.assertEqual(status, 0, output)
        calls = self.calls()
        self.assertEqual(calls[0], [DEFAULT_TEAM, "still", "-n", "3", "-l", "50",
                                    "-d", os.path.join(self.out, "trial-0000"), "-j", "1",
                                    "--cluster", "tcp://127.0.0.1:8786"])
        self.assertEqual(len(calls), 2)
        first = self.trials()[0]
        # alpha 1 against 0, 1, 0 conceded: won, drawn, won.
        self.assertEqual(first.state, COMPLETE)
        self.assertAlmostEqual(first.value, 2 / 3, places=4)
        self.assertEqual({key: first.user_attrs[key] for key in
                          ("wins", "draws", "losses", "goals_for", "goals_against", "shots_for")},
                         {"wins": 2, "draws": 1, "losses": 0, "goals_for": 3, "goals_against": 1,
                          "shots_for": 6})

        status, output = self.tune("-t", "4")
        self.assertEqual(status, 0, output)
        calls = self.calls()[2:]
        self.assertEqual([call[call.index("-d") + 1] for call in calls],
                         [os.path.join(self.out, f"trial-000{n}") for n in (2, 3)])
        trials = self.trials()
        self.assertEqual([t.state for t in trials], [COMPLETE] * 4)
        for trial in trials:
            self.assertAlmostEqual(trial.value, trial.params["alpha"] - 1 / 3, places=4)
        best = max(trials, key=lambda t: t.value)
        self.assertEqual(self.result()["best"]["trial"], best.number)
        written = parameters.read(os.path.join(self.out, "best.conf"))
        self.assertEqual(parameters.defaults(written), best.params)

        status, output = self.tune("-t", "4")
        self.assertEqual(status, 0, output)
        self.assertEqual(len(self.calls()), 4, "a finished study played again")

    def test_a_failed_evaluation_fails_its_trial_and_the_next_goes_on(self):
        cases = [("exit", "evaluate.sh: the player could not be built"),
                 ("invalid", "no valid match of 3: Quorvex: a player crashed"),
                 ("garbage", "summary.json cannot be read")]
        for mode, reason in cases:
            with self.subTest(mode):
                self.out = os.path.join(self.dir, mode)
                status, output = self.tune("-t", "3", FAKE_FAIL=mode, FAKE_FAIL_IF=DEFAULT_TEAM)
                self.assertEqual(status, 0, output)
                trials = self.trials()
                self.assertEqual([t.state for t in trials], [FAIL, COMPLETE, COMPLETE])
                self.assertIn(reason, trials[0].user_attrs["reason"])
                result = self.result()
                self.assertEqual(result["failed"], [{"trial": 0,
                                                     "reason": trials[0].user_attrs["reason"]}])
                self.assertIn(result["best"]["trial"], (1, 2))

    def test_trials_failing_one_after_another_end_the_run_which_can_go_on(self):
        status, output = self.tune("-t", "10", FAKE_FAIL="exit")
        self.assertEqual(status, 1)
        self.assertIn("3 trials in a row failed, the last with: evaluate.sh: the player could "
                      "not be built", output)
        self.assertEqual(len(self.calls()), 3)
        self.assertFalse(os.path.exists(os.path.join(self.out, "best.conf")))
        # Failed trials count among those asked for.
        status, output = self.tune("-t", "4")
        self.assertEqual(status, 0, output)
        self.assertEqual([t.state for t in self.trials()], [FAIL] * 3 + [COMPLETE])

    def test_a_directory_in_use_or_holding_another_study_is_refused(self):
        self.assertEqual(self.tune("-t", "1")[0], 0)
        # The same name, so that only the ranges differ.
        os.makedirs(os.path.join(self.dir, "other"))
        other = self.write(os.path.join("other", "tune.conf"),
                           CONF.replace("range 0 9", "range 0 8"))
        cases = [("another opponent", [], {"opponent": "helios"}, "holds the study"),
                 ("other halves", ["-l", "100"], {}, "differs in half"),
                 ("other ranges", [], {"conf": other}, "differs in parameters")]
        for what, argv, where, words in cases:
            with self.subTest(what):
                status, output = self.tune("-t", "2", *argv, **where)
                self.assertEqual(status, 1)
                self.assertIn(words, output)
        with tune.hold_lock(self.out):
            status, output = self.tune("-t", "2")
        self.assertEqual((status, output),
                         (1, f"tune.sh: another tuner is working in {self.out}\n"))
        self.assertEqual(len(self.calls()), 1)

    def test_the_best_and_the_defaults_are_measured_afresh(self):
        # What the best of an earlier run was measured with is set aside, not mixed in.
        stale = {"a": "ours:-strong_play on -alpha 9 -beta 9", "b": "still", "half": 50}
        os.makedirs(os.path.join(self.out, "fresh-best"))
        with open(os.path.join(self.out, "fresh-best", "evaluation.json"), "w") as out:
            json.dump(stale, out)
        status, output = self.tune("-t", "3", "--fresh", "4")
        self.assertEqual(status, 0, output)
        best = self.result()["best"]
        fresh_calls = self.calls()[3:]
        self.assertEqual([(c[0], c[c.index("-n") + 1], c[c.index("-d") + 1]) for c in fresh_calls],
                         [(parameters.team(parameters.read(self.conf), best["params"]), "4",
                           os.path.join(self.out, "fresh-best")),
                          (DEFAULT_TEAM, "4", os.path.join(self.out, "fresh-defaults"))])
        with open(os.path.join(self.out, "fresh-best-old-1", "evaluation.json")) as text:
            self.assertEqual(json.load(text), stale)
        fresh = self.result()["fresh"]
        # Conceding 0, 1, 0, 1: half a goal a match off alpha.
        alpha = best["params"]["alpha"]
        self.assertEqual((fresh["best"]["goal_difference"], fresh["defaults"]["goal_difference"]),
                         (alpha - 0.5, 0.5))
        self.assertEqual(fresh["difference"]["mean"], alpha - 1)
        self.assertRegex(output, r"difference [+-]\d\.\d\d \[[+-]\d\.\d\d, [+-]\d\.\d\d\]")

    def test_a_malformed_file_stops_the_tuner_before_anything_runs(self):
        bad = self.write("bad.conf", "# range 0 9\nalpha 10\n")
        status, output = self.tune(conf=bad)
        self.assertEqual(status, 2)
        self.assertEqual(output, f"tune.sh: {bad}:2: alpha's default 10 lies outside its range "
                                 "0 to 9\n")
        self.assertFalse(os.path.exists(self.out))


class SignalTest(fixtures.DirectoryTest):
    """tune.sh in a process of its own, its evaluation waiting; then stopped or killed."""

    def run_tune(self, out, env, wait=True):
        process = subprocess.Popen(
            [TUNE, "still", "-t", "2", "-n", "2", "-l", "50", "--fresh", "0", "-d", out,
             "--params", self.conf], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, start_new_session=True)
        self.addCleanup(fixtures.stop, process)
        if wait:
            output, _ = process.communicate(timeout=60)
            return process.returncode, output
        return process

    def test_a_stop_reaches_the_evaluation_and_the_next_run_plays_its_trial_on(self):
        self.conf = self.write("tune.conf", CONF)
        evaluator = stand_in(self.dir)
        for signum, passed_on in ((signal.SIGINT, True), (signal.SIGTERM, True),
                                  (signal.SIGKILL, False)):
            with self.subTest(signal=signum.name):
                out = os.path.join(self.dir, signum.name)
                started = os.path.join(self.dir, f"{signum.name}.pid")
                env = dict(os.environ, QUORVEX_TUNE_EVALUATE=evaluator, FAKE_STARTED=started,
                           FAKE_SLEEP="60")
                process = self.run_tune(out, env, wait=False)
                fake = self.wait_for_pid(started, process)
                self.addCleanup(kill, fake)
                process.send_signal(signum)
                output, _ = process.communicate(timeout=30)
                trial = os.path.join(out, "trial-0000")
                if passed_on:
                    self.assertEqual(process.returncode, 1, output)
                    self.assertIn("stopped; run the same command again", output)
                    with open(os.path.join(trial, "signal")) as text:
                        self.assertEqual(text.read(), signum.name)
                else:
                    self.assertFalse(os.path.exists(os.path.join(trial, "signal")))
                    kill(fake)
                self.assertFalse(alive(fake), "the evaluation outlived the tuner")

                calls = os.path.join(self.dir, f"{signum.name}.calls")
                env = dict(os.environ, QUORVEX_TUNE_EVALUATE=evaluator, FAKE_CALLS=calls)
                status, output = self.run_tune(out, env)
                self.assertEqual(status, 0, output)
                with open(calls) as lines:
                    first = json.loads(lines.readline())
                self.assertEqual((first[0], first[first.index("-d") + 1]), (DEFAULT_TEAM, trial))
                storage = f"sqlite:///{os.path.join(out, 'study.db')}"
                trials = optuna.load_study(study_name="tune against still",
                                           storage=storage).get_trials()
                # The trial cut short is not counted: two complete ones besides it.
                self.assertEqual([t.state for t in trials], [FAIL, COMPLETE, COMPLETE])

    def wait_for_pid(self, path, process):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if os.path.exists(path):
                with open(path) as text:
                    pid = text.read()
                if pid:
                    return int(pid)
            if process.poll() is not None:
                self.fail(f"the tuner ended first: {process.communicate()[0]}")
            time.sleep(0.1)
        self.fail("the evaluation never started")


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def kill(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        return
    # Not our child once the tuner is gone: wait until it is.
    deadline = time.monotonic() + 10
    while alive(pid) and time.monotonic() < deadline:
        time.sleep(0.05)


def server_built():
    """Whether the soccer server is already in the cache, where tools/rcssserver puts it."""
    with open(os.path.join(ROOT, "tools", "rcssserver", "rcssserver.sh")) as script:
        tag = re.search(r"^readonly tag=(\S+)$", script.read(), re.M).group(1)
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")
    return os.access(os.path.join(cache, "quorvex", tag, "bin", "rcssserver"), os.X_OK)


@unittest.skipUnless(server_built(), "the soccer server is not built "
                     "(tools/rcssserver/rcssserver.sh builds it)")
class RealEvaluationTest(fixtures.DirectoryTest):
    """Two trials on the real evaluator, a match each against the still team, with the
    shipped parameter file: the defaults, then values the player is given by the sampler."""

    def test_both_trials_are_played_through(self):
        out = os.path.join(self.dir, "study")
        env = dict(os.environ)
        env.pop("QUORVEX_TUNE_EVALUATE", None)
        process = subprocess.Popen(
            [TUNE, "still", "-t", "2", "-n", "1", "-l", "50", "--fresh", "0", "-d", out],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, start_new_session=True)
        self.addCleanup(fixtures.stop, process, signal.SIGINT, 60)
        output, _ = process.communicate(timeout=300)
        self.assertEqual(process.returncode, 0, output)
        with open(os.path.join(out, "tune.json")) as text:
            result = json.load(text)
        self.assertEqual(result["trials"], {"asked": 2, "complete": 2, "failed": 0}, output)
        params = parameters.read(tune.PARAMS)
        with open(os.path.join(out, "trial-0000", "summary.json")) as text:
            summary = json.load(text)
        self.assertEqual(summary["teams"]["A"]["spec"],
                         parameters.team(params, parameters.defaults(params)))
        self.assertEqual(summary["stats"]["valid"], 1)
        self.assertEqual(parameters.defaults(parameters.read(os.path.join(out, "best.conf"))),
                         result["best"]["params"])


if __name__ == "__main__":
    unittest.main()
