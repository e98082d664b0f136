"""The summary page's file: the data inside it, read back by an HTML parser as a browser
would split the page, the links it keeps, and the command line. What the page shows is
tested in a browser (browser_summary_page.py)."""

import json
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..'))
TOOL = os.path.join(ROOT, 'tools', 'evaluate', 'summary_page.py')
sys.path.insert(0, os.path.dirname(TOOL))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'support'))

import fixtures  # noqa: E402
import summary_page  # noqa: E402


def summary(text='Quorvex', replay='match-0000/match.html'):
    """A small summary with text in every place the data carries text."""
    return {
        'teams': {'A': {'spec': text, 'name': 'Quorvex'}, 'B': {'spec': 'helios', 'name': text}},
        'half': 3000, 'synch': True, 'planned': 2, 'created': text,
        'rows': [
            {'index': 0, 'dir': 'match-0000', 'a_side': 'l', 'valid': True, 'reason': None,
             'seed': 17, 'score': [1, 2], 'shots': [3, 4], 'faults': None,
             'thirds': {'own': 0.5, 'middle': 0.25, 'attacking': 0.25}, 'cycles': 6000,
             'seconds': 61.5, 'replay': replay},
            {'index': 1, 'dir': 'match-0001', 'a_side': 'r', 'valid': False, 'reason': text,
             'seed': 18, 'score': None, 'shots': None, 'faults': None, 'thirds': None,
             'cycles': 12, 'seconds': 1.0, 'replay': None},
        ],
        'stats': {'matches': 2, 'valid': 1, 'invalid': [{'index': 1, 'reason': text}],
                  'goal_difference': {'mean': -1.0, 'sd': None, 'low': None, 'high': None},
                  'histogram': [[-1, 1]], 'running': [{'n': 1, 'mean': -1, 'low': None,
                                                       'high': None}],
                  'sequential': {'rule': text, 'decided': False, 'verdict': None, 'at': None,
                                 'looks': [10], 'critical': 2.4}},
    }


SCRIPT_START = re.compile(r'<script\b[^>]*>', re.I)
SCRIPT_END = re.compile(r'</script[\t\n\f\r />]', re.I)


def split(page):
    """The page's markup outside its scripts, and each script's text, split where a
    browser splits them: a script's text ends at the first "</script" followed by a space,
    "/" or ">". After a "<!--" in it, a browser would look further: there must be none."""
    markup, scripts, at = [], [], 0
    while True:
        start = SCRIPT_START.search(page, at)
        if start is None:
            return ''.join(markup + [page[at:]]), scripts
        end = SCRIPT_END.search(page, start.end())
        markup.append(page[at:start.end()])
        scripts.append(page[start.end():end.start()])
        assert '<!--' not in scripts[-1], scripts[-1]
        at = end.start()


def strict_json(text):
    def refuse(name):
        raise ValueError('%s is no JSON' % name)
    return json.loads(text, parse_constant=refuse)


def embedded(path):
    """The page's markup and scripts, and the data in the first script, parsed strictly
    (as JSON.parse does)."""
    with open(path, encoding='utf-8') as f:
        markup, scripts = split(f.read())
    return markup, scripts, strict_json(scripts[0])


class EmbeddedDataTest(fixtures.DirectoryTest):
    def page(self, data):
        path = os.path.join(self.dir, 'summary.html')
        summary_page.write_page(data, path)
        return path

    def test_text_from_the_data_stays_text(self):
        plain, _, _ = embedded(self.page(summary()))
        self.assertIn('<script type="application/json" id="summary-data">', plain)
        cases = [
            '</script><b>x</b>',
            '</SCRIPT ><img src=x onerror=alert(1)>',
            '</script/><b>x</b>',
            # After "<!--<script" a browser would look past the next "</script>".
            '<!--<script>',
            '--></style><svg onload=alert(1)>',
            '&lt;b&gt; &amp; &#60;',
            '/*DATA*/ /*SCRIPT*/ /*STYLE*/',
            'line\u2028separator\u2029, caf\u00e9, \u65e5\u672c, "quotes" \\ back',
        ]
        for text in cases:
            with self.subTest(text=text):
                data = summary(text)
                markup, scripts, parsed = embedded(self.page(data))
                self.assertEqual(markup, plain)
                self.assertEqual(parsed, data)
                # The script that draws the page is the one written, whole.
                self.assertEqual(len(scripts), 2)
                self.assertEqual(scripts[1].strip(), summary_page.SCRIPT.strip())

    def test_numbers_json_cannot_hold_become_null(self):
        data = summary()
        data['stats']['goal_difference'] = {'mean': float('nan'), 'sd': float('inf'),
                                            'low': -float('inf'), 'high': 2.5}
        data['rows'][0]['shots'] = (float('nan'), 3)
        _, _, parsed = embedded(self.page(data))
        self.assertEqual(parsed['stats']['goal_difference'],
                         {'mean': None, 'sd': None, 'low': None, 'high': 2.5})
        self.assertEqual(parsed['rows'][0]['shots'], [None, 3])
        self.assertEqual(data['stats']['goal_difference']['sd'], float('inf'))

    def test_replay_links_kept_only_when_relative_and_inside(self):
        cases = [
            ('match-0007/match.html', True),
            ('./match-0007/match.html', True),
            ('match.html', True),
            ('match-0007/match.html#frame', True),
            ('match-0007/a..b.html', True),
            ('match-0007/../../etc/passwd', False),
            ('../match.html', False),
            ('..', False),
            ('match/%2e%2E/x.html', False),
            ('match/.%2e/x.html', False),
            ('/tmp/match.html', False),
            ('//example.org/match.html', False),
            ('http://example.org/match.html', False),
            ('file:///etc/passwd', False),
            ('javascript:alert(1)', False),
            ('JavaScript:alert(1)', False),
            ('data:text/html,<b>x</b>', False),
            (' javascript:alert(1)', False),
            ('java\tscript:alert(1)', False),
            ('java\nscript:alert(1)', False),
            ('match-0007\\..\\..\\x.html', False),
            ('c:/match.html', False),
            ('c|/match.html', False),
            ('', False),
            (7, False),
            (['match.html'], False),
        ]
        for href, kept in cases:
            with self.subTest(href=href):
                data = summary(replay=href)
                _, _, parsed = embedded(self.page(data))
                self.assertEqual(parsed['rows'][0]['replay'], href if kept else None)
                # The caller's summary is left as it was.
                self.assertEqual(data['rows'][0]['replay'], href)
                self.assertEqual(parsed['rows'][1:], data['rows'][1:])


class CommandLineTest(fixtures.DirectoryTest):
    def run_tool(self, *args):
        return subprocess.run([sys.executable, '-B', TOOL, *args], capture_output=True,
                              text=True, timeout=60)

    def test_writes_the_page_beside_the_summary_or_where_told(self):
        data = summary('</script>')
        source = self.write('summary.json', json.dumps(data))
        for args, out in (((source,), os.path.join(self.dir, 'summary.html')),
                          ((source, os.path.join(self.dir, 'other.html')),
                           os.path.join(self.dir, 'other.html'))):
            with self.subTest(args=args):
                p = self.run_tool(*args)
                self.assertEqual((p.returncode, p.stderr, p.stdout), (0, '', out + '\n'))
                self.assertEqual(embedded(out)[2], data)
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ['other.html', 'summary.html', 'summary.json'])

    def test_failures_leave_no_page(self):
        missing = os.path.join(self.dir, 'missing.json')
        good = self.write('good.json', json.dumps(summary()))
        cases = [
            ('no such summary', [missing], 1, 'missing.json: cannot read the summary'),
            ('not JSON', [self.write('bad.json', '{"teams": ')], 1,
             'bad.json: cannot read the summary'),
            ('not an object', [self.write('list.json', '[1, 2]')], 1,
             'list.json: not a summary'),
            ('no such directory for the page',
             [good, os.path.join(self.dir, 'nowhere', 'summary.html')], 1, 'nowhere'),
            ('no arguments', [], 2, 'usage:'),
            ('too many arguments', [good, 'a.html', 'b.html'], 2, 'usage:'),
        ]
        for what, args, status, message in cases:
            with self.subTest(what):
                before = sorted(os.listdir(self.dir))
                p = self.run_tool(*args)
                self.assertEqual((p.returncode, p.stdout), (status, ''))
                self.assertIn(message, p.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), before)


if __name__ == '__main__':
    unittest.main()
