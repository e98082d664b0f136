#!/usr/bin/env python3
"""A team that stands still: eleven players that take their places in their own half before
each kick-off and then do nothing at all. An opponent for tests and for trying attacks.

usage: still_team.py HOST PORT TEAMNAME

It ends with status 0 once the server has been silent for 2 s, with status 1 when a player
could not join. A synchronous server's players answer each "(think)" with "(done)".
"""
import re
import select
import socket
import sys
import time

# A 4-4-2 in the team's own frame (own goal at negative x); the goalie first.
PLACES = [(-50, 0), (-36, -20), (-38, -7), (-38, 7), (-36, 20), (-22, -22), (-24, -8),
          (-24, 8), (-22, 22), (-8, -10), (-8, 10)]
SILENCE_S = 2.0
JOIN_TIMEOUT_S = 5.0
TEAM_NAME = re.compile(r"[A-Za-z0-9_-]{1,15}")
# The referee's calls after which the players may be placed again.
PLACE_AGAIN = re.compile(rb"\(hear \d+ referee (before_kick_off|goal_[lr]_\d+)\)")


class Player:
    def __init__(self, host, port, team, goalie):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.server = (host, port)
        self.sock.sendto(f"(init {team} (version 15){' (goalie)' if goalie else ''})\0".encode(),
                         self.server)
        self.unum = 0

    def join(self, deadline):
        """Reads the init reply; afterwards the server speaks from the player's own port."""
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.sock], [], [], deadline - time.monotonic())
            if not ready:
                break
            data, sender = self.sock.recvfrom(8192)
            match = re.match(rb"\(init [lr] (\d+) ", data)
            if match:
                self.server = sender
                self.unum = int(match.group(1))
                return True
            if data.startswith(b"(error"):
                print(f"still_team: the server refused a player: {data.rstrip(bytes(1)).decode(errors='replace')}",
                      file=sys.stderr)
                return False
        return False

    def done(self):
        self.sock.sendto(b"(done)\0", self.server)

    def take_place(self):
        x, y = PLACES[(self.unum - 1) % len(PLACES)]
        self.sock.sendto(f"(move {x} {y})\0".encode(), self.server)


def main(argv):
    if len(argv) != 4 or not argv[2].isdigit() or not TEAM_NAME.fullmatch(argv[3]):
        print("usage: still_team.py HOST PORT TEAMNAME (letters, digits, _ and -)", file=sys.stderr)
        return 2
    host, port, team = argv[1], int(argv[2]), argv[3]
    players = []
    for i in range(len(PLACES)):
        player = Player(host, port, team, goalie=(i == 0))
        if not player.join(time.monotonic() + JOIN_TIMEOUT_S):
            print(f"still_team: player {i + 1} of {team} could not join {host}:{port}", file=sys.stderr)
            return 1
        players.append(player)
    for player in players:
        player.take_place()

    by_socket = {player.sock: player for player in players}
    last_heard = time.monotonic()
    while time.monotonic() - last_heard < SILENCE_S:
        ready, _, _ = select.select(list(by_socket), [], [], SILENCE_S)
        for sock in ready:
            data = sock.recv(8192)
            last_heard = time.monotonic()
            if PLACE_AGAIN.match(data):
                by_socket[sock].take_place()
            elif data.startswith(b"(think)"):
                by_socket[sock].done()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except KeyboardInterrupt:
        sys.exit(130)
