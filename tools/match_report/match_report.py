#!/usr/bin/env python3
"""Match report: what happened in a game, read from rcssserver's own logs.

    match_report.py [--json FILE] [--beliefs FILE_OR_DIR ...] GAME.rcg [COMMANDS.rcl]

The game log (.rcg, ULG6) gives the truth of every step; the command log (.rcl) what the
server received from each player and what the referee called; the players' belief files
what they thought. Either log may be compressed with gzip, whatever its name. Other
scripts use build_report(), format_text(), parse_show() and open_log().

Facts about the server's logs this relies on (rcssserver 19):
- A show line is written after every step except before kick-off, so while the clock
  stands still (after a goal, an offside, a foul...) the same cycle is shown again once
  per sub-step: the n-th show of a cycle is its sub-step n. At half time the mode is
  before_kick_off and no show is written at all.
- A playmode line comes before the first show in that mode. A mode that lasted no step
  (free_kick_fault_r turned at once into goal_kick_r) never reaches the .rcg; only the
  .rcl's referee calls have it.
- Commands stamped (t, s) in the .rcl were received after show (t, s) was written and act
  on that state; what they did is seen in the next show.
- The .rcl has each datagram as received, before parsing: several commands may share a
  line, malformed or surplus ones are there too, and a say longer than say_msg_size is
  listed though the server dropped it.
- With forbid_kick_off_offside the referee moves players out of the other half in every
  kick-off step before the show, so the moves before a kick-off tell more than its show.
- The (c ...) counters of a show rise only when the action was carried out: kick only when
  the ball was kickable in a mode that allows kicking, catch when the ball was within reach
  (caught or punched). The tackle counter rises on every attempt; the TACKLE state bit
  without TACKLE_FAULT tells a tackle that hit the ball.
- A kick is carried out or refused when it is received, in the mode of that moment. The
  .rcl has each change of mode as a referee call, in order with the commands, under the
  mode's name, except a goal ("goal_l_2", the side and its score); "half_time",
  "time_up" and the like are followed by the mode's own call. The clock stands only in
  modes that refuse kicks, but a kick-off called in before_kick_off takes effect at once,
  while the stamps still count sub-steps.
"""

import argparse
import collections
import gzip
import json
import math
import os
import re
import sys
import textwrap
import zlib
from array import array

# As in src/foundation/field_geometry.h.
FIELD_HALF_LENGTH = 52.5
FIELD_HALF_WIDTH = 34.0
THIRD_X = FIELD_HALF_LENGTH / 3.0
# Where the ball was is also told over time, per this many cycles.
THIRDS_WINDOW = 100

BODY_COMMANDS = frozenset(('dash', 'turn', 'kick', 'catch', 'move', 'tackle'))

# Modes in which a kick or a tackle is refused although the command is accepted.
DEAD_BALL_MODES = frozenset((
    'before_kick_off', 'time_over', 'goal_l', 'goal_r', 'offside_l', 'offside_r',
    'illegal_defense_l', 'illegal_defense_r', 'foul_charge_l', 'foul_charge_r',
    'foul_push_l', 'foul_push_r', 'back_pass_l', 'back_pass_r',
    'free_kick_fault_l', 'free_kick_fault_r', 'catch_fault_l', 'catch_fault_r'))

# Every play mode the server names (PLAYMODE_STRINGS in its types.h).
PLAY_MODES = frozenset((
    'before_kick_off', 'time_over', 'play_on', 'kick_off_l', 'kick_off_r', 'kick_in_l',
    'kick_in_r', 'free_kick_l', 'free_kick_r', 'corner_kick_l', 'corner_kick_r',
    'goal_kick_l', 'goal_kick_r', 'goal_l', 'goal_r', 'drop_ball', 'offside_l', 'offside_r',
    'penalty_kick_l', 'penalty_kick_r', 'first_half_over', 'pause', 'human_judge',
    'foul_charge_l', 'foul_charge_r', 'foul_push_l', 'foul_push_r',
    'foul_multiple_attack_l', 'foul_multiple_attack_r', 'foul_ballout_l', 'foul_ballout_r',
    'back_pass_l', 'back_pass_r', 'free_kick_fault_l', 'free_kick_fault_r',
    'catch_fault_l', 'catch_fault_r', 'indirect_free_kick_l', 'indirect_free_kick_r',
    'penalty_setup_l', 'penalty_setup_r', 'penalty_ready_l', 'penalty_ready_r',
    'penalty_taken_l', 'penalty_taken_r', 'penalty_miss_l', 'penalty_miss_r',
    'penalty_score_l', 'penalty_score_r', 'illegal_defense_l', 'illegal_defense_r'))
_GOAL_CALL_RE = re.compile(r'goal_([lr])_\d+$')

# The side in a fault's name is the side that committed it.
FAULT_TYPES = ('foul_charge', 'foul_push', 'foul_multiple_attack', 'foul_ballout',
               'free_kick_fault', 'back_pass', 'catch_fault', 'offside',
               'illegal_defense', 'penalty_foul', 'foul')
_FAULT_RE = re.compile(r'(%s)_([lr])$' % '|'.join(FAULT_TYPES))
_CARD_RE = re.compile(r'(yellow_card|red_card)_([lr])_(\d+)$')

STATE_GOALIE = 0x8
STATE_TACKLE = 0x1000
STATE_TACKLE_FAULT = 0x2000
STATE_YELLOW = 0x40000
STATE_RED = 0x80000

# Positions of the (c ...) counters.
C_KICK, C_CATCH, C_SAY, C_TACKLE = 0, 3, 7, 8

SIDES = ('l', 'r')
MAX_UNUM = 11

# A player whose believed position is off by more than this is lost, not merely inexact.
LOST_ERROR_M = 3.0

_BELIEF_HEADER_RE = re.compile(
    r'#\s*quorvex beliefs:\s*team\s+(\S+)\s+side\s+([lr])\s+unum\s+(\d+)')
# What the server's lexer accepts in an unquoted say.
_SAY_RUN_RE = re.compile(r'[0-9A-Za-z().+\-*/?<>_ ]*')


class ReportError(Exception):
    """Input from which nothing can be reported."""


GZIP_MAGIC = b'\x1f\x8b'
# What reading a compressed log cut short or damaged raises.
COMPRESSED_DATA_ERRORS = (EOFError, zlib.error, gzip.BadGzipFile)


def open_log(path, binary=False):
    """A server log opened for reading, decompressed when it is gzip whatever its name."""
    with open(path, 'rb') as f:
        compressed = f.read(len(GZIP_MAGIC)) == GZIP_MAGIC
    if binary:
        return gzip.open(path, 'rb') if compressed else open(path, 'rb')
    if compressed:
        return gzip.open(path, 'rt', encoding='utf-8', errors='replace')
    return open(path, 'r', encoding='utf-8', errors='replace')


def _stream_error(e):
    return str(e) or type(e).__name__


def mode_after_call(msg, mode):
    """The play mode after the referee's call msg, in mode before it."""
    if msg in PLAY_MODES:
        return msg
    m = _GOAL_CALL_RE.match(msg)
    if m:
        return 'goal_' + m.group(1)
    return mode


def _slot(side, unum):
    return (0 if side == 'l' else MAX_UNUM) + unum - 1


def _slot_side_unum(slot):
    return ('l', slot + 1) if slot < MAX_UNUM else ('r', slot - MAX_UNUM + 1)


def _norm_deg(a):
    a = math.fmod(a, 360.0)
    if a > 180.0:
        a -= 360.0
    elif a <= -180.0:
        a += 360.0
    return a


def percentile(values, q):
    """Linear interpolation between the closest ranks; None for no values."""
    if not values:
        return None
    s = sorted(values)
    pos = (len(s) - 1) * q / 100.0
    lo = int(math.floor(pos))
    hi = min(lo + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (pos - lo)


def _r(v, digits=3):
    return None if v is None else round(v, digits)


# ---------------------------------------------------------------------------------------
# Command log


def split_commands(text):
    """The commands of one datagram as (name, arguments) pairs, split as the server would."""
    text = text.strip()
    if text.count('(') == 1 and text.endswith(')') and '"' not in text:
        name, _, args = text[1:-1].partition(' ')
        return [(name, args)]
    out = []
    i, n = 0, len(text)
    while i < n:
        if text[i] != '(':
            i += 1
            continue
        if text.startswith('(say ', i):
            j = i + 5
            if j < n and text[j] == '"':
                k = text.find('"', j + 1)
                if k < 0:
                    out.append(('say', text[j + 1:]))
                    break
                out.append(('say', text[j + 1:k]))
                e = text.find(')', k)
                i = n if e < 0 else e + 1
                continue
            # The lexer takes the longest run of allowed characters that ends in ')',
            # so "(say hi)(dash 50)" is one say.
            run_end = _SAY_RUN_RE.match(text, j).end()
            close = text.rfind(')', j, run_end)
            if close < 0:
                out.append(('say', text[j:run_end]))
                i = max(run_end, j + 1)
            else:
                out.append(('say', text[j:close]))
                i = close + 1
            continue
        depth, j, quoted = 0, i, False
        while j < n:
            ch = text[j]
            if quoted:
                if ch == '"':
                    quoted = False
            elif ch == '"':
                quoted = True
            elif ch == '(':
                depth += 1
            elif ch == ')':
                depth -= 1
                if depth == 0:
                    break
            j += 1
        name, _, args = text[i + 1:j].partition(' ')
        out.append((name, args.strip()))
        i = j + 1
    return out


class _PlayerCommands:
    __slots__ = ('by_name', 'body_cycles', 'double_body', 'stopped', 'says', 'kick_commands',
                 'dead_kick_commands', 'stamp', 'stamp_body')

    def __init__(self):
        self.by_name = {}
        self.body_cycles = bytearray()  # 1 at cycle t when a body command came at (t, 0)
        self.double_body = 0
        self.stopped = 0
        self.says = 0
        self.kick_commands = 0
        self.dead_kick_commands = 0  # received in a mode that refuses kicks
        self.stamp = None
        self.stamp_body = 0


class CommandLog:
    """What the .rcl says, keyed by the team's name and the uniform number."""

    def __init__(self):
        self.players = {}
        self.referee = []  # (cycle, substep, message, line)
        self.moves = []  # (line, team, unum, x in the agent's frame)
        self.coach_commands = 0
        self.unknown_lines = 0
        self.damaged_lines = 0
        self.lines = 0
        # The server starts in before_kick_off without a call for it.
        self.mode = 'before_kick_off'
        self.stream_error = None
        # The power of the kick a player's first body command of a stamp asked for: the
        # only kick the server can have carried out at that stamp.
        self.first_kick_power = {}

    def read(self, path):
        with open_log(path) as f:
            try:
                for line in f:
                    self.lines += 1
                    try:
                        self._line(line)
                    except (ValueError, IndexError):
                        self.damaged_lines += 1
            except COMPRESSED_DATA_ERRORS as e:
                self.stream_error = _stream_error(e)

    def _line(self, line):
        stamp, tab, rest = line.partition('\t')
        if not tab:
            if line.strip():
                self.damaged_lines += 1
            return
        c, _, s = stamp.partition(',')
        cycle, sub = int(c), int(s)
        rest = rest.rstrip('\r\n')
        if rest.startswith('Recv '):
            who, colon, msg = rest[5:].partition(': ')
            if not colon:
                self.damaged_lines += 1
                return
            team, _, unum = who.rpartition('_')
            if not unum.isdigit() or not team:
                self.coach_commands += 1  # "Coach" (trainer) or "TEAM_Coach"
                return
            self._commands(team, int(unum), cycle, sub, msg)
        elif rest.startswith('(referee ') and rest.endswith(')'):
            msg = rest[9:-1].strip()
            self.referee.append((cycle, sub, msg, self.lines))
            self.mode = mode_after_call(msg, self.mode)
        else:
            self.unknown_lines += 1

    def _commands(self, team, unum, cycle, sub, msg):
        key = (team, unum)
        p = self.players.get(key)
        if p is None:
            p = self.players[key] = _PlayerCommands()
        stamp = (cycle, sub)
        if stamp != p.stamp:
            p.stamp, p.stamp_body = stamp, 0
        for name, args in split_commands(msg):
            if not name:
                continue
            p.by_name[name] = p.by_name.get(name, 0) + 1
            if sub > 0:
                p.stopped += 1
            if name == 'say':
                p.says += 1
            elif name == 'kick':
                p.kick_commands += 1
                if self.mode in DEAD_BALL_MODES:
                    p.dead_kick_commands += 1
            elif name == 'move':
                try:
                    self.moves.append((self.lines, team, unum, float(args.split()[0])))
                except (ValueError, IndexError):
                    pass
            if name in BODY_COMMANDS:
                p.stamp_body += 1
                if p.stamp_body == 2:
                    p.double_body += 1
                elif p.stamp_body == 1:
                    if name == 'kick':
                        try:
                            self.first_kick_power[(team, unum, cycle, sub)] = \
                                float(args.split()[0])
                        except (ValueError, IndexError):
                            pass
                    if sub == 0 and cycle >= 0:
                        if len(p.body_cycles) <= cycle:
                            p.body_cycles.extend(bytes(cycle + 1 - len(p.body_cycles)))
                        p.body_cycles[cycle] = 1


def parse_referee_call(msg):
    """('fault', type, side, None), ('card', type, side, unum) or None."""
    m = _CARD_RE.match(msg)
    if m:
        return ('card', m.group(1), m.group(2), int(m.group(3)))
    m = _FAULT_RE.match(msg)
    if m:
        return ('fault', m.group(1), m.group(2), None)
    return None


# ---------------------------------------------------------------------------------------
# Game log


class _Player:
    __slots__ = ('present', 'ptype', 'goalie', 'min_stamina', 'outside', 'outside_dead',
                 'play_on', 'body_play_on', 'body_run', 'body_gap', 'kick', 'catch', 'tackle',
                 'say', 'kicks', 'catches', 'tackles', 'touches', 'passes', 'intercepted',
                 'interceptions', 'shots', 'powers', 'state')

    def __init__(self):
        self.present = False
        self.ptype = None
        self.goalie = False
        self.min_stamina = None
        # Cycles off the pitch in play on, and in the other modes, where a set piece's taker
        # or a goalie waiting for a kick-off may well stand there.
        self.outside = self.outside_dead = 0
        self.play_on = 0
        self.body_play_on = 0
        # Play-on cycles without a body command in a row, dead-ball cycles left out: a
        # player idle through a set piece stays idle.
        self.body_run = self.body_gap = 0
        self.kick = self.catch = self.tackle = self.say = None
        self.kicks = self.catches = self.tackles = 0
        self.touches = self.passes = self.intercepted = self.interceptions = 0
        self.shots = 0
        self.powers = []
        self.state = 0


# A player in a show line; counts are (kicks, catches, says, tackles), view_quality 'h' or
# 'l', angles in degrees, the neck's relative to the body.
ShowPlayer = collections.namedtuple(
    'ShowPlayer', 'slot state ptype x y body neck stamina counts view_quality view_width')


def parse_show(line):
    """(cycle, ball (x, y, vx, vy), [ShowPlayer]). Raises ValueError or IndexError when the
    line is damaged."""
    parts = line.split(' ((')
    cycle = int(parts[0][6:])
    b = parts[1]
    ball = tuple(float(v) for v in b[b.index(')') + 1:].replace(')', ' ').split()[:4])
    if len(ball) != 4:
        raise ValueError('ball')
    players = []
    for chunk in parts[2:]:
        close = chunk.index(')')
        side = chunk[0]
        unum = int(chunk[2:close])
        if side not in SIDES or not 1 <= unum <= MAX_UNUM:
            raise ValueError('player %r' % chunk[:close])
        rest = chunk[close + 2:]
        p = rest.index(' (')
        main = rest[:p].split()
        v_at = rest.index('(v ', p)
        view = rest[v_at + 3:rest.index(')', v_at)].split()
        s_at = rest.index('(s ', p)
        stamina = float(rest[s_at + 3:rest.index(')', s_at)].split()[0])
        c_at = rest.index('(c ', s_at)
        c = rest[c_at + 3:rest.index(')', c_at)].split()
        # Logs older than version 4 count no says or tackles.
        counts = (int(c[C_KICK]), int(c[C_CATCH]),
                  int(c[C_SAY]) if len(c) > C_SAY else 0,
                  int(c[C_TACKLE]) if len(c) > C_TACKLE else 0)
        players.append(ShowPlayer(_slot(side, unum), int(main[1], 16), int(main[0]),
                                  float(main[2]), float(main[3]), float(main[6]),
                                  float(main[7]), stamina, counts, view[0], float(view[1])))
    return cycle, ball, players


class _Game:
    def __init__(self, commands, want_truth):
        self.cmd = commands
        self.server_param = {}
        self.names = {'l': None, 'r': None}
        self.score = {'l': 0, 'r': 0}
        self.penalties = None
        self.playmodes = []
        self.mode = None
        self.pending_modes = []
        self.players = [_Player() for _ in range(2 * MAX_UNUM)]
        self.header = None
        self.shows = 0
        self.first_cycle = None
        self.last_cycle = None
        self.last_sub = 0
        self.play_on_cycles = 0
        self.thirds = [0, 0, 0]  # ball in x < -17.5, the middle, x > 17.5
        self.thirds_over_time = []  # the same per THIRDS_WINDOW cycles
        self.unknown_lines = 0
        self.damaged_lines = 0
        self.ends_cleanly = True
        self.stream_error = None
        self.goals = []
        self.kickoffs = []
        self.open_kickoff = None
        self.card_bits = []  # (cycle, side, unum, card) from the state bits
        self.last_touch = None
        self.last_touch_by_side = {'l': None, 'r': None}
        self.open_kick = None  # (slot) of the kick whose receiver is not known yet
        self.prev_positions = None
        self.prev_mode_at_show = None
        self.time_over = False
        # Truth of each cycle's first show, for the beliefs: cycle -> row.
        self.want_truth = want_truth
        self.truth_row = array('i')
        self.truth = array('d')

    # -- lines -----------------------------------------------------------------------

    def read(self, path):
        with open_log(path) as f:
            last = ''
            try:
                for line in f:
                    last = line
                    try:
                        self._line(line)
                    except (ValueError, IndexError, KeyError):
                        self.damaged_lines += 1
            except COMPRESSED_DATA_ERRORS as e:
                self.stream_error = _stream_error(e)
                self.ends_cleanly = False
            if last and not last.endswith('\n'):
                self.ends_cleanly = False
        self._flush_modes()
        if self.open_kickoff is not None and self.prev_positions is not None:
            self._fill_kickoff(self.prev_positions)

    def _line(self, line):
        if line.startswith('(show '):
            if line.count('(') != line.count(')'):
                self.damaged_lines += 1
                return
            self._show(*parse_show(line))
        elif line.startswith('(playmode '):
            _, c, mode = line.strip()[1:-1].split()
            self._playmode(int(c), mode)
        elif line.startswith('(team '):
            f = line.strip()[1:-1].split()
            self.names = {'l': f[2], 'r': f[3]}
            self.score = {'l': int(f[4]), 'r': int(f[5])}
            if len(f) >= 10:
                self.penalties = {'l': {'scored': int(f[6]), 'missed': int(f[7])},
                                  'r': {'scored': int(f[8]), 'missed': int(f[9])}}
        elif line.startswith('(server_param '):
            for k, v in re.findall(r'\((\w+) ([^()\s]+)\)', line):
                self.server_param[k] = v
        elif line.startswith('ULG'):
            self.header = line.strip()
        elif line.startswith(('(player_param ', '(player_type ', '(msg ', '(team_graphic')):
            pass
        elif line.strip():
            self.unknown_lines += 1

    def _param(self, name, default):
        try:
            return float(self.server_param[name])
        except (KeyError, ValueError):
            return default

    def _playmode(self, cycle, mode):
        if mode == self.mode:
            return
        self.mode = mode
        self.playmodes.append((cycle, mode))
        self.pending_modes.append((cycle, mode))
        if mode.startswith('kick_off_'):
            if self.open_kickoff is not None and self.prev_positions is not None:
                self._fill_kickoff(self.prev_positions)
            self.open_kickoff = (cycle, mode)

    def _flush_modes(self):
        """What a change of mode means for the flow of play, once the touches of the
        step that led to it have been counted."""
        for cycle, mode in self.pending_modes:
            if mode != 'play_on':
                self.open_kick = None
            if mode in ('goal_l', 'goal_r'):
                side = mode[-1]
                scorer = self.last_touch_by_side[side]
                last = self.last_touch
                self.goals.append({
                    'cycle': cycle, 'side': side,
                    'scorer': None if scorer is None else _slot_side_unum(scorer)[1],
                    'own_goal': last is not None and _slot_side_unum(last)[0] != side})
        self.pending_modes = []

    def _fill_kickoff(self, positions):
        cycle, mode = self.open_kickoff
        self.open_kickoff = None
        wrong = {'l': [], 'r': []}
        for slot, state, x in positions:
            if state == 0:
                continue
            side, unum = _slot_side_unum(slot)
            if (side == 'l' and x > 0.0) or (side == 'r' and x < 0.0):
                wrong[side].append(unum)
        self.kickoffs.append({'cycle': cycle, 'mode': mode,
                              'outside': {s: len(wrong[s]) for s in SIDES},
                              'players': wrong})

    # -- shows ------------------------------------------------------------------------

    def _show(self, cycle, ball, players):
        if cycle == self.last_cycle:
            sub = self.last_sub + 1
        else:
            sub = 0
        prev_cycle, prev_sub = self.last_cycle, self.last_sub
        prev_mode = self.prev_mode_at_show
        mode = self.mode
        self.shows += 1
        if self.first_cycle is None:
            self.first_cycle = cycle
        names = self.names
        first_kick = self.cmd.first_kick_power if self.cmd else {}
        cmd_players = self.cmd.players if self.cmd else {}
        touches = []
        positions = []
        play_on = sub == 0 and mode == 'play_on'
        truth = None
        if self.want_truth and sub == 0:
            truth = [math.nan] * (2 + 3 * 2 * MAX_UNUM)
            truth[0], truth[1] = ball[0], ball[1]

        for slot, state, ptype, x, y, body, _, stamina, counts, _, _ in players:
            p = self.players[slot]
            positions.append((slot, state, x))
            if state == 0:
                p.kick = None  # a disabled player's counters are not followed
                continue
            side, unum = _slot_side_unum(slot)
            p.present = True
            p.ptype = ptype
            p.goalie = bool(state & STATE_GOALIE)
            if p.min_stamina is None or stamina < p.min_stamina:
                p.min_stamina = stamina
            kick, catch, say, tackle = counts
            if p.kick is not None:
                if kick > p.kick:
                    touches.append((slot, 'kick'))
                    power = first_kick.get((names[side], unum, prev_cycle, prev_sub))
                    if power is not None:
                        p.powers.append(power)
                if catch > p.catch:
                    touches.append((slot, 'catch'))
                if (tackle > p.tackle and state & STATE_TACKLE
                        and not state & STATE_TACKLE_FAULT
                        and prev_mode not in DEAD_BALL_MODES):
                    touches.append((slot, 'tackle'))
            if not self.cmd or not self.cmd.referee:
                for bit, card in ((STATE_YELLOW, 'yellow_card'), (STATE_RED, 'red_card')):
                    if state & bit and not p.state & bit:
                        self.card_bits.append((cycle, side, unum, card))
            p.kick, p.catch, p.tackle, p.say, p.state = kick, catch, tackle, say, state
            if sub == 0:
                if abs(x) > FIELD_HALF_LENGTH or abs(y) > FIELD_HALF_WIDTH:
                    if play_on:
                        p.outside += 1
                    else:
                        p.outside_dead += 1
                if play_on:
                    p.play_on += 1
                    pc = cmd_players.get((names[side], unum))
                    if pc is not None and cycle < len(pc.body_cycles) \
                            and pc.body_cycles[cycle]:
                        p.body_play_on += 1
                        p.body_run = 0
                    else:
                        p.body_run += 1
                        p.body_gap = max(p.body_gap, p.body_run)
                if truth is not None:
                    base = 2 + 3 * slot
                    truth[base], truth[base + 1], truth[base + 2] = x, y, body

        if touches:
            self._touches(touches, ball)
        self._flush_modes()

        if play_on:
            self.play_on_cycles += 1
            bx = ball[0]
            third = 0 if bx < -THIRD_X else 2 if bx > THIRD_X else 1
            self.thirds[third] += 1
            window = cycle // THIRDS_WINDOW
            while len(self.thirds_over_time) <= window:
                self.thirds_over_time.append([0, 0, 0])
            self.thirds_over_time[window][third] += 1
        if truth is not None:
            self._store_truth(cycle, truth)
        if self.open_kickoff is not None and self.open_kickoff[0] <= cycle:
            self._fill_kickoff(positions)
        if mode == 'time_over':
            self.time_over = True

        self.prev_positions = positions
        self.prev_mode_at_show = mode
        self.last_cycle, self.last_sub = cycle, sub

    def _touches(self, touches, ball):
        # Touches of the same step come in a fixed order; which came first is unknowable.
        touches.sort()
        for slot, kind in touches:
            side = _slot_side_unum(slot)[0]
            p = self.players[slot]
            p.touches += 1
            if self.open_kick is not None:
                kicker = self.open_kick
                kside = _slot_side_unum(kicker)[0]
                if kside != side:
                    self.players[kicker].intercepted += 1
                    p.interceptions += 1
                elif kicker != slot:
                    self.players[kicker].passes += 1
            if kind == 'kick':
                p.kicks += 1
                if self._is_shot(side, ball):
                    p.shots += 1
                self.open_kick = slot
            else:
                if kind == 'catch':
                    p.catches += 1
                else:
                    p.tackles += 1
                self.open_kick = None
            self.last_touch = slot
            self.last_touch_by_side[side] = slot

    def _is_shot(self, side, ball):
        """Would the ball, left to itself, cross the opponents' goal line in the mouth?"""
        x, y, vx, vy = ball
        decay = self._param('ball_decay', 0.94)
        line = FIELD_HALF_LENGTH + self._param('ball_size', 0.085)
        if side == 'r':
            x, vx = -x, -vx
        if vx <= 0.0 or decay >= 1.0:
            return False
        if x + vx / (1.0 - decay) <= line:
            return False
        y_at_line = y + (line - x) * vy / vx
        return abs(y_at_line) < self._param('goal_width', 14.02) / 2.0

    def _store_truth(self, cycle, values):
        if cycle < 0:
            return
        if len(self.truth_row) <= cycle:
            self.truth_row.extend([-1] * (cycle + 1 - len(self.truth_row)))
        self.truth_row[cycle] = len(self.truth) // len(values)
        self.truth.extend(values)

    def truth_at(self, cycle):
        """The first show of the cycle as a flat list, or None."""
        if cycle < 0 or cycle >= len(self.truth_row) or self.truth_row[cycle] < 0:
            return None
        width = 2 + 3 * 2 * MAX_UNUM
        row = self.truth_row[cycle]
        return self.truth[row * width:(row + 1) * width]


# ---------------------------------------------------------------------------------------
# Beliefs


def find_belief_files(paths):
    """Files given as such, and every beliefs.txt under a directory given."""
    out = []
    for path in paths:
        if os.path.isdir(path):
            for root, dirs, files in os.walk(path):
                dirs.sort()
                if 'beliefs.txt' in files:
                    out.append(os.path.join(root, 'beliefs.txt'))
        else:
            out.append(path)
    return out


class BeliefFile:
    """One player's belief file, read line by line: header first, then rows()."""

    def __init__(self, f):
        self._f = f
        self.header = None  # (team, side, unum)
        self.truncated = False
        self.bad_lines = 0
        self._first = f.readline()
        m = _BELIEF_HEADER_RE.match(self._first) if self._first.endswith('\n') else None
        if m:
            self.header = (m.group(1), m.group(2), int(m.group(3)))
            self._first = ''

    def rows(self):
        """(cycle, substep, x, y, pos_conf, body, ball_x, ball_y, ball_conf, ball_seen,
        heard) for each whole data line."""
        lines = self._f
        if self._first:
            lines = _chain_first(self._first, lines)
        for line in lines:
            if not line.endswith('\n'):
                # The player was stopped while writing it.
                self.truncated = True
                return
            f = line.split()
            if not f or f[0].startswith('#'):
                continue
            try:
                if len(f) != 14:
                    raise ValueError
                yield (int(f[0]), int(f[1]), float(f[2]), float(f[3]), float(f[4]),
                       float(f[5]), float(f[9]), float(f[10]), float(f[11]), int(f[12]),
                       int(f[13]))
            except ValueError:
                self.bad_lines += 1


def _chain_first(first, rest):
    yield first
    yield from rest


def longest_run_over(values, limit):
    """The most values in a row above limit."""
    longest = run = 0
    for v in values:
        run = run + 1 if v > limit else 0
        longest = max(longest, run)
    return longest


def _belief_stats(pos_err, ball_err, body_err, lines, localised, heard, lost_run):
    return {
        'lines': lines,
        'pos_error_median': _r(percentile(pos_err, 50)),
        'pos_error_p95': _r(percentile(pos_err, 95)),
        'pos_samples': len(pos_err),
        'pos_lost_run': lost_run,
        'ball_error_median': _r(percentile(ball_err, 50)),
        'ball_error_p95': _r(percentile(ball_err, 95)),
        'ball_samples': len(ball_err),
        'body_error_median': _r(percentile(body_err, 50)),
        'body_error_p90': _r(percentile(body_err, 90)),
        'localised_share': _r(localised / lines if lines else None, 4),
        'heard': heard,
    }


def _belief_file(game, path, bf, problems):
    """The file's entry and its (position, ball, body errors, localised lines), or
    (None, None) when it cannot be used."""
    if bf.header is None:
        problems.append({'path': path, 'problem': 'no header: unusable'})
        return None, None
    team, side, unum = bf.header
    if game.names[side] is not None and game.names[side] != team:
        problems.append({'path': path, 'problem': 'team %s is not the %s side (%s) '
                         'of this game' % (team, side, game.names[side])})
        return None, None
    if not 1 <= unum <= MAX_UNUM:
        problems.append({'path': path, 'problem': 'bad uniform number %d' % unum})
        return None, None
    # The file is in the agent's frame: the right side's is turned by 180 degrees.
    flip = -1.0 if side == 'r' else 1.0
    turn = 180.0 if side == 'r' else 0.0
    base = 2 + 3 * _slot(side, unum)
    pos_err, ball_err, body_err = array('d'), array('d'), array('d')
    lines = localised = heard = 0
    for cycle, sub, x, y, conf, body, bx, by, bconf, seen, heard in bf.rows():
        lines += 1
        if conf >= 0.5:
            localised += 1
        if sub != 0:
            continue
        t = game.truth_at(cycle)
        if t is None or math.isnan(t[base]):
            continue
        if conf > 0.0:
            pos_err.append(math.hypot(flip * x - t[base], flip * y - t[base + 1]))
            body_err.append(abs(_norm_deg(body + turn - t[base + 2])))
        if bconf > 0.0 and cycle - seen <= 1:
            ball_err.append(math.hypot(flip * bx - t[0], flip * by - t[1]))
    if bf.truncated:
        problems.append({'path': path, 'problem': 'last line truncated: ignored'})
    if bf.bad_lines:
        problems.append({'path': path,
                         'problem': '%d malformed lines ignored' % bf.bad_lines})
    entry = {'path': path, 'team': team, 'side': side, 'unum': unum}
    entry.update(_belief_stats(pos_err, ball_err, body_err, lines, localised, heard,
                               longest_run_over(pos_err, LOST_ERROR_M)))
    return entry, (pos_err, ball_err, body_err, localised)


def _beliefs(game, paths):
    players, problems = [], []
    pooled = {s: {'pos': array('d'), 'ball': array('d'), 'body': array('d'), 'lines': 0,
                  'localised': 0, 'heard': 0, 'players': 0, 'lost_run': 0} for s in SIDES}
    for path in find_belief_files(paths):
        try:
            with open(path, 'r', encoding='utf-8', errors='replace') as f:
                entry, errors = _belief_file(game, path, BeliefFile(f), problems)
        except OSError as e:
            problems.append({'path': path, 'problem': 'cannot read: %s' % e.strerror})
            continue
        if entry is None:
            continue
        players.append(entry)
        pool = pooled[entry['side']]
        pos_err, ball_err, body_err, localised = errors
        pool['pos'].extend(pos_err)
        pool['ball'].extend(ball_err)
        pool['body'].extend(body_err)
        pool['lines'] += entry['lines']
        pool['localised'] += localised
        pool['heard'] += entry['heard']
        pool['players'] += 1
        pool['lost_run'] = max(pool['lost_run'], entry['pos_lost_run'])
    players.sort(key=lambda e: (e['side'], e['unum'], e['path']))
    teams = {}
    for side, pool in pooled.items():
        if pool['players']:
            teams[side] = _belief_stats(pool['pos'], pool['ball'], pool['body'],
                                        pool['lines'], pool['localised'], pool['heard'],
                                        pool['lost_run'])
            teams[side]['players'] = pool['players']
    return {'players': players, 'teams': teams, 'problems': problems}


# ---------------------------------------------------------------------------------------
# The report


def build_report(rcg_path, rcl_path=None, belief_paths=()):
    """Everything the report says, as a JSON-ready dict. Raises ReportError when the game
    log gives nothing."""
    warnings = []
    cmd = None
    if rcl_path:
        cmd = CommandLog()
        try:
            cmd.read(rcl_path)
        except OSError as e:
            warnings.append('command log %s: %s; no command figures'
                            % (rcl_path, e.strerror or e))
            cmd = None

    game = _Game(cmd, bool(belief_paths))
    try:
        game.read(rcg_path)
    except OSError as e:
        raise ReportError('%s: %s' % (rcg_path, e.strerror or e))
    if game.shows == 0:
        raise ReportError('%s: no show line: not a readable game log%s' % (
            rcg_path, '' if game.stream_error is None
            else ' (compressed data: %s)' % game.stream_error))
    if game.header != 'ULG6':
        warnings.append('game log header is %r, not ULG6' % game.header)
    if game.stream_error is not None:
        warnings.append('game log compressed data cut short or damaged after cycle %d (%s)'
                        % (game.last_cycle, game.stream_error))
    elif not game.ends_cleanly:
        warnings.append('game log cut off mid-line: the match was interrupted')
    elif not game.time_over:
        warnings.append('game log ends at cycle %d without time_over' % game.last_cycle)
    if game.damaged_lines:
        warnings.append('%d damaged lines in the game log' % game.damaged_lines)
    if cmd is not None and cmd.damaged_lines:
        warnings.append('%d damaged lines in the command log' % cmd.damaged_lines)
    if cmd is not None and cmd.stream_error is not None:
        warnings.append('command log compressed data cut short or damaged after line %d (%s)'
                        % (cmd.lines, cmd.stream_error))

    names = game.names
    side_of = {names[s]: s for s in SIDES if names[s] is not None}

    # Faults and cards: the referee's calls have even the modes that lasted no step.
    fault_events, cards = [], []
    if cmd is not None and cmd.referee:
        for cycle, sub, msg, _ in cmd.referee:
            call = parse_referee_call(msg)
            if call is None:
                continue
            kind, typ, side, unum = call
            if kind == 'card':
                cards.append({'cycle': cycle, 'side': side, 'unum': unum, 'card': typ})
            else:
                fault_events.append({'cycle': cycle, 'substep': sub, 'type': typ,
                                     'side': side})
    else:
        for cycle, mode in game.playmodes:
            call = parse_referee_call(mode)
            if call is not None and call[0] == 'fault':
                fault_events.append({'cycle': cycle, 'substep': None, 'type': call[1],
                                     'side': call[2]})
        for cycle, side, unum, card in game.card_bits:
            cards.append({'cycle': cycle, 'side': side, 'unum': unum, 'card': card})
    faults = {s: {} for s in SIDES}
    for e in fault_events:
        faults[e['side']][e['type']] = faults[e['side']].get(e['type'], 0) + 1
    for c in cards:
        faults[c['side']][c['card']] = faults[c['side']].get(c['card'], 0) + 1

    for k in game.kickoffs:
        k['moved_outside'] = _moved_outside(cmd, names, k) if cmd is not None else None

    players = {s: [] for s in SIDES}
    team_play = {}
    listed = set()
    for slot, p in enumerate(game.players):
        side, unum = _slot_side_unum(slot)
        pc = cmd.players.get((names[side], unum)) if cmd is not None else None
        if not p.present and pc is None:
            continue
        listed.add((names[side], unum))
        players[side].append(_player_entry(unum, p, pc, cards, side))
    if cmd is not None:
        for (team, unum), pc in sorted(cmd.players.items()):
            if (team, unum) in listed:
                continue
            if team in side_of and 1 <= unum <= MAX_UNUM:
                continue
            warnings.append('commands from %s_%d, who is not in the game' % (team, unum))

    for side in SIDES:
        ps = players[side]
        own, mid, att = game.thirds if side == 'l' else game.thirds[::-1]
        total = own + mid + att
        team_play[side] = {
            'kicks': sum(e['kicks'] for e in ps),
            'touches': sum(e['touches'] for e in ps),
            'passes': sum(e['passes'] for e in ps),
            'intercepted': sum(e['intercepted'] for e in ps),
            'interceptions': sum(e['interceptions'] for e in ps),
            'shots': sum(e['shots'] for e in ps),
            'thirds': {'own': own, 'middle': mid, 'attacking': att},
            'thirds_share': {k: _r(v / total if total else None, 4)
                             for k, v in (('own', own), ('middle', mid),
                                          ('attacking', att))},
        }

    report = {
        'game': {
            'rcg': rcg_path, 'rcl': rcl_path if cmd is not None else None,
            'first_cycle': game.first_cycle, 'last_cycle': game.last_cycle,
            'shows': game.shows, 'play_on_cycles': game.play_on_cycles,
            'complete': game.ends_cleanly and game.time_over,
            'unknown_lines': game.unknown_lines + (cmd.unknown_lines if cmd else 0),
            'damaged_lines': game.damaged_lines + (cmd.damaged_lines if cmd else 0),
        },
        'teams': {s: {'name': names[s], 'score': game.score[s]} for s in SIDES},
        'score': [game.score['l'], game.score['r']],
        'penalties': game.penalties,
        'goals': game.goals,
        'playmodes': [[c, m] for c, m in game.playmodes],
        'referee': ([[c, s, m] for c, s, m, _ in cmd.referee] if cmd is not None else None),
        'faults': faults,
        'fault_events': fault_events,
        'cards': cards,
        'players': players,
        'team_play': team_play,
        # Play-on cycles with the ball in the left third, the middle and the right third,
        # per window of cycles.
        'ball_thirds_over_time': {'window': THIRDS_WINDOW, 'counts': game.thirds_over_time},
        'kickoff_positions': game.kickoffs,
        'beliefs': _beliefs(game, belief_paths) if belief_paths else None,
        'warnings': warnings,
    }
    return report


def _moved_outside(cmd, names, kickoff):
    """Who moved into the other half while the ball was dead before a kick-off.

    The referee pushes such players back in every kick-off step before the show is
    written, so the show rarely tells; the moves do. The kick-off call comes at the cycle
    before its first show, or at that show's own cycle."""
    cycle, mode = kickoff['cycle'], kickoff['mode']
    calls = [i for i, (c, _, m, _) in enumerate(cmd.referee)
             if m == mode and c in (cycle - 1, cycle)]
    if not calls:
        return None
    end = cmd.referee[calls[-1]][3]
    start = max((line for _, _, m, line in cmd.referee[:calls[-1]] if m == 'play_on'),
                default=-1)
    last = {}
    for line, team, unum, x in cmd.moves:
        if start < line < end:
            last[(team, unum)] = x
    return {side: sorted(unum for (team, unum), x in last.items()
                         if team == names[side] and x > 0.0) for side in SIDES}


def _player_entry(unum, p, pc, cards, side):
    e = {
        'unum': unum,
        'type': p.ptype,
        'goalie': p.goalie,
        'play_on_cycles': p.play_on,
        'kicks': p.kicks,
        'kick_power': None,
        'catches': p.catches,
        'tackles': p.tackles,
        'touches': p.touches,
        'passes': p.passes,
        'intercepted': p.intercepted,
        'interceptions': p.interceptions,
        'shots': p.shots,
        'says_accepted': p.say,
        # Off the pitch in play on, and in the other modes (set pieces, stoppages).
        'outside_cycles': p.outside,
        'outside_stoppage_cycles': p.outside_dead,
        'min_stamina': p.min_stamina,
        'cards': [c['card'] for c in cards if c['side'] == side and c['unum'] == unum],
        'commands': None, 'body_cycles': None, 'body_share': None, 'body_gap': None,
        'double_body_cycles': None, 'stopped_clock_commands': None,
        'kick_commands': None, 'kick_commands_in_play': None,
        'kick_commands_in_stoppages': None, 'says': None,
    }
    if p.powers:
        e['kick_power'] = {'min': min(p.powers), 'mean': _r(sum(p.powers) / len(p.powers)),
                           'max': max(p.powers), 'known': len(p.powers)}
    if pc is not None:
        e.update({
            'commands': dict(sorted(pc.by_name.items())),
            'body_cycles': p.body_play_on,
            'body_share': _r(p.body_play_on / p.play_on if p.play_on else None, 4),
            'body_gap': p.body_gap,
            'double_body_cycles': pc.double_body,
            'stopped_clock_commands': pc.stopped,
            # All received; in play (set pieces too) and while the ball was dead, when the
            # server refuses a kick.
            'kick_commands': pc.kick_commands,
            'kick_commands_in_play': pc.kick_commands - pc.dead_kick_commands,
            'kick_commands_in_stoppages': pc.dead_kick_commands,
            'says': pc.says,
        })
    return e


# ---------------------------------------------------------------------------------------
# Text


def _fmt(v, form='', none='-'):
    if v is None:
        return none
    return format(v, form)


def _table(header, rows, indent='  '):
    widths = [max(len(str(c)) for c in col) for col in zip(header, *rows)]
    lines = []
    for row in [header] + rows:
        cells = []
        for i, (c, w) in enumerate(zip(row, widths)):
            cells.append(str(c).ljust(w) if i == 0 else str(c).rjust(w))
        lines.append(indent + '  '.join(cells).rstrip())
    return lines


def format_text(report):
    names = {s: report['teams'][s]['name'] or '?' for s in SIDES}
    g = report['game']
    out = []
    sl, sr = report['score']
    out.append('%s %d : %d %s' % (names['l'], sl, sr, names['r']))
    pen = report.get('penalties')
    if pen:
        out.append('penalties %d : %d' % (pen['l']['scored'], pen['r']['scored']))
    out.append('cycles %s..%s, %d play on%s' % (
        g['first_cycle'], g['last_cycle'], g['play_on_cycles'],
        '' if g['complete'] else ', INCOMPLETE'))
    for goal in report['goals']:
        who = '' if goal['scorer'] is None else ' #%d' % goal['scorer']
        own = ' (last touch by the other side)' if goal['own_goal'] else ''
        out.append('  goal %5d  %s%s%s' % (goal['cycle'], names[goal['side']], who, own))
    for w in report['warnings']:
        out.append('warning: ' + w)

    out.append('')
    modes = report['playmodes']
    counts = {}
    for _, m in modes:
        counts[m] = counts.get(m, 0) + 1
    out.extend(textwrap.wrap('play modes (%d changes): %s' % (
        len(modes), ', '.join('%s %d' % kv for kv in sorted(counts.items()))),
        width=96, subsequent_indent='  '))

    faults = report['faults']
    types = sorted(set(faults['l']) | set(faults['r']))
    if types:
        out.append('faults:')
        out.extend(_table(['', names['l'], names['r']],
                          [[t, faults['l'].get(t, 0), faults['r'].get(t, 0)] for t in types]))
    else:
        out.append('faults: none')
    for c in report['cards']:
        out.append('  %s %s #%d at %d' % (c['card'].replace('_', ' '), names[c['side']],
                                          c['unum'], c['cycle']))
    for k in report['kickoff_positions']:
        wrong = ', '.join('%s %d%s' % (names[s], k['outside'][s],
                                       ' (#%s)' % ' #'.join(map(str, k['players'][s]))
                                       if k['players'][s] else '') for s in SIDES)
        line = '%s at %d, outside own half: %s' % (k['mode'], k['cycle'], wrong)
        moved = k.get('moved_outside')
        if moved and (moved['l'] or moved['r']):
            line += '; moved there before: ' + ', '.join(
                '%s #%s' % (names[s], ' #'.join(map(str, moved[s]))) for s in SIDES
                if moved[s])
        out.append(line)

    for side in SIDES:
        out.append('')
        out.append('%s (%s)' % (names[side], 'left' if side == 'l' else 'right'))
        rows = []
        for e in report['players'][side]:
            kp = e['kick_power']
            rows.append([
                '%d%s' % (e['unum'], 'g' if e['goalie'] else ''),
                _fmt(e['type']),
                _fmt(None if e['body_share'] is None else 100 * e['body_share'], '.1f'),
                _fmt(e['body_gap']),
                _fmt(e['double_body_cycles']),
                _fmt(e['stopped_clock_commands']),
                '%d/%s' % (e['kicks'], _fmt(e['kick_commands_in_play'])),
                _fmt(e['kick_commands_in_stoppages']),
                '-' if kp is None else '%.0f/%.0f/%.0f' % (kp['min'], kp['mean'], kp['max']),
                e['touches'], e['passes'], e['intercepted'], e['shots'],
                '%s/%s' % (_fmt(e['says_accepted']), _fmt(e['says'])),
                e['outside_cycles'],
                _fmt(e['min_stamina'], '.0f'),
                ' '.join(e['cards']) or '',
            ])
        if rows:
            out.extend(_table(['#', 'type', 'body%', 'gap', 'dbl', 'stopped', 'kicks', 'dead',
                               'power', 'touch', 'pass', 'lost', 'shot', 'says', 'out',
                               'stamina', 'cards'], rows))
        else:
            out.append('  no players')
        aside = ['#%d%s %d' % (e['unum'], 'g' if e['goalie'] else '',
                               e['outside_stoppage_cycles'])
                 for e in report['players'][side] if e['outside_stoppage_cycles']]
        if aside:
            out.extend(textwrap.wrap('  off the pitch outside play on (set pieces, kick-offs, '
                                     'stoppages), cycles: ' + ', '.join(aside),
                                     width=96, subsequent_indent='    '))
    out.append('body%: play-on cycles with a body command; gap: the most play-on cycles in a row '
               'without one;')
    out.append('  dbl: stamps with 2+ body commands; stopped: commands while the clock stood;')
    out.append('  kicks: carried out/received with the ball in play (set pieces too); dead: kick '
               'commands')
    out.append('  received while the ball was dead (after a goal or a fault, before a kick-off), '
               'all refused;')
    out.append('  power: min/mean/max of the kicks carried out; lost: kicks whose next touch was '
               'an')
    out.append('  opponent\'s; says: carried out/received; out: play-on cycles off the pitch')

    out.append('')
    tp = report['team_play']
    rows = []
    for key, label in (('kicks', 'kicks'), ('passes', 'passes'),
                       ('intercepted', 'kicks to an opponent'),
                       ('interceptions', 'interceptions'), ('shots', 'shots')):
        rows.append([label, tp['l'][key], tp['r'][key]])
    for key in ('own', 'middle', 'attacking'):
        rows.append(['ball in %s third' % key] + [
            '%d (%s%%)' % (tp[s]['thirds'][key],
                           _fmt(None if tp[s]['thirds_share'][key] is None
                                else 100 * tp[s]['thirds_share'][key], '.0f'))
            for s in SIDES])
    out.extend(_table(['', names['l'], names['r']], rows, indent=''))

    beliefs = report.get('beliefs')
    if beliefs is not None:
        out.append('')
        out.append('beliefs (errors in m: median / 95%; body direction in degrees: '
                   'median / 90%; run>3m: the most decisions in a row more than 3 m off)')
        rows = []

        def row(label, b):
            rows.append([label, b['lines'],
                         '%s / %s' % (_fmt(b['pos_error_median'], '.2f'),
                                      _fmt(b['pos_error_p95'], '.2f')),
                         b['pos_lost_run'],
                         '%s / %s' % (_fmt(b['ball_error_median'], '.2f'),
                                      _fmt(b['ball_error_p95'], '.2f')),
                         '%s / %s' % (_fmt(b['body_error_median'], '.1f'),
                                      _fmt(b['body_error_p90'], '.1f')),
                         _fmt(None if b['localised_share'] is None
                              else 100 * b['localised_share'], '.1f'),
                         b['heard']])
        for e in beliefs['players']:
            row('%s %s %d' % (e['team'], e['side'], e['unum']), e)
        for side, b in sorted(beliefs['teams'].items()):
            row('%s (all %d)' % (names[side], b['players']), b)
        if rows:
            out.extend(_table(['player', 'lines', 'position', 'run>3m', 'ball seen', 'body',
                               'conf>=.5%', 'heard'], rows))
        for pr in beliefs['problems']:
            out.append('  %s: %s' % (pr['path'], pr['problem']))
    return '\n'.join(out) + '\n'


# ---------------------------------------------------------------------------------------
# Command line


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        self.print_usage(sys.stderr)
        sys.stderr.write('%s: error: %s\n' % (self.prog, message))
        sys.exit(2)


def main(argv=None):
    ap = _Parser(prog='match_report.py',
                 description='Report on a match from rcssserver\'s logs.')
    ap.add_argument('--json', metavar='FILE',
                    help='also write the report as JSON; "-" writes it to standard output '
                         'instead of the text')
    ap.add_argument('--beliefs', metavar='FILE_OR_DIR', nargs='+', action='extend',
                    default=[],
                    help='belief files, or directories searched for beliefs.txt')
    ap.add_argument('rcg', nargs='?', help='game log (.rcg, or gzip-compressed)')
    ap.add_argument('rcl', nargs='?', help='command log (.rcl, or gzip-compressed)')
    args = ap.parse_args(argv)
    if args.rcg is None and args.beliefs:
        # "--beliefs A B GAME.rcg [GAME.rcl]": the list took the game's files too.
        items = args.beliefs
        at = [i for i, v in enumerate(items) if v.endswith(('.rcg', '.rcg.gz'))]
        if at and len(items) - at[-1] <= 2:
            i = at[-1]
            args.rcg = items[i]
            args.rcl = items[i + 1] if i + 1 < len(items) else None
            args.beliefs = items[:i]
    if args.rcg is None:
        ap.error('the game log (.rcg) is required')

    try:
        report = build_report(args.rcg, args.rcl, args.beliefs)
    except ReportError as e:
        sys.stderr.write('match_report: %s\n' % e)
        return 1

    if args.json == '-':
        json.dump(report, sys.stdout, indent=1)
        sys.stdout.write('\n')
        return 0
    sys.stdout.write(format_text(report))
    if args.json:
        try:
            with open(args.json, 'w', encoding='utf-8') as f:
                json.dump(report, f, indent=1)
                f.write('\n')
        except OSError as e:
            sys.stderr.write('match_report: %s: %s\n' % (args.json, e.strerror))
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
