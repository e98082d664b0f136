#!/usr/bin/env python3
"""Summary page: an evaluation's summary.json made into one HTML page.

    summary_page.py SUMMARY.json [PAGE.html]

The page needs nothing but itself: style, script and data are inside it. It lives in the
evaluation's output directory, beside the match directories, so that the replay pages it
links to are found by relative paths. The default PAGE is summary.html beside SUMMARY.

Exit status: 0 when the page is written; 1 when the summary cannot be read or the page
cannot be written; 2 for bad arguments.
"""

import argparse
import json
import math
import os
import re
import sys
from urllib.parse import unquote

# A scheme ("javascript:", "c:") or a drive letter in the old "c|" spelling.
_SCHEME = re.compile(r'[A-Za-z][A-Za-z0-9+.-]*:|[A-Za-z]\|')


def relative_href(href):
    """href when it is a relative path that stays under the page's directory, else None.

    Browsers drop tabs and newlines inside a URL, trim spaces and controls at its ends and
    read a backslash as a slash, so any of those could turn a harmless-looking text into a
    scheme or an absolute path: such texts are refused too."""
    if not isinstance(href, str) or not href or href != href.strip(' '):
        return None
    if '\\' in href or any(ord(c) < 0x20 or ord(c) == 0x7f for c in href):
        return None
    if href.startswith('/') or _SCHEME.match(href):
        return None
    path = href.split('#', 1)[0].split('?', 1)[0]
    # The URL parser takes "%2e%2e" and its mixes for "..".
    if any(unquote(segment) == '..' for segment in path.split('/')):
        return None
    return href


def _clean(value):
    """A copy with NaN and infinities as null: JSON.parse refuses them."""
    if isinstance(value, dict):
        return {k: _clean(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_clean(v) for v in value]
    if isinstance(value, float) and not math.isfinite(value):
        return None
    return value


def page_data(summary):
    """What the page embeds: the summary, with null for numbers JSON cannot hold and for
    replay links that could lead out of the output directory."""
    data = _clean(summary)
    rows = data.get('rows') if isinstance(data, dict) else None
    for row in rows if isinstance(rows, list) else ():
        if isinstance(row, dict) and row.get('replay') is not None:
            row['replay'] = relative_href(row['replay'])
    return data


def render(summary):
    """The whole page as text."""
    # Team specs are command lines anyone types: inside the script element no "<" may
    # stay, or "</script>" would end it; "&" and ">" go too, for good measure.
    text = json.dumps(page_data(summary), ensure_ascii=True, separators=(',', ':'),
                      allow_nan=False)
    text = text.replace('<', '\\u003c').replace('>', '\\u003e').replace('&', '\\u0026')
    page = PAGE.replace('/*STYLE*/', STYLE, 1).replace('/*SCRIPT*/', SCRIPT, 1)
    # The data goes in last, so that no marker inside it is ever replaced.
    return page.replace('/*DATA*/', text, 1)


def write_page(summary, path):
    """Writes the page for the summary (as summary.json holds it) to path; raises OSError
    when the file cannot be written."""
    text = render(summary)
    tmp = path + '.part'
    try:
        with open(tmp, 'w', encoding='utf-8') as f:
            f.write(text)
        os.replace(tmp, path)
    except OSError:
        if os.path.exists(tmp):
            os.remove(tmp)
        raise


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(2, 'summary_page: %s\n' % message)


def main(argv=None):
    p = _Parser(description="Makes an evaluation's summary.json into one HTML page that "
                            'any browser shows without network.')
    p.add_argument('summary', metavar='SUMMARY.json', help="the evaluator's summary")
    p.add_argument('page', metavar='PAGE.html', nargs='?',
                   help='where to write the page (default: summary.html beside SUMMARY)')
    args = p.parse_args(argv)
    out = args.page or os.path.join(os.path.dirname(args.summary), 'summary.html')
    try:
        with open(args.summary, 'r', encoding='utf-8') as f:
            summary = json.load(f)
    except (OSError, ValueError) as e:
        print('summary_page: %s: cannot read the summary (%s)' % (args.summary, e),
              file=sys.stderr)
        return 1
    if not isinstance(summary, dict):
        print('summary_page: %s: not a summary (no JSON object)' % args.summary,
              file=sys.stderr)
        return 1
    try:
        write_page(summary, out)
    except OSError as e:
        print('summary_page: %s: %s' % (e.filename or out, e.strerror), file=sys.stderr)
        return 1
    print(out)
    return 0


PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Evaluation</title>
<style>
/*STYLE*/
</style>
</head>
<body>
<header>
  <h1 id="title"></h1>
  <p id="facts"></p>
</header>
<main>
  <section id="sequential" hidden>
    <h2>Sequential test</h2>
    <p id="verdict"></p>
    <p id="verdict-detail" class="note"></p>
    <p id="rule" class="note"></p>
  </section>
  <section id="overview">
    <h2 id="overview-title">Overall</h2>
    <table id="measures"><tbody></tbody></table>
  </section>
  <div class="charts">
    <section class="chart">
      <h2>Goal difference per match</h2>
      <svg id="histogram" role="img" aria-label="matches per goal difference"></svg>
      <p class="empty" hidden>no valid match</p>
      <p class="note">Matches per goal difference (A &minus; B); the dashed line is a draw.</p>
    </section>
    <section class="chart">
      <h2>Mean goal difference, match by match</h2>
      <svg id="running" role="img" aria-label="mean goal difference after each match"></svg>
      <p class="empty" hidden>no valid match</p>
      <p class="note">The mean after each valid match, the band its interval; dashed: zero.</p>
    </section>
  </div>
  <section id="invalid" hidden>
    <h2>Invalid matches</h2>
    <ul id="invalid-list"></ul>
  </section>
  <section id="matches">
    <h2>Matches</h2>
    <div class="scroll" id="match-scroll">
      <table id="match-table">
        <colgroup><col class="c-index"><col class="c-side"><col class="c-pair"><col class="c-diff">
          <col class="c-pair"><col class="c-pair"><col class="c-seed"><col class="c-seconds">
          <col class="c-replay"><col></colgroup>
        <thead><tr>
          <th>match</th><th>A played</th><th>score A&ndash;B</th><th>goal diff.</th>
          <th>shots A&ndash;B</th><th>faults A&ndash;B</th><th>seed</th><th>seconds</th>
          <th>replay</th><th class="note-head">note</th>
        </tr></thead>
        <tbody id="match-rows"></tbody>
      </table>
    </div>
  </section>
</main>
<script type="application/json" id="summary-data">/*DATA*/</script>
<script>
/*SCRIPT*/
</script>
</body>
</html>
"""

STYLE = """
:root {
  --a: #ffd23f;
  --b: #4aa3ff;
  --ahead: #5fd35f;
  --behind: #ff6b5f;
  --level: #9aa5ae;
  --ink: #e8eef2;
  --dim: #9aa5ae;
  --panel: #1d252c;
  --rule: #2b3640;
  font-family: system-ui, sans-serif;
  color: var(--ink);
  background: #12181d;
}
body { margin: 0; }
header { background: var(--panel); padding: 10px 16px; border-bottom: 1px solid var(--rule); }
h1 { display: flex; flex-wrap: wrap; gap: 0 0.5em; align-items: baseline; margin: 0;
  font-size: 22px; font-weight: normal; }
h1 .letter { color: var(--dim); font-size: 15px; margin-right: 0.3em; }
h1 .a .name { color: var(--a); font-weight: bold; }
h1 .b .name { color: var(--b); font-weight: bold; }
h1 .spec { color: var(--dim); font-size: 14px; margin-left: 0.3em; word-break: break-all; }
h1 .vs { color: var(--dim); font-size: 16px; }
#facts { margin: 4px 0 0; color: var(--dim); font-size: 14px; }
main { padding: 12px 16px; }
section { background: var(--panel); border-radius: 6px; padding: 8px 12px; margin-bottom: 12px;
  min-width: 0; }
h2 { font-size: 14px; margin: 2px 0 6px; color: var(--dim); font-weight: normal; }
.charts { display: grid; grid-template-columns: repeat(auto-fit, minmax(380px, 1fr));
  gap: 0 12px; }
#measures { border-collapse: collapse; font-size: 14px; }
#measures th { text-align: left; font-weight: normal; color: var(--dim); padding: 2px 10px 2px 0;
  white-space: nowrap; }
#measures td { padding: 2px 16px 2px 0; font-variant-numeric: tabular-nums; }
#measures td.value { white-space: nowrap; }
#measures td.detail { color: var(--dim); font-size: 13px; }
@media (max-width: 700px) {
  #measures tr { display: block; padding: 3px 0; }
  #measures th { display: block; white-space: normal; }
  #measures td { display: inline; }
}
#verdict { margin: 0; font-size: 20px; }
#verdict.a { color: var(--a); }
#verdict.b { color: var(--b); }
.note { margin: 3px 0 0; color: var(--dim); font-size: 13px; }
.chart svg { width: 100%; height: auto; display: block; }
.empty { color: var(--dim); font-style: italic; margin: 40px 0; text-align: center; }
svg text { font-size: 11px; fill: var(--dim); font-family: system-ui, sans-serif; }
.tick line { stroke: #55636e; stroke-width: 1; }
.tick.y line { stroke: var(--rule); }
.tick.x text { text-anchor: middle; }
.tick.y text { text-anchor: end; }
.axis { stroke: #55636e; stroke-width: 1; }
.zero { stroke: var(--ink); stroke-width: 1; stroke-dasharray: 4 3; opacity: 0.7; }
.bar.ahead { fill: var(--ahead); }
.bar.behind { fill: var(--behind); }
.bar.level { fill: var(--level); }
.bar-count { text-anchor: middle; fill: var(--ink); font-size: 10px; }
.band { fill: var(--b); fill-opacity: 0.25; stroke: none; }
.mean { fill: none; stroke: var(--a); stroke-width: 2; stroke-linejoin: round; }
.end { fill: var(--a); }
.end-label { fill: var(--a); text-anchor: end; font-size: 12px; }
#invalid-list { margin: 0; padding-left: 1.4em; font-size: 14px; max-height: 12em;
  overflow-y: auto; }
#invalid-list .index { color: var(--behind); margin-right: 0.4em; }
.scroll { overflow: auto; max-height: 70vh; }
#match-table { table-layout: fixed; border-collapse: collapse; font-size: 13px; width: 100%;
  min-width: 62em; font-variant-numeric: tabular-nums; }
.c-index { width: 4.5em; } .c-side { width: 5.5em; } .c-pair { width: 6.5em; }
.c-diff { width: 5.5em; } .c-seed { width: 8em; } .c-seconds { width: 5.5em; }
.c-replay { width: 5em; }
#match-table th { position: sticky; top: 0; background: var(--panel); color: var(--dim);
  font-weight: normal; text-align: right; padding: 3px 8px; white-space: nowrap;
  box-shadow: inset 0 -1px var(--rule); }
/* Every row as high as ROW_PX in the script, which draws only the rows in sight. */
#match-table td { text-align: right; padding: 0 8px; height: 22px; line-height: 22px;
  white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
#match-table th.note-head, #match-table td.note { text-align: left; }
#match-table tr.spacer td { padding: 0; line-height: 0; }
#match-table tr.odd { background: #222b33; }
#match-table tr.invalid td { color: var(--dim); }
#match-table tr.invalid td.note { color: var(--behind); }
#match-table td.ahead { color: var(--ahead); }
#match-table td.behind { color: var(--behind); }
a { color: var(--b); }
"""

SCRIPT = r"""
'use strict';
// Builds the page from the summary above. Whatever comes from the data enters the document
// as text or as an attribute's value, never as markup: team specs are typed by anyone.
(function () {
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const DASH = '\u2013';
  const MINUS = '\u2212';
  // Charts in viewBox units; CSS scales them to the column.
  const W = 560, H = 240, LEFT = 44, RIGHT = 14, TOP = 12, BOTTOM = 30;

  const $ = (id) => document.getElementById(id);
  const obj = (v) => (v !== null && typeof v === 'object' && !Array.isArray(v) ? v : {});
  const list = (v) => (Array.isArray(v) ? v : []);
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
  const text = (v) => (v === null || v === undefined ? '' : String(v));
  const r2 = (v) => Math.round(v * 100) / 100;

  const data = obj(JSON.parse($('summary-data').textContent));
  const teams = obj(data.teams);
  const A = obj(teams.A), B = obj(teams.B);
  const nameA = text(A.name) || 'A', nameB = text(B.name) || 'B';
  const stats = obj(data.stats);
  const rows = list(data.rows).map(obj);

  // --- numbers as text ---

  function fmt(v, digits) {
    v = num(v);
    if (v === null) return DASH;
    let s = v.toFixed(digits);
    if (Number(s) === 0) s = s.replace('-', '');
    return s.replace('-', MINUS);
  }
  const count = (v) => fmt(v, 0);
  const mean = (v) => fmt(v, 2);
  function signed(v, digits) {
    const s = fmt(v, digits);
    return num(v) !== null && Number(v.toFixed(digits)) > 0 ? '+' + s : s;
  }
  const percent = (v) => (num(v) === null ? DASH : fmt(100 * v, 1) + '%');
  const series = (values, f) =>
    (values.every((v) => num(v) === null) ? DASH : values.map(f).join(` ${DASH} `));
  const pair = (a, b, f) => series([a, b], f);
  const interval = (lo, hi, f) =>
    (num(lo) === null || num(hi) === null ? '' : `interval ${f(lo)} to ${f(hi)}`);
  const joined = (parts) => parts.filter((p) => p).join(' \u00b7 ');

  // --- elements ---

  function add(parent, tag, className, content) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (content !== undefined) e.textContent = content;
    parent.appendChild(e);
    return e;
  }

  function svg(parent, tag, attrs, content) {
    const e = document.createElementNS(SVG_NS, tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (content !== undefined) e.textContent = content;
    parent.appendChild(e);
    return e;
  }

  // --- the title ---

  function title() {
    const h1 = $('title');
    const team = (t, letter, name) => {
      const span = add(h1, 'span', 'team ' + letter.toLowerCase());
      add(span, 'span', 'letter', letter);
      add(span, 'span', 'name', name);
      if (text(t.spec)) add(span, 'span', 'spec', `(${text(t.spec)})`);
    };
    team(A, 'A', nameA);
    add(h1, 'span', 'vs', 'vs');
    team(B, 'B', nameB);
    document.title = `${nameA} vs ${nameB}: evaluation`;

    const valid = num(stats.valid) ?? rows.filter((r) => r.valid === true).length;
    const played = num(stats.matches) ?? rows.length;
    const parts = [num(data.planned) === null ? `${count(valid)} valid matches`
      : `${count(valid)} valid of ${count(data.planned)} planned matches`];
    if (num(data.planned) !== played) parts.push(`${count(played)} played`);
    if (num(data.half) !== null) parts.push(`halves of ${count(data.half)} cycles`);
    if (typeof data.synch === 'boolean') parts.push(data.synch ? 'synchronous' : 'real time');
    if (text(data.created)) parts.push('made ' + text(data.created));
    $('facts').textContent = joined(parts);
  }

  // --- the measures, from A's side ---

  function measures() {
    $('overview-title').textContent = `Overall, for ${nameA}`;
    const body = $('measures').tBodies[0];
    const row = (label, value, detail) => {
      const tr = add(body, 'tr');
      add(tr, 'th', '', label);
      add(tr, 'td', 'value', value);
      add(tr, 'td', 'detail', detail || '');
    };
    row(`Won ${DASH} drawn ${DASH} lost`, series([stats.wins, stats.draws, stats.losses], count));
    row('Points', count(stats.points),
      num(stats.points_per_match) === null ? '' : `${mean(stats.points_per_match)} per match`);
    const win = obj(stats.win_rate);
    row('Win rate', percent(win.value), interval(win.low, win.high, percent));
    for (const [label, key] of [['Goals', 'goals'], ['Shots', 'shots'], ['Faults', 'faults']]) {
      const f = obj(stats[key + '_for']), a = obj(stats[key + '_against']);
      const means = pair(f.mean, a.mean, mean);
      row(`${label} for ${DASH} against`, pair(f.total, a.total, count),
        means === DASH ? '' : `${means} per match`);
    }
    const gd = (g) => joined([num(g.sd) === null ? '' : `sd ${mean(g.sd)}`,
      interval(g.low, g.high, (v) => signed(v, 2))]);
    const diff = obj(stats.goal_difference);
    row('Goal difference per match', signed(diff.mean, 2), gd(diff));
    const thirds = obj(stats.thirds);
    row(`Ball in own ${DASH} middle ${DASH} attacking third`,
      series([thirds.own, thirds.middle, thirds.attacking], percent));
    const sides = obj(stats.by_side);
    for (const [side, word] of [['l', 'left'], ['r', 'right']]) {
      const s = obj(sides[side]), g = obj(s.goal_difference);
      row(`${nameA} on the ${word}`, `${count(s.valid)} valid`,
        joined([num(g.mean) === null ? '' : `goal difference ${signed(g.mean, 2)}`, gd(g)]));
    }
  }

  function sequential() {
    const seq = stats.sequential;
    if (seq === null || typeof seq !== 'object' || Array.isArray(seq)) return;
    $('sequential').hidden = false;
    const verdict = $('verdict');
    if (seq.decided === true) {
      const said = text(seq.verdict);
      const team = said === 'A stronger' ? 'a' : said === 'B stronger' ? 'b' : '';
      verdict.textContent = team ? `${team === 'a' ? nameA : nameB} stronger` : said || 'decided';
      verdict.className = team;
    } else {
      verdict.textContent = 'not decided yet';
    }
    const looks = list(seq.looks).map(count);
    $('verdict-detail').textContent = joined([
      seq.decided === true && num(seq.at) !== null ? `after ${count(seq.at)} valid matches` : '',
      looks.length ? `looks after ${looks.join(', ')} matches` : '',
      num(seq.critical) === null ? '' : `critical value ${mean(seq.critical)}`]);
    $('rule').textContent = text(seq.rule);
  }

  // --- charts ---

  // A round step that cuts span into about parts pieces.
  function niceStep(span, parts) {
    const raw = span / parts;
    const p = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 5]) if (m * p >= raw - 1e-12) return m * p;
    return 10 * p;
  }
  const decimals = (step) => Math.max(0, -Math.floor(Math.log10(step) + 1e-9));

  function ticks(lo, hi, step) {
    const out = [], digits = decimals(step);
    for (let k = Math.ceil(lo / step - 1e-9); k * step <= hi + 1e-9 * step; k++) {
      out.push(Number((k * step).toFixed(digits)));
    }
    return out;
  }

  const scale = (d0, d1, r0, r1) => (v) => r0 + (v - d0) * (r1 - r0) / (d1 - d0);

  function start(el) {
    el.setAttribute('viewBox', `0 0 ${W} ${H}`);
    el.textContent = '';
  }

  function empty(el) {
    el.style.display = 'none';
    el.parentNode.querySelector('.empty').hidden = false;
  }

  function axes(el, x, xs, y, ys, yDigits) {
    for (const v of ys) {
      const g = svg(el, 'g', { class: 'tick y' });
      svg(g, 'line', { x1: LEFT, x2: W - RIGHT, y1: r2(y(v)), y2: r2(y(v)) });
      svg(g, 'text', { x: LEFT - 6, y: r2(y(v) + 4) }, fmt(v, yDigits));
    }
    svg(el, 'line', { class: 'axis', x1: LEFT, x2: W - RIGHT, y1: H - BOTTOM, y2: H - BOTTOM });
    for (const v of xs) {
      const g = svg(el, 'g', { class: 'tick x' });
      svg(g, 'line', { x1: r2(x(v)), x2: r2(x(v)), y1: H - BOTTOM, y2: H - BOTTOM + 4 });
      svg(g, 'text', { x: r2(x(v)), y: H - BOTTOM + 16 }, fmt(v, 0));
    }
  }

  function histogram() {
    const el = $('histogram');
    const bins = list(stats.histogram)
      .filter((b) => Array.isArray(b) && num(b[0]) !== null && num(b[1]) !== null && b[1] > 0)
      .sort((p, q) => p[0] - q[0]);
    if (!bins.length) return empty(el);
    start(el);
    // Zero always shows, so how far the matches are from a draw can be seen.
    const lo = Math.min(bins[0][0], 0) - 0.5, hi = Math.max(bins[bins.length - 1][0], 0) + 0.5;
    const most = bins.reduce((m, b) => Math.max(m, b[1]), 0);
    const yStep = Math.max(1, niceStep(most, 4));
    const yTop = Math.ceil(most / yStep) * yStep;
    const x = scale(lo, hi, LEFT, W - RIGHT), y = scale(0, yTop, H - BOTTOM, TOP);
    axes(el, x, ticks(lo, hi, Math.max(1, niceStep(hi - lo, 12))), y, ticks(0, yTop, yStep), 0);
    const width = Math.max(1, 0.8 * (x(1) - x(0)));
    const labelled = bins.length <= 30;
    for (const [gd, n] of bins) {
      const bar = svg(el, 'rect', {
        class: 'bar ' + (gd > 0 ? 'ahead' : gd < 0 ? 'behind' : 'level'),
        x: r2(x(gd) - width / 2), y: r2(y(n)), width: r2(width), height: r2(y(0) - y(n)),
      });
      svg(bar, 'title', {}, `${signed(gd, 0)}: ${n} match${n === 1 ? '' : 'es'}`);
      if (labelled) {
        svg(el, 'text', { class: 'bar-count', x: r2(x(gd)), y: r2(y(n) - 3) }, count(n));
      }
    }
    svg(el, 'line', { class: 'zero', x1: r2(x(0)), x2: r2(x(0)), y1: TOP, y2: H - BOTTOM });
  }

  function running() {
    const el = $('running');
    const points = list(stats.running).map(obj)
      .filter((p) => num(p.n) !== null && num(p.mean) !== null)
      .sort((p, q) => p.n - q.n);
    if (!points.length) return empty(el);
    start(el);
    const banded = (p) => num(p.low) !== null && num(p.high) !== null;
    let lo = 0, hi = 0;
    for (const p of points) {
      for (const v of banded(p) ? [p.mean, p.low, p.high] : [p.mean]) {
        lo = Math.min(lo, v);
        hi = Math.max(hi, v);
      }
    }
    if (lo === hi) [lo, hi] = [-1, 1];
    const yStep = niceStep(hi - lo, 5);
    const y0 = Math.floor(lo / yStep + 1e-9) * yStep, y1 = Math.ceil(hi / yStep - 1e-9) * yStep;
    const last = points[points.length - 1];
    const nEnd = Math.max(last.n, 1);
    const x = scale(0, nEnd, LEFT, W - RIGHT), y = scale(y0, y1, H - BOTTOM, TOP);
    axes(el, x, ticks(0, nEnd, Math.max(1, niceStep(nEnd, 8))), y, ticks(y0, y1, yStep),
      decimals(yStep));
    const at = (p, v) => `${r2(x(p.n))},${r2(y(v))}`;
    // One polygon per stretch with an interval: upper edge out, lower edge back.
    let stretch = [];
    const band = () => {
      if (!stretch.length) return;
      const edge = stretch.map((p) => at(p, p.high))
        .concat(stretch.slice().reverse().map((p) => at(p, p.low)));
      svg(el, 'polygon', { class: 'band', points: edge.join(' ') });
      stretch = [];
    };
    for (const p of points) {
      if (banded(p)) stretch.push(p); else band();
    }
    band();
    svg(el, 'line', { class: 'zero', x1: LEFT, x2: W - RIGHT, y1: r2(y(0)), y2: r2(y(0)) });
    svg(el, 'polyline', { class: 'mean', points: points.map((p) => at(p, p.mean)).join(' ') });
    svg(el, 'circle', { class: 'end', cx: r2(x(last.n)), cy: r2(y(last.mean)), r: 3 });
    svg(el, 'text', { class: 'end-label', x: r2(x(last.n) - 6), y: r2(y(last.mean) - 7) },
      signed(last.mean, 2));
  }

  // --- the matches ---

  function invalid() {
    const given = Array.isArray(stats.invalid) ? stats.invalid.map(obj)
      : rows.filter((r) => r.valid === false);
    if (!given.length) return;
    $('invalid').hidden = false;
    const ul = $('invalid-list');
    for (const m of given) {
      const li = add(ul, 'li');
      add(li, 'span', 'index', `match ${count(m.index)}`);
      add(li, 'span', 'reason', text(m.reason) || 'no reason given');
    }
  }

  // Only the rows in sight and a few around them are in the document, between two spacers
  // as high as the rows left out: thousands of matches would take seconds to lay out.
  const ROW_PX = 22;
  const AROUND = 30;

  function matchRow(r, i) {
    const tr = document.createElement('tr');
    tr.className = (i % 2 ? 'odd' : '') + (r.valid === false ? ' invalid' : '');
    const [a, b] = list(r.score);
    const diff = num(a) !== null && num(b) !== null ? a - b : null;
    add(tr, 'td', 'index', count(r.index));
    add(tr, 'td', 'side', r.a_side === 'l' ? 'left' : r.a_side === 'r' ? 'right' : DASH);
    add(tr, 'td', 'score', pair(a, b, count));
    add(tr, 'td', diff > 0 ? 'diff ahead' : diff < 0 ? 'diff behind' : 'diff', signed(diff, 0));
    add(tr, 'td', 'shots', pair(list(r.shots)[0], list(r.shots)[1], count));
    add(tr, 'td', 'faults', pair(list(r.faults)[0], list(r.faults)[1], count));
    add(tr, 'td', 'seed', text(r.seed) || DASH);
    add(tr, 'td', 'seconds', fmt(r.seconds, 1));
    const cell = add(tr, 'td', 'replay');
    // summary_page.py has left only relative links that stay in this directory.
    if (typeof r.replay === 'string' && r.replay) {
      add(cell, 'a', '', 'replay').setAttribute('href', r.replay);
    }
    const note = r.valid === false ? `invalid: ${text(r.reason) || 'no reason given'}` : '';
    add(tr, 'td', 'note', note).title = note;
    return tr;
  }

  function spacer(height) {
    const tr = document.createElement('tr');
    tr.className = 'spacer';
    const td = add(tr, 'td');
    td.colSpan = 10;
    td.style.height = `${height}px`;
    return tr;
  }

  function matches() {
    const box = $('match-scroll'), body = $('match-rows');
    let drawn = '';
    const draw = () => {
      const sight = Math.ceil(Math.max(box.clientHeight, window.innerHeight) / ROW_PX);
      const first = Math.max(0, Math.floor(box.scrollTop / ROW_PX) - AROUND);
      const last = Math.min(rows.length, first + sight + 2 * AROUND);
      if (drawn === `${first}:${last}`) return;
      drawn = `${first}:${last}`;
      const all = document.createDocumentFragment();
      if (first > 0) all.appendChild(spacer(first * ROW_PX));
      for (let i = first; i < last; i++) all.appendChild(matchRow(rows[i], i));
      if (last < rows.length) all.appendChild(spacer((rows.length - last) * ROW_PX));
      body.replaceChildren(all);
    };
    box.addEventListener('scroll', draw, { passive: true });
    window.addEventListener('resize', draw);
    draw();
  }

  title();
  measures();
  sequential();
  histogram();
  running();
  invalid();
  matches();
})();
"""


if __name__ == '__main__':
    sys.exit(main())
