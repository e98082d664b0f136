"""One match of an evaluation: played by the match runner into a directory of its own,
tidied, and read into one row from team A's point of view.

The same code plays a match here and on a cluster's worker; there it plays into a
temporary directory and sends back what is left of it.
"""
import gzip
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MATCH = os.path.join(ROOT, "tools", "match", "match.py")
sys.path.insert(0, os.path.join(ROOT, "tools", "match"))
sys.path.insert(0, os.path.join(ROOT, "tools", "match_report"))

import match_report  # noqa: E402
import teams  # noqa: E402

ROW = "row.json"  # written last: a match directory without it is not done
LOG = "match.log"  # what the match runner printed
REPORT = "report.json"
COMPRESSED = ("match.rcg", "match.rcl")
# Left behind unless logs are kept: the logs, the players' own files, the server's
# configuration; the replay page goes with the logs it was made from.
DROPPED = ("match.rcg", "match.rcl", "match.html", "run", "server-conf")
FAILED = re.compile(r"^match\.sh failed:\n((?:  .*\n?)+)", re.M)
STOP_S = 15  # the match runner's own stop takes a few seconds
FAULTS = frozenset(match_report.FAULT_TYPES)


def job(index, a, b, names, half, synch=True, keep_logs=False):
    """What one match is: A on the left in even matches, on the right in odd ones."""
    a_side = "l" if index % 2 == 0 else "r"
    sides = [(a, names[0]), (b, names[1])]
    if a_side == "r":
        sides.reverse()
    return {"index": index, "dir": f"match-{index:04d}", "a_side": a_side,
            "left": sides[0][0], "left_name": sides[0][1],
            "right": sides[1][0], "right_name": sides[1][1],
            "a_name": names[0], "b_name": names[1],
            "half": half, "synch": synch, "keep_logs": keep_logs}


def command(job, directory):
    args = [sys.executable, "-B", MATCH, "-d", directory, "-l", str(job["half"]), "--no-build",
            "--left", job["left"], "-t", job["left_name"],
            "-o", job["right"], "-T", job["right_name"]]
    if job["synch"]:
        args.append("--synch")
    if not job["keep_logs"]:
        args.append("--no-beliefs")
    return args


def play(job, directory, stopped=lambda: False):
    """Plays the match into directory and tidies it; returns its status. stopped() is asked
    while it plays: once true, the match is stopped as a user's Ctrl-C would stop it."""
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, LOG), "wb") as log:
        process = subprocess.Popen(command(job, directory), cwd=ROOT, stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            while process.poll() is None:
                if stopped():
                    break
                time.sleep(0.2)
        finally:
            stop(process)
    tidy(directory, job["keep_logs"])
    return process.returncode


def stop(process):
    """The match runner stops what it started on SIGTERM (SIGINT may be ignored: a program
    started in the background inherits that); whatever is left goes after."""
    if process.poll() is not None:
        return
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(STOP_S)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def tidy(directory, keep_logs):
    if keep_logs:
        for name in COMPRESSED:
            path = os.path.join(directory, name)
            if os.path.exists(path):
                with open(path, "rb") as plain, gzip.open(path + ".gz", "wb") as packed:
                    shutil.copyfileobj(plain, packed)
                os.remove(path)
        shutil.rmtree(os.path.join(directory, "run"), ignore_errors=True)
        return
    for name in DROPPED:
        path = os.path.join(directory, name)
        if os.path.isdir(path):
            shutil.rmtree(path, ignore_errors=True)
        elif os.path.exists(path):
            os.remove(path)


def row(job, directory, status):
    """The match from A's point of view; invalid, with its reason, when it was not played
    through as a whole match by every player."""
    entry = {"index": job["index"], "dir": job["dir"], "a_side": job["a_side"],
             "valid": False, "reason": None, "seed": None, "score": None, "shots": None,
             "thirds": None, "faults": None, "cycles": None, "seconds": None, "replay": None}
    report = _read_json(os.path.join(directory, REPORT))
    if report is not None:
        entry.update(_figures(job, report))
    if os.path.exists(os.path.join(directory, "match.html")):
        entry["replay"] = f"{job['dir']}/match.html"
    if status != 0:
        entry["reason"] = _failure(directory) or f"the match runner ended with status {status}"
    elif entry["score"] is None:
        entry["reason"] = "no result: the match left no report"
    elif not report["game"].get("complete"):
        entry["reason"] = "the game log ends before the match did"
    else:
        entry["valid"] = True
    return entry


def _figures(job, report):
    sides = {report["teams"][s]["name"]: s for s in ("l", "r")}
    a, b = sides.get(job["a_name"]), sides.get(job["b_name"])
    if a is None or b is None:
        return {}
    play = report["team_play"]
    pace = report.get("pace") or {}
    return {
        "seed": report.get("seed"),
        "score": [report["teams"][a]["score"], report["teams"][b]["score"]],
        "shots": [play[a]["shots"], play[b]["shots"]],
        "thirds": play[a]["thirds_share"] if None not in play[a]["thirds_share"].values() else None,
        "faults": [sum(n for kind, n in report["faults"][s].items() if kind in FAULTS)
                   for s in (a, b)],
        "cycles": pace.get("cycles"), "seconds": pace.get("seconds"),
    }


def _failure(directory):
    """What the match runner said went wrong, in one line."""
    try:
        with open(os.path.join(directory, LOG), errors="replace") as log:
            failed = FAILED.search(log.read())
    except OSError:
        return None
    if not failed:
        return None
    return "; ".join(line.strip() for line in failed.group(1).splitlines() if line.strip())


def _read_json(path):
    try:
        with open(path) as text:
            return json.load(text)
    except (OSError, ValueError):
        return None


def write_row(directory, entry):
    """Written whole or not at all: the row marks the match as done."""
    temporary = os.path.join(directory, ROW + ".part")
    with open(temporary, "w") as out:
        json.dump(entry, out, indent=1)
    os.replace(temporary, os.path.join(directory, ROW))


def read_row(directory):
    return _read_json(os.path.join(directory, ROW))


def play_here(job, directory, stopped=lambda: False):
    """Plays, tidies and reads the match; the row is written into directory. A match the
    run stopped gets none: it is played again when the run goes on."""
    status = play(job, directory, stopped)
    if stopped():
        return None
    entry = row(job, directory, status)
    write_row(directory, entry)
    return entry


def play_remote(job, stopped=lambda: False):
    """On a cluster's worker: makes its teams ready in this worker's tree, plays the match in
    a temporary directory and returns the match runner's status and {relative path: bytes}
    of every file left in it; None for a match the evaluator stopped."""
    with tempfile.TemporaryDirectory(prefix="quorvex-evaluate-") as directory:
        try:
            prepare_teams([job["left"], job["right"]])
        except teams.TeamError as error:
            with open(os.path.join(directory, LOG), "w") as log:
                log.write(f"match.sh failed:\n  on worker {os.uname().nodename}: {error}\n")
            return {"status": 1, "files": _files(directory)}
        status = play(job, directory, stopped)
        return None if stopped() else {"status": status, "files": _files(directory)}


def _files(directory):
    files = {}
    for base, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as data:
                files[os.path.relpath(path, directory)] = data.read()
    return files


def unpack(result, directory):
    """Writes what a worker sent back into the match's directory, refusing any path that
    would leave it; returns the match runner's status there."""
    root = os.path.realpath(directory)
    os.makedirs(root, exist_ok=True)
    for name, data in result["files"].items():
        path = os.path.realpath(os.path.join(root, name))
        if os.path.commonpath([root, path]) != root or path == root:
            raise ValueError(f"a worker sent a file outside the match's directory: {name!r}")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
    return result["status"]


def prepare_teams(texts, log=sys.stderr):
    """Builds what the teams need (once; later calls find it done) and the server."""
    for text in texts:
        teams.prepare(teams.parse(text), log=log)
    server = subprocess.run([os.path.join(ROOT, "tools", "rcssserver", "rcssserver.sh")],
                            stdout=subprocess.DEVNULL, stderr=log)
    if server.returncode != 0:
        raise teams.TeamError("the soccer server could not be had (see above)")
