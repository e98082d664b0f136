#!/usr/bin/env python3
"""Plays many matches of team A against team B and says, with stated confidence, which is
stronger: each match synchronously on a server of its own, sides swapped every other
match, here (-j at once) or on a Dask cluster's workers. Run again on the same directory,
it goes on where it stopped.

Exit status 0 when every planned match was played (or the question was decided), 1 when
the run was stopped or could not start, 2 on bad usage.
"""
import argparse
import concurrent.futures
import datetime
import json
import os
import re
import shutil
import signal
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import play  # noqa: E402
import evaluation_statistics  # noqa: E402
import summary  # noqa: E402
import teams  # noqa: E402  (found through play's path)

ROOT = play.ROOT
PLAN = "evaluation.json"
NAME = re.compile(r"[A-Za-z0-9_-]{1,15}")
CYCLES_PER_SECOND = 10


class EvaluationError(Exception):
    """What keeps an evaluation from starting or going on: the message says why."""


def say(text):
    print(f"evaluate: {text}", flush=True)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="evaluate.sh",
        description="Plays N matches of team A against team B (sides swapped every other "
        "match) and prints win/draw/loss, goals and the goal difference with 95 % intervals.",
        epilog="A and B are teams as match.sh names them: ours, ours:OPTIONS, ours@REVISION, "
        "helios, still, or a start command with {host}, {port} and {team}. A match in which a "
        "player crashed or left, a team did not connect or the server missed a cycle is "
        "invalid: listed with its reason, never counted. A cluster: ./evaluate.sh --scheduler "
        "[[HOST:]PORT] on one machine, ./evaluate.sh --worker tcp://HOST:PORT [SLOTS] on each "
        "that plays.")
    parser.add_argument("a", metavar="A", help="the team measured")
    parser.add_argument("b", metavar="B", help="the team it is measured against")
    parser.add_argument("-n", "--matches", type=int, default=50, metavar="N",
                        help="matches to play in all (default 50); a resumed run plays up to N")
    parser.add_argument("-l", "--half", type=int, default=3000, metavar="CYCLES",
                        help="each half's length in cycles (default 3000: full matches)")
    parser.add_argument("-d", "--dir", metavar="DIR",
                        help="where the results go (default evaluations/DATE-A-vs-B); a "
                        "directory that holds this evaluation is gone on with")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1, metavar="J",
                        help="matches at once on this machine (default: one a core)")
    parser.add_argument("--names", nargs=2, metavar=("NAME_A", "NAME_B"),
                        help="the teams' names in the matches (default Quorvex and Rival, "
                        "Helios or Still)")
    parser.add_argument("--real-time", action="store_true",
                        help="play in real time (ten minutes a match) instead of synchronously")
    parser.add_argument("--keep-logs", action="store_true",
                        help="keep each match's game and command logs (compressed) and its "
                        "replay page")
    parser.add_argument("--until-decided", action="store_true",
                        help="stop as soon as the goal-difference question is decided (see "
                        "the README for the rule)")
    parser.add_argument("--margin", type=float, default=0.5, metavar="GOALS",
                        help="with --until-decided: a difference within this many goals a "
                        "match counts as none (default 0.5)")
    parser.add_argument("--cluster", metavar="tcp://HOST:PORT",
                        help="play every match on this Dask scheduler's workers")
    args = parser.parse_args(argv)
    if args.matches < 1:
        parser.error("at least one match")
    if args.half <= 0 or args.half % CYCLES_PER_SECOND:
        parser.error("the half length must be a positive multiple of 10 cycles")
    if args.jobs < 1:
        parser.error("-j needs at least 1")
    if not args.margin > 0:
        parser.error("the margin must be above 0 goals")
    try:
        a, b = teams.parse(args.a), teams.parse(args.b)
    except teams.TeamError as error:
        parser.error(str(error))
    if args.names is None:
        first = "Quorvex" if a.is_ours else a.default_name()
        second = b.default_name()
        args.names = [first, second if second != first else second[:13] + "_2"]
    for name in args.names:
        if not NAME.fullmatch(name) or name in ("server", "damage_proxy"):
            parser.error(f"team name {name!r}: 1 to 15 letters, digits, _ and - only")
    if args.names[0] == args.names[1]:
        parser.error("the two teams need different names")
    return args


def fingerprint(text):
    """What 'ours' (this tree's team) is made of at this moment, so that a resumed run does
    not mix two versions of it; None for any other team."""
    team = teams.parse(text)
    return teams.fingerprint(ROOT) if team.is_ours and team.revision is None else None


def pin(text, cluster):
    """A revision of ours named by its commit, so that a resumed run or a worker plays the
    same code; on a cluster this tree goes as its commit, which needs it unchanged."""
    team = teams.parse(text)
    if not team.is_ours:
        return text
    options = text.split(":", 1)[1] if ":" in text else None
    if team.revision is None:
        if not cluster:
            return text
        commit = teams.head(ROOT)
        if commit is None or not teams.same_team(ROOT, commit):
            raise EvaluationError("a cluster's workers build ours from a commit, and this tree's "
                                  "team has changes: commit them, or name ours@REVISION")
    else:
        try:
            commit = teams.resolve(team).commit
        except teams.TeamError as error:
            raise EvaluationError(str(error))
    return f"ours@{commit}" + (f":{options}" if options is not None else "")


class Evaluation:
    def __init__(self, args):
        self.args = args
        stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S")
        label = "-vs-".join(re.sub(r"[^A-Za-z0-9@_.-]+", "_", t)[:40] for t in (args.a, args.b))
        self.out = os.path.abspath(args.dir or os.path.join(ROOT, "evaluations", f"{stamp}-{label}"))
        self.plan = None
        self.rows = {}  # index -> row
        self.stop = threading.Event()
        self.started = None
        self.played_here = 0  # matches this run finished
        self.sequential = None
        self.decided = None

    def path(self, *names):
        return os.path.join(self.out, *names)

    # --- the plan, new or resumed ---

    def load_or_make_plan(self):
        args = self.args
        os.makedirs(self.out, exist_ok=True)
        wanted = {"a": args.a, "b": args.b, "names": args.names, "half": args.half,
                  "synch": not args.real_time}
        try:
            with open(self.path(PLAN)) as text:
                plan = json.load(text)
        except FileNotFoundError:
            plan = None
        except ValueError:
            raise EvaluationError(f"{self.path(PLAN)} cannot be read: name another directory")
        if plan is None:
            plan = dict(wanted, played_a=pin(args.a, args.cluster), played_b=pin(args.b, args.cluster),
                        fingerprints=[fingerprint(args.a), fingerprint(args.b)])
        else:
            differs = [key for key, value in wanted.items() if plan.get(key) != value]
            if differs:
                raise EvaluationError(f"{self.out} holds an evaluation of {plan.get('a')} against "
                                      f"{plan.get('b')} that differs in {', '.join(differs)}: "
                                      "name another directory")
            now = [fingerprint(args.a), fingerprint(args.b)]
            if now != plan.get("fingerprints"):
                raise EvaluationError("this tree has changed since the evaluation in "
                                      f"{self.out} began: name another directory, or ours@COMMIT")
            if args.cluster:
                for key in ("played_a", "played_b"):
                    team = teams.parse(plan[key])
                    if team.is_ours and team.revision is None:
                        plan[key] = pin(plan[key], True)
        plan.update(planned=args.matches, keep_logs=args.keep_logs)
        self.plan = plan
        with open(self.path(PLAN), "w") as out:
            json.dump(plan, out, indent=1)

    def read_done(self):
        """The matches played through before; a match left half-played is played again."""
        for entry in sorted(os.listdir(self.out)):
            directory = self.path(entry)
            if not re.fullmatch(r"match-\d{4,}", entry) or not os.path.isdir(directory):
                continue
            row = play.read_row(directory)
            if row is None:
                shutil.rmtree(directory)
            else:
                self.rows[row["index"]] = row

    def jobs(self):
        plan = self.plan
        return [play.job(index, plan["played_a"], plan["played_b"], plan["names"], plan["half"],
                         plan["synch"], plan["keep_logs"])
                for index in range(plan["planned"]) if index not in self.rows]

    # --- while it runs ---

    def finished(self, row):
        self.rows[row["index"]] = row
        self.played_here += 1
        if not row["valid"]:
            say(f"match {row['index']} is invalid: {row['reason']}")
        stats = self.write_summary()
        self.show(stats)
        if self.args.until_decided and self.sequential["decided"]:
            self.decided = self.sequential
            self.stop.set()

    def write_summary(self):
        rows = [self.rows[i] for i in sorted(self.rows)]
        rule = None
        if self.args.until_decided:
            rule = evaluation_statistics.SequentialRule(self.plan["planned"], margin=self.args.margin)
        stats = evaluation_statistics.summarize(rows, sequential=rule)
        self.sequential = stats.get("sequential")
        summary.write(self.out, self.plan, rows, stats)
        return stats

    def status(self, stats):
        text = f"{len(self.rows)}/{self.plan['planned']} matches"
        if stats["valid"]:
            gd = stats["goal_difference"]
            text += (f", W {stats['wins']} D {stats['draws']} L {stats['losses']}, "
                     f"goal difference {summary.interval(gd)}")
        if stats["invalid"]:
            text += f", {len(stats['invalid'])} invalid"
        left = self.time_left()
        if left is not None:
            text += f", about {summary.duration(left)} left"
        return text

    def time_left(self):
        if not self.played_here:
            return None
        per_match = (time.monotonic() - self.started) / self.played_here
        return per_match * max(self.plan["planned"] - len(self.rows), 0)

    def show(self, stats):
        line = self.status(stats)
        if sys.stdout.isatty():
            sys.stdout.write("\r\033[K" + line)
            sys.stdout.flush()
        else:
            say(line)

    # --- here or on a cluster ---

    def run_here(self, jobs):
        self.prepare_here()
        with concurrent.futures.ThreadPoolExecutor(self.args.jobs) as pool:
            pending = {pool.submit(play.play_here, job, self.path(job["dir"]), self.stop.is_set): job
                       for job in jobs}
            self.collect(pending, lambda future, job: future.result(), wait_here)

    def prepare_here(self):
        say("building the teams and getting the server")
        try:
            play.prepare_teams([self.plan["played_a"], self.plan["played_b"]])
        except teams.TeamError as error:
            raise EvaluationError(str(error))

    def run_on_cluster(self, jobs):
        import cluster
        try:
            remote = cluster.Cluster(self.args.cluster)
        except cluster.ClusterError as error:
            raise EvaluationError(str(error))
        with remote:
            say(f"playing on {remote.describe()}")
            pending = {remote.submit(job): job for job in jobs}

            def result(future, job):
                outcome = future.result()
                if outcome is None:
                    return None
                directory = self.path(job["dir"])
                shutil.rmtree(directory, ignore_errors=True)
                status = play.unpack(outcome, directory)
                row = play.row(job, directory, status)
                play.write_row(directory, row)
                return row
            try:
                self.collect(pending, result, cluster.wait)
            finally:
                if self.stop.is_set():
                    remote.stop_all()

    def collect(self, pending, result, wait):
        """Takes each match as it ends, until all have or the run is stopped: wait(futures)
        gives those done and those not."""
        remaining = set(pending)
        try:
            while remaining and not self.stop.is_set():
                done, remaining = wait(remaining)
                for future in done:
                    row = None if future.cancelled() else result(future, pending[future])
                    if row is not None:
                        self.finished(row)
        finally:
            # Stopped, decided or interrupted: what has not started never will.
            if remaining:
                self.stop.set()
                for future in remaining:
                    future.cancel()

    def run(self):
        self.load_or_make_plan()
        self.read_done()
        jobs = self.jobs()
        plan = self.plan
        say(f"{plan['a']} ({plan['names'][0]}) against {plan['b']} ({plan['names'][1]}): "
            f"{plan['planned']} matches of 2 x {plan['half']} cycles, "
            f"{'synchronous' if plan['synch'] else 'in real time'}, into {self.out}")
        if self.rows:
            say(f"{len(self.rows)} played before; {len(jobs)} to play")
        self.started = time.monotonic()
        if jobs and not self.decided_before():
            (self.run_on_cluster if self.args.cluster else self.run_here)(jobs)
        stats = self.write_summary()
        print()
        with open(self.path(summary.TEXT)) as text:
            print(text.read(), end="")
        say(f"summary: {self.path(summary.TEXT)}, {self.path(summary.JSON)}, "
            f"file://{self.path(summary.PAGE)}")
        return stats

    def decided_before(self):
        if not (self.args.until_decided and self.rows):
            return False
        self.write_summary()
        if self.sequential and self.sequential["decided"]:
            self.decided = self.sequential
            return True
        return False


def wait_here(futures):
    done, left = concurrent.futures.wait(futures, timeout=1.0,
                                         return_when=concurrent.futures.FIRST_COMPLETED)
    return done, left


def main(argv):
    args = parse_arguments(argv)
    evaluation = Evaluation(args)

    def interrupted(signum, _frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGHUP, interrupted)
    try:
        stats = evaluation.run()
    except EvaluationError as error:
        print(f"evaluate.sh: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        print(f"\nevaluate.sh: stopped; run it again with -d {evaluation.out} to go on",
              file=sys.stderr)
        return 1
    if evaluation.decided:
        return 0
    return 0 if len(evaluation.rows) >= evaluation.plan["planned"] and stats is not None else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
