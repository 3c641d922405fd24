// The remote view's page: the state table and a live chart, read from /api/v1/state and
// /api/v1/points once a second. Plain JavaScript, no framework; nothing is sent but GET.
'use strict';

const params = new URLSearchParams(window.location.search);
// Kept in the address, so that a reload still finds it; the API gets it in a header, and
// Referrer-Policy: no-referrer keeps it from other sites.
const token = params.get('token') || '';
const colors = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#17becf', '#8c564b',
                '#e377c2', '#7f7f7f', '#bcbd22'];
const series = new Map();  // "0000001A R" -> [[utc_ms, value], ...]
let since = 0;
let loadedFrame = 0;  // how far back the points held reach; 0: none asked for yet
let lastState = null;

function get(path) {
  const headers = token ? {Authorization: 'Bearer ' + token} : {};
  return fetch(path, {headers: headers, cache: 'no-store'}).then(function (r) {
    if (!r.ok) throw new Error(String(r.status));
    return r.json();
  });
}

function frameMs() { return Number(document.getElementById('frame').value); }

function ageText(ms) {
  if (ms === null) return '—';
  const s = Math.floor(ms / 1000);
  if (s < 60) return s + ' с назад';
  if (s < 3600) return Math.floor(s / 60) + ' мин ' + (s % 60) + ' с назад';
  return Math.floor(s / 3600) + ' ч ' + Math.floor((s % 3600) / 60) + ' мин назад';
}

function num(v) { return v === null ? '—' : String(Number(v.toPrecision(7))); }

function flag(id, text, ok) {
  const e = document.getElementById(id);
  e.textContent = text;
  e.className = ok ? '' : 'bad';
}

function showState(s) {
  lastState = s;
  flag('recording', 'Запись: ' + (s.recording ? 'идёт' : 'остановлена'), true);
  flag('adapter', 'Адаптер: ' + (s.adapter_connected ? 'подключён' : 'нет'), s.adapter_connected);
  flag('journal', 'Журнал: ' + (s.journal_ok ? 'в порядке' : 'недоступен'), s.journal_ok);
  const body = document.querySelector('#state tbody');
  const rows = [];
  for (const t of s.thermometers) {
    const tr = document.createElement('tr');
    if (t.silent) tr.className = 'silent';
    else if (t.alarm_r || t.alarm_t) tr.className = 'alarm';
    const cells = [t.address, t.description, num(t.r), num(t.t), t.silent ? 'нет ответа' : ageText(t.age_ms),
                   String(t.replies), String(t.timeouts)];
    for (const c of cells) {
      const td = document.createElement('td');
      td.textContent = c;  // never markup: descriptions are the users' text
      tr.appendChild(td);
    }
    rows.push(tr);
  }
  body.replaceChildren.apply(body, rows);
}

function addPoints(p) {
  for (const s of p.series) {
    const key = s.address + ' ' + s.value;
    let list = series.get(key);
    if (!list) { list = []; series.set(key, list); }
    for (const pt of s.points) {
      list.push(pt);
      if (pt[0] > since) since = pt[0];
    }
  }
  // Only what the frame can show is kept.
  const oldest = p.now_utc_ms - loadedFrame;
  for (const list of series.values()) {
    let cut = 0;
    while (cut < list.length && list[cut][0] < oldest) cut++;
    if (cut > 0) list.splice(0, cut);
  }
  return p.more;
}

function draw(now) {
  const canvas = document.getElementById('chart');
  const ratio = window.devicePixelRatio || 1;
  const w = Math.max(200, Math.round(canvas.clientWidth * ratio));
  const h = Math.round(w * (window.innerWidth < 600 ? 0.75 : 0.45));
  if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, w, h);
  let drawn = 0;
  const which = document.getElementById('value').value;
  const frameStart = now - frameMs();
  const shown = [];
  let lo = Infinity, hi = -Infinity;
  for (const [key, list] of series) {
    if (!key.endsWith(' ' + which)) continue;
    const pts = list.filter(function (p) { return p[0] >= frameStart && p[1] !== null; });
    if (pts.length === 0) continue;
    drawn += pts.length;
    for (const p of pts) { lo = Math.min(lo, p[1]); hi = Math.max(hi, p[1]); }
    shown.push([key, pts]);
  }
  const font = Math.round(12 * ratio);
  g.font = font + 'px sans-serif';
  const left = 7 * font, bottom = 2 * font, top = font, right = font;
  g.strokeStyle = '#999';
  g.strokeRect(left, top, w - left - right, h - top - bottom);
  // How many points the chart shows, for whoever watches the page (and its test).
  canvas.dataset.points = String(drawn);
  const legend = document.getElementById('legend');
  legend.replaceChildren();
  if (shown.length === 0) {
    g.fillStyle = '#666';
    g.fillText('Нет точек за выбранный кадр', left + font, top + 2 * font);
    return;
  }
  // A recording younger than the frame fills the chart from its first point.
  let t0 = now;
  for (const entry of shown) t0 = Math.min(t0, entry[1][0][0]);
  if (t0 >= now) t0 = now - 1000;
  if (hi === lo) { hi += 0.5; lo -= 0.5; }
  const pad = (hi - lo) * 0.05;
  lo -= pad; hi += pad;
  const x = function (t) { return left + (t - t0) / (now - t0) * (w - left - right); };
  const y = function (v) { return top + (hi - v) / (hi - lo) * (h - top - bottom); };
  g.fillStyle = '#333';
  const steps = w / ratio < 500 ? 2 : 4;  // fewer time labels on a phone
  for (let i = 0; i <= 4; i++) {
    const v = lo + (hi - lo) * i / 4;
    g.fillText(Number(v.toPrecision(6)).toString(), 2, y(v) + font / 3);
  }
  for (let i = 0; i <= steps; i++) {
    const t = t0 + (now - t0) * i / steps;
    const label = new Date(t).toLocaleTimeString('ru-RU');
    g.fillText(label, Math.min(x(t), w - right - g.measureText(label).width), h - font / 2);
  }
  shown.forEach(function (entry, i) {
    const color = colors[i % colors.length];
    g.strokeStyle = color;
    g.lineWidth = ratio;
    g.beginPath();
    entry[1].forEach(function (p, k) {
      if (k === 0) g.moveTo(x(p[0]), y(p[1])); else g.lineTo(x(p[0]), y(p[1]));
    });
    g.stroke();
    const item = document.createElement('span');
    const swatch = document.createElement('i');
    swatch.style.background = color;
    item.appendChild(swatch);
    item.appendChild(document.createTextNode(entry[0]));
    legend.appendChild(item);
  });
}

async function tick() {
  try {
    const s = await get('/api/v1/state');
    showState(s);
    // A longer frame than the points held reach asks for them afresh.
    if (frameMs() > loadedFrame) {
      series.clear();
      loadedFrame = frameMs();
      since = s.now_utc_ms - loadedFrame;
    }
    // A long absence is caught up in requests of at most 100,000 points.
    for (let i = 0; i < 20; i++) {
      const p = await get('/api/v1/points?since=' + Math.max(0, Math.floor(since)));
      if (!addPoints(p)) break;
    }
    document.getElementById('link').hidden = true;
    draw(s.now_utc_ms);
  } catch (e) {
    document.getElementById('link').hidden = false;
  }
  setTimeout(tick, 1000);
}

document.addEventListener('DOMContentLoaded', function () {
  for (const id of ['frame', 'value'])
    document.getElementById(id).addEventListener('change', function () {
      if (lastState) draw(lastState.now_utc_ms);
    });
  tick();
});
