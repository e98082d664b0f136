"""The evaluator's statistics: intervals checked against published tables or by hand, the
summary of a hand-made set of matches, and the sequential stop's decisions and error rate."""

import json
import math
import os
import random
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))


sys.path.insert(0, os.path.join(ROOT, "tools", "evaluate"))

import evaluation_statistics as stats  # noqa: E402


class QuantileTest(unittest.TestCase):
    def test_published_values(self):
        # Standard normal and Student-t tables.
        self.assertAlmostEqual(stats.normal_quantile(0.975), 1.95996, places=5)
        self.assertAlmostEqual(stats.normal_quantile(0.995), 2.57583, places=5)
        self.assertAlmostEqual(stats.normal_quantile(0.025), -1.95996, places=5)
        cases = [(0.975, 1, 12.7062), (0.975, 2, 4.3027), (0.975, 4, 2.7764),
                 (0.975, 9, 2.2622), (0.995, 1, 63.6567), (0.95, 30, 1.6973),
                 (0.999, 10, 4.1437), (0.975, 120, 1.9799), (0.025, 4, -2.7764)]
        for p, df, expected in cases:
            with self.subTest(p=p, df=df):
                self.assertAlmostEqual(stats.t_quantile(p, df), expected, places=4)

    def test_closed_forms(self):
        # t(p, 1) = tan(pi (p - 1/2)); t(p, 2) = (2p - 1) / sqrt(2p (1 - p)): the far
        # tails are where Newton's start is poorest.
        for p in (0.6, 0.9, 0.975, 0.9995, 0.99999):
            with self.subTest(p=p):
                t1 = math.tan(math.pi * (p - 0.5))
                t2 = (2 * p - 1) / math.sqrt(2 * p * (1 - p))
                self.assertAlmostEqual(stats.t_quantile(p, 1) / t1, 1.0, places=9)
                self.assertAlmostEqual(stats.t_quantile(p, 2) / t2, 1.0, places=9)

    def test_refuses_what_has_no_quantile(self):
        for p, df in [(0.0, 4), (1.0, 4), (0.975, 0)]:
            with self.subTest(p=p, df=df), self.assertRaises(ValueError):
                stats.t_quantile(p, df)


class WilsonTest(unittest.TestCase):
    def test_published_intervals(self):
        # 95 %: n = 10 from the score formula with z = 1.96, e.g. 0 of 10:
        # centre = (0 + 1.9208/10) / 1.38416 = 0.13877 = half, so [0, 0.2775].
        # The rest from Newcombe (1998), Stat. Med. 17:857, Wilson score without correction.
        cases = [(0, 10, 0.0, 0.2775), (5, 10, 0.2366, 0.7634), (10, 10, 0.7225, 1.0),
                 (81, 263, 0.2553, 0.3662), (15, 148, 0.0624, 0.1605),
                 (0, 20, 0.0, 0.1611), (1, 29, 0.0061, 0.1718)]
        for k, n, low, high in cases:
            with self.subTest(k=k, n=n):
                w = stats.wilson(k, n, 0.95)
                self.assertAlmostEqual(w["value"], k / n)
                self.assertAlmostEqual(w["low"], low, places=4)
                self.assertAlmostEqual(w["high"], high, places=4)
                self.assertGreaterEqual(w["low"], 0.0)
                self.assertLessEqual(w["high"], 1.0)

    def test_no_trials_and_bad_counts(self):
        self.assertEqual(stats.wilson(0, 0), {"value": None, "low": None, "high": None})
        for k, n, confidence in [(3, 2, 0.95), (-1, 2, 0.95), (1, 2, 1.0), (1, 2, 0.0)]:
            with self.subTest(k=k, n=n, confidence=confidence), self.assertRaises(ValueError):
                stats.wilson(k, n, confidence)


class TIntervalTest(unittest.TestCase):
    def test_worked_interval(self):
        # 1..5: mean 3, squared deviations 4+1+0+1+4 = 10, sd = sqrt(10/4) = 1.5811,
        # se = 1.5811/sqrt(5) = 0.70711, t(0.975, 4) = 2.7764: half 1.9632.
        out = stats.t_interval([1, 2, 3, 4, 5], 0.95)
        self.assertAlmostEqual(out["mean"], 3.0)
        self.assertAlmostEqual(out["sd"], 1.5811, places=4)
        self.assertAlmostEqual(out["low"], 1.0368, places=4)
        self.assertAlmostEqual(out["high"], 4.9632, places=4)

    def test_too_few_values(self):
        self.assertEqual(stats.t_interval([], 0.95),
                         {"mean": None, "sd": None, "low": None, "high": None})
        self.assertEqual(stats.t_interval([-17], 0.95),
                         {"mean": -17, "sd": None, "low": None, "high": None})

    def test_equal_values_have_no_spread(self):
        self.assertEqual(stats.t_interval([2, 2, 2], 0.95),
                         {"mean": 2.0, "sd": 0.0, "low": 2.0, "high": 2.0})


def row(index, side, score, shots=None, thirds=None, faults=None, valid=True, reason=None):
    return {"index": index, "dir": "match-%04d" % index, "a_side": side, "valid": valid,
            "reason": reason, "seed": 1000 + index, "score": score, "shots": shots,
            "thirds": thirds, "faults": faults, "cycles": 6000, "seconds": 60.0,
            "replay": None}


# Out of index order on purpose. Valid: 0, 1, 4, 5, 6 with A - B = +1, -3, 0, +4, +1.
# Match 2 (a crash) has a score that must not count; match 5 has A on the right winning
# 4-0: the row is already A's view, so it is A's win.
ROWS = [
    row(5, "r", [4, 0], shots=[7, 1], thirds={"own": 0.15, "middle": 0.4, "attacking": 0.45},
        faults=[2, 0]),
    row(0, "l", [2, 1], shots=[5, 3], thirds={"own": 0.3, "middle": 0.5, "attacking": 0.2},
        faults=[1, 2]),
    row(2, "l", [9, 0], shots=[20, 0], valid=False, reason="player A3 crashed"),
    row(1, "r", [0, 3], thirds={"own": 0.6, "middle": 0.3, "attacking": 0.1}, faults=[0, 1]),
    row(6, "l", [3, 2], shots=[2, 6]),
    row(3, "r", None),
    row(4, "l", [1, 1], shots=[4, 4]),
]


class SummarizeTest(unittest.TestCase):
    def setUp(self):
        self.summary = stats.summarize(ROWS, confidence=0.95)

    def test_invalid_rows_are_listed_and_never_counted(self):
        s = self.summary
        self.assertEqual(s["matches"], 7)
        self.assertEqual(s["valid"], 5)
        self.assertEqual(s["invalid"], [{"index": 2, "reason": "player A3 crashed"},
                                        {"index": 3, "reason": "no result"}])
        # The crash's 9-0 and 20 shots are nowhere.
        self.assertEqual(s["goals_for"], {"total": 10, "mean": 2.0})
        self.assertEqual(s["goals_against"], {"total": 7, "mean": 1.4})

    def test_results_and_points(self):
        s = self.summary
        self.assertEqual((s["wins"], s["draws"], s["losses"]), (3, 1, 1))
        # 3 wins * 3 + 1 draw = 10 points over 5 matches.
        self.assertEqual(s["points"], 10)
        self.assertEqual(s["points_per_match"], 2.0)
        # Wilson 3 of 5: centre (0.6 + 0.38416) / 1.76832 = 0.55655, half
        # 1.96/1.76832 * sqrt(0.048 + 0.038416) = 0.32580.
        self.assertEqual(s["win_rate"]["value"], 0.6)
        self.assertAlmostEqual(s["win_rate"]["low"], 0.2307, places=4)
        self.assertAlmostEqual(s["win_rate"]["high"], 0.8824, places=4)

    def test_goal_difference(self):
        # +1 -3 0 +4 +1: mean 0.6; squared deviations .16+12.96+.36+11.56+.16 = 25.2,
        # sd sqrt(6.3) = 2.5100, se 1.1225, t(0.975, 4) = 2.7764: half 3.1166.
        gd = self.summary["goal_difference"]
        self.assertEqual(gd["mean"], 0.6)
        self.assertAlmostEqual(gd["sd"], 2.51, places=4)
        self.assertAlmostEqual(gd["low"], -2.5166, places=4)
        self.assertAlmostEqual(gd["high"], 3.7166, places=4)

    def test_missing_shots_faults_thirds_count_what_is_there(self):
        s = self.summary
        # Shots from matches 0, 4, 5, 6: 5+4+7+2 = 18 for, 3+4+1+6 = 14 against.
        self.assertEqual(s["shots_for"], {"total": 18, "mean": 4.5, "matches": 4})
        self.assertEqual(s["shots_against"], {"total": 14, "mean": 3.5, "matches": 4})
        # Faults from 0, 1, 5: 1+0+2 = 3 and 2+1+0 = 3.
        self.assertEqual(s["faults_for"], {"total": 3, "mean": 1.0, "matches": 3})
        self.assertEqual(s["faults_against"], {"total": 3, "mean": 1.0, "matches": 3})
        # Thirds from 0, 1, 5: own (.3+.6+.15)/3, middle (.5+.3+.4)/3, attacking (.2+.1+.45)/3.
        self.assertEqual(s["thirds"], {"own": 0.35, "middle": 0.4, "attacking": 0.25})

    def test_by_side(self):
        sides = self.summary["by_side"]
        # Left: matches 0, 4, 6 with +1, 0, +1: mean 2/3, sd sqrt((1/9+4/9+1/9)/2) = 0.57735,
        # se 1/3, t(0.975, 2) = 4.3027: half 1.4342.
        self.assertEqual(sides["l"]["valid"], 3)
        left = sides["l"]["goal_difference"]
        self.assertEqual(left["mean"], 0.6667)
        self.assertAlmostEqual(left["sd"], 0.5774, places=4)
        self.assertAlmostEqual(left["low"], -0.7676, places=4)
        self.assertAlmostEqual(left["high"], 2.1009, places=4)
        # Right: matches 1, 5 with -3, +4: mean 0.5, sd sqrt(24.5) = 4.9497, se 3.5,
        # t(0.975, 1) = 12.7062: half 44.4717.
        self.assertEqual(sides["r"]["valid"], 2)
        right = sides["r"]["goal_difference"]
        self.assertEqual(right["mean"], 0.5)
        self.assertAlmostEqual(right["low"], -43.9717, places=4)
        self.assertAlmostEqual(right["high"], 44.9717, places=4)

    def test_histogram_and_running(self):
        s = self.summary
        self.assertEqual(s["histogram"], [[-3, 1], [0, 1], [1, 2], [4, 1]])
        running = s["running"]
        self.assertEqual([r["n"] for r in running], [1, 2, 3, 4, 5])
        # In index order +1, -3, 0, +4, +1.
        self.assertEqual([r["mean"] for r in running], [1.0, -1.0, -0.6667, 0.5, 0.6])
        self.assertEqual((running[0]["low"], running[0]["high"]), (None, None))
        # n = 2: +1, -3: sd sqrt(8), se 2, t(0.975, 1) = 12.7062: -1 -+ 25.4124.
        self.assertAlmostEqual(running[1]["low"], -26.4124, places=4)
        self.assertAlmostEqual(running[1]["high"], 24.4124, places=4)
        self.assertEqual((running[4]["low"], running[4]["high"]),
                         (s["goal_difference"]["low"], s["goal_difference"]["high"]))

    def test_strict_json(self):
        json.dumps(self.summary, allow_nan=False)
        self.assertIsNone(self.summary["sequential"])

    def test_single_valid_match(self):
        rows = [row(0, "l", [0, 20], shots=[1, 14]), row(1, "r", [0, 0], valid=False,
                                                          reason="server missed cycles")]
        s = stats.summarize(rows)
        json.dumps(s, allow_nan=False)
        self.assertEqual((s["valid"], s["wins"], s["losses"], s["points"]), (1, 0, 1, 0))
        self.assertEqual(s["goal_difference"], {"mean": -20, "sd": None, "low": None,
                                                "high": None})
        self.assertEqual(s["running"], [{"n": 1, "mean": -20, "low": None, "high": None}])
        self.assertEqual(s["by_side"]["r"], {"valid": 0, "goal_difference": {
            "mean": None, "sd": None, "low": None, "high": None}})
        self.assertIsNone(s["thirds"])
        self.assertEqual(s["faults_for"], {"total": None, "mean": None, "matches": 0})
        # Wilson 0 of 1: centre 1.9208/4.8416 = 0.39673 = half.
        self.assertEqual(s["win_rate"]["low"], 0.0)
        self.assertAlmostEqual(s["win_rate"]["high"], 0.7935, places=4)

    def test_no_valid_match(self):
        s = stats.summarize([row(0, "l", None, valid=False, reason="team B did not connect")])
        json.dumps(s, allow_nan=False)
        self.assertEqual((s["matches"], s["valid"]), (1, 0))
        self.assertIsNone(s["points_per_match"])
        self.assertEqual(s["win_rate"], {"value": None, "low": None, "high": None})
        self.assertEqual(s["goals_for"], {"total": 0, "mean": None})
        self.assertEqual((s["histogram"], s["running"]), ([], []))

    def test_sequential_sees_only_valid_matches(self):
        rule = stats.SequentialRule(planned=5, step=5, minimum=5)
        s = stats.summarize(ROWS, sequential=rule)
        self.assertEqual(s["sequential"], rule.check([1, -3, 0, 4, 1]))
        self.assertEqual(s["sequential"]["looks"], [5])
        self.assertEqual(s["sequential"]["interval"]["mean"], 0.6)


class SequentialRuleTest(unittest.TestCase):
    def test_critical_values_are_pococks(self):
        # Pocock's constants for K equally spaced looks at 5 % overall, as published
        # (Jennison & Turnbull 2000, Table 2.1); the scale of the looks does not matter.
        for looks, expected in [(1, 1.960), (2, 2.178), (3, 2.289), (5, 2.413),
                                (10, 2.555), (20, 2.672)]:
            with self.subTest(looks=looks):
                self.assertAlmostEqual(stats.pocock_critical(range(1, looks + 1), 0.05),
                                       expected, delta=0.001)
                self.assertAlmostEqual(stats.pocock_critical(range(10, 10 * looks + 1, 10),
                                                             0.05), expected, delta=0.001)
        with self.assertRaises(ValueError):
            stats.pocock_critical([20, 10])

    def test_clear_difference_decides_at_the_first_look(self):
        # A 0-16 team, give or take a goal, either way round.
        for sign, verdict in [(1, "A stronger"), (-1, "B stronger")]:
            with self.subTest(verdict=verdict):
                diffs = [sign * d for d in [15, 17] * 50]
                state = stats.SequentialRule(planned=100).check(diffs)
                self.assertTrue(state["decided"])
                self.assertEqual((state["verdict"], state["at"], state["looks"]),
                                 (verdict, 10, [10]))
                self.assertEqual(state["interval"]["mean"], sign * 16.0)

    def test_no_difference(self):
        state = stats.SequentialRule(planned=100).check([0] * 100)
        self.assertEqual((state["verdict"], state["at"]), ("no difference beyond 0.5 goals", 10))
        # Without a margin only a difference can decide.
        state = stats.SequentialRule(planned=100, margin=0).check([0] * 100)
        self.assertEqual((state["decided"], state["verdict"], state["at"]), (False, None, None))
        self.assertEqual(state["looks"], list(range(10, 101, 10)))

    def test_only_multiples_of_step_are_looked_at(self):
        # 0, 2 five times, then 1s: mean 1 throughout. The 10-look rule's per-look level
        # is 0.0071. At n = 10, sd = sqrt(10/9) = 1.054 and the half width is
        # t(1 - 0.0036, 9) = 3.461 times 1.054/sqrt(10): 1.154, which keeps 0 inside. At
        # n = 12, sd = sqrt(10/11) = 0.953 and it would be 3.294 * 0.953/sqrt(12) = 0.906,
        # excluding 0, but 12 is no look; at n = 20, 3.013 * sqrt(10/19)/sqrt(20) = 0.489
        # excludes it.
        rule = stats.SequentialRule(planned=100)
        diffs = [0, 2] * 5 + [1] * 90
        for n in (9, 10, 12, 19):
            with self.subTest(n=n):
                state = rule.check(diffs[:n])
                self.assertFalse(state["decided"])
                self.assertEqual(state["looks"], [10] if n >= 10 else [])
        for n in (20, 21, 100):
            with self.subTest(n=n):
                state = rule.check(diffs[:n])
                # More matches after the deciding look change nothing.
                self.assertEqual((state["verdict"], state["at"], state["looks"]),
                                 ("A stronger", 20, [10, 20]))

    def test_looks_start_at_the_first_multiple_of_step_from_minimum(self):
        rule = stats.SequentialRule(planned=64, step=10, minimum=15)
        self.assertEqual(rule.schedule, (20, 30, 40, 50, 60))
        state = rule.check([0, 2] * 32)
        self.assertEqual(state["looks"][0], 20)

    def test_state_is_plain_json(self):
        state = stats.SequentialRule(planned=30).check([1, -1, 2] * 5)
        self.assertEqual(json.loads(json.dumps(state, allow_nan=False)), state)
        self.assertEqual(set(state), {"rule", "decided", "verdict", "at", "looks", "critical",
                                      "per_look_level", "interval"})
        for planned, looks in [(10, "After 10 valid"), (20, "After 10 and 20 valid"),
                               (30, "After 10, 20 and 30 valid"),
                               (500, "After 10, 20, ..., 500 valid")]:
            with self.subTest(planned=planned):
                self.assertTrue(stats.SequentialRule(planned).rule.startswith(looks))

    def test_refuses_rules_that_cannot_look(self):
        cases = [dict(planned=9), dict(planned=100, minimum=3), dict(planned=100, step=0),
                 dict(planned=100, margin=-0.5), dict(planned=100, confidence=1.0),
                 dict(planned=15, step=10, minimum=11)]
        for kwargs in cases:
            with self.subTest(**kwargs), self.assertRaises(ValueError):
                stats.SequentialRule(**kwargs)

    def test_false_alarm_rate_on_normal_data(self):
        # 1000 runs with no true difference: about 3.5 % expected (the rule is designed
        # a little under 5 %), at most 7 % tolerated (2.9 standard errors above 5 %), and
        # well above 1 %, or the rule would waste its matches.
        rule = stats.SequentialRule(planned=100)
        rng = random.Random(20240611)
        alarms = 0
        for _ in range(1000):
            verdict = rule.check([rng.gauss(0.0, 3.0) for _ in range(100)])["verdict"]
            alarms += verdict in ("A stronger", "B stronger")
        self.assertLessEqual(alarms, 70)
        self.assertGreaterEqual(alarms, 10)


if __name__ == "__main__":
    unittest.main()
