"""A stand-in for evaluate.sh that plays nothing: it takes the same arguments and writes
the summary.json an evaluation would, with the real statistics of made-up matches.

Ours scores `alpha` goals a match (a player option) and concedes in every other match,
so a trial's mean goal difference is known from its values. The environment steers it:
  FAKE_CALLS       a file each call appends its arguments to, a JSON line
  FAKE_FAIL        how to fail: "exit" (status 1 and a complaint), "invalid" (no valid
                   match), "garbage" (an unreadable summary)
  FAKE_FAIL_IF     fail only when the team's text holds this
  FAKE_STARTED     a file it writes its process id to once it runs
  FAKE_SLEEP       seconds to wait before playing; a stop signal meanwhile is written to
                   DIR/signal and ends it with status 1, as evaluate.sh ends
"""
import json
import os
import shlex
import signal
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "evaluate"))

import evaluation_statistics  # noqa: E402


def option(team, key):
    words = shlex.split(team.split(":", 1)[1])
    return words[words.index(f"-{key}") + 1]


def stopped(signum, _frame):
    with open(os.path.join(directory, "signal"), "w") as out:
        out.write(signal.Signals(signum).name)
    print("evaluate.sh: stopped", file=sys.stderr)
    sys.exit(1)


argv = sys.argv[1:]
team, opponent = argv[0], argv[1]
matches = int(argv[argv.index("-n") + 1])
half = int(argv[argv.index("-l") + 1])
directory = argv[argv.index("-d") + 1]

if os.environ.get("FAKE_CALLS"):
    with open(os.environ["FAKE_CALLS"], "a") as calls:
        calls.write(json.dumps(argv) + "\n")
if os.environ.get("FAKE_STARTED"):
    with open(os.environ["FAKE_STARTED"], "w") as started:
        started.write(str(os.getpid()))
for signum in (signal.SIGINT, signal.SIGTERM):
    signal.signal(signum, stopped)
time.sleep(float(os.environ.get("FAKE_SLEEP", "0")))

plan_path = os.path.join(directory, "evaluation.json")
plan = {"a": team, "b": opponent, "half": half}
if os.path.exists(plan_path):
    with open(plan_path) as text:
        if json.load(text) != plan:
            print(f"evaluate.sh: {directory} holds another evaluation: name another directory",
                  file=sys.stderr)
            sys.exit(1)
with open(plan_path, "w") as out:
    json.dump(plan, out)

failure = os.environ.get("FAKE_FAIL")
if failure and os.environ.get("FAKE_FAIL_IF", "") in team:
    if failure == "exit":
        print("evaluate: building the teams and getting the server")
        print("evaluate.sh: the player could not be built", file=sys.stderr)
        sys.exit(1)
    if failure == "garbage":
        with open(os.path.join(directory, "summary.json"), "w") as out:
            out.write("{not json")
        sys.exit(0)

alpha = int(option(team, "alpha"))
rows = []
for index in range(matches):
    valid = failure != "invalid" or os.environ.get("FAKE_FAIL_IF", "") not in team
    rows.append({"index": index, "a_side": "lr"[index % 2], "valid": valid,
                 "reason": None if valid else "Quorvex: a player crashed",
                 "score": [alpha, index % 2], "shots": [alpha + 1, 1], "faults": [0, 0]})
stats = evaluation_statistics.summarize(rows)
with open(os.path.join(directory, "summary.json"), "w") as out:
    json.dump({"rows": rows, "stats": stats}, out)
