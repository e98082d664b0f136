#!/usr/bin/env python3
"""How often the sequential stop (evaluation_statistics.SequentialRule) is wrong, and how
often right.

    simulate_sequential.py [--runs R] [--planned N [N ...]] [--seed S]

False alarms: runs whose true mean goal difference is 0 but that end with "A stronger" or
"B stronger", for goal differences shaped like real ones (discrete, skewed, lopsided).
Power: runs with a true difference of 0.5 and 1 goal. Each rate comes with its own 95 %
Wilson interval. The same seed gives the same table: each cell has its own generator.

`--runs 4000` (seed 1, defaults: look every 10 from 10, margin 0.5, 95 %), % of runs;
each within about +-0.7:

  false alarm, true difference 0       N = 20   N = 100   N = 500
  normal, sd 3                           3.77      3.57      3.35
  Poisson 1.5 - Poisson 1.5              3.35      3.00      3.10
  Poisson 8 - Poisson 8                  3.55      4.12      3.80
  routs: +-Poisson 12, either side       4.50      4.52      4.25
  routs: +-Poisson 22, either side       4.17      4.60      4.62
  skewed: B routs (Poisson 8) 20 %      12.70     13.08     13.00   (what no mean can tell)

  "A stronger" (power)                  N = 20   N = 100   N = 500
  normal 0.5, sd 3                       6.28     23.35     85.85
  normal 1, sd 3                        20.28     77.60     99.98
  Poisson 2.25 - Poisson 1.75 (sd 2)    11.77     51.08     98.95
  Poisson 2.5 - Poisson 1.5 (sd 2)      42.18     99.25    100.00
"""

import argparse
import bisect
import math
import os
import random
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


sys.path.insert(0, HERE)

import evaluation_statistics as stats  # noqa: E402


def poisson(lam):
    """A Poisson(lam) sampler: rng -> count, by inversion of a precomputed table."""
    cdf, p, total, k = [], math.exp(-lam), 0.0, 0
    while True:
        total += p
        cdf.append(total)
        if k > lam and 1.0 - total < 1e-15:
            break
        k += 1
        p *= lam / k
    last = len(cdf) - 1
    return lambda rng: min(bisect.bisect_right(cdf, rng.random()), last)


def poisson_difference(lam_a, lam_b):
    a, b = poisson(lam_a), poisson(lam_b)
    return lambda rng: a(rng) - b(rng)


def routs(lam):
    # Every match a rout, by either team alike: mean 0, no match near it.
    goals = poisson(lam)
    return lambda rng: goals(rng) if rng.random() < 0.5 else -goals(rng)


def skewed(p_rout, lam_rout):
    # A usually wins by a little, now and then B routs it: mean 0, a long left tail.
    lam_win = p_rout * lam_rout / (1.0 - p_rout)
    win, rout = poisson(lam_win), poisson(lam_rout)
    return lambda rng: -rout(rng) if rng.random() < p_rout else win(rng)


def normal(mean, sd):
    return lambda rng: rng.gauss(mean, sd)


# True mean 0 throughout.
NULL_SHAPES = [
    ("normal, sd 3", normal(0.0, 3.0)),
    ("Poisson 1.5 - Poisson 1.5", poisson_difference(1.5, 1.5)),
    ("Poisson 8 - Poisson 8", poisson_difference(8.0, 8.0)),
    ("routs: +-Poisson 12, either side", routs(12.0)),
    ("routs: +-Poisson 22, either side", routs(22.0)),
    ("skewed: B routs (Poisson 8) 20 %", skewed(0.2, 8.0)),
]

# True mean 0.5 and 1 at a moderate spread (sd 2 to 3).
POWER_SHAPES = [
    ("normal 0.5, sd 3", normal(0.5, 3.0)),
    ("normal 1, sd 3", normal(1.0, 3.0)),
    ("Poisson 2.25 - Poisson 1.75", poisson_difference(2.25, 1.75)),
    ("Poisson 2.5 - Poisson 1.5", poisson_difference(2.5, 1.5)),
]


def simulate(draw, rule, runs, rng):
    """Verdict counts (None: undecided) and the mean number of matches a run used."""
    counts = {verdict: 0 for verdict in rule.verdicts + (None,)}
    used = 0
    for _ in range(runs):
        state = rule.check([draw(rng) for _ in range(rule.planned)])
        counts[state["verdict"]] += 1
        used += state["at"] if state["decided"] else rule.planned
    return counts, used / runs


def percent(k, n):
    w = stats.wilson(k, n)
    return "%5.2f (%5.2f-%5.2f)" % (100 * w["value"], 100 * w["low"], 100 * w["high"])


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=2000, help="runs per cell (2000)")
    parser.add_argument("--planned", type=int, nargs="+", default=[20, 100, 500],
                        help="planned matches per run (20 100 500)")
    parser.add_argument("--seed", type=int, default=1, help="seed (1)")
    parser.add_argument("--step", type=int, default=10)
    parser.add_argument("--minimum", type=int, default=10)
    parser.add_argument("--margin", type=float, default=0.5)
    args = parser.parse_args(argv)
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    started = time.time()
    for planned in args.planned:
        try:
            rule = stats.SequentialRule(planned, step=args.step, minimum=args.minimum,
                                        margin=args.margin)
        except ValueError as error:
            parser.error(str(error))
        a_wins, b_wins, same = rule.verdicts
        print("planned %d: %s" % (planned, rule.rule))
        print("  critical %.4f, per-look level %.4g" % (rule.critical, rule.per_look_level))
        print("  false alarms, true difference 0 (%% of %d runs, 95 %% Wilson interval):"
              % args.runs)
        print("    %-34s %-21s %-21s %-21s %s" % ("shape", "false alarm", "no difference",
                                                 "undecided", "mean matches"))
        for label, draw in NULL_SHAPES:
            rng = random.Random("%d/%s/%d" % (args.seed, label, planned))
            counts, used = simulate(draw, rule, args.runs, rng)
            print("    %-34s %-21s %-21s %-21s %.1f" % (
                label, percent(counts[a_wins] + counts[b_wins], args.runs),
                percent(counts[same], args.runs), percent(counts[None], args.runs), used))
        print("  power (%% of %d runs):" % args.runs)
        print("    %-34s %-21s %-21s %-21s %-21s %s" % ("shape", "A stronger", "B stronger",
                                                       "no difference", "undecided",
                                                       "mean matches"))
        for label, draw in POWER_SHAPES:
            rng = random.Random("%d/%s/%d" % (args.seed, label, planned))
            counts, used = simulate(draw, rule, args.runs, rng)
            print("    %-34s %-21s %-21s %-21s %-21s %.1f" % (
                label, percent(counts[a_wins], args.runs), percent(counts[b_wins], args.runs),
                percent(counts[same], args.runs), percent(counts[None], args.runs), used))
        print()
    print("%.0f s" % (time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
