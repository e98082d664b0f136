"""The damaging proxy between a fake server and fake players on 127.0.0.1: the server's
per-player ports mimicked, traffic forwarded both ways, the handshake spared, each kind of
damage as the player receives it, and junk from ports the player must not listen to."""

import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
PROGRAM = os.path.join(ROOT, "tools", "damage_proxy", "damage_proxy.py")
sys.path.insert(0, os.path.dirname(PROGRAM))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import damage_proxy  # noqa: E402
import fixtures  # noqa: E402

HOST = "127.0.0.1"
INIT_REPLY = b"(init l 1 before_kick_off)\0"
# What the server sends a player before its first body sense.
HANDSHAKE = [INIT_REPLY, b"(server_param (ball_size 0.085) (catch_probability 1))\0",
             b"(player_param (player_types 18))\0",
             b"(player_type (id 0) (player_speed_max 1.05) (stamina_inc_max 45))\0"]


def sense_body(cycle):
    return (f"(sense_body {cycle} (view_mode high normal) (stamina 8000 1 130600) "
            f"(speed 0.{cycle % 100:02d} {cycle % 90}))\0").encode()


def udp(timeout=1.0):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((HOST, 0))
    sock.settimeout(timeout)
    return sock


def drain(sock):
    """Everything waiting at sock: [(data, source port)]."""
    sock.setblocking(False)
    got = []
    try:
        while True:
            data, source = sock.recvfrom(65536)
            got.append((data, source[1]))
    except BlockingIOError:
        pass
    finally:
        sock.settimeout(1.0)
    return got


class Harness:
    """A fake server (its main port and one port per player) and fake players around a
    proxy that the test steps by hand."""

    def __init__(self, test, **options):
        self.server = udp()
        self.proxy = damage_proxy.Proxy(self.server.getsockname()[1], **options)
        test.addCleanup(self.close)
        self.sockets = [self.server]

    def close(self):
        self.proxy.close()
        for sock in self.sockets:
            sock.close()

    def pump(self, seconds=0.0):
        self.proxy.step(0.2)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.proxy.step(0.01)

    def connect(self):
        """A player joins: (player socket, the server's socket for it, the proxy's address
        it came from, the proxy's port the reply came from)."""
        client, player = udp(), udp()
        self.sockets += [client, player]
        init = b"(init Test (version 19))\0"
        client.sendto(init, (HOST, self.proxy.port))
        self.pump()
        data, upstream = self.server.recvfrom(4096)
        assert data == init, data
        player.sendto(INIT_REPLY, upstream)
        self.pump()
        reply, source = client.recvfrom(4096)
        assert reply == INIT_REPLY, reply
        return client, player, upstream, source[1]

    def send(self, client, player, upstream, messages):
        """The server sends messages one by one: what the client receives [(data, source
        port)], read as it goes, so that nothing overflows its socket."""
        got = []
        for data in messages:
            player.sendto(data, upstream)
            self.pump()
            got += drain(client)
        while any(session.held for session in self.proxy.sessions.values()):
            self.pump()  # a held datagram goes out at last
        return got + drain(client)


class ForwardingTest(unittest.TestCase):
    def test_each_player_gets_a_port_of_its_own_and_traffic_goes_both_ways_untouched(self):
        harness = Harness(self, share=0.0, junk_rate=0)
        players = [harness.connect() for _ in range(2)]
        (client_a, player_a, up_a, port_a), (client_b, player_b, up_b, port_b) = players
        # Like the server, the proxy answers each player from a fresh port of its own.
        self.assertEqual(len({harness.proxy.port, port_a, port_b}), 3)
        self.assertNotEqual(up_a, up_b)
        for client, player, upstream, port in players:
            command = f"(dash {port})\0".encode()
            client.sendto(command, (HOST, port))
            harness.pump()
            self.assertEqual(player.recvfrom(4096), (command, upstream))
            self.assertEqual(harness.send(client, player, upstream, [sense_body(port)]),
                             [(sense_body(port), port)])
        self.assertEqual(drain(client_a) + drain(client_b), [])
        # The server's main port answers a stray datagram from the proxy's main port.
        client_a.sendto(b"(what)\0", (HOST, harness.proxy.port))
        harness.pump()
        data, upstream = harness.server.recvfrom(4096)
        self.assertEqual((data, upstream), (b"(what)\0", up_a))
        harness.server.sendto(b"(error unknown_command)\0", upstream)
        harness.pump()
        self.assertEqual(drain(client_a), [(b"(error unknown_command)\0", harness.proxy.port)])


class DamageTest(unittest.TestCase):
    def test_the_handshake_reaches_the_player_whole_and_no_junk_comes_before_play(self):
        harness = Harness(self, share=1.0, junk_rate=200)
        client, player, upstream, port = harness.connect()
        self.assertEqual(harness.send(client, player, upstream, HANDSHAKE[1:]),
                         [(data, port) for data in HANDSHAKE[1:]])
        harness.send(client, player, upstream, [sense_body(1), sense_body(2)])
        self.assertEqual(harness.proxy.totals()["damaged"], 2)

    def test_each_kind_of_damage_as_the_player_receives_it(self):
        originals = [sense_body(cycle) for cycle in range(1, 7)]
        texts = [data.rstrip(b"\0") for data in originals]

        def bits_apart(a, b):
            return sum(bin(x ^ y).count("1") for x, y in zip(a, b))

        def one_number_made_extreme(got, original):
            got_tokens, tokens = got.rstrip(b"\0").split(b" "), original.rstrip(b"\0").split(b" ")
            changed = [(g, o) for g, o in zip(got_tokens, tokens) if g != o]
            return (len(got_tokens) == len(tokens) and len(changed) == 1 and
                    changed[0][0].strip(b"()") in damage_proxy.EXTREMES)
        cases = [
            ("bit_flip", lambda got: all(len(g) == len(o) and 1 <= bits_apart(g, o) <= 3
                                         for g, o in zip(got, originals)) and len(got) == 6),
            ("truncate", lambda got: len(got) == 6 and all(
                len(g) < len(t) and t.startswith(g) for g, t in zip(got, texts))),
            ("extreme_number", lambda got: len(got) == 6 and all(
                one_number_made_extreme(g, o) for g, o in zip(got, originals))),
            ("junk", lambda got: len(got) == 6 and not set(got) & set(originals)),
            ("duplicate", lambda got: got == [d for data in originals for d in (data, data)]),
            # One held at a time: the next goes out as it came, then the held one.
            ("reorder", lambda got: got == [originals[i ^ 1] for i in range(6)]),
        ]
        for kind, received_right in cases:
            with self.subTest(kind):
                harness = Harness(self, share=1.0, junk_rate=0, kinds=[kind], seed=3)
                client, player, upstream, port = harness.connect()
                got = [data for data, _ in harness.send(client, player, upstream, originals)]
                self.assertTrue(received_right(got), got)
                damaged = 3 if kind == "reorder" else 6
                self.assertEqual(harness.proxy.totals()["kinds"],
                                 dict(dict.fromkeys(damage_proxy.KINDS, 0), **{kind: damaged}))

    def test_a_mix_damages_the_share_asked_for_with_every_kind_as_counted(self):
        log = tempfile.NamedTemporaryFile("w+", suffix=".log")
        self.addCleanup(log.close)
        harness = Harness(self, share=0.15, junk_rate=0, seed=11, log=log)
        client, player, upstream, port = harness.connect()
        originals = [sense_body(cycle) for cycle in range(1, 601)]
        got = [data for data, _ in harness.send(client, player, upstream, originals)]
        totals = harness.proxy.totals()
        kinds = totals["kinds"]
        self.assertTrue(0.10 <= totals["damaged"] / len(originals) <= 0.20, totals)
        self.assertTrue(all(kinds.values()), kinds)
        # The player sees what was counted: mangled ones never arrive whole, duplicates twice,
        # and each held one after a datagram the server sent later.
        arrived = {data: got.count(data) for data in originals}
        mangled = kinds["bit_flip"] + kinds["truncate"] + kinds["extreme_number"] + kinds["junk"]
        self.assertEqual(sum(1 for n in arrived.values() if n == 0), mangled)
        self.assertEqual(sum(1 for n in arrived.values() if n == 2), kinds["duplicate"])
        self.assertEqual(len(got), len(originals) + kinds["duplicate"])
        position = {data: i for i, data in enumerate(originals)}
        whole = [position[data] for data in got if data in position]
        late = sum(1 for i, n in enumerate(whole) if n < max(whole[:i], default=-1))
        self.assertLessEqual(late, kinds["reorder"])
        self.assertGreater(late, kinds["reorder"] // 2)
        # Every damaged datagram is logged as received and as sent.
        log.seek(0)
        entries = re.findall(r"datagram \d+ (\w+)\n  original (.*)\n  sent     (.*)\n", log.read())
        self.assertEqual(len(entries), totals["damaged"])
        self.assertEqual(sum(1 for kind, _, _ in entries if kind == "junk"), kinds["junk"])


class JunkTest(unittest.TestCase):
    def test_junk_comes_from_other_ports_than_the_players_and_goes_on_without_the_server(self):
        harness = Harness(self, share=0.0, junk_rate=50)
        client, player, upstream, port = harness.connect()
        got = harness.send(client, player, upstream, [sense_body(1)])
        # The server is silent from here on.
        harness.pump(0.5)
        got += drain(client)
        self.assertEqual(got[0], (sense_body(1), port))
        junk = got[1:]
        self.assertGreaterEqual(len(junk), 10)
        self.assertEqual(harness.proxy.totals()["junk"], len(junk))
        self.assertEqual({source for _, source in junk},
                         {harness.proxy.port, harness.proxy.sprayer.getsockname()[1]})
        fakes = [data for data, _ in junk if data.rstrip(b"\0") in damage_proxy.FAKES]
        self.assertTrue(fakes and len(fakes) < len(junk), junk)


class ProgramTest(unittest.TestCase):
    def test_prints_its_port_and_seed_and_at_sigterm_its_counts(self):
        server = udp()
        self.addCleanup(server.close)
        log = os.path.join(fixtures.temporary_directory(self.addCleanup), "damage.log")
        proxy = subprocess.Popen([sys.executable, PROGRAM, "--server-port",
                                  str(server.getsockname()[1]), "--share", "1", "--seed", "42",
                                  "--kinds", "truncate", "--log", log],
                                 stdout=subprocess.PIPE, text=True)
        self.addCleanup(fixtures.stop, proxy)
        first = proxy.stdout.readline()
        self.assertIn("seed 42", first)
        port = int(re.search(r"listening on 127\.0\.0\.1:(\d+)", first).group(1))
        client, player = udp(), udp()
        self.addCleanup(client.close)
        self.addCleanup(player.close)
        client.sendto(b"(init Test)\0", (HOST, port))
        _, upstream = server.recvfrom(4096)
        player.sendto(INIT_REPLY, upstream)
        client.recvfrom(4096)
        player.sendto(sense_body(1), upstream)
        got = client.recvfrom(4096)[0]
        self.assertTrue(sense_body(1).startswith(got) and len(got) < len(sense_body(1)), got)
        proxy.send_signal(signal.SIGTERM)
        output, _ = proxy.communicate(timeout=5)
        self.assertEqual(proxy.returncode, 0)
        totals = json.loads(re.search(r"damage_proxy: totals (.*)", output).group(1))
        self.assertEqual((totals["server_datagrams"], totals["damaged"], totals["clients"]),
                         (2, 1, 1))
        with open(log) as text:
            self.assertIn("truncate", text.read())

    def test_bad_options_are_refused(self):
        cases = [["--server-port", "1", "--share", "1.5"],
                 ["--server-port", "1", "--kinds", "fire"],
                 ["--share", "0.1"]]  # no server named
        for args in cases:
            with self.subTest(args=args):
                result = subprocess.run([sys.executable, PROGRAM] + args, capture_output=True)
                self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    unittest.main()
