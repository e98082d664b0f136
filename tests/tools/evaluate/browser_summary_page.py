"""The evaluation's summary page in a real browser: headless Chromium loads a page written
from a summary made here, and the tests read back from the document what it shows, the
charts as a reader would, through their axes' labels. They need Chromium
(tools/install_dependencies.sh --browser).

    python3 -B -m unittest discover -v -s tests/tools/evaluate -p 'browser_*.py'"""

import json
import math
import os
import pathlib
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'tools', 'evaluate'))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'tools', 'replay'))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'support'))

import fixtures  # noqa: E402
import summary_page  # noqa: E402
from browser import NEEDS_CHROMIUM, Browser  # noqa: E402

WINDOW = (1280, 900)
LOAD_LIMIT_MS = 5000
DASH, MINUS = '\u2013', '\u2212'
HOSTILE_SPEC = '</script><b>x</b>'
HOSTILE_NAME = '<img src=x onerror="document.title=\'owned\'">'
HOSTILE_REASON = 'server died <i>at</i> cycle 1234 & </script>'


def summary_of(matches, planned=None, sequential=None):
    """A summary as the evaluator writes it, for matches given as dicts with score (A, B)
    or None, side, and optionally valid, reason and replay. The intervals are the mean's
    plus or minus two standard errors: the page draws what it is given, whatever the rule."""
    rows, diffs, invalid = [], [], []
    for index, m in enumerate(matches):
        valid = m.get('valid', True)
        score = m.get('score')
        rows.append({
            'index': index, 'dir': 'match-%04d' % index, 'a_side': m.get('side', 'l'),
            'valid': valid, 'reason': m.get('reason'), 'seed': 1000 + index,
            'score': list(score) if score else None,
            'shots': [index % 5, 3] if valid else None,
            'thirds': {'own': 0.5, 'middle': 0.3, 'attacking': 0.2} if valid else None,
            'faults': [1, index % 3] if valid else None,
            'cycles': 6000 if valid else 1234, 'seconds': 60.0 + index / 10,
            'replay': m.get('replay')})
        if valid:
            diffs.append(score[0] - score[1])
        else:
            invalid.append({'index': index, 'reason': m.get('reason')})

    def interval(values):
        n = len(values)
        if n < 2:
            return {'mean': values[0] if values else None, 'sd': None, 'low': None,
                    'high': None}
        # Figures for the fixture only: the page draws what it is given.
        mean = sum(values) / n
        sd = math.sqrt(sum((v - mean) ** 2 for v in values) / (n - 1))
        return {'mean': mean, 'sd': sd, 'low': mean - 2 * sd / math.sqrt(n),
                'high': mean + 2 * sd / math.sqrt(n)}

    wins = sum(d > 0 for d in diffs)
    draws = sum(d == 0 for d in diffs)
    by_side = {}
    for side in 'lr':
        of_side = [d for d, r in zip(diffs, [r for r in rows if r['valid']])
                   if r['a_side'] == side]
        by_side[side] = {'valid': len(of_side), 'goal_difference': interval(of_side)}
    running = []
    for n in range(1, len(diffs) + 1):
        i = interval(diffs[:n])
        running.append({'n': n, 'mean': i['mean'], 'low': i['low'], 'high': i['high']})
    n = len(diffs)
    goals_for = sum(r['score'][0] for r in rows if r['valid'])
    goals_against = sum(r['score'][1] for r in rows if r['valid'])
    per = (lambda total: total / n) if n else (lambda total: None)
    return {
        'teams': {'A': {'spec': HOSTILE_SPEC, 'name': 'Quorvex'},
                  'B': {'spec': 'helios --flag "<b>y</b>" & more', 'name': HOSTILE_NAME}},
        'half': 3000, 'synch': True, 'planned': planned or len(matches),
        'created': '2026-12-17T12:00:00', 'rows': rows,
        'stats': {
            'matches': len(matches), 'valid': n, 'invalid': invalid,
            'wins': wins, 'draws': draws, 'losses': n - wins - draws,
            'points': 3 * wins + draws, 'points_per_match': per(3 * wins + draws),
            'win_rate': {'value': per(wins), 'low': 0.1 if n else None,
                         'high': 0.6 if n else None},
            'goals_for': {'total': goals_for, 'mean': per(goals_for)},
            'goals_against': {'total': goals_against, 'mean': per(goals_against)},
            'goal_difference': interval(diffs),
            'shots_for': {'total': 10, 'mean': per(10)},
            'shots_against': {'total': 27, 'mean': per(27)},
            'faults_for': {'total': 9, 'mean': per(9)},
            'faults_against': {'total': 4, 'mean': per(4)},
            'thirds': {'own': 0.5, 'middle': 0.3, 'attacking': 0.2} if n else None,
            'by_side': by_side,
            'histogram': sorted([d, diffs.count(d)] for d in set(diffs)),
            'running': running,
            'sequential': sequential,
        }}


# Nine valid matches, one invalid; replays for some, and two links that must not be made.
SCORES = [(0, 2), (2, 1), (1, 1), (0, 2), (3, 0), (1, 3), (2, 1), (0, 0), (0, 1)]
MATCHES = [dict(score=s, side='lr'[i % 2]) for i, s in enumerate(SCORES)]
MATCHES.insert(4, dict(score=None, valid=False, reason=HOSTILE_REASON, side='l'))
REPLAYS = {0: 'match-0000/match.html', 2: 'match-0002/match.html',
           4: 'match-0004/match.html', 9: './match-0009/match.html'}
for _index, _href in REPLAYS.items():
    MATCHES[_index]['replay'] = _href
MATCHES[5]['replay'] = '../elsewhere/match.html'
MATCHES[6]['replay'] = 'javascript:document.title="owned"'
SEQUENTIAL = {'rule': 'Stop when the mean goal difference is 2.4 standard errors from zero.',
              'decided': True, 'verdict': 'B stronger', 'at': 9, 'looks': [5, 9],
              'critical': 2.4}

# What the page shows, read from its document.
READ_CHART = r"""((id) => {
  const el = document.getElementById(id);
  const all = (sel, f) => Array.from(el.querySelectorAll(sel)).map(f);
  const at = (e, name) => Number(e.getAttribute(name));
  const points = (e) => e.getAttribute('points').trim().split(/\s+/)
    .map((p) => p.split(',').map(Number));
  return {
    shown: getComputedStyle(el).display !== 'none',
    empty: !el.parentNode.querySelector('.empty').hidden,
    xTicks: all('.tick.x', (g) => [at(g.querySelector('line'), 'x1'), g.textContent]),
    yTicks: all('.tick.y', (g) => [at(g.querySelector('line'), 'y1'), g.textContent]),
    bars: all('rect.bar', (r) => [at(r, 'x'), at(r, 'y'), at(r, 'width'), at(r, 'height')]),
    zero: all('line.zero', (l) => ['x1', 'y1', 'x2', 'y2'].map((k) => at(l, k))),
    mean: all('polyline.mean', points),
    bands: all('polygon.band', points),
  };
})"""

READ_MATCHES = r"""Array.from(document.querySelectorAll('#match-rows tr:not(.spacer)'))
.map((tr) => {
  const a = tr.querySelector('td.replay a');
  return {index: tr.querySelector('td.index').textContent,
          invalid: tr.classList.contains('invalid'),
          href: a && a.getAttribute('href'), url: a && a.href,
          note: tr.querySelector('td.note').textContent,
          cells: Array.from(tr.cells).map((td) => td.textContent)};
})"""

# Scrolls the match table to a fraction of its length and reads, once it is drawn, the rows
# there: match, top below the header, height and link; the top and bottom of the view, and
# where the table's body starts, all from the table's top.
SCROLL_MATCHES = r"""new Promise((done) => {
  const box = document.getElementById('match-scroll');
  const table = document.getElementById('match-table');
  box.scrollTop = %s * (box.scrollHeight - box.clientHeight);
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const origin = table.getBoundingClientRect().top, head = table.tHead.offsetHeight;
    const view = box.getBoundingClientRect();
    done({
      rows: Array.from(document.querySelectorAll('#match-rows tr:not(.spacer)')).map((tr) => {
        const box = tr.getBoundingClientRect();
        return [Number(tr.querySelector('td.index').textContent), box.top - origin - head,
                box.height, tr.querySelector('td.replay a').getAttribute('href')];
      }),
      view: [view.top + head - origin, view.bottom - origin], table: head,
    });
  }));
})"""


def number(label):
    return float(label.replace(MINUS, '-').replace('+', ''))


def axis(ticks):
    """The map from a coordinate to the value the labelled ticks give it; the ticks must
    be evenly spread, as the labels say."""
    (p0, v0), (p1, v1) = ((p, number(t)) for p, t in (ticks[0], ticks[-1]))
    k = (v1 - v0) / (p1 - p0)
    to_value = lambda p: v0 + (p - p0) * k  # noqa: E731
    for p, label in ticks:  # coordinates are kept to a hundredth
        assert abs(to_value(p) - number(label)) <= 0.011 * abs(k), ticks
    return to_value


class PageTest(unittest.TestCase):
    """A page per summary, opened in one browser for the class."""

    @classmethod
    def setUpClass(cls):
        cls.dir = fixtures.temporary_directory(cls.addClassCleanup, 'quorvex-summary-')
        cls.browser = Browser(*WINDOW)
        cls.addClassCleanup(cls.browser.close)

    def open(self, summary, name='summary.html'):
        """Writes and loads the page; its load time in ms. Fails on any error it logs."""
        path = os.path.join(self.dir, name)
        summary_page.write_page(summary, path)
        before = len(self.browser.console_errors)
        took = self.browser.open(path)
        self.assertEqual(self.browser.console_errors[before:], [])
        return took

    def chart(self, ident):
        return self.browser.evaluate('(%s)(%s)' % (READ_CHART, json.dumps(ident)))

    def text(self, selector):
        return self.browser.evaluate('document.querySelector(%s).textContent'
                                     % json.dumps(selector))


@NEEDS_CHROMIUM
class TenMatchesInTheBrowser(PageTest):
    """Nine valid matches with known goal differences and one invalid."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for href in REPLAYS.values():
            target = os.path.join(cls.dir, href)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, 'w') as f:
                f.write('<!DOCTYPE html><title>replay</title>\n')
        cls.summary = summary_of(MATCHES, planned=50, sequential=SEQUENTIAL)

    def setUp(self):
        self.open(self.summary)

    def test_hostile_text_is_shown_as_text(self):
        title = self.text('#title')
        self.assertIn(HOSTILE_SPEC, title)
        self.assertIn(HOSTILE_NAME, title)
        self.assertIn('helios --flag "<b>y</b>" & more', title)
        self.assertIn(HOSTILE_REASON, self.text('#invalid-list'))
        self.assertEqual(self.browser.evaluate("document.querySelectorAll('b, i, img').length"),
                         0)
        self.assertEqual(self.browser.evaluate('document.title'),
                         'Quorvex vs %s: evaluation' % HOSTILE_NAME)
        self.assertEqual(self.text('#facts'), ' \u00b7 '.join([
            '9 valid of 50 planned matches', '10 played', 'halves of 3000 cycles',
            'synchronous', 'made 2026-12-17T12:00:00']))

    def test_histogram_has_a_bar_per_goal_difference_as_high_as_its_count(self):
        chart = self.chart('histogram')
        x, y = axis(chart['xTicks']), axis(chart['yTicks'])
        # Left to right: the goal differences that occurred, each read at its bar's middle.
        expected = sorted(self.summary['stats']['histogram'])
        self.assertEqual(len(chart['bars']), len(expected))
        for (bx, by, width, height), (diff, count) in zip(chart['bars'], expected):
            with self.subTest(goal_difference=diff):
                self.assertAlmostEqual(x(bx + width / 2), diff, delta=0.01)
                self.assertAlmostEqual(y(by), count, delta=0.01)
                self.assertAlmostEqual(y(by + height), 0, delta=0.01)
                self.assertGreater(width, 0)
        ratios = [height / count for (_, _, _, height), (_, count) in zip(chart['bars'], expected)]
        self.assertAlmostEqual(min(ratios), max(ratios), delta=0.05)
        # The draw is marked where zero is.
        [(x1, _, x2, _)] = chart['zero']
        self.assertEqual(x1, x2)
        self.assertAlmostEqual(x(x1), 0, delta=0.01)

    def test_running_mean_ends_at_the_final_mean_inside_its_band(self):
        chart = self.chart('running')
        x, y = axis(chart['xTicks']), axis(chart['yTicks'])
        running = self.summary['stats']['running']
        [line] = chart['mean']
        self.assertEqual(len(line), len(running))
        for (px, py), point in zip(line, running):
            with self.subTest(n=point['n']):
                self.assertAlmostEqual(x(px), point['n'], delta=0.01)
                self.assertAlmostEqual(y(py), point['mean'], delta=0.01)
        self.assertAlmostEqual(y(line[-1][1]),
                               self.summary['stats']['goal_difference']['mean'], delta=0.01)
        # One band over every match with an interval (all but the first): the upper edge
        # out, the lower edge back.
        [band] = chart['bands']
        banded = [p for p in running if p['low'] is not None]
        self.assertEqual(len(banded), len(running) - 1)
        drawn = [(round(x(px), 3), y(py)) for px, py in band]
        wanted = [(p['n'], p['high']) for p in banded] + \
            [(p['n'], p['low']) for p in reversed(banded)]
        self.assertEqual([n for n, _ in drawn], [n for n, _ in wanted])
        for (n, got), (_, want) in zip(drawn, wanted):
            self.assertAlmostEqual(got, want, delta=0.01, msg='n=%d' % n)
        [(_, y1, _, y2)] = chart['zero']
        self.assertEqual(y1, y2)
        self.assertAlmostEqual(y(y1), 0, delta=0.01)

    def test_replay_links_only_where_given_and_safe(self):
        rows = self.browser.evaluate(READ_MATCHES)
        self.assertEqual([r['index'] for r in rows], [str(i) for i in range(len(MATCHES))])
        links = {int(r['index']): r['href'] for r in rows if r['href'] is not None}
        self.assertEqual(links, REPLAYS)
        for index, href in REPLAYS.items():
            with self.subTest(match=index):
                url = rows[index]['url']
                self.assertEqual(url, pathlib.Path(self.dir, href).resolve().as_uri())
                self.assertTrue(os.path.isfile(pathlib.Path(self.dir, href)))

    def test_invalid_match_is_listed_with_its_reason(self):
        items = self.browser.evaluate(
            "Array.from(document.querySelectorAll('#invalid-list li')).map((li) => "
            "[li.querySelector('.index').textContent, li.querySelector('.reason').textContent])")
        self.assertEqual(items, [['match 4', HOSTILE_REASON]])
        row = self.browser.evaluate(READ_MATCHES)[4]
        self.assertTrue(row['invalid'])
        self.assertEqual(row['note'], 'invalid: ' + HOSTILE_REASON)
        self.assertEqual(row['cells'][2:4], [DASH, DASH])
        self.assertEqual(sum(r['invalid'] for r in self.browser.evaluate(READ_MATCHES)), 1)

    def test_a_match_row_reads_from_as_side(self):
        row = self.browser.evaluate(READ_MATCHES)[6]  # 1-3 with A on the right
        self.assertEqual(row['cells'][:8], ['6', 'right', '1 \u2013 3', MINUS + '2', '1 \u2013 3',
                                            '1 \u2013 0', '1006', '60.6'])
        self.assertFalse(row['invalid'])
        self.assertEqual(row['note'], '')

    def test_measures_and_verdict(self):
        shown = dict(self.browser.evaluate(
            "Array.from(document.querySelectorAll('#measures tr')).map((tr) => "
            "[tr.cells[0].textContent, [tr.cells[1].textContent, tr.cells[2].textContent]])"))
        stats = self.summary['stats']
        gd = stats['goal_difference']
        signed = lambda v: ('+%.2f' % v if v > 0 else '%.2f' % v).replace('-', MINUS)  # noqa
        cases = [
            ('Won \u2013 drawn \u2013 lost', ['3 \u2013 2 \u2013 4', '']),
            ('Points', ['11', '1.22 per match']),
            ('Win rate', ['33.3%', 'interval 10.0% to 60.0%']),
            ('Goals for \u2013 against', ['9 \u2013 11', '1.00 \u2013 1.22 per match']),
            ('Goal difference per match', [
                signed(gd['mean']), 'sd %.2f \u00b7 interval %s to %s'
                % (gd['sd'], signed(gd['low']), signed(gd['high']))]),
            ("Ball in own \u2013 middle \u2013 attacking third",
             ['50.0% \u2013 30.0% \u2013 20.0%', '']),
        ]
        for side, word in (('l', 'left'), ('r', 'right')):
            s = stats['by_side'][side]
            g = s['goal_difference']
            cases.append(('Quorvex on the ' + word, [
                '%d valid' % s['valid'],
                'goal difference %s \u00b7 sd %.2f \u00b7 interval %s to %s'
                % (signed(g['mean']), g['sd'], signed(g['low']), signed(g['high']))]))
        for label, want in cases:
            with self.subTest(label):
                self.assertEqual(shown[label], want)
        self.assertEqual(self.text('#verdict'), HOSTILE_NAME + ' stronger')
        self.assertEqual(self.text('#verdict-detail'), 'after 9 valid matches \u00b7 looks '
                         'after 5, 9 matches \u00b7 critical value 2.40')
        self.assertEqual(self.text('#rule'), SEQUENTIAL['rule'])


@NEEDS_CHROMIUM
class EdgeCasesInTheBrowser(PageTest):
    """Summaries at the ends of what the evaluator writes."""

    def test_no_valid_match(self):
        summary = summary_of([dict(score=None, valid=False, reason='no server'),
                              dict(score=None, valid=False, reason=None)], planned=2)
        self.open(summary)
        for ident in ('histogram', 'running'):
            chart = self.chart(ident)
            with self.subTest(ident):
                self.assertEqual((chart['shown'], chart['empty']), (False, True))
        self.assertEqual(self.browser.evaluate(
            "Array.from(document.querySelectorAll('#invalid-list li')).map((li) => "
            "li.textContent)"), ['match 0no server', 'match 1no reason given'])
        self.assertTrue(self.browser.evaluate("document.getElementById('sequential').hidden"))
        self.assertIn('Win rate' + DASH, self.text('#measures'))
        self.assertTrue(self.text('#facts').startswith('0 valid of 2 planned matches'))

    def test_one_match(self):
        self.open(summary_of([dict(score=(2, 0), replay='match-0000/match.html')]))
        histogram, running = self.chart('histogram'), self.chart('running')
        self.assertEqual(len(histogram['bars']), 1)
        x, y = axis(histogram['xTicks']), axis(histogram['yTicks'])
        bx, by, width, _ = histogram['bars'][0]
        self.assertAlmostEqual(x(bx + width / 2), 2, delta=0.01)
        self.assertAlmostEqual(y(by), 1, delta=0.01)
        self.assertEqual(len(running['mean']), 1)
        [[point]] = running['mean']
        self.assertAlmostEqual(axis(running['xTicks'])(point[0]), 1, delta=0.01)
        self.assertAlmostEqual(axis(running['yTicks'])(point[1]), 2, delta=0.01)
        self.assertEqual(running['bands'], [])
        self.assertTrue(self.browser.evaluate("document.getElementById('invalid').hidden"))

    def test_nulls_everywhere(self):
        cases = [
            ('nothing at all', {}),
            ('null parts', {'teams': None, 'half': None, 'synch': None, 'planned': None,
                            'rows': None, 'stats': None}),
            ('null fields', {'teams': {'A': None, 'B': {'name': None, 'spec': None}},
                             'rows': [{k: None for k in summary_of(MATCHES)['rows'][0]}],
                             'stats': {k: None for k in summary_of(MATCHES)['stats']}}),
            ('wrong shapes', {'teams': [], 'rows': [None, 3, 'x'],
                              'stats': {'histogram': [[None, 2], [1], 'x', [2, None]],
                                        'running': [None, {'n': 1}], 'sequential': [],
                                        'invalid': 'x', 'by_side': {'l': 5}}}),
        ]
        for what, summary in cases:
            with self.subTest(what):
                self.open(summary)
                self.assertEqual(self.chart('histogram')['bars'], [])
                self.assertEqual(self.chart('running')['mean'], [])
                self.assertTrue(self.text('#title').startswith('A'))

    def test_two_thousand_matches_load_at_once(self):
        matches = [dict(score=(i % 4, (i * 7) % 5), side='lr'[i % 2],
                        replay='match-%04d/match.html' % i) for i in range(2000)]
        summary = summary_of(matches, sequential=dict(SEQUENTIAL, decided=False, at=None,
                                                       verdict=None))
        took = self.open(summary)
        size = os.path.getsize(os.path.join(self.dir, 'summary.html'))
        print('\n2000 matches: page %.0f kB, loaded in %d ms' % (size / 1e3, took),
              file=sys.stderr)
        self.assertLess(took, LOAD_LIMIT_MS)
        # The data and not much more: no markup per match.
        data = len(json.dumps(summary, separators=(',', ':')))
        self.assertLess(size, data + 40000)
        self.assertEqual(len(self.chart('histogram')['bars']),
                         len(summary['stats']['histogram']))
        self.assertEqual(len(self.chart('running')['mean'][0]), 2000)
        self.assertEqual(self.text('#verdict'), 'not decided yet')
        # Only the rows in sight are drawn, and wherever the table is scrolled to they
        # stand where the whole table would have them, with their own links.
        for where in (0, 0.5, 1):
            with self.subTest(scrolled=where):
                sight = self.browser.evaluate(SCROLL_MATCHES % where)
                indices = [index for index, _, _, _ in sight['rows']]
                self.assertLess(len(indices), 200)
                self.assertEqual(indices, list(range(indices[0], indices[0] + len(indices))))
                if where == 1:
                    self.assertEqual(indices[-1], 1999)
                height = sight['rows'][1][1] - sight['rows'][0][1]
                for index, top, _, href in sight['rows']:
                    self.assertAlmostEqual(top, index * height, delta=0.5, msg=index)
                    self.assertEqual(href, 'match-%04d/match.html' % index)
                first_top = sight['rows'][0][1] + sight['table']
                last_bottom = sight['rows'][-1][1] + height + sight['table']
                self.assertLessEqual(first_top, sight['view'][0])
                self.assertGreaterEqual(last_bottom, sight['view'][1])


if __name__ == '__main__':
    unittest.main()
