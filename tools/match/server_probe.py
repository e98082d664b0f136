#!/usr/bin/env python3
"""Tells whether a soccer server answers at HOST PORT: exit status 0 if it does, 1 if not.

The server answers any text from an address it does not know with an error message, and
registers nothing for it, so asking costs the server nothing.
"""
import socket
import sys

PROBE = b"(quorvex_probe)\0"


def answers(host, port, timeout=1.0, tries=3):
    """True when a soccer server replies at host:port within tries * timeout seconds."""
    try:
        address = socket.getaddrinfo(host, port, socket.AF_INET, socket.SOCK_DGRAM)[0][4]
    except (socket.gaierror, UnicodeError, ValueError):
        return False
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.settimeout(timeout)
        try:
            # Connected, the socket takes replies from that address only and learns at
            # once when nothing listens there.
            sock.connect(address)
        except OSError:
            return False
        for _ in range(tries):
            try:
                sock.send(PROBE)
                data = sock.recv(4096)
            except socket.timeout:
                continue
            except OSError:  # refused: nothing listens there
                return False
            if data.startswith(b"(error"):
                return True
    return False


def main(argv):
    if len(argv) != 3 or not argv[2].isdigit():
        print("usage: server_probe.py HOST PORT", file=sys.stderr)
        return 2
    return 0 if answers(argv[1], int(argv[2])) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
