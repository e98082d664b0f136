#!/usr/bin/env python3
"""Replay page: a game log made into one HTML page that replays the match in a browser.

    replay_page.py [-o PAGE] [--report REPORT.json] [--beliefs FILE_OR_DIR]... GAME.rcg

The page needs nothing but itself: the script, the style and the game are inside it. Of
the game it keeps what it draws: per show the ball's and every player's position, body
and neck direction, view width and a few state bits, as 16-bit numbers in base64. The
summary strip (score, goals, where the ball was over time) comes from the match report,
read from REPORT.json or made from the game log. With --beliefs, the page can draw where
each of those players believed it and the ball were. The game log may be compressed with
gzip, whatever its name.

Exit status: 0 for a whole game log; 1 when the file is no game log of a known version
(no page), or is cut short or damaged (the page holds what was whole); 2 for bad
arguments.
"""

import argparse
import base64
import json
import math
import os
import sys
from array import array

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'match_report'))

import match_report  # noqa: E402

PAGE_DIR = os.path.join(HERE, 'page')

# Text game logs; versions 1 to 3 are binary.
KNOWN_VERSIONS = (4, 5, 6)
PLAYERS_PER_SIDE = match_report.MAX_UNUM
SLOTS = 2 * PLAYERS_PER_SIDE

# Centimetres and tenths of a degree fit 16 bits over any field and angle.
POSITION_SCALE = 100
ANGLE_SCALE = 10
# A value the page reads as "nothing here".
MISSING = -32768
PLAYER_FIELDS = 6  # x, y, body, neck, view, state
FRAME_FIELDS = 2 + SLOTS * PLAYER_FIELDS
# View width in degrees, plus this when the quality is high.
VIEW_HIGH = 512

# The server's state bits the page shows, and the page's bit for each.
STATE_BITS = (
    (None, 0x1),  # in the game: any state but 0
    (0x8, 0x2),  # goalie
    (0x2, 0x4),  # kicked in this step
    (0x10, 0x8),  # caught
    (0x1000, 0x10),  # tackled
    (0x40000, 0x20),  # yellow card
    (0x80000, 0x40),  # red card
)


class GameLogError(Exception):
    """A file that gives no game to replay; the message says why."""


def _clamp16(v):
    return max(-32767, min(32767, int(round(v))))


def _page_state(state):
    if state == 0:
        return 0
    return sum(page for server, page in STATE_BITS if server is None or state & server)


def _angle(deg):
    return _clamp16(deg * ANGLE_SCALE)


def _position(m):
    return _clamp16(m * POSITION_SCALE)


def page_show(line):
    """(cycle, [ball x, y], {slot: [x, y, body, neck, view, state]}) in page units.
    Raises ValueError or IndexError when the line is damaged."""
    cycle, ball, players = match_report.parse_show(line)
    page_players = {}
    for p in players:
        width = int(round(p.view_width))
        if not 0 <= width < VIEW_HIGH:
            raise ValueError('view width %r' % p.view_width)
        page_players[p.slot] = [
            _position(p.x), _position(p.y), _angle(p.body), _angle(p.neck),
            width + (VIEW_HIGH if p.view_quality == 'h' else 0), _page_state(p.state)]
    return cycle, [_position(ball[0]), _position(ball[1])], page_players


class GameLog:
    """What the page draws of a game log, read line by line."""

    def __init__(self):
        self.version = None
        self.cycles = array('i')
        self.frames = array('h')
        self.modes = []  # [frame, mode]: the mode from that frame on
        self.teams = []  # [frame, left name, right name, left score, right score]
        self.goal_width = 14.02
        self.damaged = []  # line numbers
        self.cut_short = False
        self.time_over = False
        self._frame_of = {}  # (cycle, substep) -> frame
        self._last_substep = 0

    def names(self):
        """The teams' names as the last team line has them ('null' before a team came)."""
        last = self.teams[-1] if self.teams else (0, None, None)
        return {'l': last[1], 'r': last[2]}

    @property
    def frame_count(self):
        return len(self.cycles)

    def frame_of(self, cycle, substep=0):
        return self._frame_of.get((cycle, substep))

    def read(self, path):
        try:
            with match_report.open_log(path, binary=True) as f:
                head = f.read(4)
        except match_report.COMPRESSED_DATA_ERRORS as e:
            raise GameLogError('%s: damaged compressed data (%s)' % (path, e))
        self._check_version(path, head)
        with match_report.open_log(path) as f:
            number = 0
            try:
                for number, line in enumerate(f, 1):
                    if not line.endswith('\n'):
                        self.cut_short = True
                        break
                    if number > 1:
                        self._line(number, line)
            except match_report.COMPRESSED_DATA_ERRORS:
                # Compressed data cut short: the lines before stand.
                self.cut_short = True
        if not self.frame_count:
            raise GameLogError('%s: no whole show line: nothing to replay' % path)
        return self

    def _check_version(self, path, head):
        if head[:3] != b'ULG':
            raise GameLogError('%s: not a game log (it does not start with "ULG")' % path)
        digit = head[3:4]
        if not digit.isdigit():
            version = head[3] if len(head) > 3 else None
            raise GameLogError('%s: a binary game log (version %s); only text logs of '
                               'versions 4 to 6 can be replayed' % (path, version))
        self.version = int(digit)
        if self.version not in KNOWN_VERSIONS:
            raise GameLogError('%s: game log version %d; only versions 4 to 6 can be '
                               'replayed' % (path, self.version))

    def _line(self, number, line):
        try:
            if line.startswith('(show '):
                if line.count('(') != line.count(')'):
                    raise ValueError('unbalanced')
                self._show(*page_show(line))
            elif line.startswith('(playmode '):
                _, _, mode = line.strip()[1:-1].split()
                self.modes.append([self.frame_count, mode])
                self.time_over = self.time_over or mode == 'time_over'
            elif line.startswith('(team '):
                f = line.strip()[1:-1].split()
                self.teams.append([self.frame_count, f[2], f[3], int(f[4]), int(f[5])])
            elif line.startswith('(server_param '):
                at = line.find('(goal_width ')
                if at >= 0:
                    width = float(line[at + 12:line.index(')', at)])
                    if not 0.0 < width < 2 * match_report.FIELD_HALF_WIDTH:
                        raise ValueError('goal width %r' % width)
                    self.goal_width = width
        except (ValueError, IndexError, OverflowError):
            self.damaged.append(number)

    def _show(self, cycle, ball, players):
        cycles = self.cycles
        substep = 0
        if cycles and cycles[-1] == cycle:
            substep = self._last_substep + 1
        self._last_substep = substep
        self._frame_of[(cycle, substep)] = len(cycles)
        cycles.append(cycle)
        self.frames.extend(ball)
        for slot in range(SLOTS):
            self.frames.extend(players.get(slot, (0, 0, 0, 0, 0, 0)))

    def problems(self, path):
        """What the page and the user are told is wrong with the log."""
        out = []
        if self.damaged:
            shown = ', '.join(str(n) for n in self.damaged[:5])
            more = ' ...' if len(self.damaged) > 5 else ''
            out.append('%s: %d damaged line(s) skipped (line %s%s)'
                       % (path, len(self.damaged), shown, more))
        if self.cut_short:
            out.append('%s: cut short after cycle %d: the page holds the %d shows that were '
                       'whole' % (path, self.cycles[-1], self.frame_count))
        elif not self.time_over:
            out.append('%s: ends at cycle %d without time_over: the match was cut short'
                       % (path, self.cycles[-1]))
        return out


def _base64(values):
    if sys.byteorder != 'little':
        values = array(values.typecode, values)
        values.byteswap()
    return base64.b64encode(values.tobytes()).decode('ascii')


def belief_track(log, bf):
    """Believed own and ball positions per frame, in the game log's frame, or MISSING."""
    team, side, unum = bf.header
    flip = -1.0 if side == 'r' else 1.0
    track = array('h', [MISSING]) * (4 * log.frame_count)
    for cycle, sub, x, y, conf, _, bx, by, bconf, _, _ in bf.rows():
        frame = log.frame_of(cycle, sub)
        if frame is None or not all(map(math.isfinite, (x, y, conf, bx, by, bconf))):
            continue
        if conf > 0.0:
            track[4 * frame] = _position(flip * x)
            track[4 * frame + 1] = _position(flip * y)
        if bconf > 0.0:
            track[4 * frame + 2] = _position(flip * bx)
            track[4 * frame + 3] = _position(flip * by)
    return track


def read_beliefs(log, paths):
    """[{team, side, unum, track}] for each usable belief file, and the problems found."""
    out, problems = [], []
    names = log.names()
    for path in match_report.find_belief_files(paths):
        try:
            with open(path, 'r', encoding='utf-8', errors='replace') as f:
                bf = match_report.BeliefFile(f)
                if bf.header is None:
                    problems.append('%s: no belief header: left out' % path)
                    continue
                team, side, unum = bf.header
                if names[side] not in (None, team) or not 1 <= unum <= PLAYERS_PER_SIDE:
                    problems.append('%s: %s %d of side %s is not in this game: left out'
                                    % (path, team, unum, side))
                    continue
                track = belief_track(log, bf)
        except OSError as e:
            problems.append('%s: cannot read: %s' % (path, e.strerror))
            continue
        out.append({'team': team, 'side': side, 'unum': unum, 'track': _base64(track)})
    out.sort(key=lambda b: (b['side'], b['unum']))
    return out, problems


def summary(report):
    """What the strip shows, from the match report."""
    if report is None:
        return None
    return {
        'score': report.get('score'),
        'complete': (report.get('game') or {}).get('complete'),
        'goals': [{k: g.get(k) for k in ('cycle', 'side', 'scorer', 'own_goal')}
                  for g in report.get('goals') or []],
        'thirds': report.get('ball_thirds_over_time'),
    }


def game_data(log, source, report=None, beliefs=(), problems=()):
    names = log.names()
    return {
        'source': source,
        'version': log.version,
        'names': [names['l'], names['r']],
        'goalWidth': log.goal_width,
        'frameCount': log.frame_count,
        'frameFields': FRAME_FIELDS,
        'positionScale': POSITION_SCALE,
        'angleScale': ANGLE_SCALE,
        'missing': MISSING,
        'viewHigh': VIEW_HIGH,
        'cycles': _base64(log.cycles),
        'frames': _base64(log.frames),
        'modes': log.modes,
        'teams': log.teams,
        'summary': summary(report),
        'beliefs': list(beliefs),
        'problems': list(problems),
    }


def _page_file(name):
    with open(os.path.join(PAGE_DIR, name), 'r', encoding='utf-8') as f:
        return f.read()


def render(data):
    """The whole page as text."""
    # Names and modes come from the file: as JSON inside a script they must not end it.
    game = json.dumps(data, separators=(',', ':'), ensure_ascii=True).replace('<', '\\u003c')
    page = _page_file('replay.html')
    for marker, text in (('/*STYLE*/', _page_file('replay.css')),
                         ('/*GAME*/', game),
                         ('/*SCRIPT*/', _page_file('replay.js'))):
        page = page.replace(marker, text, 1)
    return page


def write_page(rcg_path, out_path, report=None, belief_paths=()):
    """Writes the page; returns the problems found (empty for a whole log). Raises
    GameLogError when there is no game to replay and OSError when a file fails."""
    log = GameLog().read(rcg_path)
    problems = log.problems(rcg_path)
    if report is None:
        try:
            report = match_report.build_report(rcg_path)
        except match_report.ReportError:
            report = None
    beliefs, belief_problems = read_beliefs(log, belief_paths)
    data = game_data(log, os.path.basename(rcg_path), report, beliefs, problems)
    tmp = out_path + '.part'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(render(data))
    os.replace(tmp, out_path)
    return problems + belief_problems


def default_page_path(rcg_path):
    """GAME.html beside GAME.rcg or GAME.rcg.gz."""
    base = rcg_path[:-3] if rcg_path.endswith('.gz') else rcg_path
    return os.path.splitext(base)[0] + '.html'


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(2, 'replay_page: %s\n' % message)


def main(argv=None):
    p = _Parser(description='Makes a game log (.rcg) into one HTML page that replays the '
                            'match in any browser, without network.')
    p.add_argument('rcg', metavar='GAME.rcg', help="the server's game log, plain or gzip")
    p.add_argument('-o', '--output', metavar='PAGE',
                   help='where to write the page (default: GAME.html beside the log)')
    p.add_argument('--report', metavar='REPORT.json',
                   help="the match report's JSON (default: made from the game log)")
    p.add_argument('--beliefs', metavar='FILE_OR_DIR', action='append', default=[],
                   help='a belief file, or a directory searched for beliefs.txt; '
                        'may be given more than once')
    args = p.parse_args(argv)
    out = args.output or default_page_path(args.rcg)
    report = None
    if args.report:
        try:
            with open(args.report, 'r', encoding='utf-8') as f:
                report = json.load(f)
        except (OSError, ValueError) as e:
            print('replay_page: %s: cannot read the report (%s)' % (args.report, e),
                  file=sys.stderr)
            return 1
    try:
        problems = write_page(args.rcg, out, report, args.beliefs)
    except GameLogError as e:
        print('replay_page: %s' % e, file=sys.stderr)
        return 1
    except OSError as e:
        print('replay_page: %s: %s' % (e.filename, e.strerror), file=sys.stderr)
        return 1
    for problem in problems:
        print('replay_page: %s' % problem, file=sys.stderr)
    print(out)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
