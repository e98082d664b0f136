'use strict';
// Draws one show of the game at a time as SVG, so what is drawn can be read back from the
// document. The game arrives as 16-bit numbers per show (see replay_page.py).
(function () {
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const PER_SIDE = 11;
  const SLOTS = 2 * PER_SIDE;
  const PLAYER_FIELDS = 6;
  const STEPS_PER_SECOND = 10; // the server's 100 ms step
  const GOAL_LEAD_FRAMES = 50; // a goal is shown from 5 s before it
  const VIEW_CONE_M = 20;
  const PLAY_ICON = 'M4 2v12l10-6z';
  const PAUSE_ICON = 'M4 3h3v10H4z M9 3h3v10H9z';
  const STATE = { present: 1, goalie: 2, kick: 4, catch: 8, tackle: 16, yellow: 32, red: 64 };
  // The field's measures, as in src/foundation/field_geometry.h; widths here are whole.
  const FIELD = {
    halfLength: 52.5, halfWidth: 34, penaltyLength: 16.5, penaltyWidth: 40.32,
    goalAreaLength: 5.5, goalAreaWidth: 18.32, goalDepth: 2.44, centreCircle: 9.15,
    penaltySpot: 11, cornerArc: 1,
  };

  const G = GAME;
  const N = G.frameCount;
  const FF = G.frameFields;
  const PS = G.positionScale;
  const AS = G.angleScale;
  const frames = decode(G.frames, Int16Array);
  const cycles = decode(G.cycles, Int32Array);
  const $ = (id) => document.getElementById(id);

  // A plain loop: Uint8Array.from with a mapping function is ten times slower on a match.
  function decode(text, Type) {
    const chars = atob(text);
    const bytes = new Uint8Array(chars.length);
    for (let i = 0; i < chars.length; i++) bytes[i] = chars.charCodeAt(i);
    return new Type(bytes.buffer);
  }

  function svg(parent, tag, attrs) {
    const el = document.createElementNS(SVG_NS, tag);
    for (const [k, v] of Object.entries(attrs || {})) el.setAttribute(k, v);
    parent.appendChild(el);
    return el;
  }

  // Per frame: its substep, the mode and the team line in force.
  function perFrame(entries) {
    const at = new Int32Array(N).fill(-1);
    let k = -1;
    for (let f = 0; f < N; f++) {
      while (k + 1 < entries.length && entries[k + 1][0] <= f) k++;
      at[f] = k;
    }
    return at;
  }
  const modeAt = perFrame(G.modes);
  const teamAt = perFrame(G.teams);
  const substeps = new Int32Array(N);
  for (let f = 1; f < N; f++) substeps[f] = cycles[f] === cycles[f - 1] ? substeps[f - 1] + 1 : 0;

  // The first frame of the cycle, or of the next one shown.
  function frameOfCycle(cycle) {
    let lo = 0, hi = N - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (cycles[mid] < cycle) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  // --- the field ---

  function drawPitch() {
    const F = FIELD, p = $('pitch'), field = $('field');
    const grass = svg(field, 'rect', {
      class: 'grass', x: -F.halfLength, y: -F.halfWidth, width: 2 * F.halfLength, height: 2 * F.halfWidth,
    });
    field.insertBefore(grass, p);
    svg(p, 'rect', { x: -F.halfLength, y: -F.halfWidth, width: 2 * F.halfLength, height: 2 * F.halfWidth });
    svg(p, 'line', { x1: 0, y1: -F.halfWidth, x2: 0, y2: F.halfWidth });
    svg(p, 'circle', { r: F.centreCircle });
    svg(p, 'circle', { class: 'spot', r: 0.25 });
    const arcY = Math.sqrt(F.centreCircle ** 2 - (F.penaltyLength - F.penaltySpot) ** 2);
    for (const s of [-1, 1]) {
      const line = s * F.halfLength;
      const box = (length, width) => svg(p, 'rect', {
        x: s < 0 ? line : line - length, y: -width / 2, width: length, height: width,
      });
      box(F.penaltyLength, F.penaltyWidth);
      box(F.goalAreaLength, F.goalAreaWidth);
      svg(p, 'circle', { class: 'spot', cx: s * (F.halfLength - F.penaltySpot), r: 0.25 });
      const edge = s * (F.halfLength - F.penaltyLength);
      svg(p, 'path', {
        d: `M ${edge} ${-arcY} A ${F.centreCircle} ${F.centreCircle} 0 0 ${s < 0 ? 1 : 0} ${edge} ${arcY}`,
      });
      svg(p, 'rect', {
        class: 'goal', x: s < 0 ? line - F.goalDepth : line, y: -G.goalWidth / 2,
        width: F.goalDepth, height: G.goalWidth,
      });
      for (const t of [-1, 1]) {
        const cy = t * F.halfWidth, r = F.cornerArc;
        svg(p, 'path', {
          d: `M ${line - s * r} ${cy} A ${r} ${r} 0 0 ${s * t > 0 ? 0 : 1} ${line} ${cy - t * r}`,
        });
      }
    }
  }

  // --- the players ---

  const players = [];
  function makePlayers() {
    const parent = $('players');
    for (let slot = 0; slot < SLOTS; slot++) {
      const side = slot < PER_SIDE ? 'l' : 'r';
      const unum = slot % PER_SIDE + 1;
      const g = svg(parent, 'g', { id: `p-${side}-${unum}`, class: `player ${side}`, display: 'none' });
      const view = svg(g, 'g', { class: 'turn-view' });
      svg(view, 'line', { class: 'view', x1: 1.0, y1: 0, x2: 4.5, y2: 0 });
      const body = svg(g, 'g', { class: 'turn-body' });
      svg(body, 'line', { class: 'body', x1: 0.9, y1: 0, x2: 2.0, y2: 0 });
      svg(g, 'circle', { class: 'ring', r: 1.35 });
      svg(g, 'circle', { class: 'disc', r: 1 });
      svg(g, 'rect', { class: 'card', x: 0.55, y: -1.45, width: 0.6, height: 0.85 });
      svg(g, 'text', {}).textContent = unum;
      const title = svg(g, 'title', {});
      players.push({ g, view, body, title, side, unum, state: -1, shown: false });
      g.addEventListener('click', () => select(slot));
    }
  }

  function stateClass(p, state) {
    const names = Object.entries(STATE).filter(([name, bit]) => name !== 'present' && state & bit);
    return ['player', p.side, ...names.map(([name]) => name), selected === p ? 'selected' : ''].join(' ');
  }

  // --- drawing a frame ---

  let current = -1;
  let selected = null;
  let belief = null; // { side, unum, track: Int16Array }

  function px(v) { return v / PS; }

  function playerAt(base, slot) {
    const o = base + 2 + slot * PLAYER_FIELDS;
    return {
      x: px(frames[o]), y: px(frames[o + 1]), body: frames[o + 2] / AS, neck: frames[o + 3] / AS,
      view: frames[o + 4], state: frames[o + 5],
    };
  }

  function drawPlayers(base) {
    players.forEach((p, slot) => {
      const s = playerAt(base, slot);
      if (!(s.state & STATE.present)) {
        if (p.shown) { p.g.setAttribute('display', 'none'); p.shown = false; }
        return;
      }
      if (!p.shown) { p.g.removeAttribute('display'); p.shown = true; }
      p.g.setAttribute('transform', `translate(${s.x} ${s.y})`);
      p.body.setAttribute('transform', `rotate(${s.body})`);
      p.view.setAttribute('transform', `rotate(${s.body + s.neck})`);
      if (s.state !== p.state) {
        p.g.setAttribute('class', stateClass(p, s.state));
        p.state = s.state;
      }
    });
  }

  function viewCone(base) {
    const views = $('views');
    views.textContent = '';
    if (!selected) return;
    const s = playerAt(base, players.indexOf(selected));
    if (!(s.state & STATE.present)) return;
    const width = s.view % G.viewHigh;
    const dir = (s.body + s.neck) * Math.PI / 180;
    const half = width * Math.PI / 360;
    const at = (a) => `${s.x + VIEW_CONE_M * Math.cos(a)} ${s.y + VIEW_CONE_M * Math.sin(a)}`;
    // Two arcs, each at most a half turn: one arc of exactly 180 degrees may go either way.
    const arc = `A ${VIEW_CONE_M} ${VIEW_CONE_M} 0 0 1`;
    svg(views, 'path', {
      d: `M ${s.x} ${s.y} L ${at(dir - half)} ${arc} ${at(dir)} ${arc} ${at(dir + half)} Z`,
    });
    selected.title.textContent = `${teamName(selected.side)} ${selected.unum}: view ${width}°, `
      + `${s.view >= G.viewHigh ? 'high' : 'low'} quality`;
  }

  function drawBelief(base, f) {
    const box = $('belief');
    const out = $('belief-error');
    box.style.display = belief ? '' : 'none';
    if (!belief) { out.textContent = ''; return; }
    const t = belief.track;
    const slot = (belief.side === 'l' ? 0 : PER_SIDE) + belief.unum - 1;
    const truth = playerAt(base, slot);
    const ball = { x: px(frames[base]), y: px(frames[base + 1]) };
    const parts = [];
    for (const [k, name, from] of [[0, 'self', truth], [2, 'ball', ball]]) {
      const circle = $(`belief-${name}`), line = $(`belief-${name}-line`);
      const missing = t[4 * f + k] === G.missing;
      circle.style.display = line.style.display = missing ? 'none' : '';
      if (missing) {
        parts.push(`${name} not known`);
        continue;
      }
      const x = px(t[4 * f + k]), y = px(t[4 * f + k + 1]);
      circle.setAttribute('cx', x); circle.setAttribute('cy', y);
      line.setAttribute('x1', from.x); line.setAttribute('y1', from.y);
      line.setAttribute('x2', x); line.setAttribute('y2', y);
      parts.push(`${name} ${Math.hypot(x - from.x, y - from.y).toFixed(1)} m off`);
    }
    out.textContent = parts.join(', ');
  }

  function teamName(side) {
    const t = G.teams[teamAt[current]];
    const name = t ? t[side === 'l' ? 1 : 2] : G.names[side === 'l' ? 0 : 1];
    return !name || name === 'null' ? '—' : name;
  }

  function drawBoard(f) {
    const t = G.teams[teamAt[f]];
    $('name-l').textContent = teamName('l');
    $('name-r').textContent = teamName('r');
    $('score-l').textContent = t ? t[3] : 0;
    $('score-r').textContent = t ? t[4] : 0;
    const cycle = $('cycle');
    if (document.activeElement !== cycle) cycle.value = cycles[f];
    $('substep').textContent = substeps[f] ? `.${substeps[f]}` : '';
    const m = modeAt[f];
    $('mode').textContent = m >= 0 ? G.modes[m][1] : '';
    $('modes').selectedIndex = Math.max(0, m);
    $('slider').value = f;
    const field = $('field');
    field.dataset.frame = f;
    field.dataset.cycle = cycles[f];
    field.dataset.substep = substeps[f];
    thirdsCursor(cycles[f]);
  }

  function draw(f) {
    current = f;
    const base = f * FF;
    $('ball').setAttribute('transform', `translate(${px(frames[base])} ${px(frames[base + 1])})`);
    drawPlayers(base);
    viewCone(base);
    drawBelief(base, f);
    drawBoard(f);
  }

  function select(slot) {
    const before = selected;
    selected = selected === players[slot] ? null : players[slot];
    for (const p of [before, selected]) if (p) p.g.setAttribute('class', stateClass(p, p.state));
    draw(current);
  }

  // --- playing ---

  let playing = false;
  let position = 0; // in frames, fractional while playing
  let lastTime = 0;

  function go(f) {
    f = Math.max(0, Math.min(N - 1, Math.round(f)));
    position = f;
    if (f !== current) draw(f);
  }

  function setPlaying(on) {
    playing = on && N > 1;
    if (playing && current >= N - 1) go(0);
    $('play-icon').setAttribute('d', playing ? PAUSE_ICON : PLAY_ICON);
    if (playing) {
      lastTime = performance.now();
      requestAnimationFrame(tick);
    }
  }

  function tick(now) {
    if (!playing) return;
    const speed = Number($('speed').value);
    position += (now - lastTime) / 1000 * STEPS_PER_SECOND * speed;
    lastTime = now;
    if (position >= N - 1) {
      go(N - 1);
      setPlaying(false);
      return;
    }
    const f = Math.floor(position);
    if (f !== current) {
      draw(f);
    }
    requestAnimationFrame(tick);
  }

  function step(by) {
    setPlaying(false);
    go(current + by);
  }

  function modeChange(direction) {
    const starts = G.modes.map((m) => Math.min(m[0], N - 1));
    const target = direction > 0 ? starts.find((s) => s > current)
      : [...starts].reverse().find((s) => s < current);
    if (target !== undefined) go(target);
  }

  function changeSpeed(by) {
    const speed = $('speed');
    speed.selectedIndex = Math.max(0, Math.min(speed.options.length - 1, speed.selectedIndex + by));
  }

  // --- the summary strip ---

  function goals() {
    const s = G.summary;
    if (s && s.goals) return s.goals;
    return G.modes.filter((m) => /^goal_[lr]$/.test(m[1]))
      .map((m) => ({ cycle: cycles[Math.min(m[0], N - 1)], side: m[1].slice(-1) }));
  }

  function goalFrame(goal) {
    return frameOfCycle(goal.cycle);
  }

  function makeGoals() {
    const list = $('goal-list');
    const all = goals();
    if (!all.length) list.textContent = 'none';
    all.forEach((goal) => {
      const li = document.createElement('li');
      li.className = goal.side;
      const b = document.createElement('button');
      b.className = 'goal-jump';
      b.dataset.cycle = goal.cycle;
      b.title = 'Go to 5 s before it';
      const who = goal.scorer ? ` ${goal.scorer}` : '';
      b.textContent = `cycle ${goal.cycle}: ${teamNameAtEnd(goal.side)}${who}${goal.own_goal ? ' (own goal)' : ''}`;
      b.addEventListener('click', () => go(goalFrame(goal) - GOAL_LEAD_FRAMES));
      li.appendChild(b);
      list.appendChild(li);
    });
  }

  function teamNameAtEnd(side) {
    const name = G.names[side === 'l' ? 0 : 1];
    return !name || name === 'null' ? side : name;
  }

  let thirdsNow = null;
  let thirdsScale = 1;
  function makeThirds() {
    const plot = $('thirds');
    const s = G.summary && G.summary.thirds;
    const last = cycles[N - 1] + 1;
    const window = s ? s.window : 100;
    const counts = s ? s.counts : [];
    const width = Math.max(counts.length, Math.ceil(last / window), 1);
    thirdsScale = 1 / window;
    $('thirds-window').textContent = window;
    plot.setAttribute('viewBox', `0 0 ${width} 1`);
    counts.forEach((c, i) => {
      const total = c[0] + c[1] + c[2];
      if (!total) return;
      let y = 1;
      ['left-third', 'middle-third', 'right-third'].forEach((cls, k) => {
        const h = c[k] / total;
        y -= h;
        svg(plot, 'rect', { class: cls, x: i, y, width: 1.02, height: h });
      });
    });
    goals().forEach((goal) => {
      const x = goal.cycle * thirdsScale;
      svg(plot, 'line', { class: `goal-mark ${goal.side}`, x1: x, x2: x, y1: 0, y2: 1 });
    });
    thirdsNow = svg(plot, 'line', { class: 'now', y1: 0, y2: 1 });
    plot.addEventListener('click', (e) => {
      const r = plot.getBoundingClientRect();
      go(frameOfCycle((e.clientX - r.left) / r.width * width / thirdsScale));
    });
  }

  function thirdsCursor(cycle) {
    if (!thirdsNow) return;
    thirdsNow.setAttribute('x1', cycle * thirdsScale);
    thirdsNow.setAttribute('x2', cycle * thirdsScale);
  }

  // --- controls ---

  function makeModes() {
    const select = $('modes');
    G.modes.forEach((m) => {
      const o = document.createElement('option');
      o.value = Math.min(m[0], N - 1);
      o.textContent = `${cycles[o.value]} ${m[1]}`;
      select.appendChild(o);
    });
    select.addEventListener('change', () => { go(Number(select.value)); select.blur(); });
  }

  function makeBeliefs() {
    if (!G.beliefs.length) return;
    $('belief-choice').hidden = false;
    const choice = $('beliefs');
    G.beliefs.forEach((b, i) => {
      const o = document.createElement('option');
      o.value = i;
      o.textContent = `${b.team} ${b.unum}`;
      choice.appendChild(o);
    });
    choice.addEventListener('change', () => {
      const b = G.beliefs[choice.value];
      belief = b ? { side: b.side, unum: b.unum, track: b.decoded || (b.decoded = decode(b.track, Int16Array)) } : null;
      choice.blur();
      draw(current);
    });
  }

  function onKey(e) {
    const t = e.target;
    if (t.tagName === 'SELECT' || (t.tagName === 'INPUT' && t.type !== 'range')) return;
    const keys = {
      ' ': () => setPlaying(!playing),
      ArrowLeft: () => (e.shiftKey ? modeChange(-1) : step(-1)),
      ArrowRight: () => (e.shiftKey ? modeChange(1) : step(1)),
      ArrowUp: () => changeSpeed(1),
      ArrowDown: () => changeSpeed(-1),
      Home: () => step(-N),
      End: () => step(N),
    };
    const action = keys[e.key];
    if (!action) return;
    e.preventDefault();
    action();
  }

  function wire() {
    $('play').addEventListener('click', () => setPlaying(!playing));
    $('back').addEventListener('click', () => step(-1));
    $('forward').addEventListener('click', () => step(1));
    $('start').addEventListener('click', () => step(-N));
    $('end').addEventListener('click', () => step(N));
    $('prev-mode').addEventListener('click', () => modeChange(-1));
    $('next-mode').addEventListener('click', () => modeChange(1));
    // A button or list keeps no focus, so Space and the arrows stay with the replay.
    document.querySelectorAll('nav button, #speed').forEach((el) => {
      el.addEventListener(el.tagName === 'SELECT' ? 'change' : 'click', () => el.blur());
    });
    const slider = $('slider');
    slider.max = N - 1;
    slider.addEventListener('input', () => { setPlaying(false); go(Number(slider.value)); });
    const cycle = $('cycle');
    const goToTyped = () => {
      cycle.blur();
      setPlaying(false);
      go(frameOfCycle(Number(cycle.value)));
      drawBoard(current);
    };
    cycle.addEventListener('change', goToTyped);
    cycle.addEventListener('keydown', (e) => { if (e.key === 'Enter') goToTyped(); });
    document.addEventListener('keydown', onKey);
  }

  function start() {
    drawPitch();
    makePlayers();
    makeModes();
    makeBeliefs();
    makeGoals();
    makeThirds();
    wire();
    if (G.problems.length) {
      const box = $('problems');
      box.textContent = G.problems.join(' · ');
      box.hidden = false;
    }
    const s = G.summary && G.summary.score;
    const result = `${teamNameAtEnd('l')} ${s ? s[0] : ''}–${s ? s[1] : ''} ${teamNameAtEnd('r')}`;
    document.title = `${result} · replay`;
    $('result').textContent = `${result}${G.summary && G.summary.complete === false ? ' (not played to the end)' : ''}`;
    $('source').textContent = `${G.source}: ${N} shows, cycles ${cycles[0]} to ${cycles[N - 1]}`;
    draw(0);
  }

  start();
}());
