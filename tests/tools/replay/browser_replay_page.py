"""The replay page in a real browser: headless Chromium loads it from the file system, the
tests drive it as a user would and read back from the page's own document what it drew,
against the game log. test.sh runs these; they need Chromium (tools/install_dependencies.sh
--browser)."""

import math
import os
import re
import statistics
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..'))
TOUR_RCG = os.path.join(ROOT, 'tests', 'data', 'rcssserver-19', 'tour', 'tour.rcg')
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, 'tools', 'replay'))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'support'))

import fixtures  # noqa: E402
import replay_page  # noqa: E402
from browser import NEEDS_CHROMIUM, Browser  # noqa: E402
from png_image import colour_counts, read_png  # noqa: E402

WINDOW = (1280, 800)
# The page keeps centimetres and tenths of a degree.
POSITION_TOLERANCE = 0.0051
ANGLE_TOLERANCE = 0.051
LOAD_LIMIT_MS = 5000

_SHOW = re.compile(r'\(show (\d+) \(\(b\) (\S+) (\S+)')
_PLAYER = re.compile(r'\(\(([lr]) (\d+)\) \d+ (\S+) (\S+) (\S+) \S+ \S+ (\S+) (\S+)')
_VIEW = re.compile(r'\(\(([lr]) (\d+)\)[^(]*\(v [hl] (\S+)\)')


class GameLogTruth:
    """The game log read on its own terms, to hold the page against."""

    def __init__(self, path):
        self.frames, self.modes, self.teams = [], [], []
        with open(path) as f:
            for line in f:
                if line.startswith('(show '):
                    self._show(line)
                elif line.startswith('(playmode '):
                    self.modes.append((len(self.frames), line.split()[2].rstrip(')')))
                elif line.startswith('(team '):
                    t = line.strip('()\n').split()
                    self.teams.append((len(self.frames), t[2], t[3], int(t[4]), int(t[5])))

    def _show(self, line):
        m = _SHOW.match(line)
        cycle = int(m.group(1))
        sub = self.frames[-1]['sub'] + 1 if self.frames and self.frames[-1]['cycle'] == cycle \
            else 0
        players = {}
        for side, unum, state, x, y, body, neck in _PLAYER.findall(line):
            if int(state, 16):
                players['p-%s-%s' % (side, unum)] = (float(x), float(y), float(body),
                                                      float(neck))
        views = {'p-%s-%s' % (side, unum): float(width)
                 for side, unum, width in _VIEW.findall(line)}
        self.frames.append({'cycle': cycle, 'sub': sub, 'players': players, 'views': views,
                            'ball': (float(m.group(2)), float(m.group(3)))})

    def in_force(self, entries, frame):
        return [e for e in entries if e[0] <= frame][-1]

    def first_frame(self, cycle):
        return next(i for i, f in enumerate(self.frames) if f['cycle'] >= cycle)


# What the page shows, read from its document.
READ_PAGE = r"""(() => {
  const $ = (id) => document.getElementById(id);
  const players = {};
  document.querySelectorAll('#players .player').forEach((g) => {
    if (g.getAttribute('display') === 'none') return;
    players[g.id] = [g.getAttribute('transform'),
      g.querySelector('.turn-body').getAttribute('transform'),
      g.querySelector('.turn-view').getAttribute('transform')];
  });
  const field = $('field');
  return {
    frame: Number(field.dataset.frame), cycle: Number($('cycle').value),
    substep: Number(field.dataset.substep), ball: $('ball').getAttribute('transform'),
    players, score: [$('score-l').textContent, $('score-r').textContent].map(Number),
    names: [$('name-l').textContent, $('name-r').textContent], mode: $('mode').textContent,
    speed: $('speed').value,
  };
})()"""


def numbers(transform):
    return [float(v) for v in re.findall(r'-?[\d.]+(?:e-?\d+)?', transform)]


def angle_difference(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


class PageTest(unittest.TestCase):
    RCG = TOUR_RCG

    @classmethod
    def setUpClass(cls):
        cls.dir = fixtures.temporary_directory(cls.addClassCleanup, 'quorvex-replay-')
        cls.page = os.path.join(cls.dir, 'replay.html')
        cls.make_page()
        cls.truth = GameLogTruth(cls.RCG)
        cls.browser = Browser(*WINDOW)
        cls.addClassCleanup(cls.browser.close)
        cls.load_ms = cls.browser.open('file://' + cls.page)

    @classmethod
    def make_page(cls):
        replay_page.write_page(cls.RCG, cls.page)

    def shown(self):
        return self.browser.evaluate(READ_PAGE)

    def go_to_cycle(self, cycle):
        """As a user types a cycle into its field and presses Enter."""
        self.browser.click('#cycle')
        self.browser.evaluate("document.getElementById('cycle').value = '%d'" % cycle)
        self.browser.press('Enter')
        return self.shown()

    def assert_matches_log(self, shown):
        """What the page drew is the game log's show of the frame it says it shows."""
        frame = shown['frame']
        truth = self.truth.frames[frame]
        self.assertEqual((shown['cycle'], shown['substep']), (truth['cycle'], truth['sub']))
        for got, want in zip(numbers(shown['ball']), truth['ball']):
            self.assertAlmostEqual(got, want, delta=POSITION_TOLERANCE)
        self.assertEqual(sorted(shown['players']), sorted(truth['players']))
        for pid, (x, y, body, neck) in truth['players'].items():
            at, body_turn, view_turn = shown['players'][pid]
            with self.subTest(frame=frame, player=pid):
                gx, gy = numbers(at)
                self.assertAlmostEqual(gx, x, delta=POSITION_TOLERANCE)
                self.assertAlmostEqual(gy, y, delta=POSITION_TOLERANCE)
                self.assertLess(angle_difference(numbers(body_turn)[0], body), ANGLE_TOLERANCE)
                self.assertLess(angle_difference(numbers(view_turn)[0], body + neck),
                                2 * ANGLE_TOLERANCE)
        _, left, right, score_l, score_r = self.truth.in_force(self.truth.teams, frame)
        self.assertEqual(shown['score'], [score_l, score_r])
        self.assertEqual(shown['names'], [left, right])
        self.assertEqual(shown['mode'], self.truth.in_force(self.truth.modes, frame)[1])


@NEEDS_CHROMIUM
class RecordedTourInTheBrowser(PageTest):
    """The recorded tour of every mode: two goals, stoppages, both halves."""

    @classmethod
    def make_page(cls):
        # Our number 2 believes itself 1 m further up the field than it is, and the ball
        # 2 m to its right, in every cycle but the stoppages' substeps.
        truth = GameLogTruth(cls.RCG)
        run = os.path.join(cls.dir, 'run')
        os.makedirs(run)
        with open(os.path.join(run, 'beliefs.txt'), 'w') as f:
            f.write('# quorvex beliefs: team Quorvex side l unum 2\n')
            for frame in truth.frames:
                if frame['sub'] == 0 and 'p-l-2' in frame['players']:
                    x, y, _, _ = frame['players']['p-l-2']
                    bx, by = frame['ball']
                    f.write('%d 0 %.4f %.4f 0.9 0 0.9 0 0.9 %.4f %.4f 0.8 %d 0\n'
                            % (frame['cycle'], x + 1, y, bx, by + 2, frame['cycle']))
        replay_page.write_page(cls.RCG, cls.page, belief_paths=[run])

    def test_loads_at_once_and_draws_the_first_show(self):
        self.assertLess(self.load_ms, LOAD_LIMIT_MS)
        self.browser.press('Home')
        self.assert_matches_log(self.shown())
        self.assertEqual(self.browser.console_errors, [])

    def test_seeks_to_a_typed_cycle(self):
        for cycle in (150, 1, 229):
            with self.subTest(cycle=cycle):
                shown = self.go_to_cycle(cycle)
                self.assertEqual(shown['frame'], self.truth.first_frame(cycle))
                self.assert_matches_log(shown)

    def test_plays_and_pauses_with_space(self):
        start = self.go_to_cycle(20)['frame']
        self.browser.press(' ')
        time.sleep(1.5)
        self.browser.press(' ')
        paused = self.shown()
        # Ten shows a second; a loaded machine may draw fewer, but it moves on.
        self.assertGreater(paused['frame'] - start, 3)
        self.assertLess(paused['frame'] - start, 30)
        self.assert_matches_log(paused)
        time.sleep(0.3)
        self.assertEqual(self.shown()['frame'], paused['frame'])

    def test_arrows_step_frame_by_frame_and_change_the_speed(self):
        start = self.go_to_cycle(100)['frame']
        for key, moved in (('ArrowRight', 1), ('ArrowRight', 2), ('ArrowLeft', 1)):
            self.browser.press(key)
            shown = self.shown()
            self.assertEqual(shown['frame'], start + moved, key)
        self.assert_matches_log(shown)
        self.browser.press('ArrowUp')
        self.assertEqual(self.shown()['speed'], '2')
        self.browser.press('ArrowDown')
        self.browser.press('ArrowDown')
        self.assertEqual(self.shown()['speed'], '0.5')
        self.browser.press('ArrowUp')

    def test_jumps_to_each_play_mode_change(self):
        self.browser.press('Home')
        starts = sorted({frame for frame, _ in self.truth.modes if frame > 0})
        for frame in starts[:6]:
            self.browser.click('#next-mode')
            shown = self.shown()
            self.assertEqual(shown['frame'], frame)
            self.assert_matches_log(shown)

    def test_jumps_to_a_goal_and_the_score_changes_at_it(self):
        goals = [frame for frame, mode in self.truth.modes if mode in ('goal_l', 'goal_r')]
        self.assertEqual(len(goals), 2)
        self.browser.click('#goal-list li:nth-child(2) button')
        before = self.shown()
        # A goal is shown from 5 s before it.
        self.assertEqual(before['frame'], goals[1] - 50)
        self.assert_matches_log(before)
        self.assertEqual(before['score'], [1, 0])
        self.assertEqual(self.browser.evaluate("document.getElementById('result').textContent"),
                         'Quorvex 1–1 Rival')
        at_goal = self.go_to_cycle(self.truth.frames[goals[1]]['cycle'])
        self.assert_matches_log(at_goal)
        self.assertEqual(at_goal['score'], [1, 1])

    def choose_beliefs(self, value):
        self.browser.evaluate("(() => { const b = document.getElementById('beliefs');"
                              "b.value = '%s'; b.dispatchEvent(new Event('change')); })()"
                              % value)

    def test_draws_a_players_beliefs_over_the_truth(self):
        shown = self.go_to_cycle(150)
        self.choose_beliefs('0')
        drawn = self.browser.evaluate(
            "['belief-self', 'belief-ball'].map((id) => {"
            "  const c = document.getElementById(id);"
            "  return [Number(c.getAttribute('cx')), Number(c.getAttribute('cy'))]; })"
            ".concat([document.getElementById('belief-error').textContent])")
        truth = self.truth.frames[shown['frame']]
        x, y, _, _ = truth['players']['p-l-2']
        bx, by = truth['ball']
        for got, want in zip(drawn[0] + drawn[1], (x + 1, y, bx, by + 2)):
            self.assertAlmostEqual(got, want, delta=0.011)
        self.assertEqual(drawn[2], 'self 1.0 m off, ball 2.0 m off')
        self.choose_beliefs('')

    def test_a_clicked_player_shows_its_view_cone(self):
        shown = self.go_to_cycle(60)
        truth = self.truth.frames[shown['frame']]
        x, y, body, neck = truth['players']['p-l-2']
        half = truth['views']['p-l-2'] / 2
        self.browser.click('#p-l-2 .disc')
        cone = self.browser.evaluate("document.querySelector('#views path').getAttribute('d')")
        self.browser.click('#p-l-2 .disc')  # and a second click hides it
        self.assertIsNone(self.browser.evaluate("document.querySelector('#views path')"))
        points = numbers(cone)
        self.assertAlmostEqual(points[0], x, delta=POSITION_TOLERANCE)
        self.assertAlmostEqual(points[1], y, delta=POSITION_TOLERANCE)
        # From one edge through the middle to the other, clockwise on the screen: the
        # log's view width centred on the neck's direction.
        edges = [points[2:4], points[9:11], points[16:18]]
        directions = [math.degrees(math.atan2(ey - y, ex - x)) for ex, ey in edges]
        for got, want in zip(directions, (body + neck - half, body + neck, body + neck + half)):
            self.assertLess(angle_difference(got, want), 0.2)

    def test_screenshot_shows_the_field_and_both_teams(self):
        self.go_to_cycle(150)
        png = self.browser.screenshot(os.path.join(self.dir, 'replay.png'))
        width, height, rows = read_png(png)
        self.assertEqual((width, height), WINDOW)
        colours = colour_counts(width, height, rows, step=2)
        total = sum(colours.values())
        grass = colours[(0x3c, 0x8d, 0x2f)] / total
        self.assertGreater(grass, 0.2, 'the field is not drawn')
        for name, colour in (('left team', (0xff, 0xd2, 0x3f)), ('right team', (0x4a, 0xa3, 0xff)),
                             ('lines', (0xf4, 0xf4, 0xf4))):
            self.assertGreater(colours[colour], 0, name)
        self.assertGreater(len(colours), 50)


def synthetic_full_match(path, cycles=6000):
    """A game log of a whole match: 22 players running round, a goal, a few stoppages."""
    with open(path, 'w') as f:
        f.write('ULG6\n(server_param (goal_width 14.02))\n(playmode 1 kick_off_l)\n'
                '(team 1 Left Right 0 0)\n')
        for cycle in range(1, cycles + 1):
            substeps = 4 if cycle % 500 == 0 else 1
            if cycle == 2:
                f.write('(playmode 2 play_on)\n')
            if cycle == 3000:
                f.write('(playmode 3000 goal_l)\n(team 3000 Left Right 1 0)\n')
            if cycle == 3001:
                f.write('(playmode 3001 play_on)\n')
            if cycle == cycles:
                f.write('(playmode %d time_over)\n' % cycle)
            for _ in range(substeps):
                parts = ['(show %d ((b) %.4f %.4f 0 0)' % (cycle, 40 * math.sin(cycle / 90),
                                                             25 * math.cos(cycle / 60))]
                for slot in range(22):
                    side, unum = ('l', slot + 1) if slot < 11 else ('r', slot - 10)
                    x = 45 * math.sin(cycle / 80 + slot)
                    y = 30 * math.cos(cycle / 110 + slot)
                    parts.append(
                        '((%s %d) 0 %s %.4f %.4f 0.1 0.1 %.3f %.3f (v h 90) (fp 0 0) '
                        '(s 7000 1 1 130000) (c 1 2 3 0 1 4 5 6 0 0 0 0))'
                        % (side, unum, '0x9' if unum == 1 else '0x1', x, y,
                           (cycle + 7 * slot) % 360 - 180, (slot * 13) % 180 - 90))
                f.write(' '.join(parts) + ')\n')


@NEEDS_CHROMIUM
class FullMatchInTheBrowser(PageTest):
    """A page of a whole 6,000-cycle match loads within seconds and plays smoothly."""

    @classmethod
    def setUpClass(cls):
        cls.RCG = os.path.join(
            fixtures.temporary_directory(cls.addClassCleanup, 'quorvex-replay-log-'), 'full.rcg')
        synthetic_full_match(cls.RCG)
        super().setUpClass()

    def test_the_page_is_compact_and_loads_within_seconds(self):
        size = os.path.getsize(self.page)
        print('\nfull match: page %.1f MB from a %.1f MB log, loaded in %d ms'
              % (size / 1e6, os.path.getsize(self.RCG) / 1e6, self.load_ms), file=sys.stderr)
        self.assertLess(size, 8e6)
        self.assertLess(self.load_ms, LOAD_LIMIT_MS)
        self.assertEqual(self.browser.console_errors, [])

    def test_plays_smoothly_at_sixteen_times(self):
        self.go_to_cycle(1000)
        for _ in range(4):
            self.browser.press('ArrowUp')
        self.assertEqual(self.shown()['speed'], '16')
        self.browser.press(' ')
        # Each animation frame's time and the show it drew, for two seconds.
        trace = self.browser.evaluate("""new Promise((done) => {
          const out = [], field = document.getElementById('field'), t0 = performance.now();
          const step = (now) => {
            out.push([now, Number(field.dataset.frame)]);
            if (now - t0 < 2000) requestAnimationFrame(step); else done(out);
          };
          requestAnimationFrame(step);
        })""", timeout=30)
        self.browser.press(' ')
        gaps = [b[0] - a[0] for a, b in zip(trace, trace[1:])]
        advanced = trace[-1][1] - trace[0][1]
        print('\nfull match at x16: %d animation frames in 2 s, median gap %.1f ms, longest '
              '%.1f ms, %d shows on' % (len(trace), statistics.median(gaps), max(gaps), advanced),
              file=sys.stderr)
        self.assertLess(statistics.median(gaps), 50)
        self.assertLess(max(gaps), 250)
        # 160 shows a second asked for; allow for a loaded machine.
        self.assertGreater(advanced, 160)
        self.assert_matches_log(self.shown())


if __name__ == '__main__':
    unittest.main()
