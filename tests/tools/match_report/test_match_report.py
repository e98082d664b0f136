"""Tests of the match report tool.

data/small.rcg and data/small.rcl are a hand-made game of 30 cycles between Alpha (left:
1 goalie, 2, 3; number 4 never connected) and Beta (right: 1 goalie, 2). What happens:

  1  kick_off_l; Beta 2 moved into the left half before it and stands there. Alpha 2
     kicks (power 60).
  4  Alpha 3 kicks (30): a pass from 2. At 5 it sends a kick (5) that misses the ball,
     and a say too long for say_msg_size 10 (its two says before were accepted).
  6  Beta 2 sends a kick (10) that misses; at 7 it kicks (90) towards Alpha's goal, a shot
     and an interception of Alpha 3's kick.
 12  Alpha's goalie catches (an interception of Beta 2's kick): free_kick_l at 13.
 13  Alpha 1 kicks (100); Alpha 3 receives it at 16 (a pass) and shoots (100).
 19  goal_l, three shows while the clock stands (Alpha 3 is past the goal line in
     them). In sub-step 1 Beta 2 moves within its half and Alpha 3 into the right half,
     where it stands at kick_off_r at 20. Beta 2 kicks (50).
 22  Beta 2 tackles and misses: foul_charge_r and a yellow card for it; two shows at 23
     (Beta 1 off the pitch in sub-step 1 only). free_kick_l at 24: Alpha 2 kicks (20) and
     at 25 again (35; a second kick, 99, in the same cycle is ignored by the server):
     free_kick_fault_l, which lasts no step, so only the .rcl has it; free_kick_r at 26.
 26  Beta 1 kicks (70); at 27 Alpha 3 takes the ball with a tackle (an interception).
     Alpha 2 sends dash, turn and kick at 27 (one of them carried out).
 28  Beta 2 is off the pitch (y = 35) until the end; time_over at 30.

Play on: cycles 2-12, 14-18, 21-22, 25 and 27-29 (22 cycles). The ball is in the left
third at 6-12, 14-16 and 29, in the right third at 17-18, in the middle otherwise.
"""

import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, 'data')
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..'))
TOOL_DIR = os.path.join(ROOT, 'tools', 'match_report')
TOOL = os.path.join(TOOL_DIR, 'match_report.py')
TOUR = os.path.join(ROOT, 'tests', 'data', 'rcssserver-19', 'tour')

sys.path.insert(0, TOOL_DIR)
sys.path.insert(0, os.path.join(ROOT, 'tests', 'support'))
import fixtures  # noqa: E402
import match_report  # noqa: E402

SMALL_RCG = os.path.join(DATA, 'small.rcg')
SMALL_RCL = os.path.join(DATA, 'small.rcl')
BELIEFS = os.path.join(DATA, 'beliefs')


def player(report, side, unum):
    found = [e for e in report['players'][side] if e['unum'] == unum]
    if len(found) != 1:
        raise AssertionError('%s %d listed %d times' % (side, unum, len(found)))
    return found[0]


class SmallGameTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.report = match_report.build_report(SMALL_RCG, SMALL_RCL)

    def test_score_goals_and_play_modes(self):
        r = self.report
        self.assertEqual(r['score'], [1, 0])
        self.assertEqual((r['teams']['l']['name'], r['teams']['r']['name']), ('Alpha', 'Beta'))
        self.assertEqual(r['goals'], [{'cycle': 19, 'side': 'l', 'scorer': 3,
                                       'own_goal': False}])
        self.assertEqual(r['playmodes'], [
            [1, 'kick_off_l'], [2, 'play_on'], [13, 'free_kick_l'], [14, 'play_on'],
            [19, 'goal_l'], [20, 'kick_off_r'], [21, 'play_on'], [23, 'foul_charge_r'],
            [24, 'free_kick_l'], [25, 'play_on'], [26, 'free_kick_r'], [27, 'play_on'],
            [30, 'time_over']])
        self.assertEqual(r['game']['play_on_cycles'], 22)
        self.assertEqual((r['game']['first_cycle'], r['game']['last_cycle']), (1, 30))
        self.assertTrue(r['game']['complete'])
        self.assertEqual(r['warnings'], [])

    def test_faults_come_from_the_referee_calls(self):
        r = self.report
        # free_kick_fault_l lasted no step: it is in the .rcl only.
        self.assertNotIn('free_kick_fault_l', [m for _, m in r['playmodes']])
        self.assertEqual(r['faults'], {'l': {'free_kick_fault': 1},
                                       'r': {'foul_charge': 1, 'yellow_card': 1}})
        self.assertEqual(r['cards'], [{'cycle': 22, 'side': 'r', 'unum': 2,
                                       'card': 'yellow_card'}])
        self.assertEqual(player(r, 'r', 2)['cards'], ['yellow_card'])

    def test_only_connected_players_are_listed(self):
        r = self.report
        self.assertEqual([(e['unum'], e['goalie']) for e in r['players']['l']],
                         [(1, True), (2, False), (3, False)])
        self.assertEqual([(e['unum'], e['goalie']) for e in r['players']['r']],
                         [(1, True), (2, False)])

    def test_player_figures(self):
        cases = [
            # Alpha 1 acts in play only at 12: the 11 play-on cycles after it run on across
            # the dead balls between them.
            ('l', 1, dict(body_cycles=1, body_share=round(1 / 22, 4), body_gap=11, kicks=1,
                          catches=1, touches=2, passes=1, interceptions=1, intercepted=0, shots=0,
                          kick_commands=1, kick_power={'min': 100.0, 'mean': 100.0,
                                                       'max': 100.0, 'known': 1},
                          stopped_clock_commands=1, double_body_cycles=0,
                          outside_cycles=0)),
            ('l', 2, dict(body_cycles=5, body_share=round(5 / 22, 4), kicks=3, touches=3,
                          passes=1, intercepted=0, kick_commands=5,
                          kick_power={'min': 20.0, 'mean': 38.333, 'max': 60.0,
                                      'known': 3},
                          double_body_cycles=2, stopped_clock_commands=2,
                          commands={'dash': 3, 'init': 1, 'kick': 5, 'move': 1,
                                    'turn': 2, 'turn_neck': 2})),
            ('l', 3, dict(body_cycles=4, kicks=2, tackles=1, touches=3, passes=0,
                          intercepted=1, interceptions=1, shots=1, kick_commands=3,
                          kick_power={'min': 30.0, 'mean': 65.0, 'max': 100.0,
                                      'known': 2},
                          says=3, says_accepted=2, stopped_clock_commands=2,
                          double_body_cycles=0,
                          # Past the goal line at the goal (19), not in play.
                          outside_cycles=0, outside_stoppage_cycles=1)),
            ('r', 1, dict(body_cycles=0, body_share=0.0, body_gap=22, kicks=1, touches=1,
                          intercepted=1, outside_cycles=0, min_stamina=8000.0)),
            ('r', 2, dict(body_cycles=3, kicks=2, tackles=0, touches=2, interceptions=1,
                          intercepted=1, shots=1, kick_commands=3,
                          kick_power={'min': 50.0, 'mean': 70.0, 'max': 90.0, 'known': 2},
                          kick_commands_in_play=3, kick_commands_in_stoppages=0,
                          stopped_clock_commands=3, min_stamina=7000.5, play_on_cycles=22,
                          # Off the pitch at 28 and 29 in play, at 30 in time_over.
                          outside_cycles=2, outside_stoppage_cycles=1)),
        ]
        for side, unum, expected in cases:
            e = player(self.report, side, unum)
            for key, value in expected.items():
                with self.subTest(side=side, unum=unum, figure=key):
                    self.assertEqual(e[key], value)

    def test_team_play(self):
        tp = self.report['team_play']
        self.assertEqual(tp['l'], {
            'kicks': 6, 'touches': 8, 'passes': 2, 'intercepted': 1, 'interceptions': 2,
            'shots': 1, 'thirds': {'own': 11, 'middle': 9, 'attacking': 2},
            'thirds_share': {'own': 0.5, 'middle': 0.4091, 'attacking': 0.0909}})
        self.assertEqual(tp['r']['thirds'], {'own': 2, 'middle': 9, 'attacking': 11})
        self.assertEqual(self.report['ball_thirds_over_time'],
                         {'window': 100, 'counts': [[11, 9, 2]]})
        self.assertEqual((tp['r']['kicks'], tp['r']['passes'], tp['r']['intercepted'],
                          tp['r']['interceptions'], tp['r']['shots']), (3, 0, 2, 1, 1))

    def test_kickoff_positions(self):
        # Beta 2's move into the left half before the first kick-off is not counted
        # again for the second one.
        self.assertEqual(self.report['kickoff_positions'], [
            {'cycle': 1, 'mode': 'kick_off_l', 'outside': {'l': 0, 'r': 1},
             'players': {'l': [], 'r': [2]}, 'moved_outside': {'l': [], 'r': [2]}},
            {'cycle': 20, 'mode': 'kick_off_r', 'outside': {'l': 1, 'r': 0},
             'players': {'l': [3], 'r': []}, 'moved_outside': {'l': [3], 'r': []}}])

    def test_text_report(self):
        text = match_report.format_text(self.report)
        lines = text.splitlines()
        self.assertEqual(lines[0], 'Alpha 1 : 0 Beta')
        self.assertIn('goal    19  Alpha #3', text)
        self.assertIn('yellow card Beta #2 at 22', text)
        self.assertIn('kick_off_r at 20, outside own half: Alpha 1 (#3), Beta 0', text)
        # One row per player, the columns aligned under their headings.
        header = next(i for i, l in enumerate(lines) if l.lstrip().startswith('#  '))
        rows = lines[header + 1:header + 4]
        self.assertEqual([r.split()[0] for r in rows], ['1g', '2', '3'])
        end = lines[header].index('stamina') + len('stamina')
        for row in rows:
            self.assertEqual(row[end - 4:end], '8000')
        self.assertIn('2/3', rows[2])  # says: two carried out of three


def player_tables(text):
    """The text's per-player tables as [{heading: cell}], read by where the headings end
    (the first column is left-aligned, the others right-aligned)."""
    tables, ends = [], None
    for line in text.splitlines():
        if line.startswith('  #  '):
            ends = [(m.group(), m.end()) for m in re.finditer(r'\S+', line)]
            tables.append([])
            continue
        m = re.match(r'  (\d+g?) ', line)
        if ends is None or not m:
            ends = None
            continue
        row, start = {'#': m.group(1)}, m.end(1)
        for name, end in ends[1:]:
            row[name] = line[start:end].strip()
            start = end
        tables[-1].append(row)
    return tables


def show_player(side, unum, x, y, kicks=0, state='0x1'):
    return ('((%s %d) 0 %s %g %g 0 0 0 0 (v h 90) (s 8000 1 1 130600) (c %d 0 0 0 1 0 0 0 0 0 '
            '0 0))' % (side, unum, state, x, y, kicks))


def show(cycle, ball, a1=(-50, 0), a9=(0, 0, 0), b1=(50, 0), b7=(10, 5, 0)):
    """A show of Alpha 1 (goalie), 9 and Beta 1 (goalie), 7; a9 and b7 carry the kick count."""
    return '(show %d ((b) %g %g 0 0) %s %s %s %s)\n' % (
        cycle, ball[0], ball[1], show_player('l', 1, *a1, state='0x9'),
        show_player('l', 9, *a9), show_player('r', 1, *b1, state='0x9'),
        show_player('r', 7, *b7))


class StoppageTest(fixtures.DirectoryTest):
    """Kick commands and cycles off the pitch while the ball is dead are no faults of play.

    Alpha 9 kicks before the kick-off, at the kick-off, the shot at 2 that scores, twice at
    the ball in the net (3, 3.1), at the kick-in it takes off the pitch (6) and at a free
    kick (8), and once more before the second half's kick-off (10.3). Beta's goalie stands
    in its net at the kick-off at 4. Beta 7 kicks off at 4, fouls at 7 (a yellow card call
    comes between the foul and its kick, which is refused), kicks off the second half at
    10.5 while the clock still stands at 10 (the kick-off call takes effect at once), and
    kicks after time_over. Beta 7 stands off the pitch in play at 7."""

    RCG = ''.join([
        'ULG6\n',
        '(playmode 1 kick_off_l)\n', '(team 1 Alpha Beta 0 0)\n',
        show(1, (0, 0), a9=(-0.5, 0, 0)),
        '(playmode 2 play_on)\n',
        show(2, (2, 0), a9=(0, 0, 1)),
        '(playmode 3 goal_l)\n', '(team 3 Alpha Beta 1 0)\n',
        show(3, (53, 0), a9=(52.8, 0.5, 2)),
        show(3, (53, 0), a9=(52.8, 0.5, 2)),
        '(playmode 4 kick_off_r)\n',
        show(4, (0, 0), a9=(-5, 0, 2), b1=(53.2, 0)),
        '(playmode 5 play_on)\n',
        show(5, (-2, 0), a9=(-5, 0, 2), b7=(0, 0, 1)),
        '(playmode 6 kick_in_l)\n',
        show(6, (10, -34), a9=(10, -34.4, 2), b7=(12, -30, 1)),
        '(playmode 7 play_on)\n',
        show(7, (11, -32), a9=(10, -33.8, 3), b7=(12, -34.5, 1)),
        '(playmode 8 free_kick_l)\n',
        show(8, (20, 0), a9=(19.5, 0, 3), b7=(12, -20, 1)),
        '(playmode 9 play_on)\n',
        show(9, (22, 0), a9=(19.5, 0, 4), b7=(12, -20, 1)),
        '(playmode 11 play_on)\n',
        show(11, (-2, 0), a9=(-5, 0, 4), b7=(0, 0, 2)),
        '(playmode 12 time_over)\n',
        show(12, (-4, 0), a9=(-5, 0, 4), b7=(0, 0, 2)),
    ])
    RCL = ''.join(line + '\n' for line in [
        '0,1\tRecv Alpha_1: (init Alpha (version 8.05) (goalie))',
        '0,1\tRecv Alpha_9: (init Alpha (version 8.05))',
        '0,2\tRecv Beta_1: (init Beta (version 8.05) (goalie))',
        '0,2\tRecv Beta_7: (init Beta (version 8.05))',
        '0,3\tRecv Alpha_9: (kick 20 0)',
        '0,4\t(referee kick_off_l)',
        '1,0\tRecv Alpha_9: (kick 40 0)',
        '1,0\t(referee play_on)',
        '2,0\tRecv Alpha_9: (kick 100 0)',
        '3,0\t(referee goal_l_1)',
        '3,0\tRecv Alpha_9: (kick 100 0)',
        '3,1\tRecv Alpha_9: (dash 50)(kick 100 0)',
        '3,2\t(referee kick_off_r)',
        '4,0\tRecv Beta_7: (kick 30 0)',
        '4,0\t(referee play_on)',
        '6,0\t(referee kick_in_l)',
        '6,0\tRecv Alpha_9: (kick 50 90)',
        '6,0\t(referee play_on)',
        '7,0\tRecv Beta_7: (tackle 0)',
        '7,0\t(referee foul_charge_r)',
        '7,0\t(referee yellow_card_r_7)',
        '7,0\tRecv Beta_7: (kick 60 0)',
        '7,1\t(referee free_kick_l)',
        '8,0\tRecv Alpha_9: (kick 70 0)',
        '8,0\t(referee play_on)',
        '10,0\t(referee half_time)',
        '10,0\t(referee before_kick_off)',
        '10,3\tRecv Alpha_9: (kick 10 0)',
        '10,5\t(referee kick_off_r)',
        '10,5\tRecv Beta_7: (kick 50 0)',
        '10,5\t(referee play_on)',
        '12,0\t(referee time_up)',
        '12,0\t(referee time_over)',
        '12,0\tRecv Beta_7: (kick 10 0)',
    ])

    def setUp(self):
        super().setUp()
        self.rcg = self.write('game.rcg', self.RCG)
        self.rcl = self.write('game.rcl', self.RCL)
        self.report = match_report.build_report(self.rcg, self.rcl)

    def test_play_apart_from_stoppages(self):
        self.assertEqual(self.report['warnings'], [])
        cases = [
            # side, unum, kicks carried out, kick commands in play, in stoppages,
            # play-on cycles off the pitch, other cycles off the pitch
            ('l', 9, 4, 4, 4, 0, 2),
            ('r', 1, 0, 0, 0, 0, 1),
            ('r', 7, 2, 2, 2, 1, 0),
        ]
        for side, unum, kicks, in_play, dead, out, out_dead in cases:
            with self.subTest(side=side, unum=unum):
                e = player(self.report, side, unum)
                self.assertEqual(
                    (e['kicks'], e['kick_commands_in_play'], e['kick_commands_in_stoppages'],
                     e['outside_cycles'], e['outside_stoppage_cycles']),
                    (kicks, in_play, dead, out, out_dead))
                self.assertEqual(e['kick_commands'], in_play + dead)

    def test_team_kicks_are_the_kicks_carried_out(self):
        tp = self.report['team_play']
        self.assertEqual((tp['l']['kicks'], tp['r']['kicks']), (4, 2))

    def test_text_shows_play_and_stoppages_apart(self):
        text = match_report.format_text(self.report)
        alpha, beta = player_tables(text)
        self.assertEqual([(r['#'], r['kicks'], r['dead'], r['out']) for r in alpha],
                         [('1g', '0/0', '0', '0'), ('9', '4/4', '4', '0')])
        self.assertEqual([(r['#'], r['kicks'], r['dead'], r['out']) for r in beta],
                         [('1g', '0/0', '0', '0'), ('7', '2/2', '2', '1')])
        self.assertIn('off the pitch outside play on (set pieces, kick-offs, stoppages), '
                      'cycles: #9 2\n', text)
        self.assertIn('cycles: #1g 1\n', text)


class CompressedLogTest(fixtures.DirectoryTest):
    """The evaluator keeps its logs compressed with gzip."""

    def compressed(self, source, name):
        path = os.path.join(self.dir, name)
        with open(source, 'rb') as f, gzip.open(path, 'wb') as out:
            shutil.copyfileobj(f, out)
        return path

    @staticmethod
    def without_paths(report):
        report = json.loads(json.dumps(report))
        report['game']['rcg'] = report['game']['rcl'] = None
        return report

    def test_compressed_logs_give_the_same_report(self):
        plain = self.without_paths(match_report.build_report(SMALL_RCG, SMALL_RCL, [BELIEFS]))
        cases = [
            ('both, named .gz', 'small.rcg.gz', 'small.rcl.gz'),
            ('both, named as plain logs', 'small.rcg', 'small.rcl'),
            ('the game log only', 'g.gz', None),
            ('the command log only', None, 'c.gz'),
        ]
        for what, rcg_name, rcl_name in cases:
            with self.subTest(what):
                rcg = self.compressed(SMALL_RCG, rcg_name) if rcg_name else SMALL_RCG
                rcl = self.compressed(SMALL_RCL, rcl_name) if rcl_name else SMALL_RCL
                report = match_report.build_report(rcg, rcl, [BELIEFS])
                self.assertEqual(self.without_paths(report), plain)

    def test_command_line_reads_compressed_logs(self):
        rcg = self.compressed(SMALL_RCG, 'small.rcg.gz')
        rcl = self.compressed(SMALL_RCL, 'small.rcl.gz')
        for args in ([rcg, rcl], ['--beliefs', BELIEFS, rcg, rcl]):
            with self.subTest(args=args):
                plain = [SMALL_RCG if a == rcg else SMALL_RCL if a == rcl else a for a in args]
                p = subprocess.run([TOOL] + args, capture_output=True, text=True, timeout=60)
                expected = subprocess.run([TOOL] + plain, capture_output=True, text=True,
                                          timeout=60)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(p.stdout, expected.stdout)

    def test_compressed_game_log_cut_short(self):
        with open(SMALL_RCG, 'rb') as f:
            data = gzip.compress(f.read())
        cut = self.write('cut.rcg.gz', data[:len(data) * 2 // 3], 'wb')
        r = match_report.build_report(cut, SMALL_RCL)
        self.assertFalse(r['game']['complete'])
        self.assertLess(r['game']['last_cycle'], 30)
        self.assertTrue(any('compressed data cut short or damaged' in w
                            for w in r['warnings']), r['warnings'])

    def test_compressed_command_log_cut_short(self):
        with open(SMALL_RCL, 'rb') as f:
            data = gzip.compress(f.read())
        cut = self.write('cut.rcl.gz', data[:len(data) // 2], 'wb')
        r = match_report.build_report(SMALL_RCG, cut)
        self.assertEqual(r['score'], [1, 0])
        self.assertTrue(any(w.startswith('command log compressed data cut short')
                            for w in r['warnings']), r['warnings'])

    def test_damaged_compressed_game_log(self):
        path = self.write('bad.rcg.gz', b'\x1f\x8b' + b'\x00' * 40, 'wb')
        with self.assertRaisesRegex(match_report.ReportError, 'bad.rcg.gz'):
            match_report.build_report(path, SMALL_RCL)


class ShotTest(unittest.TestCase):
    """The ball left to itself after a kick, against the goal mouth (half width 7.01)."""

    def test_cases(self):
        game = match_report._Game(None, False)
        cases = [
            # side, (x, y, vx, vy), shot?
            ('l', (40.0, 0.0, 2.0, 0.0), True),
            ('l', (40.0, 0.0, 0.5, 0.0), False),     # stops 4 m short
            ('l', (40.0, 0.0, 2.0, 1.2), False),     # crosses the line 7.55 m wide
            ('l', (40.0, 0.0, 2.0, 1.1), True),      # 6.92 m from the middle: in
            ('l', (40.0, 0.0, -2.0, 0.0), False),    # towards its own goal
            ('r', (-40.0, 3.0, -2.0, 0.0), True),
            ('r', (40.0, 0.0, 2.0, 0.0), False),     # the right side's own goal
        ]
        for side, ball, shot in cases:
            with self.subTest(side=side, ball=ball):
                self.assertEqual(game._is_shot(side, ball), shot)


class WithoutCommandLogTest(unittest.TestCase):
    def test_what_the_game_log_alone_tells(self):
        for rcl in (None, os.path.join(DATA, 'no-such.rcl')):
            with self.subTest(rcl=rcl):
                r = match_report.build_report(SMALL_RCG, rcl)
                self.assertEqual(r['score'], [1, 0])
                self.assertEqual(r['game']['rcl'], None)
                self.assertEqual(len(r['warnings']), 0 if rcl is None else 1)
                # The touches are read from the shows, so they stay.
                self.assertEqual(r['team_play']['l']['passes'], 2)
                self.assertEqual(r['team_play']['r']['intercepted'], 2)
                e = player(r, 'l', 2)
                self.assertEqual(e['kicks'], 3)
                for key in ('body_share', 'body_gap', 'commands', 'double_body_cycles',
                            'stopped_clock_commands', 'kick_commands', 'kick_commands_in_play',
                            'kick_commands_in_stoppages', 'says', 'kick_power'):
                    self.assertIsNone(e[key], key)
                # Without the referee's calls: the modes shown and the card bits.
                self.assertEqual(r['faults'], {'l': {}, 'r': {'foul_charge': 1,
                                                              'yellow_card': 1}})
                self.assertEqual(r['cards'], [{'cycle': 23, 'side': 'r', 'unum': 2,
                                               'card': 'yellow_card'}])
                self.assertEqual([k['outside'] for k in r['kickoff_positions']],
                                 [{'l': 0, 'r': 1}, {'l': 1, 'r': 0}])
                self.assertIsNone(r['kickoff_positions'][0]['moved_outside'])


class SplitCommandsTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            ('(dash 50)', [('dash', '50')]),
            ('(dash 50)(turn_neck 20)', [('dash', '50'), ('turn_neck', '20')]),
            ('(turn 10) (dash 20)\n', [('turn', '10'), ('dash', '20')]),
            ('(init Alpha (version 8.05) (goalie))',
             [('init', 'Alpha (version 8.05) (goalie)')]),
            ('(say "hi (x)")(dash 5)', [('say', 'hi (x)'), ('dash', '5')]),
            # The server's lexer reads the longest say it can: the dash is part of it.
            ('(say hi)(dash 50)', [('say', 'hi)(dash 50')]),
            ('(say hi)(kick "a" 5)', [('say', 'hi'), ('kick', '"a" 5')]),
            ('(dash 5', [('dash', '5')]),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(match_report.split_commands(text), expected)


class RefereeCallTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            ('foul_charge_l', ('fault', 'foul_charge', 'l', None)),
            ('foul_multiple_attack_r', ('fault', 'foul_multiple_attack', 'r', None)),
            ('free_kick_fault_r', ('fault', 'free_kick_fault', 'r', None)),
            ('offside_r', ('fault', 'offside', 'r', None)),
            ('illegal_defense_l', ('fault', 'illegal_defense', 'l', None)),
            ('foul_r', ('fault', 'foul', 'r', None)),
            ('yellow_card_l_5', ('card', 'yellow_card', 'l', 5)),
            ('red_card_r_11', ('card', 'red_card', 'r', 11)),
            ('free_kick_l', None),
            ('goal_l_1', None),
            ('goalie_catch_ball_l', None),
            ('indirect_free_kick_r', None),
        ]
        for msg, expected in cases:
            with self.subTest(msg=msg):
                self.assertEqual(match_report.parse_referee_call(msg), expected)


class DamagedInputTest(fixtures.DirectoryTest):
    def setUp(self):
        super().setUp()
        with open(SMALL_RCG) as f:
            self.rcg = f.read()

    def test_game_log_cut_off_mid_show(self):
        at = self.rcg.index('(show 25 ')
        self.assertGreater(self.rcg.index('\n', at), at + 300)
        path = self.write('cut.rcg', self.rcg[:at + 300])
        r = match_report.build_report(path, SMALL_RCL)
        self.assertFalse(r['game']['complete'])
        self.assertEqual(r['game']['last_cycle'], 24)
        self.assertEqual(r['score'], [1, 0])
        self.assertEqual(len(r['goals']), 1)
        self.assertTrue(any('interrupted' in w for w in r['warnings']), r['warnings'])

    def test_unknown_and_damaged_lines(self):
        text = self.rcg.replace('(show 5 ', '(new_thing 5)\ngarbage\n(show 5 ', 1)
        at = text.index('(show 9 ')
        text = text[:at] + text[at:].replace('(c ', '(c x', 1)  # show 9 unreadable
        r = match_report.build_report(self.write('odd.rcg', text), SMALL_RCL)
        self.assertEqual(r['game']['unknown_lines'], 2)
        self.assertEqual(r['game']['damaged_lines'], 1)
        self.assertEqual(r['game']['shows'], 32)  # 33, one of them unreadable
        # Nothing that happened around the lost show is missed.
        self.assertEqual(r['team_play']['l']['passes'], 2)
        self.assertTrue(r['game']['complete'])

    def test_a_player_number_beyond_a_team_is_damage(self):
        # Number 12 of the left side would count as the right side's number 1.
        for unum in ('0', '12'):
            with self.subTest(unum=unum):
                at = self.rcg.index('(show 9 ')
                text = self.rcg[:at] + self.rcg[at:].replace('((l 2) ', '((l %s) ' % unum, 1)
                r = match_report.build_report(self.write('odd.rcg', text), SMALL_RCL)
                self.assertEqual((r['game']['damaged_lines'], r['game']['shows']), (1, 32))

    def test_damaged_command_log(self):
        with open(SMALL_RCL) as f:
            rcl = f.read()
        rcl = 'nonsense\n3,x\tRecv Alpha_2: (dash 1)\n' + rcl + '31,0\tRecv Alpha_2 (dash'
        r = match_report.build_report(SMALL_RCG, self.write('odd.rcl', rcl))
        self.assertEqual(player(r, 'l', 2)['body_cycles'], 5)
        self.assertEqual(r['game']['damaged_lines'], 3)

    def test_nothing_readable(self):
        cases = [
            ('missing', None),
            ('empty', ''),
            ('header only', 'ULG6\n'),
            ('binary', b'\x00\x89PNG\r\n\x1a\n\xff\xfe' * 50),
            ('directory', 'DIR'),
        ]
        for name, content in cases:
            with self.subTest(name):
                path = os.path.join(self.dir, name)
                if content == 'DIR':
                    os.mkdir(path)
                elif content is not None:
                    self.write(name, content, 'wb' if isinstance(content, bytes) else 'w')
                with self.assertRaises(match_report.ReportError):
                    match_report.build_report(path, SMALL_RCL)


class BeliefsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.beliefs = match_report.build_report(SMALL_RCG, SMALL_RCL, [BELIEFS])['beliefs']

    def entry(self, side, unum):
        found = [e for e in self.beliefs['players']
                 if e['side'] == side and e['unum'] == unum]
        self.assertEqual(len(found), 1)
        return found[0]

    def test_left_player(self):
        # Position errors 3, 4 and 0 (the line at 19 is a sub-step, the one at 5 has no
        # belief); the ball at 3 was last seen two cycles before, so it is left out. Body
        # errors 0, 10 and 179 (179 believed, 0 true).
        self.assertEqual(self.entry('l', 3), {
            'path': os.path.join(BELIEFS, 'Alpha', '3', 'beliefs.txt'),
            'team': 'Alpha', 'side': 'l', 'unum': 3, 'lines': 5,
            'pos_error_median': 3.0, 'pos_error_p95': 3.9, 'pos_samples': 3, 'pos_lost_run': 1,
            'ball_error_median': 1.0, 'ball_error_p95': 1.9, 'ball_samples': 2,
            'body_error_median': 10.0, 'body_error_p90': 145.2, 'localised_share': 0.6,
            'heard': 5})

    def test_right_player_is_turned_into_the_servers_frame(self):
        e = self.entry('r', 2)
        self.assertEqual((e['pos_error_median'], e['pos_error_p95']), (2.5, 4.75))
        self.assertEqual((e['ball_error_median'], e['ball_error_p95']), (1.5, 2.85))
        # Believed 0 and 10 in its own frame, 180 and 180 true in the server's: errors 0, 10.
        self.assertEqual((e['body_error_median'], e['body_error_p90']), (5.0, 9.0))
        self.assertEqual((e['lines'], e['localised_share'], e['heard']), (2, 1.0, 2))
        self.assertEqual(e['pos_lost_run'], 1)

    def test_longest_run_of_decisions_lost(self):
        # Alpha's goalie stands at (-50, 0) in cycles 1-12; each row believes it err metres
        # further up the field, from cycle 2 on. Sub-steps and rows without a position are
        # not decisions measured, so they neither count nor end a run.
        sub_step = '3 1 -40.00 0.00 0.900 0.0 0.900 0.0 0.900 0 0 0 -1000 0\n'
        unlocalised = '3 0 0.00 0.00 0.000 0.0 0.000 0.0 0.000 0 0 0 -1000 0\n'
        cases = [
            ('never off by more than 3 m', [1, 2, 3.0, 0], [], 0),
            ('the longer of two runs', [4, 4, 1, 5, 5, 5, 2, 9], [], 3),
            ('a run up to the last row', [1, 3.5, 4, 70], [], 3),
            ('rows that are no measured decision', [4, 4], [sub_step, unlocalised], 2),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for label, errors, extra, run in cases:
                with self.subTest(label):
                    path = os.path.join(tmp, 'beliefs.txt')
                    with open(path, 'w') as f:
                        f.write('# quorvex beliefs: team Alpha side l unum 1\n')
                        for i, err in enumerate(errors):
                            f.write('%d 0 %.2f 0.00 0.900 0.0 0.900 0.0 0.900 0 0 0 -1000 0\n'
                                    % (2 + i, -50 + err))
                            if i == 0:
                                f.writelines(extra)
                    report = match_report.build_report(SMALL_RCG, None, [path])
                    b = report['beliefs']
                    self.assertEqual(b['players'][0]['pos_samples'], len(errors))
                    self.assertEqual(b['players'][0]['pos_lost_run'], run)
                    self.assertEqual(b['teams']['l']['pos_lost_run'], run)
                    self.assertRegex(match_report.format_text(report),
                                     r'Alpha l 1 +%d +\S+ / \S+ +%d ' % (len(errors) + len(extra), run))

    def test_team_figures_pool_the_players(self):
        left = self.beliefs['teams']['l']
        self.assertEqual(left, {
            'lines': 6, 'pos_error_median': 2.0, 'pos_error_p95': 3.85, 'pos_samples': 4,
            'pos_lost_run': 1, 'ball_error_median': 0.0, 'ball_error_p95': 1.8, 'ball_samples': 3,
            'body_error_median': 5.0, 'body_error_p90': 128.3, 'localised_share': 0.6667,
            'heard': 9,
            'players': 2})
        self.assertEqual(self.beliefs['teams']['r']['players'], 1)

    def test_directory_search_and_problems(self):
        paths = sorted(e['path'] for e in self.beliefs['players'])
        self.assertEqual(paths, [os.path.join(BELIEFS, *p, 'beliefs.txt')
                                 for p in (('Alpha', '2'), ('Alpha', '3'), ('Beta', '2'))])
        self.assertEqual(sorted((os.path.relpath(p['path'], BELIEFS), p['problem'])
                                for p in self.beliefs['problems']), [
            (os.path.join('Alpha', '3', 'beliefs.txt'), 'last line truncated: ignored'),
            (os.path.join('stray', 'beliefs.txt'), 'no header: unusable')])

    def test_unusable_files(self):
        line = '2 0 -10.00 8.00 0.900 -30.0 0.900 0.0 0.900 -1.50 2.60 0.800 2 0\n'
        cases = [
            ('no header', line, 'no header'),
            ('header cut', '# quorvex beliefs: team Alpha side l unum 1', 'no header'),
            ('other team', '# quorvex beliefs: team Gamma side l unum 3\n' + line,
             'is not the l side'),
            ('bad number', '# quorvex beliefs: team Alpha side l unum 12\n' + line,
             'bad uniform number'),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for name, content, problem in cases:
                with self.subTest(name):
                    path = os.path.join(tmp, name.replace(' ', '_'))
                    with open(path, 'w') as f:
                        f.write(content)
                    b = match_report.build_report(SMALL_RCG, None, [path])['beliefs']
                    self.assertEqual(b['players'], [])
                    self.assertEqual(b['teams'], {})
                    self.assertEqual(len(b['problems']), 1)
                    self.assertIn(problem, b['problems'][0]['problem'])
            b = match_report.build_report(SMALL_RCG, None,
                                          [os.path.join(tmp, 'absent')])['beliefs']
            self.assertIn('cannot read', b['problems'][0]['problem'])

    def test_text_has_a_row_per_file_and_team(self):
        report = match_report.build_report(SMALL_RCG, SMALL_RCL, [BELIEFS])
        text = match_report.format_text(report)
        for label in ('Alpha l 2', 'Alpha l 3', 'Beta r 2', 'Alpha (all 2)', 'Beta (all 1)'):
            self.assertIn(label, text)
        self.assertIn('3.00 / 3.90', text)
        self.assertIn('10.0 / 145.2', text)


class RecordedTourTest(unittest.TestCase):
    """The recorded tour: a trainer called the modes listed in tests/data/README.md."""

    TRAINER = ['kick_off_l', 'kick_in_l', 'play_on', 'corner_kick_r', 'free_kick_l',
               'goal_kick_r', 'play_on', 'offside_l', 'play_on', 'goal_l_1',
               'free_kick_fault_r', 'goal_kick_r', 'play_on', 'goal_r_1', 'back_pass_r',
               'goal_kick_l', 'foul_charge_l', 'drop_ball', 'penalty_kick_l', 'play_on',
               'first_half_over', 'kick_off_r', 'play_on', 'time_over']

    @classmethod
    def setUpClass(cls):
        cls.report = match_report.build_report(os.path.join(TOUR, 'tour.rcg'),
                                               os.path.join(TOUR, 'tour.rcl'))

    def test_result_and_calls(self):
        r = self.report
        self.assertEqual(r['score'], [1, 1])
        self.assertEqual((r['teams']['l']['name'], r['teams']['r']['name']),
                         ('Quorvex', 'Rival'))
        self.assertEqual([g['side'] for g in r['goals']], ['l', 'r'])
        self.assertEqual([m for _, _, m in r['referee']], self.TRAINER)
        self.assertEqual([k['mode'] for k in r['kickoff_positions']],
                         ['kick_off_l', 'kick_off_r'])
        # Before kick-off every client moved to x = -5 - 8 i: its own half.
        self.assertEqual(r['kickoff_positions'][0]['moved_outside'], {'l': [], 'r': []})
        self.assertTrue(r['game']['complete'])

    def test_ball_thirds_over_time_add_up_to_the_totals(self):
        timeline = self.report['ball_thirds_over_time']
        self.assertEqual(timeline['window'], 100)
        # Cycles 1 to 229: three windows, the last one partly played.
        counts = timeline['counts']
        self.assertEqual(len(counts), 3)
        thirds = self.report['team_play']['l']['thirds']
        self.assertEqual([sum(c[i] for c in counts) for i in range(3)],
                         [thirds['own'], thirds['middle'], thirds['attacking']])
        self.assertTrue(all(sum(c) <= 100 for c in counts))

    def test_faults_by_type_and_side(self):
        self.assertEqual(self.report['faults'], {
            'l': {'offside': 1, 'foul_charge': 1},
            'r': {'free_kick_fault': 1, 'back_pass': 1}})

    def test_faults_without_the_command_log_miss_the_modes_that_lasted_no_step(self):
        r = match_report.build_report(os.path.join(TOUR, 'tour.rcg'))
        self.assertEqual(r['faults'], {'l': {'offside': 1, 'foul_charge': 1}, 'r': {}})

    def test_players(self):
        for side in ('l', 'r'):
            with self.subTest(side=side):
                ps = self.report['players'][side]
                self.assertEqual([(e['unum'], e['goalie']) for e in ps],
                                 [(1, True), (2, False), (3, False)])
                for e in ps:
                    # Each client sent a body command on every body sense.
                    self.assertGreater(e['body_share'], 0.9)
                    self.assertGreater(e['commands']['init'], 0)
                    self.assertLessEqual(e['kicks'], e['kick_commands'])
                    self.assertLessEqual(e['says_accepted'], e['says'])


class CommandLineTest(unittest.TestCase):
    def run_tool(self, *args):
        return subprocess.run([TOOL] + list(args), capture_output=True, text=True,
                              timeout=60)

    def test_json_file_matches_build_report(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, 'r.json')
            p = self.run_tool('--json', out, '--beliefs', BELIEFS, SMALL_RCG, SMALL_RCL)
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(p.stdout.splitlines()[0], 'Alpha 1 : 0 Beta')
            with open(out) as f:
                written = json.load(f)
        expected = match_report.build_report(SMALL_RCG, SMALL_RCL, [BELIEFS])
        self.assertEqual(written, json.loads(json.dumps(expected)))

    def test_json_to_standard_output(self):
        p = self.run_tool('--json', '-', SMALL_RCG, SMALL_RCL)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(json.loads(p.stdout),
                         json.loads(json.dumps(match_report.build_report(SMALL_RCG,
                                                                         SMALL_RCL))))

    def test_beliefs_list_before_the_game_files(self):
        p = self.run_tool('--json', '-', '--beliefs', os.path.join(BELIEFS, 'Alpha'),
                          os.path.join(BELIEFS, 'Beta', '2', 'beliefs.txt'),
                          SMALL_RCG, SMALL_RCL)
        self.assertEqual(p.returncode, 0, p.stderr)
        r = json.loads(p.stdout)
        self.assertEqual(r['game']['rcl'], SMALL_RCL)
        self.assertEqual(len(r['beliefs']['players']), 3)

    def test_missing_game_log(self):
        p = self.run_tool(os.path.join(DATA, 'no-such.rcg'))
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stdout, '')
        self.assertEqual(len(p.stderr.splitlines()), 1, p.stderr)
        self.assertIn('no-such.rcg', p.stderr)

    def test_bad_usage(self):
        for args in ([], ['--no-such-option', SMALL_RCG], [SMALL_RCG, SMALL_RCL, 'extra']):
            with self.subTest(args=args):
                self.assertEqual(self.run_tool(*args).returncode, 2)


if __name__ == '__main__':
    unittest.main()
