#!/usr/bin/env python3
"""Records what a real soccer server sends to players a trainer puts beyond the field's lines.

    record_beyond_lines.py [-s SERVER] OUT_DIR

Starts rcssserver (SERVER, default: what tools/rcssserver/rcssserver.sh prints) on free UDP
ports of 127.0.0.1 with the trainer allowed, connects two plain players (Quorvex 1 on the
left, Rival 1 on the right) and a trainer, and lets the trainer walk both players through a
list of places: beyond each of the four lines facing into the field, out of it and aslant,
and a few places inside. Writes to OUT_DIR:

- Quorvex_1.log, Rival_1.log: everything each player received and sent, one line each:
  seconds since the start, a tab, recv or send, a tab, the datagram's text;
- trainer.log: the trainer's commands and the server's answers, the same way;
- placements.txt: for each place, the client, the time span in which it stood there and its
  true position and body direction in the server's frame (what the trainer's look showed).

The players send nothing after their init, so they stay where they were put, with the neck
straight. The server is stopped in every case, also on error or a signal; its own files stay
in a temporary directory that goes with it.
"""

import argparse
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'tools', 'match'))
from match import MatchError, free_ports  # noqa: E402  (the match runner's port search)
HOST = '127.0.0.1'
PLAYERS = (('Quorvex', 1), ('Rival', 1))
SETTLE_S = 0.35  # a sight computed before the move may still be on its way
STAND_S = 0.5  # three or four sights at the normal view width
ANSWER_S = 5.0
STOP_GRACE_S = 5.0

# Where the left player stands, in the server's frame (y grows downwards), and its body
# direction. The right player stands at the mirror image through the centre spot, turned
# by 180 degrees: the same place in its own frame, seen from the other end of the field.
PLACES = (
    # The goalie's start: its own goal 3 m behind it, sensed without a name.
    (-49.5, 0, 0),
    # Beyond the left line: facing in, out, aslant.
    (-55, 12, 0), (-55, 12, 180), (-54, -20, 60), (-56, 25, -45), (-55, -5, 135),
    (-53.5, 3, 20),
    # Beyond the right line.
    (55, -12, 180), (55, -12, 0), (54, 20, -120), (56, -25, 135), (55, 5, -45),
    (53.5, -3, 160),
    # Beyond the top line.
    (20, -36, 90), (20, -36, -90), (-30, -35.5, 30), (40, -37, 150), (0, -36, -135),
    (-45, -35, 100),
    # Beyond the bottom line.
    (-20, 36, -90), (-20, 36, 90), (30, 35.5, -30), (-40, 37, -150), (0, 36, 45),
    (45, 35, -80),
    # Beyond two lines at once.
    (-55, -36, 45), (55, -36, 135),
    # Inside, for comparison.
    (-10, 5, 0), (30, -20, -120),
)


class RecordError(Exception):
    pass


def server_path():
    out = subprocess.run([os.path.join(ROOT, 'tools', 'rcssserver', 'rcssserver.sh')],
                         stdout=subprocess.PIPE, check=True, text=True).stdout.strip()
    return out.splitlines()[-1]


class Client:
    """One UDP client; every datagram it sends or receives goes to its log."""

    def __init__(self, name, port, start):
        self.name = name
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((HOST, 0))
        self.dest = (HOST, port)
        self.start = start
        self.lines = []

    def _log(self, kind, text):
        self.lines.append('%.3f\t%s\t%s' % (time.monotonic() - self.start, kind, text))

    def send(self, text):
        self._log('send', text)
        self.sock.sendto(text.encode() + b'\0', self.dest)

    def receive(self):
        data, addr = self.sock.recvfrom(65536)
        # The server answers from a port of its own for this client: talk there from now on.
        self.dest = addr
        text = data.split(b'\0', 1)[0].decode('ascii', 'replace')
        self._log('recv', text)
        return text

    def close(self):
        self.sock.close()


def pump(clients, seconds, until=None):
    """Receives on every client for the given time, or until until(client, text) is true;
    returns that text, or None."""
    end = time.monotonic() + seconds
    socks = {c.sock: c for c in clients}
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return None
        ready, _, _ = select.select(list(socks), [], [], left)
        for sock in ready:
            client = socks[sock]
            text = client.receive()
            if until and until(client, text):
                return text


def ask(trainer, clients, command, answer_prefix):
    trainer.send(command)
    text = pump(clients, ANSWER_S,
                lambda c, t: c is trainer and (t.startswith(answer_prefix) or
                                                t.startswith('(error')))
    if text is None or not text.startswith(answer_prefix):
        raise RecordError('%s: answer %r' % (command, text))
    return text


LOOK_PLAYER = re.compile(r'\(\(p "([^"]+)" (\d+)(?: goalie)?\) ([-\d.e]+) ([-\d.e]+) '
                         r'[-\d.e]+ [-\d.e]+ ([-\d.e]+) ([-\d.e]+)\)')


def look(trainer, clients):
    """Where the trainer sees each player: (team, unum) -> (x, y, body, neck)."""
    text = ask(trainer, clients, '(look)', '(ok look')
    return {(m.group(1), int(m.group(2))): tuple(float(m.group(i)) for i in range(3, 7))
            for m in LOOK_PLAYER.finditer(text)}


def start_server(server, tmp, port):
    conf = os.path.join(tmp, 'conf')
    logs = os.path.join(tmp, 'logs')
    os.makedirs(conf)
    os.makedirs(logs)
    options = [
        'server::port=%d' % port, 'server::coach_port=%d' % (port + 1),
        'server::olcoach_port=%d' % (port + 2),
        # The trainer may connect; without the referee nobody is put back into the field.
        'server::coach=on', 'server::coach_w_referee=off',
        'server::synch_mode=false',
        'server::game_logging=false', 'server::text_logging=false',
        'server::game_log_dir=' + logs, 'server::text_log_dir=' + logs,
        'server::game_log_fixed=true', 'server::text_log_fixed=true',
        'server::game_log_dated=false', 'server::text_log_dated=false',
        'server::keepaway=false',
    ]
    out = open(os.path.join(tmp, 'server.out'), 'wb')
    try:
        return subprocess.Popen([server] + options, cwd=tmp, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT,
                                env=dict(os.environ, RCSS_CONF_DIR=conf),
                                start_new_session=True)
    finally:
        out.close()


def stop_server(proc):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGINT)
        except ProcessLookupError:
            pass
        try:
            proc.wait(STOP_GRACE_S)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()


def connect(server_proc, port, start):
    """The trainer and the players, connected; the trainer first, so that nothing moves
    the players before it does."""
    trainer = Client('trainer', port + 1, start)
    players = [Client('%s_%d' % p, port, start) for p in PLAYERS]
    everyone = [trainer] + players
    deadline = time.monotonic() + 10
    while True:
        trainer.send('(init (version 8))')
        if pump(everyone, 0.5, lambda c, t: c is trainer and t.startswith('(init ok')):
            break
        if server_proc.poll() is not None or time.monotonic() > deadline:
            raise RecordError('the server did not answer the trainer')
    for (team, unum), player in zip(PLAYERS, players):
        player.send('(init %s (version 8.05))' % team)
        text = pump(everyone, ANSWER_S, lambda c, t: c is player and t.startswith('(init'))
        if not text or not re.match(r'\(init [lr] %d ' % unum, text):
            raise RecordError('%s: init answer %r' % (player.name, text))
    ask(trainer, everyone, '(change_mode play_on)', '(ok change_mode')
    return trainer, players, everyone


def record(server, out_dir):
    tmp = tempfile.mkdtemp(prefix='quorvex-record-')
    proc = None
    clients = []
    try:
        port = free_ports()
        proc = start_server(server, tmp, port)
        start = time.monotonic()
        trainer, players, clients = connect(proc, port, start)
        placements = []
        for x, y, body in PLACES:
            mirrored = (-x, -y, body - 180 if body > 0 else body + 180)
            for (team, unum), (px, py, pb) in zip(PLAYERS, ((x, y, body), mirrored)):
                ask(trainer, clients, '(move (player %s %d) %g %g %g)' % (team, unum, px, py, pb),
                    '(ok move')
            pump(clients, SETTLE_S)
            begin = time.monotonic() - start
            pump(clients, STAND_S)
            end = time.monotonic() - start
            seen = look(trainer, clients)
            for (team, unum), (px, py, pb) in zip(PLAYERS, ((x, y, body), mirrored)):
                truth = seen.get((team, unum))
                if truth is None or abs(truth[0] - px) > 0.01 or abs(truth[1] - py) > 0.01:
                    raise RecordError('%s %d is not where it was put: %r' % (team, unum, truth))
                placements.append('%s_%d\t%.3f\t%.3f\t%g\t%g\t%g\t%g' % (
                    team, unum, begin, end, truth[0], truth[1], truth[2], truth[3]))
        if proc.poll() is not None:
            raise RecordError('the server ended during the recording')
    finally:
        for client in clients:
            client.close()
        if proc is not None:
            stop_server(proc)
        shutil.rmtree(tmp, ignore_errors=True)

    os.makedirs(out_dir, exist_ok=True)
    for client in clients:
        with open(os.path.join(out_dir, client.name + '.log'), 'w') as f:
            f.write('\n'.join(client.lines) + '\n')
    with open(os.path.join(out_dir, 'placements.txt'), 'w') as f:
        f.write('# client\tfrom_s\tto_s\tx\ty\tbody\tneck (server frame, degrees)\n')
        f.write('\n'.join(placements) + '\n')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('-s', '--server', help='the rcssserver program')
    ap.add_argument('out_dir')
    args = ap.parse_args()

    def stop(signum, frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)
    try:
        record(args.server or server_path(), args.out_dir)
    except (RecordError, MatchError, OSError, subprocess.CalledProcessError) as e:
        print('record_beyond_lines: %s' % e, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
