#!/usr/bin/env python3
"""A UDP proxy between rcssserver and one team's players that damages a share of what the
server sends them, and sprays junk at them from ports that are not their server's.

usage: damage_proxy.py --server-port PORT [--listen PORT] [--share S] [--seed N]
                       [--junk-rate R] [--kinds K,K...] [--log FILE]

The players connect to the proxy's port as they would to the server's. The proxy plays the
server's part of the protocol: for each new player it talks to the server from a socket of
its own, and passes the server's answers on from a fresh port of its own, just as the server
answers each player from a port of its own. What the players send goes to the server
untouched. Nothing is damaged before a player's first body sense, so that the init reply and
the parameter messages reach it whole.

The first line it prints names its port and the seed; on SIGTERM or SIGINT it prints its
counts (a line "damage_proxy: totals JSON" last) and ends with status 0. With --log, every
damaged datagram is written there, as received and as sent, so a failure can be replayed.
"""
import argparse
import json
import os
import random
import re
import select
import signal
import socket
import sys
import time

HOST = "127.0.0.1"
KINDS = ("bit_flip", "truncate", "extreme_number", "junk", "duplicate", "reorder")
EXTREMES = (b"2147483647", b"-2147483648", b"99999999999", b"1e308", b"-1e308", b"nan", b"inf",
            b"0", b"-0.0")
NUMBER = re.compile(rb"(?<![\w.])-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?(?![\w.])")
FIRST_SENSE = b"(sense_body"
INIT_REPLY = re.compile(rb"\(init [lr] (\d+) ")
# A held datagram goes out after the next one, or after this long when none comes.
HOLD_S = 0.5
MAX_DATAGRAM = 65536
# What a player could take for the server's word if it listened to anyone.
FAKES = (
    b"(sense_body 99999 (view_mode high normal) (stamina 8000 1 130600) (speed 0 0) "
    b"(head_angle 0) (kick 0) (dash 0) (turn 0) (say 0) (turn_neck 0) (catch 0) (move 0) "
    b"(change_view 0))",
    b"(see 5 ((b) 1.2 0 0 0) ((g r) 40.1 -3) ((p \"Rival\" 9) 2 0))",
    b"(hear 5 referee goal_l_9)",
    b"(hear 5 referee time_over)",
    b"(hear 5 0 our 3 \"zzzzzzzz\")",
    b"(init l 3 play_on)",
    b"(see 99999 ((b) 0.5 0))",
)


def random_bytes(rng, length):
    return bytes(rng.getrandbits(8) for _ in range(length))


def junk(rng, length):
    """Random bytes, or random bytes in parentheses the parser has to get through."""
    data = bytearray(random_bytes(rng, length))
    if rng.random() < 0.5:
        for i in range(len(data)):
            if rng.random() < 0.2:
                data[i] = rng.choice(b"()")
    return bytes(data)


def flip_bits(rng, data):
    flipped = bytearray(data)
    for bit in rng.sample(range(len(data) * 8), min(rng.randint(1, 3), len(data) * 8)):
        flipped[bit // 8] ^= 1 << bit % 8
    return bytes(flipped)


def mangle(rng, kind, data):
    """data damaged in kind's way (one that changes the bytes): (kind done, damaged data).
    A datagram without a number or empty gets another kind."""
    if not data:
        return "junk", junk(rng, rng.randint(1, 64))
    if kind == "extreme_number":
        numbers = list(NUMBER.finditer(data))
        if not numbers:
            kind = "bit_flip"
        else:
            number = rng.choice(numbers)
            extreme = rng.choice([e for e in EXTREMES if e != number.group()])
            return kind, data[:number.start()] + extreme + data[number.end():]
    if kind == "bit_flip":
        return kind, flip_bits(rng, data)
    text = data.rstrip(b"\0")
    if kind == "truncate" and text:
        # Within the text and without the terminating zero: at least one character is lost.
        return kind, text[:rng.randrange(len(text))]
    return "junk", junk(rng, rng.randint(1, max(len(data), 2)))


def bind(port=0):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((HOST, port))
    sock.setblocking(False)
    return sock


class Session:
    """One client address: its own socket towards the server, and once the server answers
    from a port of its own, a fresh port towards the client."""

    def __init__(self, client, upstream):
        self.client = client
        self.upstream = upstream
        self.downstream = None
        self.player_port = None  # the server's port for this player
        self.unum = None  # from the server's init reply
        self.rng = None  # its own damage stream, from its first body sense on
        self.received = 0  # datagrams from the server so far
        self.playing = False  # after its first body sense
        self.held = None  # (socket, data, since)
        self.next_junk = None


class Proxy:
    def __init__(self, server_port, listen_port=0, share=0.15, seed=0, junk_rate=3.0,
                 log=None, kinds=KINDS, server_host=HOST):
        self.server = (server_host, server_port)
        self.share = share
        self.kinds = tuple(kinds)
        self.junk_rate = junk_rate
        self.log = log
        # A stream per player, and one for the junk: what a player's traffic suffers depends
        # on the seed and its own traffic only, not on the others' or on the junk's timing.
        self.seed = seed
        self.junk_rng = random.Random(f"{seed}-junk")
        self.listener = bind(listen_port)
        self.port = self.listener.getsockname()[1]
        self.sprayer = bind()
        self.sessions = {}  # by client address
        self.routes = {self.listener: (None, "listener")}  # socket: (session, role)
        self.counts = dict.fromkeys(KINDS, 0)
        self.server_datagrams = 0
        self.junk_sent = 0
        self.started = time.monotonic()

    def close(self):
        for sock in list(self.routes) + [self.sprayer]:
            sock.close()

    def totals(self):
        damaged = sum(self.counts.values())
        return {"server_datagrams": self.server_datagrams, "damaged": damaged,
                "share": damaged / self.server_datagrams if self.server_datagrams else 0.0,
                "kinds": dict(self.counts), "junk": self.junk_sent, "clients": len(self.sessions)}

    # --- the loop ---

    def step(self, timeout):
        """Handles what is ready within timeout seconds, and the timers that fall due."""
        now = time.monotonic()
        due = [t for s in self.sessions.values()
               for t in (s.next_junk, s.held and s.held[2] + HOLD_S) if t]
        wait = max(0.0, min([timeout] + [t - now for t in due]))
        ready, _, _ = select.select(list(self.routes), [], [], wait)
        for sock in ready:
            try:
                data, source = sock.recvfrom(MAX_DATAGRAM)
            except OSError:
                continue
            session, role = self.routes[sock]
            if role == "listener":
                self.from_client(self.session(source), data, self.server)
            elif role == "downstream" and source == session.client:
                self.from_client(session, data, (self.server[0], session.player_port))
            elif role == "upstream" and source[0] == self.server[0]:
                self.from_server(session, data, source)
        self.timers(time.monotonic())

    def run(self, stopping):
        while not stopping():
            self.step(0.05)

    def session(self, client):
        session = self.sessions.get(client)
        if session is None:
            session = Session(client, bind())
            self.sessions[client] = session
            self.routes[session.upstream] = (session, "upstream")
        return session

    def from_client(self, session, data, server):
        try:
            session.upstream.sendto(data, server)
        except OSError:
            pass

    def from_server(self, session, data, source):
        self.server_datagrams += 1
        session.received += 1
        if source == self.server:
            out = self.listener  # the server's own port answers from ours
        else:
            if session.downstream is None:
                session.downstream = bind()
                self.routes[session.downstream] = (session, "downstream")
            session.player_port = source[1]
            out = session.downstream
        if session.unum is None:
            init = INIT_REPLY.match(data)
            session.unum = int(init.group(1)) if init else None
        if not session.playing and data.startswith(FIRST_SENSE):
            session.playing = True
            session.rng = random.Random(f"{self.seed}-{session.unum or session.client[1]}")
            session.next_junk = self.next_junk(time.monotonic())
        if session.playing:
            self.deliver(session, out, data)
        else:
            self.send(out, data, session.client)

    def deliver(self, session, out, data):
        kind = self.pick(session)
        sends = [data]
        if kind == "reorder":
            session.held = (out, data, time.monotonic())
            sends = []
        elif kind == "duplicate":
            sends = [data, data]
        elif kind:
            kind, damaged = mangle(session.rng, kind, data)
            sends = [damaged]
        if kind:
            self.counts[kind] += 1
            self.record(session, kind, data, sends[0] if sends else data)
        for sent in sends:
            self.send(out, sent, session.client)
        if session.held and kind != "reorder":
            self.release(session)

    def pick(self, session):
        if session.rng.random() >= self.share:
            return None
        # One datagram held at a time: it goes out after the next.
        kinds = [k for k in self.kinds if not (session.held and k == "reorder")]
        return session.rng.choice(kinds) if kinds else None

    def release(self, session):
        out, data, _ = session.held
        session.held = None
        self.send(out, data, session.client)

    def timers(self, now):
        for session in self.sessions.values():
            if session.held and now >= session.held[2] + HOLD_S:
                self.release(session)
            if session.next_junk and now >= session.next_junk:
                self.spray(session)
                session.next_junk = self.next_junk(now)

    def next_junk(self, now):
        if self.junk_rate <= 0:
            return None
        return now + self.junk_rng.uniform(0.5, 1.5) / self.junk_rate

    def spray(self, session):
        rng = self.junk_rng
        if rng.random() < 0.5:
            data = junk(rng, rng.randint(1, 300))
        else:
            data = rng.choice(FAKES) + b"\0"
        # From the proxy's own port too: the one the player first sent its init to.
        self.send(rng.choice((self.sprayer, self.listener)), data, session.client)
        self.junk_sent += 1

    def send(self, sock, data, address):
        try:
            sock.sendto(data, address)
        except OSError:
            pass  # a player that has gone; the proxy goes on for the others

    def record(self, session, kind, original, sent):
        if self.log:
            self.log.write(f"{time.monotonic() - self.started:.3f} player {session.unum} "
                           f"(port {session.client[1]}) datagram {session.received} {kind}\n"
                           f"  original {original!r}\n  sent     {sent!r}\n")


def share_value(text):
    value = float(text)
    if not 0.0 <= value <= 1.0:
        raise argparse.ArgumentTypeError("a share from 0 to 1")
    return value


def kinds_value(text):
    kinds = text.split(",")
    unknown = set(kinds) - set(KINDS)
    if unknown:
        raise argparse.ArgumentTypeError(
            f"unknown kind {sorted(unknown)[0]!r}; kinds: {', '.join(KINDS)}")
    return kinds


def parse_arguments(argv):
    parser = argparse.ArgumentParser(prog="damage_proxy.py", description=__doc__.split("\n\n")[0])
    parser.add_argument("--server-port", type=int, required=True, metavar="PORT",
                        help="the server's player port on 127.0.0.1")
    parser.add_argument("--listen", type=int, default=0, metavar="PORT",
                        help="the port the players connect to (default: a free one, printed)")
    parser.add_argument("--share", type=share_value, default=0.15, metavar="S",
                        help="share of the server's datagrams damaged (default 0.15)")
    parser.add_argument("--seed", type=int, metavar="N", help="the damage's seed (default: random)")
    parser.add_argument("--junk-rate", type=float, default=3.0, metavar="R",
                        help="junk datagrams per second per player (default 3)")
    parser.add_argument("--kinds", type=kinds_value, default=KINDS, metavar="K,K...",
                        help=f"the kinds of damage done (default all: {','.join(KINDS)})")
    parser.add_argument("--log", metavar="FILE", help="where every damaged datagram is written")
    return parser.parse_args(argv)


def summary(totals):
    lines = [f"damage_proxy: {totals['server_datagrams']} datagrams from the server to "
             f"{totals['clients']} clients, {totals['damaged']} damaged "
             f"({100 * totals['share']:.1f} %), {totals['junk']} junk datagrams sprayed"]
    lines += [f"damage_proxy:   {kind:<15s} {count}" for kind, count in totals["kinds"].items()]
    lines.append(f"damage_proxy: totals {json.dumps(totals)}")
    return "\n".join(lines)


def main(argv):
    args = parse_arguments(argv)
    seed = args.seed if args.seed is not None else int.from_bytes(os.urandom(4), "big")
    stopping = []
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, lambda *_: stopping.append(True))
    log = open(args.log, "w", buffering=1) if args.log else None
    proxy = Proxy(args.server_port, args.listen, args.share, seed, args.junk_rate, log, args.kinds)
    print(f"damage_proxy: listening on {HOST}:{proxy.port} for the server at "
          f"{HOST}:{args.server_port}; damaging {args.share:g} of its datagrams, seed {seed}",
          flush=True)
    try:
        proxy.run(lambda: stopping)
    finally:
        proxy.close()
        if log:
            log.close()
    print(summary(proxy.totals()), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
