#!/usr/bin/env python3
"""Writes the fuzzers' starting corpus for message dispatch from the recorded real traffic
(tests/data/rcssserver-19): runs of consecutive datagrams a player received, each after the
init reply it was given, one datagram a line.

usage: make_seeds.py OUT_DIR [DATAGRAMS_PER_SEED]
"""

import glob
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RECORDINGS = os.path.join(ROOT, "tests", "data", "rcssserver-19", "*", "*_*.log")
HANDSHAKE = ("(server_param", "(player_param", "(player_type")


def received(path):
    with open(path, errors="replace") as log:
        for line in log:
            parts = line.rstrip("\n").split("\t", 2)
            if len(parts) == 3 and parts[1] == "recv":
                yield parts[2]


def seeds(path, per_seed):
    """The runs of one player's log; the handshake's parameters are another target's."""
    datagrams = list(received(path))
    replies = [d for d in datagrams if d.startswith(("(init", "(reconnect"))]
    if not replies:
        return
    play = [d for d in datagrams if d not in replies and not d.startswith(HANDSHAKE)]
    for start in range(0, len(play), per_seed):
        yield "\n".join([replies[0]] + play[start:start + per_seed]) + "\n"


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    out = argv[1]
    per_seed = int(argv[2]) if len(argv) == 3 else 12
    os.makedirs(out, exist_ok=True)
    count = 0
    for path in sorted(glob.glob(RECORDINGS)):
        name = os.path.splitext(os.path.relpath(path, os.path.dirname(os.path.dirname(path))))[0]
        for index, seed in enumerate(seeds(path, per_seed)):
            with open(os.path.join(out, f"{name.replace(os.sep, '-')}-{index:04d}"), "w") as f:
                f.write(seed)
            count += 1
    print(f"{count} seeds in {out}")


if __name__ == "__main__":
    main(sys.argv)
