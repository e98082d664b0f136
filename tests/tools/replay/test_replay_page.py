"""The replay page tool on the recorded game log and on small hand-made logs."""

import base64
import gzip
import json
import os
import re
import subprocess
import sys
import unittest
from array import array

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..'))
TOOL = os.path.join(ROOT, 'tools', 'replay', 'replay_page.py')
TOUR = os.path.join(ROOT, 'tests', 'data', 'rcssserver-19', 'tour')
sys.path.insert(0, os.path.dirname(TOOL))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'support'))

import fixtures  # noqa: E402
import replay_page  # noqa: E402

SERVER_PARAM = '(server_param (goal_width 15.5)(half_time 300))\n'


def player(side, unum, state='0x1', x=0.0, y=0.0, body=0.0, neck=0.0, view='h 90',
           arm='', focus=''):
    return ('((%s %d) 0 %s %g %g 0.1 -0.1 %g %g%s (v %s) (fp 0 0) (s 8000 1 1 130600)%s '
            '(c 0 1 2 0 1 3 0 0 0 0 0 0))' % (side, unum, state, x, y, body, neck, arm, view,
                                             focus))


def show(cycle, ball=(0.0, 0.0), players=()):
    return '(show %d ((b) %g %g 0.5 0) %s)\n' % (cycle, ball[0], ball[1], ' '.join(players))


def page_game(path):
    """The game data inside a written page."""
    with open(path, encoding='utf-8') as f:
        text = f.read()
    m = re.search(r'const GAME = (\{.*?\});\n', text)
    return json.loads(m.group(1))


def decoded(text, typecode):
    a = array(typecode)
    a.frombytes(base64.b64decode(text))
    if sys.byteorder != 'little':
        a.byteswap()
    return a


def slot_values(game, frame, slot):
    frames = decoded(game['frames'], 'h')
    at = frame * game['frameFields'] + 2 + 6 * slot
    return list(frames[at:at + 6])


class ToolRun(fixtures.DirectoryTest):
    def run_tool(self, *args):
        return subprocess.run([sys.executable, '-B', TOOL, *args], capture_output=True,
                              text=True, timeout=120)


class HandMadeLogTest(ToolRun):
    """Every element the page reads, from a log small enough to know by heart."""

    LOG = ''.join([
        'ULG6\n', SERVER_PARAM,
        '(player_type (id 0)(player_speed_max 1.05))\n',
        '(playmode 1 kick_off_l)\n',
        '(team 1 Alpha null 0 0)\n',
        show(1, (1.23456, -2.5), [
            player('l', 1, '0x9', -50, 0, 90, -45, 'h 180'),
            player('l', 2, '0x40003', 10.5, -3.25, -170.55, 30, 'l 60', arm=' 3 4',
                   focus=' (f r 5)'),
            player('r', 5, '0x0', 99, 99)]),
        '(msg 1 1 "(hello)")\n',
        '(playmode 2 play_on)\n',
        '(team 2 Alpha Beta 0 0)\n',
        show(2, (3, 4), [player('l', 1, '0x19'), player('r', 5, '0x81001', -1, 1)]),
        '(playmode 2 goal_l)\n',
        '(team 2 Alpha Beta 1 0)\n',
        show(2, (52.6, 0), [player('l', 1, '0x9')]),
        show(2, (52.6, 0), [player('l', 1, '0x9')]),
        '(playmode 3 time_over)\n',
        show(3),
    ])

    def setUp(self):
        super().setUp()
        self.rcg = self.write('game.rcg', self.LOG)
        self.out = os.path.join(self.dir, 'page.html')
        self.p = self.run_tool('-o', self.out, self.rcg)
        self.game = page_game(self.out)

    def test_a_whole_log_gives_status_zero_and_names_the_page(self):
        self.assertEqual((self.p.returncode, self.p.stderr), (0, ''))
        self.assertEqual(self.p.stdout.strip(), self.out)

    def test_frames_are_the_shows_with_their_cycles(self):
        g = self.game
        self.assertEqual(g['frameCount'], 5)
        self.assertEqual(list(decoded(g['cycles'], 'i')), [1, 2, 2, 2, 3])
        self.assertEqual(g['goalWidth'], 15.5)
        self.assertEqual(g['names'], ['Alpha', 'Beta'])

    def test_modes_and_scores_start_at_the_next_show(self):
        g = self.game
        self.assertEqual(g['modes'], [[0, 'kick_off_l'], [1, 'play_on'], [2, 'goal_l'],
                                      [4, 'time_over']])
        self.assertEqual(g['teams'], [[0, 'Alpha', 'null', 0, 0], [1, 'Alpha', 'Beta', 0, 0],
                                      [2, 'Alpha', 'Beta', 1, 0]])

    def test_players_in_page_units(self):
        g = self.game
        frames = decoded(g['frames'], 'h')
        self.assertEqual(list(frames[0:2]), [123, -250])  # the ball in centimetres
        # x, y, body, neck (tenths of a degree), view width (+512 when high), state bits
        cases = [
            ('goalie standing', 0, 0, [-5000, 0, 900, -450, 180 + 512, 0x1 | 0x2]),
            ('kicking, yellow card, pointing, low quality', 0, 1,
             [1050, -325, -1706, 300, 60, 0x1 | 0x4 | 0x20]),
            ('not in the game', 0, 15, [9900, 9900, 0, 0, 90 + 512, 0]),
            ('not listed at all', 0, 5, [0, 0, 0, 0, 0, 0]),
            ('goalie catching', 1, 0, [0, 0, 0, 0, 90 + 512, 0x1 | 0x2 | 0x8]),
            ('tackling, red card', 1, 15, [-100, 100, 0, 0, 90 + 512, 0x1 | 0x10 | 0x40]),
        ]
        for what, frame, slot, expected in cases:
            with self.subTest(what):
                self.assertEqual(slot_values(g, frame, slot), expected)

    def test_summary_comes_from_the_match_report(self):
        s = self.game['summary']
        self.assertEqual((s['score'], s['complete']), ([1, 0], True))
        self.assertEqual([(goal['cycle'], goal['side']) for goal in s['goals']], [(2, 'l')])
        self.assertEqual(s['thirds'], {'window': 100, 'counts': [[0, 1, 0]]})

    def test_a_given_report_is_used_as_it_is(self):
        report = self.write('report.json', json.dumps({
            'score': [7, 3], 'goals': [{'cycle': 2, 'side': 'r', 'scorer': 9,
                                        'own_goal': False}],
            'ball_thirds_over_time': {'window': 50, 'counts': [[1, 2, 3]]}}))
        out = os.path.join(self.dir, 'given.html')
        p = self.run_tool('--report', report, '-o', out, self.rcg)
        self.assertEqual(p.returncode, 0, p.stderr)
        s = page_game(out)['summary']
        self.assertEqual((s['score'], s['goals'][0]['scorer'], s['thirds']['window']),
                         ([7, 3], 9, 50))

    def test_the_page_needs_nothing_outside_itself(self):
        with open(self.out, encoding='utf-8') as f:
            text = f.read()
        self.assertNotRegex(text, r'<script[^>]*\ssrc=|<link|@import|url\(|<img|<iframe')
        self.assertEqual(re.findall(r'https?://[^\s\'"]+', text), ['http://www.w3.org/2000/svg'])
        self.assertNotIn('/*GAME*/', text)


class BadInputTest(ToolRun):
    def test_files_that_are_no_game_log_of_a_known_version(self):
        cases = [
            ('binary version 3', b'ULG\x03\x00\x01', 'binary game log (version 3)'),
            ('text version 7', b'ULG7\n' + show(1).encode(), 'version 7'),
            ('text version 3 claimed in text', b'ULG3\n' + show(1).encode(), 'version 3'),
            ('another file', b'(init Alpha (version 19))\n', 'not a game log'),
            ('empty', b'', 'not a game log'),
            ('a header only', b'ULG6\n' + SERVER_PARAM.encode(), 'no whole show line'),
            ('one show cut in the middle', b'ULG6\n' + show(1).encode()[:15],
             'no whole show line'),
        ]
        for what, content, message in cases:
            with self.subTest(what):
                rcg = self.write('bad.rcg', content, 'wb')
                out = os.path.join(self.dir, 'bad.html')
                p = self.run_tool('-o', out, rcg)
                self.assertEqual(p.returncode, 1)
                self.assertIn(message, p.stderr)
                self.assertFalse(os.path.exists(out))

    def test_a_missing_file(self):
        p = self.run_tool(os.path.join(self.dir, 'nowhere.rcg'))
        self.assertEqual(p.returncode, 1)
        self.assertIn('nowhere.rcg: No such file', p.stderr)

    def test_a_cut_log_keeps_what_was_whole(self):
        whole = 'ULG6\n' + ''.join(show(c, (c, 0)) for c in range(1, 6))
        rcg = self.write('cut.rcg', whole + show(6)[:15])
        p = self.run_tool(rcg)
        self.assertEqual(p.returncode, 1)
        self.assertIn('cut short after cycle 5: the page holds the 5 shows that were whole',
                      p.stderr)
        game = page_game(os.path.join(self.dir, 'cut.html'))
        self.assertEqual(list(decoded(game['cycles'], 'i')), [1, 2, 3, 4, 5])
        self.assertEqual(len(game['problems']), 1)

    def test_a_log_that_stops_between_lines_without_time_over(self):
        rcg = self.write('stopped.rcg', 'ULG6\n(playmode 1 play_on)\n' + show(1) + show(2))
        p = self.run_tool(rcg)
        self.assertEqual(p.returncode, 1)
        self.assertIn('ends at cycle 2 without time_over', p.stderr)

    def test_damaged_lines_are_skipped_and_named(self):
        rcg = self.write('damaged.rcg', ''.join([
            'ULG6\n', show(1), '(show 2 ((b) 0 0 0 0) ((l 1) 0 0x1 1 2\n',
            '(show x ((b) 0 0 0 0))\n', show(3, players=[player('l', 12)]),
            show(3, players=[player('l', 1, x=float('inf'))]),
            show(3, ball=(float('nan'), 0)),
            '(server_param (goal_width nan))\n',
            '(playmode 4 time_over)\n', show(4)]))
        p = self.run_tool(rcg)
        self.assertEqual(p.returncode, 1)
        self.assertIn('6 damaged line(s) skipped (line 3, 4, 5, 6, 7 ...)', p.stderr)
        game = page_game(os.path.join(self.dir, 'damaged.html'))
        self.assertEqual(list(decoded(game['cycles'], 'i')), [1, 4])
        self.assertEqual(game['goalWidth'], 14.02)

    def test_older_text_versions_read_alike(self):
        # Version 4 has no stamina capacity, and neither 4 nor 5 a focus point.
        line = ('(show 1 ((b) 1 2 0 0) ((l 1) 0 0x9 -3 4 0 0 45 10 (v l 120) '
                '(s 8000 1 1%s) (c 0 0 0 0 0 0 0 0 0 0 0)))\n')
        pages = []
        for version, capacity in (('4', ''), ('5', ' 130600')):
            rcg = self.write('v%s.rcg' % version,
                             'ULG%s\n(playmode 1 time_over)\n%s' % (version, line % capacity))
            p = self.run_tool(rcg)
            self.assertEqual((p.returncode, p.stderr), (0, ''), version)
            pages.append(page_game(os.path.join(self.dir, 'v%s.html' % version)))
        for game in pages:
            self.assertEqual(slot_values(game, 0, 0), [-300, 400, 450, 100, 120, 0x1 | 0x2])

    def test_names_from_the_file_cannot_end_the_script(self):
        name = '</script><script>alert(1)</script>'
        rcg = self.write('names.rcg', 'ULG6\n(team 1 %s B 0 0)\n%s(playmode 1 time_over)\n%s'
                         % (name, show(1), show(1)))
        out = os.path.join(self.dir, 'names.html')
        p = self.run_tool('-o', out, rcg)
        self.assertEqual(p.returncode, 0, p.stderr)
        with open(out, encoding='utf-8') as f:
            text = f.read()
        self.assertEqual(text.count('</script>'), 1)
        self.assertEqual(page_game(out)['names'][0], name)

    def test_bad_arguments(self):
        p = self.run_tool()
        self.assertEqual(p.returncode, 2)
        self.assertIn('usage', p.stderr)


class CompressedLogTest(ToolRun):
    """A game log compressed with gzip, known by its content whatever its name."""

    def test_the_same_page_as_from_the_plain_log(self):
        plain_out = os.path.join(self.dir, 'plain.html')
        p = self.run_tool('-o', plain_out, self.write('plain.rcg', HandMadeLogTest.LOG))
        self.assertEqual(p.returncode, 0, p.stderr)
        plain = page_game(plain_out)
        cases = [
            # file name, -o, the page written
            ('game.rcg.gz', None, 'game.html'),
            ('other.rcg', 'other.html', 'other.html'),
        ]
        for name, out, page in cases:
            with self.subTest(name):
                rcg = self.write(name, gzip.compress(HandMadeLogTest.LOG.encode()), 'wb')
                p = self.run_tool(*(['-o', os.path.join(self.dir, out)] if out else []), rcg)
                self.assertEqual((p.returncode, p.stderr), (0, ''))
                self.assertEqual(p.stdout.strip(), os.path.join(self.dir, page))
                game = page_game(os.path.join(self.dir, page))
                self.assertEqual(game.pop('source'), name)
                self.assertEqual(game, {k: v for k, v in plain.items() if k != 'source'})

    def test_compressed_data_cut_short_keeps_the_whole_shows(self):
        log = 'ULG6\n' + ''.join(show(c, (c % 50, c % 30)) for c in range(1, 400))
        data = gzip.compress(log.encode())
        rcg = self.write('cut.rcg.gz', data[:len(data) // 2], 'wb')
        p = self.run_tool(rcg)
        self.assertEqual(p.returncode, 1)
        cycles = list(decoded(page_game(os.path.join(self.dir, 'cut.html'))['cycles'], 'i'))
        self.assertGreater(len(cycles), 10)
        self.assertEqual(cycles, list(range(1, len(cycles) + 1)))
        self.assertIn('cut short after cycle %d' % cycles[-1], p.stderr)

    def test_damaged_compressed_data_gives_no_page(self):
        rcg = self.write('bad.rcg.gz', b'\x1f\x8b' + b'\x00' * 40, 'wb')
        p = self.run_tool(rcg)
        self.assertEqual(p.returncode, 1)
        self.assertIn('bad.rcg.gz: damaged compressed data', p.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, 'bad.html')))


class RecordedTourTest(ToolRun):
    """The recorded tour of every mode."""

    def test_the_whole_recorded_log(self):
        out = os.path.join(self.dir, 'tour.html')
        p = self.run_tool('-o', out, os.path.join(TOUR, 'tour.rcg'))
        self.assertEqual((p.returncode, p.stderr), (0, ''))
        g = page_game(out)
        with open(os.path.join(TOUR, 'tour.rcg')) as f:
            shows = [line for line in f if line.startswith('(show ')]
        self.assertEqual(g['frameCount'], len(shows))
        self.assertEqual(g['names'], ['Quorvex', 'Rival'])
        self.assertEqual(g['summary']['score'], [1, 1])
        self.assertEqual([goal['cycle'] for goal in g['summary']['goals']], [115, 136])
        # A show's player as the log has it, to the centimetre and tenth of a degree.
        frame = len(shows) // 2
        l2 = re.search(r'\(\(l 2\) \d+ \S+ (\S+) (\S+) \S+ \S+ (\S+) (\S+)', shows[frame])
        x, y, body, neck = (float(v) for v in l2.groups())
        self.assertEqual(slot_values(g, frame, 1)[:4],
                         [round(x * 100), round(y * 100), round(body * 10), round(neck * 10)])


class BeliefTest(ToolRun):
    HEADER = ('# quorvex beliefs: team %s side %s unum %d\n'
              '# cycle substep x y pos_conf body body_conf neck neck_conf ball_x ball_y '
              'ball_conf ball_seen heard\n')

    def belief_file(self, team, side, unum, rows, header=True):
        folder = os.path.join(self.dir, 'run', team, str(unum))
        os.makedirs(folder)
        with open(os.path.join(folder, 'beliefs.txt'), 'w') as f:
            f.write((self.HEADER % (team, side, unum) if header else '') + ''.join(
                '%d %d %g %g %g 0 0.9 0 0.9 %g %g %g 1 0\n' % row for row in rows))

    def test_each_players_beliefs_in_the_logs_frame(self):
        rcg = self.write('game.rcg', HandMadeLogTest.LOG)
        # cycle, substep, x, y, position confidence, ball x, ball y, ball confidence
        self.belief_file('Alpha', 'l', 2, [(2, 1, 10, -3, 0.9, 1, 2, 0.8),
                                            (3, 0, 5, 5, 0.0, 7, 8, 0.5),
                                            (9, 0, 1, 1, 0.9, 1, 1, 0.9)])
        self.belief_file('Beta', 'r', 5, [(1, 0, 20.5, 4, 0.9, -3, 1, 0.0),
                                           (3, 0, float('nan'), 1, 0.9, 1e999, 1, 0.9)])
        self.belief_file('Gamma', 'l', 3, [(1, 0, 1, 1, 1, 1, 1, 1)])
        self.belief_file('Delta', 'r', 4, [], header=False)
        out = os.path.join(self.dir, 'page.html')
        p = self.run_tool('-o', out, '--beliefs', os.path.join(self.dir, 'run'), rcg)
        self.assertEqual(p.returncode, 1)
        self.assertIn('Gamma 3 of side l is not in this game', p.stderr)
        self.assertIn('Delta', p.stderr)
        self.assertIn('no belief header', p.stderr)
        beliefs = page_game(out)['beliefs']
        self.assertEqual([(b['team'], b['side'], b['unum']) for b in beliefs],
                         [('Alpha', 'l', 2), ('Beta', 'r', 5)])
        m = replay_page.MISSING
        # Per frame: believed x, y of itself, then of the ball, in centimetres.
        alpha = list(decoded(beliefs[0]['track'], 'h'))
        self.assertEqual(alpha, [m] * 8 + [1000, -300, 100, 200] + [m] * 4 + [m, m, 700, 800])
        beta = list(decoded(beliefs[1]['track'], 'h'))
        self.assertEqual(beta, [-2050, -400, m, m] + [m] * 16)


if __name__ == '__main__':
    unittest.main()
