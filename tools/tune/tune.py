#!/usr/bin/env python3
"""Tunes the stronger play's numbers against one opponent: each trial evaluates ours with
one set of values (./evaluate.sh, into a directory of its own) and Optuna proposes the next
set from the mean goal differences so far. The study lives in DIR/study.db: the same
command run again goes on where it stopped, up to the number of trials asked for in all.
At the end the best values go into DIR/best.conf and, with --fresh, are measured again on
new matches beside the defaults, since the best of many noisy trials looks better than it is.

Exit status 0 when every trial ran and the best was measured, 1 when the run was stopped
or failed, 2 on bad usage or a malformed parameter file.
"""
import argparse
import fcntl
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "evaluate"))

import evaluation_statistics  # noqa: E402
import parameters  # noqa: E402

try:
    import optuna  # noqa: E402
except ImportError:
    raise ImportError("the tuner needs Optuna: start it with tools/tune/tune.sh, or install "
                      "it with tools/install_dependencies.sh --tune") from None

from optuna.trial import TrialState  # noqa: E402

PARAMS = os.path.join(ROOT, "data", "strong_play.conf")
STUDY = "study.db"
LOCK = "tune.lock"
BEST = "best.conf"
RESULT = "tune.json"
LOG = "evaluate.log"  # the evaluator's output, in the evaluation's directory
SUMMARY = "summary.json"
# A run whose trials keep failing has a broken evaluator or team, not unlucky values.
FAILED_IN_A_ROW = 3
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
CYCLES_PER_SECOND = 10

# The signals that came while running; the handler only records them, the main loop acts.
received = []


class TuneError(Exception):
    """What keeps the tuning from going on: the message says why."""


class EvaluationFailed(Exception):
    """An evaluation that gave no figure: the message is the reason."""


class Stopped(Exception):
    """A signal asked the run to stop."""


def say(text):
    print(f"tune: {text}", flush=True)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="tune.sh",
        description="Tunes the stronger play's parameters (ranges from the parameter file) "
        "against OPPONENT with Optuna: each trial plays N matches with ./evaluate.sh and "
        "scores the mean goal difference. Run again with the same DIR to go on.",
        epilog="OPPONENT is a team as evaluate.sh names them (helios, still, ours@REV, ...). "
        "Ctrl-C stops the running evaluation; the trial it cut short is played on by the "
        "next run.")
    parser.add_argument("opponent", metavar="OPPONENT")
    parser.add_argument("-t", "--trials", type=int, default=40, metavar="TRIALS",
                        help="trials in all, the defaults' first (default 40); a resumed run "
                        "adds trials up to TRIALS")
    parser.add_argument("-n", "--matches", type=int, default=20, metavar="MATCHES",
                        help="matches a trial (default 20)")
    parser.add_argument("-l", "--half", type=int, default=3000, metavar="CYCLES",
                        help="each half's length in cycles (default 3000: full matches)")
    parser.add_argument("-d", "--dir", metavar="DIR",
                        help="where the study and its evaluations go (default "
                        "evaluations/tune-PARAMS-vs-OPPONENT)")
    parser.add_argument("-j", "--jobs", type=int, metavar="J",
                        help="matches at once on this machine (evaluate.sh's default: one a core)")
    parser.add_argument("--cluster", metavar="tcp://HOST:PORT",
                        help="play every match on this Dask scheduler's workers")
    parser.add_argument("--params", default=PARAMS, metavar="FILE",
                        help="the parameter file (default data/strong_play.conf)")
    parser.add_argument("--fresh", type=int, default=30, metavar="N",
                        help="at the end, N new matches each of the best values and of the "
                        "defaults (default 30; 0: none)")
    args = parser.parse_args(argv)
    if args.trials < 1:
        parser.error("at least one trial")
    if args.matches < 1:
        parser.error("at least one match a trial")
    if args.half <= 0 or args.half % CYCLES_PER_SECOND:
        parser.error("the half length must be a positive multiple of 10 cycles")
    if args.jobs is not None and args.jobs < 1:
        parser.error("-j needs at least 1")
    if args.fresh < 0:
        parser.error("--fresh takes 0 or more matches")
    args.params = os.path.abspath(args.params)
    return args


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def default_directory(args):
    label = re.sub(r"[^A-Za-z0-9@_.-]+", "_", args.opponent)[:40]
    return os.path.join(ROOT, "evaluations", f"tune-{stem(args.params)}-vs-{label}")


def study_name(args):
    return f"{stem(args.params)} against {args.opponent}"


# --- signals ---

def on_signal(signum, _frame):
    received.append(signum)


def install_handlers():
    """Records the stop signals from now on; returns what restores the old handlers."""
    del received[:]
    old = {signum: signal.signal(signum, on_signal) for signum in STOP_SIGNALS}
    return lambda: [signal.signal(signum, handler) for signum, handler in old.items()]


def check_stop():
    if received:
        raise Stopped


# --- one evaluation ---

def evaluate_command():
    """The evaluator; the tests put a stand-in in its place."""
    return os.environ.get("QUORVEX_TUNE_EVALUATE") or os.path.join(ROOT, "evaluate.sh")


def evaluate(team, directory, args, matches):
    """Evaluates team against the opponent into directory, a run of the evaluator going on
    with whatever the directory holds; what read_summary reads. A stop signal goes on to the
    evaluator, which stops its matches, and then raises Stopped."""
    os.makedirs(directory, exist_ok=True)
    command = [evaluate_command(), team, args.opponent, "-n", str(matches),
               "-l", str(args.half), "-d", directory]
    if args.jobs:
        command += ["-j", str(args.jobs)]
    if args.cluster:
        command += ["--cluster", args.cluster]
    log_path = os.path.join(directory, LOG)
    with open(log_path, "ab") as log:
        # A session of its own: the terminal's Ctrl-C reaches the tuner alone, which passes
        # it on once, and the evaluator's own stop is not cut short by a second one.
        process = subprocess.Popen(command, cwd=ROOT, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        forwarded = False
        try:
            while process.poll() is None:
                if received and not forwarded:
                    signal_group(process, received[0])
                    forwarded = True
                try:
                    process.wait(timeout=0.2)
                except subprocess.TimeoutExpired:
                    pass
        finally:
            if process.poll() is None:
                signal_group(process, signal.SIGTERM)
                process.wait()
    check_stop()
    if process.returncode != 0:
        raise EvaluationFailed(last_words(log_path)
                               or f"the evaluator ended with status {process.returncode}")
    return read_summary(directory)


def signal_group(process, signum):
    try:
        os.killpg(process.pid, signum)
    except ProcessLookupError:
        pass


def last_words(log_path):
    """The evaluator's last line of complaint, else its last line."""
    try:
        with open(log_path, errors="replace") as log:
            lines = [line.strip() for line in log if line.strip()]
    except OSError:
        return None
    complaints = [line for line in lines if line.startswith("evaluate.sh:")]
    return (complaints or lines or [None])[-1]


def read_summary(directory):
    """The evaluation's figures and the goal difference of each valid match."""
    path = os.path.join(directory, SUMMARY)
    try:
        with open(path) as text:
            data = json.load(text)
        figure, differences = figures(data), goal_differences(data)
        reasons = [bad["reason"] for bad in data["stats"]["invalid"]]
    except (OSError, ValueError, KeyError, TypeError, IndexError) as error:
        raise EvaluationFailed(f"{path} cannot be read ({type(error).__name__}: {error})")
    if not figure["valid"]:
        raise EvaluationFailed(f"no valid match of {figure['matches']}"
                               + (f": {reasons[0]}" if reasons else ""))
    return figure, differences


def figures(data):
    """An evaluation's figures from ours' side, as a trial keeps them."""
    stats = data["stats"]
    difference = stats["goal_difference"]
    return {"matches": stats["matches"], "valid": stats["valid"],
            "invalid": len(stats["invalid"]),
            "wins": stats["wins"], "draws": stats["draws"], "losses": stats["losses"],
            "goal_difference": difference["mean"], "goal_difference_low": difference["low"],
            "goal_difference_high": difference["high"],
            "goals_for": stats["goals_for"]["total"],
            "goals_against": stats["goals_against"]["total"],
            "shots_for": stats["shots_for"]["total"],
            "shots_against": stats["shots_against"]["total"]}


def goal_differences(data):
    return [row["score"][0] - row["score"][1] for row in data["rows"]
            if row.get("valid") and row.get("score")]


def difference(a, b, confidence=0.95):
    """Mean of a minus mean of b with Welch's interval; no interval unless each has two."""
    mean = sum(a) / len(a) - sum(b) / len(b)
    if len(a) < 2 or len(b) < 2:
        return {"mean": mean, "low": None, "high": None}
    shares = [variance(x) / len(x) for x in (a, b)]
    spread = sum(shares)
    if spread == 0:
        return {"mean": mean, "low": mean, "high": mean}
    freedom = spread ** 2 / sum(share ** 2 / (len(x) - 1) for share, x in zip(shares, (a, b)))
    half = evaluation_statistics.t_quantile(0.5 + confidence / 2, freedom) * math.sqrt(spread)
    return {"mean": mean, "low": mean - half, "high": mean + half}


def variance(values):
    mean = sum(values) / len(values)
    return sum((x - mean) ** 2 for x in values) / (len(values) - 1)


def interval(mean, low, high):
    if mean is None:
        return "-"
    if low is None or high is None:
        return f"{mean:+.2f}"
    return f"{mean:+.2f} [{low:+.2f}, {high:+.2f}]"


def describe(figure):
    mean = interval(figure["goal_difference"], figure["goal_difference_low"],
                    figure["goal_difference_high"])
    return (f"goal difference {mean} over {figure['valid']} matches, W {figure['wins']} "
            f"D {figure['draws']} L {figure['losses']}")


# --- the study ---

def open_study(out, args, params):
    """The directory's study, made or gone on with; a directory holding a study of something
    else is refused, since its evaluations would be mixed in."""
    storage = optuna.storages.RDBStorage(f"sqlite:///{os.path.join(out, STUDY)}")
    name = study_name(args)
    others = [summary.study_name for summary
              in optuna.get_all_study_summaries(storage, include_best_trial=False)
              if summary.study_name != name]
    if others:
        raise TuneError(f"{out} holds the study {others[0]!r}: name another directory")
    study = optuna.create_study(storage=storage, study_name=name, direction="maximize",
                                load_if_exists=True)
    setting = {"half": args.half,
               "parameters": [[p.key, p.low, p.high, p.default] for p in params]}
    if not study.user_attrs:
        for key, value in setting.items():
            study.set_user_attr(key, value)
    else:
        differs = [key for key, value in setting.items() if study.user_attrs.get(key) != value]
        if differs:
            raise TuneError(f"{out} holds a study that differs in {', '.join(differs)}: name "
                            "another directory")
    if not study.get_trials(deepcopy=False):
        # The first trial measures where we stand.
        study.enqueue_trial(parameters.defaults(params))
    for trial in study.get_trials(deepcopy=False, states=(TrialState.RUNNING,)):
        # Left running by a run that was killed outright: its evaluation is gone on with.
        study.tell(trial.number, state=TrialState.FAIL)
        requeue(study, trial.number, trial.params, trial.user_attrs.get("evaluation"), params)
    return study


def requeue(study, number, values, evaluation, params):
    """A trial cut short is played on as a new one with the same values; the evaluation's
    directory goes along when the values are whole, so no finished match is lost."""
    attributes = {"resumes": number}
    if evaluation and all(param.key in values for param in params):
        attributes["evaluation"] = evaluation
    study.enqueue_trial(values, user_attrs=attributes)


def done(study):
    """The trials that count: complete, or failed other than by being cut short."""
    trials = study.get_trials(deepcopy=False)
    resumed = {trial.user_attrs.get("resumes") for trial in trials}
    return [trial for trial in trials if trial.state == TrialState.COMPLETE
            or (trial.state == TrialState.FAIL and trial.number not in resumed)]


def suggest(trial, params):
    return {param.key: (trial.suggest_int if param.integer else trial.suggest_float)(
        param.key, param.low, param.high) for param in params}


def run_trials(study, out, args, params):
    failed_in_a_row = 0
    while True:
        check_stop()
        count = len(done(study))
        if count >= args.trials:
            return
        trial = study.ask()
        values = suggest(trial, params)
        name = trial.user_attrs.get("evaluation") or f"trial-{trial.number:04d}"
        trial.set_user_attr("evaluation", name)
        directory = os.path.join(out, name)
        say(f"trial {trial.number} ({count + 1} of {args.trials}) into {directory}: "
            + " ".join(f"{p.key}={parameters.value_text(p, values[p.key])}" for p in params))
        try:
            figure, _ = evaluate(parameters.team(params, values), directory, args,
                                 args.matches)
        except Stopped:
            trial.set_user_attr("reason", "stopped")
            study.tell(trial, state=TrialState.FAIL)
            requeue(study, trial.number, values, name, params)
            raise
        except EvaluationFailed as failure:
            trial.set_user_attr("reason", str(failure))
            study.tell(trial, state=TrialState.FAIL)
            say(f"trial {trial.number} failed: {failure}")
            failed_in_a_row += 1
            if failed_in_a_row >= FAILED_IN_A_ROW:
                raise TuneError(f"{failed_in_a_row} trials in a row failed, the last with: "
                                f"{failure} (see {os.path.join(directory, LOG)})")
            continue
        failed_in_a_row = 0
        for key, value in figure.items():
            trial.set_user_attr(key, value)
        study.tell(trial, figure["goal_difference"])
        best = study.best_trial
        say(f"trial {trial.number}: {describe(figure)}; the best so far is trial {best.number} "
            f"with {best.value:+.2f}")


# --- the end ---

def trial_report(trial, params):
    return {"trial": trial.number, "params": {p.key: trial.params[p.key] for p in params},
            "figures": {key: value for key, value in trial.user_attrs.items()
                        if key not in ("evaluation", "resumes")},
            "evaluation": trial.user_attrs.get("evaluation")}


def write_json(path, data):
    with open(path + ".part", "w") as out:
        json.dump(data, out, indent=1)
    os.replace(path + ".part", path)


def fresh_directory(out, label, team):
    """DIR/fresh-LABEL for team; one holding another team's evaluation (the best changed since
    it was played) is moved aside to fresh-LABEL-old-K, not mixed in."""
    directory = os.path.join(out, f"fresh-{label}")
    try:
        with open(os.path.join(directory, "evaluation.json")) as text:
            earlier = json.load(text).get("a")
    except (OSError, ValueError, AttributeError):
        return directory
    if earlier != team:
        k = 1
        while os.path.exists(f"{directory}-old-{k}"):
            k += 1
        shutil.move(directory, f"{directory}-old-{k}")
        say(f"{directory} held other values: moved to {directory}-old-{k}")
    return directory


def measure_afresh(out, args, params, best):
    """N new matches of the best values and of the defaults, and their difference."""
    result, differences = {"matches": args.fresh}, {}
    for label, values in (("best", best.params), ("defaults", parameters.defaults(params))):
        team = parameters.team(params, values)
        directory = fresh_directory(out, label, team)
        say(f"{args.fresh} fresh matches of the {label} into {directory}")
        try:
            figure, differences[label] = evaluate(team, directory, args, args.fresh)
        except EvaluationFailed as failure:
            raise TuneError(f"the fresh matches of the {label} failed: {failure}")
        result[label] = dict(figure, dir=directory)
    result["difference"] = difference(differences["best"], differences["defaults"])
    return result


def finish(study, out, args, params, text):
    counted = done(study)
    complete = [trial for trial in counted if trial.state == TrialState.COMPLETE]
    if not complete:
        raise TuneError("no trial has completed: there is no best")
    best = study.best_trial
    defaults = parameters.defaults(params)
    baseline = [trial for trial in complete if trial.params == defaults]
    report = {
        "opponent": args.opponent, "study": study.study_name, "parameters": args.params,
        "half": args.half, "matches_per_trial": args.matches,
        "trials": {"asked": args.trials, "complete": len(complete),
                   "failed": len(counted) - len(complete)},
        "failed": [{"trial": trial.number, "reason": trial.user_attrs.get("reason")}
                   for trial in counted if trial.state == TrialState.FAIL],
        "best": trial_report(best, params),
        "defaults": {"params": defaults,
                     "trial": trial_report(baseline[0], params) if baseline else None},
        "best_conf": os.path.join(out, BEST),
        "fresh": None,
    }
    with open(os.path.join(out, BEST), "w") as conf:
        conf.write(parameters.substitute(text, params, best.params))
    say(f"{len(complete)} trials complete, {len(counted) - len(complete)} failed")
    say(f"the best is trial {best.number}: {describe(best.user_attrs)}")
    for param in params:
        value = best.params[param.key]
        note = "" if value == param.default else \
            f"  (default {parameters.value_text(param, param.default)})"
        print(f"  {param.key} {parameters.value_text(param, value)}{note}")
    if baseline:
        say(f"the defaults (trial {baseline[0].number}): {describe(baseline[0].user_attrs)}")
    say(f"best values: {os.path.join(out, BEST)}")
    write_json(os.path.join(out, RESULT), report)
    if args.fresh:
        fresh = measure_afresh(out, args, params, best)
        report["fresh"] = fresh
        write_json(os.path.join(out, RESULT), report)
        say(f"{args.fresh} fresh matches each, goal difference a match (95 %):")
        for label in ("best", "defaults"):
            print(f"  {label:<10s} {describe(fresh[label])}")
        change = fresh["difference"]
        print(f"  difference {interval(change['mean'], change['low'], change['high'])} "
              "(best minus defaults; Welch)")
    say(f"summary: {os.path.join(out, RESULT)}")


def hold_lock(out):
    """One tuner a directory: a second would take the first's running trial for a dead one."""
    handle = open(os.path.join(out, LOCK), "w")
    try:
        fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        handle.close()
        raise TuneError(f"another tuner is working in {out}")
    return handle


def main(argv):
    args = parse_arguments(argv)
    try:
        with open(args.params) as source:
            text = source.read()
        params = parameters.parse(text, args.params)
    except (OSError, parameters.ParameterError) as error:
        print(f"tune.sh: {error}", file=sys.stderr)
        return 2
    out = os.path.abspath(args.dir or default_directory(args))
    os.makedirs(out, exist_ok=True)
    optuna.logging.set_verbosity(optuna.logging.WARNING)
    restore = install_handlers()
    lock = None
    try:
        lock = hold_lock(out)
        study = open_study(out, args, params)
        say(f"{study.study_name}: {args.trials} trials of {args.matches} matches of "
            f"2 x {args.half} cycles, into {out}")
        run_trials(study, out, args, params)
        finish(study, out, args, params, text)
        return 0
    except TuneError as error:
        print(f"tune.sh: {error}", file=sys.stderr)
        return 1
    except Stopped:
        print(f"tune.sh: stopped; run the same command again (with -d {out}) to go on",
              file=sys.stderr)
        return 1
    finally:
        if lock:
            lock.close()
        restore()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
