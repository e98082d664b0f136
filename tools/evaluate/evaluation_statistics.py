"""The numbers of an evaluation: many matches of team A against team B, each row from A's
point of view, and whether A is the stronger team.

Standard library only (the project's python has no scipy): the normal and Student-t
quantiles are found by Newton's method on their tail functions, the t tail through the
regularized incomplete beta function's continued fraction.

Note: this file shadows the standard library's `statistics` for scripts in this folder;
load it by path where that matters.
"""

import functools
import math
from operator import mul

__all__ = ["normal_quantile", "t_quantile", "wilson", "t_interval", "summarize",
           "pocock_critical", "SequentialRule"]


# ---------------------------------------------------------------------------------------
# Distributions

def _betacf(a, b, x):
    # Continued fraction of the incomplete beta (modified Lentz), good for x < (a+1)/(a+b+2).
    tiny = 1e-300
    qab, qap, qam = a + b, a + 1.0, a - 1.0
    c = 1.0
    d = 1.0 - qab * x / qap
    d = 1.0 / (d if abs(d) > tiny else tiny)
    h = d
    for m in range(1, 100000):
        m2 = 2 * m
        aa = m * (b - m) * x / ((qam + m2) * (a + m2))
        d = 1.0 + aa * d
        d = 1.0 / (d if abs(d) > tiny else tiny)
        c = 1.0 + aa / c
        c = c if abs(c) > tiny else tiny
        h *= d * c
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2))
        d = 1.0 + aa * d
        d = 1.0 / (d if abs(d) > tiny else tiny)
        c = 1.0 + aa / c
        c = c if abs(c) > tiny else tiny
        delta = d * c
        h *= delta
        if abs(delta - 1.0) < 1e-15:
            break
    return h


def _betainc(a, b, x, y):
    """I_x(a, b), with y = 1 - x passed separately so that neither loses digits."""
    if x <= 0.0:
        return 0.0
    if y <= 0.0:
        return 1.0
    front = math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b)
                     + a * math.log(x) + b * math.log(y))
    if x < (a + 1.0) / (a + b + 2.0):
        return front * _betacf(a, b, x) / a
    return 1.0 - front * _betacf(b, a, y) / b


def _normal_tail2(z):
    # P(|Z| > z)
    return math.erfc(z / math.sqrt(2.0))


def _normal_density2(z):
    return 2.0 * math.exp(-0.5 * z * z) / math.sqrt(2.0 * math.pi)


def _t_tail2(t, df):
    # P(|T| > t) = I_{df/(df+t^2)}(df/2, 1/2)
    s = df + t * t
    return _betainc(0.5 * df, 0.5, df / s, t * t / s)


def _t_density2(t, df):
    log_c = (math.lgamma(0.5 * (df + 1)) - math.lgamma(0.5 * df)
             - 0.5 * math.log(df * math.pi))
    return 2.0 * math.exp(log_c - 0.5 * (df + 1) * math.log1p(t * t / df))


def _invert_tail2(tail, density, q, start):
    """The x >= 0 with tail(x) = q, for a decreasing two-sided tail with -tail' = density.

    Newton's method kept inside the bracket the evaluations so far have found, bisecting
    (or doubling, before an upper end is known) when a step would leave it: a close start
    needs one or two evaluations, a poor one (t with 1 degree of freedom) still converges."""
    lo, hi = 0.0, math.inf
    x = start
    for _ in range(500):
        f = tail(x) - q
        if f > 0.0:
            lo = x
        else:
            hi = x
        dens = density(x)
        nxt = x + f / dens if dens > 0.0 else math.inf
        if not lo < nxt < hi:
            nxt = 0.5 * (lo + hi) if hi < math.inf else 2.0 * x + 1.0
        if abs(nxt - x) <= 1e-12 * max(1.0, x):
            return nxt
        x = nxt
    return x


def _check_probability(p):
    if not 0.0 < p < 1.0:
        raise ValueError("a probability strictly between 0 and 1 is needed, not %r" % (p,))


@functools.lru_cache(maxsize=None)
def normal_quantile(p):
    """The standard normal quantile: normal_quantile(0.975) = 1.95996..."""
    _check_probability(p)
    if p == 0.5:
        return 0.0
    q = 2.0 * min(p, 1.0 - p)
    x = _invert_tail2(_normal_tail2, _normal_density2, q, 1.0)
    return x if p > 0.5 else -x


@functools.lru_cache(maxsize=None)
def t_quantile(p, df):
    """The Student-t quantile with df degrees of freedom: t_quantile(0.975, 4) = 2.7764..."""
    _check_probability(p)
    if df <= 0:
        raise ValueError("degrees of freedom must be positive, not %r" % (df,))
    if p == 0.5:
        return 0.0
    q = 2.0 * min(p, 1.0 - p)
    z = normal_quantile(1.0 - q / 2.0)
    # Cornish-Fisher expansion (Abramowitz & Stegun 26.7.5): within 1e-6 from about 20
    # degrees of freedom on, so Newton has little left to do.
    z2 = z * z
    g1 = z * (z2 + 1.0) / 4.0
    g2 = z * ((5.0 * z2 + 16.0) * z2 + 3.0) / 96.0
    g3 = z * (((3.0 * z2 + 19.0) * z2 + 17.0) * z2 - 15.0) / 384.0
    g4 = z * ((((79.0 * z2 + 776.0) * z2 + 1482.0) * z2 - 1920.0) * z2 - 945.0) / 92160.0
    start = z + (g1 + (g2 + (g3 + g4 / df) / df) / df) / df
    if not start > 0.0:
        start = z
    x = _invert_tail2(lambda t: _t_tail2(t, df), lambda t: _t_density2(t, df), q, start)
    return x if p > 0.5 else -x


# ---------------------------------------------------------------------------------------
# Intervals

def _check_confidence(confidence):
    if not 0.0 < confidence < 1.0:
        raise ValueError("confidence must be strictly between 0 and 1, not %r" % (confidence,))


def wilson(successes, n, confidence=0.95):
    """Wilson score interval of a proportion: {"value", "low", "high"}, all None when n = 0."""
    _check_confidence(confidence)
    if n < 0 or not 0 <= successes <= n:
        raise ValueError("need 0 <= successes <= n, not %r of %r" % (successes, n))
    if n == 0:
        return {"value": None, "low": None, "high": None}
    z = normal_quantile(0.5 + confidence / 2.0)
    p = successes / n
    z2n = z * z / n
    centre = (p + z2n / 2.0) / (1.0 + z2n)
    half = z / (1.0 + z2n) * math.sqrt(p * (1.0 - p) / n + z2n / (4.0 * n))
    # Clamped so that 0 of n gives exactly 0, not -1e-17.
    return {"value": p, "low": max(0.0, centre - half), "high": min(1.0, centre + half)}


def _interval(n, mean, m2, confidence):
    # From a running count, mean and sum of squared deviations.
    if n == 0:
        return {"mean": None, "sd": None, "low": None, "high": None}
    if n == 1:
        return {"mean": mean, "sd": None, "low": None, "high": None}
    sd = math.sqrt(max(m2, 0.0) / (n - 1))
    half = t_quantile(0.5 + confidence / 2.0, n - 1) * sd / math.sqrt(n)
    return {"mean": mean, "sd": sd, "low": mean - half, "high": mean + half}


class _Running:
    """Welford's running mean and squared deviations: one pass, no loss of digits."""

    def __init__(self):
        self.n, self.mean, self.m2 = 0, 0.0, 0.0

    def add(self, x):
        self.n += 1
        delta = x - self.mean
        self.mean += delta / self.n
        self.m2 += delta * (x - self.mean)


def t_interval(values, confidence=0.95):
    """Mean, sample sd (n - 1) and Student-t interval of the mean: {"mean", "sd", "low", "high"}.

    sd, low and high are None with fewer than 2 values; everything is None with none."""
    _check_confidence(confidence)
    run = _Running()
    for v in values:
        run.add(v)
    return _interval(run.n, run.mean, run.m2, confidence)


# ---------------------------------------------------------------------------------------
# The summary

def _r(x, digits=4):
    if x is None:
        return None
    if isinstance(x, int) and not isinstance(x, bool):
        return x
    if not math.isfinite(x):
        return None
    y = round(x, digits)
    return y + 0.0  # no -0.0


def _r_dict(d, digits=4):
    return {k: _r(v, digits) for k, v in d.items()}


def _score(row):
    score = row.get("score")
    if (not isinstance(score, (list, tuple)) or len(score) != 2
            or not all(isinstance(g, (int, float)) and not isinstance(g, bool)
                       and math.isfinite(g) for g in score)):
        return None
    return score


def _pair_totals(rows, key):
    # Over the valid rows that have the pair; the others are left out, not taken as 0.
    have = [row[key] for row in rows if isinstance(row.get(key), (list, tuple))
            and len(row[key]) == 2 and None not in row[key]]
    if not have:
        empty = {"total": None, "mean": None, "matches": 0}
        return dict(empty), dict(empty)
    out = []
    for i in (0, 1):
        total = sum(p[i] for p in have)
        out.append({"total": total, "mean": _r(total / len(have)), "matches": len(have)})
    return out[0], out[1]


def summarize(rows, confidence=0.95, sequential=None):
    """The summary of an evaluation's rows (one per match, from A's point of view).

    Only valid rows are counted; invalid ones are listed with their reason. A row marked
    valid without a usable score ([A goals, B goals]) is taken as invalid, "no result".
    Shots and faults are summed over the valid rows that have them, and their mean is over
    those rows alone ("matches" says how many); thirds are the mean shares over the valid
    rows that have them, None when none has. by_side splits the valid rows by a_side ("l"
    or "r"; others in neither). Rows are taken in the order of their index.
    `sequential` is a SequentialRule or None; its state is reported as it stands.
    Floats are rounded to 4 decimals; what cannot be computed is None, never NaN.
    """
    _check_confidence(confidence)
    ordered = sorted(enumerate(rows), key=lambda ir: (ir[1].get("index", ir[0]), ir[0]))
    valid, invalid = [], []
    for pos, row in ordered:
        index = row.get("index", pos)
        if not row.get("valid"):
            invalid.append({"index": index, "reason": row.get("reason") or "invalid"})
        elif _score(row) is None:
            invalid.append({"index": index, "reason": "no result"})
        else:
            valid.append(row)

    n = len(valid)
    scores = [_score(row) for row in valid]
    diffs = [a - b for a, b in scores]
    wins = sum(1 for d in diffs if d > 0)
    draws = sum(1 for d in diffs if d == 0)
    losses = n - wins - draws
    points = 3 * wins + draws

    goals_for = sum(a for a, _ in scores)
    goals_against = sum(b for _, b in scores)

    shots_for, shots_against = _pair_totals(valid, "shots")
    faults_for, faults_against = _pair_totals(valid, "faults")

    parts = ("own", "middle", "attacking")
    with_thirds = [row["thirds"] for row in valid if isinstance(row.get("thirds"), dict)
                   and all(isinstance(row["thirds"].get(k), (int, float)) for k in parts)]
    thirds = None
    if with_thirds:
        thirds = {k: _r(sum(t[k] for t in with_thirds) / len(with_thirds)) for k in parts}

    by_side = {}
    for side in ("l", "r"):
        side_diffs = [d for row, d in zip(valid, diffs) if row.get("a_side") == side]
        by_side[side] = {"valid": len(side_diffs),
                         "goal_difference": _r_dict(t_interval(side_diffs, confidence))}

    histogram = {}
    for d in diffs:
        histogram[d] = histogram.get(d, 0) + 1

    running, run = [], _Running()
    for d in diffs:
        run.add(d)
        step = _interval(run.n, run.mean, run.m2, confidence)
        running.append({"n": run.n, "mean": _r(step["mean"]),
                        "low": _r(step["low"]), "high": _r(step["high"])})

    return {
        "matches": len(rows),
        "valid": n,
        "invalid": invalid,
        "wins": wins,
        "draws": draws,
        "losses": losses,
        "points": points,
        "points_per_match": _r(points / n) if n else None,
        "win_rate": _r_dict(wilson(wins, n, confidence)),
        "goals_for": {"total": goals_for, "mean": _r(goals_for / n) if n else None},
        "goals_against": {"total": goals_against, "mean": _r(goals_against / n) if n else None},
        "goal_difference": _r_dict(t_interval(diffs, confidence)),
        "shots_for": shots_for,
        "shots_against": shots_against,
        "faults_for": faults_for,
        "faults_against": faults_against,
        "thirds": thirds,
        "by_side": by_side,
        "histogram": [[d, histogram[d]] for d in sorted(histogram)],
        "running": running,
        "sequential": sequential.check(diffs) if sequential is not None else None,
    }


# ---------------------------------------------------------------------------------------
# Sequential stop

def _normal_cdf(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def _crossing_probability_on_grid(c, times, grid, reach=6.0):
    """P(|W(t)| >= c sqrt(t) at some t in times) for a standard Brownian motion W, on one grid.

    The density of W among the paths that have not crossed yet is carried from look to
    look at the points i*h strictly inside the boundary and at the boundary itself
    (h: the smallest increment's sd / grid), integrated by the trapezoid rule; the
    Gaussian step is a convolution cut at `reach` sds. The error falls as h^2.
    Symmetric about 0, so densities are computed for W >= 0 only."""
    steps = [times[0]] + [b - a for a, b in zip(times, times[1:])]
    h = math.sqrt(min(steps)) / grid
    root2pi = math.sqrt(2.0 * math.pi)

    def inside(bound):
        # The grid points i*h with |i| <= m lie strictly inside the boundary.
        return max(0, math.ceil(bound / h) - 1)

    bound = c * math.sqrt(times[0])
    m = inside(bound)
    sd = math.sqrt(times[0])
    dens = [math.exp(-0.5 * (i * h / sd) ** 2) / (sd * root2pi) for i in range(m + 1)]
    edge = math.exp(-0.5 * c * c) / (sd * root2pi)
    crossed = _normal_tail2(c)

    for t_prev, t in zip(times, times[1:]):
        # Trapezoid masses of the nodes -m*h .. m*h (index j + m) and of +-bound.
        e = bound - m * h
        full = [h * dens[abs(j)] for j in range(-m, m + 1)]
        full[0] = full[-1] = (0.5 * h + 0.5 * e) * dens[m] if m > 0 else e * dens[0]
        edge_mass = 0.5 * e * edge

        sd = math.sqrt(t - t_prev)
        far = reach * sd
        width = int(math.ceil(far / h))
        new_bound = c * math.sqrt(t)
        new_m = inside(new_bound)

        # Crossing at this look: above the new boundary, and as much again below it.
        above = edge_mass * (_normal_cdf((bound - new_bound) / sd)
                             + _normal_cdf((-bound - new_bound) / sd))
        for j in range(max(-m, int((new_bound - far) / h)), m + 1):
            above += full[j + m] * _normal_cdf((j * h - new_bound) / sd)
        crossed += 2.0 * above

        kernel = [math.exp(-0.5 * (k * h / sd) ** 2) / (sd * root2pi)
                  for k in range(-width, width + 1)]
        # Grid points: the kernel's nodes line up with the masses (padded so every slice
        # is whole).
        padded = [0.0] * (width + max(0, new_m - m))
        row = padded + full + padded
        shift = len(padded) + m - width  # row index of j = i - width for output i = 0
        new_dens = [sum(map(mul, row[shift + i:shift + i + 2 * width + 1], kernel))
                    for i in range(new_m + 1)]
        # The boundary masses reach the grid points near them.
        norm = edge_mass / (sd * root2pi)
        for i in range(max(0, int((bound - far) / h)), new_m + 1):
            x = i * h
            new_dens[i] += norm * math.exp(-0.5 * ((x - bound) / sd) ** 2)
        for i in range(0, min(new_m, int((far - bound) / h)) + 1):
            x = i * h
            new_dens[i] += norm * math.exp(-0.5 * ((x + bound) / sd) ** 2)
        # The density at the new boundary point itself.
        x = new_bound
        g = norm * (math.exp(-0.5 * ((x - bound) / sd) ** 2)
                    + math.exp(-0.5 * ((x + bound) / sd) ** 2))
        for j in range(max(-m, int((x - far) / h)), m + 1):
            g += full[j + m] * math.exp(-0.5 * ((x - j * h) / sd) ** 2) / (sd * root2pi)
        dens, edge, bound, m = new_dens, g, new_bound, new_m
    return crossed


def _crossing_probability(c, times):
    # Richardson: with errors C/grid^2, (9 P(3) - 4 P(2)) / 5 cancels C.
    p2 = _crossing_probability_on_grid(c, times, 2)
    p3 = _crossing_probability_on_grid(c, times, 3)
    return (9.0 * p3 - 4.0 * p2) / 5.0


@functools.lru_cache(maxsize=64)
def _pocock(times, alpha):
    if len(times) == 1:
        return normal_quantile(1.0 - alpha / 2.0)
    # log P(c) + c^2/2 changes slowly with c, so c^2 + 2 log(P(c)/alpha) is a close next
    # guess; secant steps on log(P/alpha) then finish in two or three evaluations.
    c0 = normal_quantile(1.0 - alpha / (2.0 * math.sqrt(len(times))))
    g0 = math.log(_crossing_probability(c0, times) / alpha)
    c1 = math.sqrt(c0 * c0 + 2.0 * g0)
    for _ in range(30):
        g1 = math.log(_crossing_probability(c1, times) / alpha)
        if g1 == g0:
            break
        c0, g0, c1 = c1, g1, c1 - g1 * (c1 - c0) / (g1 - g0)
        # A secant step this small is already closer than the integration's own error.
        if abs(c1 - c0) < 1e-4:
            break
    return c1


def pocock_critical(looks, alpha=0.05):
    """The constant c for which |W(n)| >= c sqrt(n) at one of the looks n (increasing
    counts) has probability alpha under a standard Brownian motion: Pocock's boundary.
    Computed by numerical integration, not simulation, so it is exact to about 1e-4 and
    the same on every run; cached per look schedule."""
    looks = tuple(looks)
    if not looks or any(b <= a for a, b in zip(looks, looks[1:])) or looks[0] <= 0:
        raise ValueError("looks must be increasing positive counts, not %r" % (looks,))
    # Only the ratios matter: scale so that the smallest increment is 1.
    unit = min([looks[0]] + [b - a for a, b in zip(looks, looks[1:])])
    return _pocock(tuple(n / unit for n in looks), alpha)


def _ordinal_list(looks):
    if len(looks) == 1:
        return "%d" % looks[0]
    if len(looks) <= 3:
        return ", ".join("%d" % n for n in looks[:-1]) + " and %d" % looks[-1]
    return "%d, %d, ..., %d" % (looks[0], looks[1], looks[-1])


class SequentialRule:
    """When a run of matches may stop because the goal-difference question is decided.

    Looks are taken after each multiple of `step` valid matches from `minimum` up to
    `planned`. At each look the mean goal difference gets a Student-t interval at one
    per-look level: that of Pocock's constant critical value c, with which all the looks
    together err with probability alpha = 1 - confidence for normal data of known spread,
    taken at each look as a t quantile with that look's n - 1 degrees of freedom since the
    spread is estimated. Those t looks err more in all than alpha: by about 0.7/(n1 - 1)
    relatively for normal data (n1 the first look's count), by more when every match is a
    rout by either team (with the first look at 10, 9 routs one way in 10 matches happen
    2.1 % of the time and give t = 4). So c is computed for alpha (1 - 3/n1), 3.5 % when
    n1 is 10; a single look is a plain t test at alpha.
    These are repeated confidence intervals: they hold the true mean at all looks at once
    with probability `confidence` or more (normal data; simulated for others, below), so
    each verdict is wrong at most that often.
    The run is decided at the first look where the interval excludes 0 ("A stronger" /
    "B stronger") or lies strictly within +-margin ("no difference beyond MARGIN goals");
    margin 0 turns the latter off. A look at n uses the first n differences only, so more
    matches never change a verdict already reached.

    simulate_sequential.py measures the false-alarm rate and the power. Normal, Poisson-
    difference and lopsided-but-symmetric goal differences stay within alpha; a skewed
    mean-0 shape, where A mostly wins narrowly and now and then is routed, does not: ten
    matches without a rout look like A is stronger, and no rule on the mean can tell.
    """

    def __init__(self, planned, step=10, minimum=10, margin=0.5, confidence=0.95):
        _check_confidence(confidence)
        for name, value in (("planned", planned), ("step", step), ("minimum", minimum)):
            if not isinstance(value, int) or isinstance(value, bool) or value < 1:
                raise ValueError("%s must be a positive whole number, not %r" % (name, value))
        if minimum < 4:
            raise ValueError("minimum must be at least 4, not %r" % (minimum,))
        if not isinstance(margin, (int, float)) or not margin >= 0:
            raise ValueError("margin must be 0 or more, not %r" % (margin,))
        self.planned, self.step, self.minimum = planned, step, minimum
        self.margin, self.confidence = margin, confidence
        first = -(-minimum // step) * step
        self.schedule = tuple(range(first, planned + 1, step))
        if not self.schedule:
            raise ValueError("no multiple of %d between %d and %d matches to look at"
                             % (step, minimum, planned))
        # Measured: t looks at Pocock's level err too often, most with every match a rout.
        alpha = 1.0 - confidence
        self.design_level = alpha if len(self.schedule) == 1 else alpha * (1.0 - 3.0 / first)
        self.critical = pocock_critical(self.schedule, self.design_level)
        self.per_look_level = _normal_tail2(self.critical)
        self._quantile = 1.0 - self.per_look_level / 2.0
        self.verdicts = ("A stronger", "B stronger",
                         "no difference beyond %g goals" % margin)
        together = ("" if len(self.schedule) == 1 else
                    " (so wide that the %d looks together err at most %g %% of the time)"
                    % (len(self.schedule), round(100.0 * (1.0 - confidence), 4)))
        rule = ("After %s valid matches, a %.4g %% Student-t interval for the mean goal "
                "difference%s stops the run with \"A stronger\" or \"B stronger\" once "
                "it excludes 0" % (_ordinal_list(self.schedule),
                                   100.0 * (1.0 - self.per_look_level), together))
        if margin > 0:
            rule += (", or with \"%s\" once it lies within +-%g goals"
                     % (self.verdicts[2], margin))
        self.rule = rule + "."

    def check(self, goal_differences):
        """The rule's state for the valid matches' goal differences (A - B, index order).

        {"rule", "decided", "verdict", "at", "looks", "critical", "per_look_level",
        "interval"}: looks are the n of the looks taken so far (up to the deciding one),
        interval that of the last of them (None before the first)."""
        values = list(goal_differences)
        looks, last, verdict = [], None, None
        run = _Running()
        done = 0
        for n in self.schedule:
            if n > len(values):
                break
            for d in values[done:n]:
                run.add(d)
            done = n
            sd = math.sqrt(max(run.m2, 0.0) / (n - 1))
            half = t_quantile(self._quantile, n - 1) * sd / math.sqrt(n)
            low, high = run.mean - half, run.mean + half
            looks.append(n)
            last = {"n": n, "mean": _r(run.mean), "low": _r(low), "high": _r(high)}
            if low > 0:
                verdict = self.verdicts[0]
            elif high < 0:
                verdict = self.verdicts[1]
            elif -self.margin < low and high < self.margin:
                verdict = self.verdicts[2]
            if verdict is not None:
                break
        return {
            "rule": self.rule,
            "decided": verdict is not None,
            "verdict": verdict,
            "at": looks[-1] if verdict is not None else None,
            "looks": looks,
            "critical": _r(self.critical),
            "per_look_level": float("%.4g" % self.per_look_level),
            "interval": last,
        }
