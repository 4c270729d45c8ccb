// The page in a real browser: Debian's chromium, headless, driven over the DevTools protocol.
// The same input goes to the headless host, whose shots are the expected pictures: the page's
// frame must match each of them pixel for pixel (it is the same renderer). Also: sound after
// the first key, the saved logo's downloaded bytes, and the end screen's text.
//
//   node browser_test.mjs SITE_DIR NATIVE_TARN
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

import puppeteer, {KnownDevices} from 'puppeteer-core';

import {checkPackPage, samePixels} from './pack_page.mjs';

const [siteArg, tarnExe] = process.argv.slice(2);
if (!siteArg || !tarnExe) {
  console.error('usage: node browser_test.mjs SITE_DIR NATIVE_TARN');
  process.exit(2);
}
const siteDir = path.resolve(siteArg);
const here = path.dirname(fileURLToPath(import.meta.url));
// Screenshots of the phone-sized page and of the loading line go here when it is set.
const shotsDir = process.env.TARN_WEB_SHOTS;

// The walk through the screens, as the headless host's script; each step's `browser` does the
// same in the page. Cells are (column, row).
const kLogoCell = [34, 12];
const steps = [
  {script: 'idle', shot: 'title'},
  {script: 'key Enter\nidle', shot: 'menu', browser: (p) => p.keyboard.press('Enter')},
  // The HELP! button opens its box; any key closes it.
  {script: 'click 72 18\nidle', shot: 'help', browser: (p) => clickCell(p, 72, 18)},
  {script: 'key F1\nidle', shot: 'help-closed', browser: (p) => p.keyboard.press('F1')},
  {
    script: 'key Down Down Enter\nidle',
    shot: 'chooser',
    browser: async (p) => {
      for (const k of ['ArrowDown', 'ArrowDown', 'Enter']) await p.keyboard.press(k);
    },
  },
  {
    script: `click ${kLogoCell[0]} ${kLogoCell[1]}\nidle`,
    shot: 'logo',
    browser: (p) => clickCell(p, ...kLogoCell),
  },
  {script: 'key S\nidle', browser: (p) => p.keyboard.press('KeyS')},
  // Back to the chooser (the bar on the logo), the main menu, and out.
  {script: 'key Esc\nidle', shot: 'back', browser: (p) => p.keyboard.press('Escape')},
  {script: 'key Esc\nidle', shot: 'menu-again', browser: (p) => p.keyboard.press('Escape')},
  {script: 'key Esc\nidle', shot: 'end', browser: (p) => p.keyboard.press('Escape')},
];

// The browser's own keys: the page must leave each to the browser (not prevent it) and the
// program must not see it (the title stays). Then a key of the program's, which it takes.
const kBrowserKeys = [
  'F5', 'Shift+F5', 'Control+KeyR', 'Control+Shift+KeyR', 'F11', 'F12', 'F3', 'F6',
  'Control+KeyL', 'Control+KeyD', 'Control+KeyF', 'Control+KeyG', 'Control+KeyP',
  'Control+KeyS', 'Control+KeyU', 'Control+Equal', 'Control+Minus', 'Control+Digit0',
  'Control+NumpadAdd', 'Alt+ArrowLeft', 'Alt+ArrowRight', 'Alt+Home', 'Control+KeyT',
  'Control+KeyN', 'Control+Tab', 'Control+Shift+Tab', 'Control+PageDown', 'Control+Digit2',
  'Control+Shift+KeyI', 'Control+Shift+KeyJ', 'Control+Shift+KeyC', 'Meta+KeyR',
];

async function pressCombo(p, combo) {
  const parts = combo.split('+');
  const key = parts.pop();
  for (const m of parts) await p.keyboard.down(m);
  await p.keyboard.press(key);
  for (const m of parts.reverse()) await p.keyboard.up(m);
}

const kViewport = {width: 1024, height: 768};  // 4:3, so the picture fills the canvas

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAIL'}: ${what}`);
  if (!ok) failures.push(what);
}

// The expected run.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarn-web-test-'));
let expectedDir = path.join(work, 'expected');
const script = steps.map((s) => s.script + (s.shot ? `\nshot ${s.shot}` : '')).join('\n') + '\n';
fs.writeFileSync(path.join(work, 'walk.txt'), script);
execFileSync(path.resolve(tarnExe), ['--headless', '--script', 'walk.txt', '--out', expectedDir],
             {cwd: work, stdio: 'inherit'});
const savedLogos = fs.readdirSync(work).filter((f) => f.endsWith('.ASC'));
if (savedLogos.length !== 1) throw new Error(`the headless run saved ${savedLogos}`);


// The page, the expected shots and the downloads from one folder, served by the project's own
// server (compressed, as scripts/web serves it).
const www = path.join(work, 'www');
fs.cpSync(siteDir, www, {recursive: true, preserveTimestamps: true});
fs.renameSync(expectedDir, path.join(www, 'expected'));
expectedDir = path.join(www, 'expected');
const downloads = path.join(www, 'downloads');
fs.mkdirSync(downloads);
const server = spawn('python3', [path.join(here, '../../scripts/serve_web.py'), www, '--port', '0',
                                 '--quiet'], {stdio: ['ignore', 'pipe', 'inherit']});
const base = await new Promise((resolve, reject) => {
  server.stdout.once('data', (line) => {
    const m = /(http:\/\/\S+)/.exec(String(line));
    if (m) resolve(m[1]); else reject(new Error(`the server said ${line}`));
  });
  server.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
});

// The server gives nothing outside its folder, however the path is spelt; it sends the .gz copy
// only to a client that takes gzip, and never one older than its file.
const get = (rel, headers = {}) => new Promise((resolve) => {
  http.get(`${base.replace(/\/$/, '')}${rel}`, {headers}, (r) => {
    let bytes = 0;
    r.on('data', (d) => { bytes += d.length; });
    r.on('end', () => resolve({status: r.statusCode, encoding: r.headers['content-encoding'], bytes}));
  }).on('error', () => resolve({status: 'no answer'}));
});
for (const rel of ['/../walk.txt', '/%2e%2e/walk.txt', '/expected/..%2f..%2fwalk.txt']) {
  const {status} = await get(rel);
  check(status === 404, `the server refuses ${rel} (${status})`);
}
{
  const plain = await get('/tarn.wasm');
  check(plain.status === 200 && plain.encoding === undefined &&
            plain.bytes === fs.statSync(path.join(www, 'tarn.wasm')).size,
        'a client that does not take gzip gets the file as it is');
  fs.writeFileSync(path.join(www, 'stale.txt'), 'new\n');
  fs.writeFileSync(path.join(www, 'stale.txt.gz'), zlib.gzipSync('old\n'));
  const old = new Date(Date.now() - 60000);
  fs.utimesSync(path.join(www, 'stale.txt.gz'), old, old);
  const stale = await get('/stale.txt', {'Accept-Encoding': 'gzip'});
  check(stale.status === 200 && stale.encoding === undefined, 'a .gz older than its file is not sent');
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox'],
});

function clickCell(p, col, row) {
  // The middle of the cell: 8 x 16 pixels of the 640 x 400 frame, scaled to the viewport.
  const x = ((col * 8 + 4) * kViewport.width) / 640;
  const y = ((row * 16 + 8) * kViewport.height) / 400;
  return p.mouse.click(x, y);
}

// Polls `find` until it gives something (a finished download), for at most ten seconds.
async function waitForFile(find) {
  for (let i = 0; i < 100; ++i) {
    const found = find();
    if (found !== undefined) return found;
    await new Promise((r) => setTimeout(r, 100));
  }
  return undefined;
}

// Waits until the page's frame is the headless shot NAME; on a timeout, says how far off it is.
async function waitForShot(p, name, timeout = 20000) {
  const url = `${base}expected/${name}.png`;
  try {
    await p.waitForFunction(async (u) => {
      const t = window.tarn;
      if (!t || !t.frames) return false;
      if (!t.expected || t.expected.url !== u) {
        const img = new Image();
        img.src = u;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = 640;
        c.height = 400;
        c.getContext('2d').drawImage(img, 0, 0);
        t.expected = {url: u, data: c.getContext('2d').getImageData(0, 0, 640, 400).data};
      }
      const now = t.frameCtx.getImageData(0, 0, 640, 400).data;
      let differ = 0;
      for (let i = 0; i < now.length; i += 4) {
        if (now[i] !== t.expected.data[i] || now[i + 1] !== t.expected.data[i + 1] ||
            now[i + 2] !== t.expected.data[i + 2]) {
          ++differ;
        }
      }
      t.lastDiffer = differ;
      return differ === 0;
    }, {timeout, polling: 50}, url);
    return true;
  } catch (e) {
    const [differ, png] = await p.evaluate(
        () => [window.tarn && window.tarn.lastDiffer, window.tarn && window.tarn.frame.toDataURL()]);
    console.log(`  ${name}: ${differ} pixels still differ; the page's frame is in ${name}-page.png`);
    if (png) {
      fs.writeFileSync(path.join(work, `${name}-page.png`),
                       Buffer.from(png.slice(png.indexOf(',') + 1), 'base64'));
    }
    return false;
  }
}

// In the page: RGB pixels of two RGBA images that differ.
function countDiffering(a, b) {
  if (a.length !== b.length) return Infinity;
  let differ = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++differ;
  }
  return differ;
}

// In the page: the 640 x 400 RGBA picture `src` as the window's scaler draws it on an area of
// areaW x areaH in `mode` (0 sharp, 1 integer, 2 stretch), black around it; written apart from
// the page's shader, from the window's rules.
function scaleReference(src, areaW, areaH, mode) {
  const width = 640, height = 400;
  let w = areaW, h = areaH;
  if (w * 3 > h * 4) w = Math.floor((h * 4) / 3); else h = Math.floor((w * 3) / 4);
  if (mode === 1) {
    const x = Math.min(Math.floor(areaW / width), Math.floor((Math.floor(areaH / height) * 3200 + 3 * width) / (6 * width)));
    const y = Math.min(Math.floor(areaH / height), Math.floor((6 * width * x + 1600) / 3200));
    if (x >= 1 && y >= 1) [w, h] = [width * x, height * y];
  }
  const left = Math.floor((areaW - w) / 2), top = Math.floor((areaH - h) / 2);
  const factor = Math.max(1, Math.min(Math.floor(w / width), Math.floor(h / height)));
  // Per output pixel: [first source pixel, second, weight of the second in 256ths].
  const taps = (size, out) => {
    const stage = size * factor, list = [];
    for (let i = 0; i < out; ++i) {
      if (mode !== 0 || stage === out) {
        const step = Math.floor((size * 65536) / out);
        const a = Math.min(Math.floor((Math.floor(step / 2) + i * step) / 65536), size - 1);
        list.push([a, a, 0]);
        continue;
      }
      const step = Math.floor((stage * 65536) / out);
      const at = Math.floor(step / 2) + i * step - 32768;
      const first = Math.min(Math.max(Math.floor(at / 65536), 0), stage - 1);
      const a = Math.floor(first / factor), b = Math.floor(Math.min(first + 1, stage - 1) / factor);
      const weight = at < 0 || a === b ? 0 : Math.floor((at % 65536) / 256);
      list.push([a, weight ? b : a, weight]);
    }
    return list;
  };
  const across = taps(width, w), down = taps(height, h);
  const out = new Uint8ClampedArray(areaW * areaH * 4);
  for (let i = 3; i < out.length; i += 4) out[i] = 255;
  const mix = (p, q, weight) => ((p * (256 - weight) + q * weight) >> 8);
  for (let y = 0; y < h; ++y) {
    const [ra, rb, wy] = down[y];
    for (let x = 0; x < w; ++x) {
      const [ca, cb, wx] = across[x];
      const o = ((top + y) * areaW + left + x) * 4;
      for (let k = 0; k < 3; ++k) {
        const upper = mix(src[(ra * width + ca) * 4 + k], src[(ra * width + cb) * 4 + k], wx);
        const lower = mix(src[(rb * width + ca) * 4 + k], src[(rb * width + cb) * 4 + k], wx);
        out[o + k] = mix(upper, lower, wy);
      }
    }
  }
  return out;
}

// The canvas as shown in each scaling mode (Ctrl+F6 steps through them, from sharp) against
// the window's rules applied to the expected picture.
async function checkScaling(p, size) {
  await p.setViewport(size);
  for (const [mode, name] of ['sharp', 'integer', 'stretch'].entries()) {
    const ok = await p.waitForFunction((m) => {
      const t = window.tarn;
      const shown = t.readCanvas();
      if (!shown) return false;
      const want = scaleReference(t.expected.data, shown.width, shown.height, m);
      t.lastDiffer = countDiffering(shown.data, want);
      return t.lastDiffer === 0;
    }, {timeout: 5000, polling: 100}, mode).then(() => true, () => false);
    const differ = await p.evaluate(() => window.tarn.lastDiffer);
    check(ok, `the canvas at ${size.width} x ${size.height} scaled ${name} is the window's` +
          (ok ? '' : ` (${differ} pixels differ)`));
    await p.keyboard.down('Control');
    await p.keyboard.press('F6');
    await p.keyboard.up('Control');
  }
}


// The page drawing with WebGL2 (asked for even where the browser has it only in software, as
// here without a GPU, where the page would choose the 2-D canvas): the picture the same as the
// headless host's, each scaling mode the window's scaler's picture, and a lost context coming
// back with the picture.
async function webglPass() {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(
      `window.countDiffering = ${countDiffering}; window.scaleReference = ${scaleReference};`);
  page.on('pageerror', (e) => check(false, `no error in the WebGL page (${e.message || e})`));
  await page.setViewport(kViewport);
  await page.goto(`${base}?canvas=webgl`);
  await page.waitForFunction(() => window.tarn && window.tarn.readPicture, {timeout: 20000});
  check(await page.evaluate(() => !!window.tarn.webgl), 'the page draws with WebGL2 when asked');
  const titled = (timeout = 20000) => page.waitForFunction(async (u) => {
    const t = window.tarn;
    if (!t || !t.frames) return false;
    if (!t.expected || t.expected.url !== u) {
      const img = new Image();
      img.src = u;
      await img.decode();
      const c = document.createElement('canvas');
      [c.width, c.height] = [640, 400];
      c.getContext('2d').drawImage(img, 0, 0);
      t.expected = {url: u, data: c.getContext('2d').getImageData(0, 0, 640, 400).data};
    }
    const picture = t.readPicture();
    return picture !== null && countDiffering(picture.data, t.expected.data) === 0;
  }, {timeout, polling: 50}, `${base}expected/title.png`).then(() => true, () => false);
  check(await titled(), 'with WebGL2 the title is the headless host\'s picture');
  // At 1024 x 768 sharp blends from 1 x; at 1600 x 1200 from 2 x.
  await checkScaling(page, kViewport);
  await checkScaling(page, {width: 1600, height: 1200});
  await page.setViewport(kViewport);
  await page.evaluate(() => {
    const lose = window.tarn.webgl.gl.getExtension('WEBGL_lose_context');
    lose.loseContext();
    setTimeout(() => lose.restoreContext(), 200);
  });
  await new Promise((r) => setTimeout(r, 100));
  check(await page.evaluate(() => window.tarn.webgl.lost), 'the page knows its WebGL context is lost');
  check(await titled(), 'the title is drawn again once the context is back');
  await page.close();
}

// The idle menu wakes the page every fourth frame, not every one; a key still shows at once:
// it ends the sleep, and its frame comes well within the four frames the page would sleep.
async function idleChecks(p) {
  await new Promise((r) => setTimeout(r, 500));
  const sleeps = await p.evaluate(async () => {
    const before = window.tarn.sleeps;
    await new Promise((r) => setTimeout(r, 2000));
    return (window.tarn.sleeps - before) / 2;
  });
  check(sleeps < 25, `the idle menu wakes the page ${sleeps} times a second (70 frames)`);
  await p.evaluate(() => window.addEventListener('keydown', (e) => {
    window.tarn.keyMs = performance.now();
  }, true));
  const waits = [];
  for (let i = 0; i < 10; ++i) {
    await new Promise((r) => setTimeout(r, 300));  // still again
    // Held until its frame shows: the press alone must wake the page.
    const key = i % 2 ? 'ArrowUp' : 'ArrowDown';
    await p.keyboard.down(key);
    waits.push(await p.waitForFunction(() => window.tarn.presentedMs > window.tarn.keyMs &&
                                           window.tarn.presentedMs - window.tarn.keyMs,
                                       {timeout: 2000, polling: 'raf'})
                   .then((h) => h.jsonValue(), () => 1000));
    await p.keyboard.up(key);
  }
  waits.sort((a, b) => a - b);
  check(waits[5] < 25, `a key in the idle menu shows in ${waits[5].toFixed(0)} ms (the median of ` +
        `${waits.map((w) => w.toFixed(0)).join(' ')})`);
}

// The loading line over a slow link, and the messages when the page cannot load.
async function loadingChecks() {
  const page = await browser.newPage();
  await page.setViewport(kViewport);
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8});
  await page.goto(base, {waitUntil: 'domcontentloaded'});
  const line = await page.waitForFunction(() => {
    const s = document.getElementById('status');
    const m = /^loading tarn… (\d+)% \([\d,]+ of [\d,]+ KB\)$/.exec(s.textContent);
    return m && +m[1] >= 20 && +m[1] < 90 && s.textContent;
  }, {timeout: 20000, polling: 50}).then((h) => h.jsonValue(), () => null);
  check(line !== null, `a loading line with the progress while the files arrive (${line})`);
  if (shotsDir) await page.screenshot({path: path.join(shotsDir, 'loading.png')});
  const done = await page.waitForFunction(() => window.tarn.frames > 0, {timeout: 30000})
      .then(() => page.$eval('#status', (s) => getComputedStyle(s).display === 'none'), () => false);
  check(done, 'the line gives way to the picture');
  await page.close();

  const missing = await browser.newPage();
  await missing.setRequestInterception(true);
  missing.on('request', (r) => r.url().endsWith('/tarn.data') ? r.respond({status: 404, body: ''}) :
                                                                 r.continue());
  await missing.goto(base);
  const said = await missing.waitForFunction(() => window.tarn.failed, {timeout: 10000})
      .then((h) => h.jsonValue(), () => '');
  check(/could not load \(tarn\.data: 404/.test(said), `a missing file is said on the page (${said})`);
  await missing.close();

  // A browser with no sound at all: the program runs, and the page says there is none.
  const mute = await browser.newPage();
  await mute.evaluateOnNewDocument(() => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  });
  await mute.goto(base);
  await mute.waitForFunction(() => window.tarn && window.tarn.frames > 0, {timeout: 20000});
  const hint = await mute.$eval('#hint', (h) => h.style.opacity === '1' && h.textContent);
  check(/^no sound: /.test(hint || '') && await waitForShot(mute, 'title'),
        `without Web Audio the title comes and the page says ${hint}`);
  await mute.close();

  const local = await browser.newPage();
  await local.goto(`file://${www}/index.html`);
  const text = await local.$eval('#status', (s) => getComputedStyle(s).display !== 'none' && s.textContent);
  check(/serve this folder with any web server, e\.g\. python3 -m http\.server/i.test(text || ''),
        `from a file the page says to serve it (${text})`);
  await local.close();
}

// A phone: the key bar under the picture, taps, swipes, to a logo and back.
async function touchWalk() {
  const page = await browser.newPage();
  page.on('pageerror', (e) => check(false, `no error in the phone page (${e.message || e})`));
  await page.emulate(KnownDevices['Pixel 5']);
  const cdp = await page.createCDPSession();
  await page.goto(base);
  await page.waitForFunction(() => window.tarn && window.tarn.frames > 0, {timeout: 20000});
  check(await waitForShot(page, 'title'), 'the phone shows the title');
  const [canvas, bar] = await page.evaluate(() => [
    document.getElementById('screen').getBoundingClientRect().toJSON(),
    document.getElementById('keys').getBoundingClientRect().toJSON(),
  ]);
  check(Math.abs(canvas.width / canvas.height - 4 / 3) < 0.01 && bar.height > 0 &&
            bar.top >= canvas.bottom - 0.5,
        `the canvas keeps 4:3 (${canvas.width} x ${canvas.height}) and the key bar lies under it`);
  if (shotsDir) await page.screenshot({path: path.join(shotsDir, 'phone.png')});

  const at = (col, row) => ({x: canvas.x + ((col * 8 + 4) * canvas.width) / 640,
                             y: canvas.y + ((row * 16 + 8) * canvas.height) / 400});
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, id) => ({x: Math.round(p.x), y: Math.round(p.y), id}))});
  const tap = async (p) => {
    await touch('touchStart', [p]);
    await touch('touchEnd', []);
  };
  // One finger or two, from `from` by `rows` rows down (and `cols` columns right), in steps.
  const swipe = async (from, rows, fingers = 1, cols = 0) => {
    const points = (d) => [...Array(fingers).keys()].map((i) => ({
      x: from.x + i * 60 + (d * cols * canvas.width) / (80 * (rows || 1)),
      y: from.y + (d * canvas.height) / 25,
    }));
    await touch('touchStart', points(0));
    for (let i = 1; i <= 8; ++i) {
      await touch('touchMove', points((rows * i) / 8));
      await new Promise((r) => setTimeout(r, 16));
    }
    await touch('touchEnd', []);
  };
  const keyBar = async (code) => {
    const b = await page.$eval(`#keys [data-code="${code}"]`, (e) => e.getBoundingClientRect().toJSON());
    await tap({x: b.x + b.width / 2, y: b.y + b.height / 2});
  };
  const snap = () => page.evaluate(() => window.tarn.frame.toDataURL());
  const settled = async () => {
    // The same frame twice, a little apart: the wipe or dissolve is over.
    let last = await snap();
    for (let i = 0; i < 60; ++i) {
      await new Promise((r) => setTimeout(r, 250));
      const now = await snap();
      if (now === last) return now;
      last = now;
    }
    return last;
  };

  await keyBar('Enter');
  check(await waitForShot(page, 'menu'), 'Enter on the key bar leaves the title');
  const menu = await settled();
  // Dragging up two rows moves the bar down two, as two Down keys (to the logos).
  await swipe(at(40, 20), -2);
  check(await settled() !== menu, 'a vertical swipe moves the bar');
  // A tap on the entry opens the chooser, one on a name its logo.
  await tap(at(40, 15));
  await settled();
  await tap(at(...kLogoCell));
  check(await waitForShot(page, 'logo'), 'taps open the logos and show the logo named');
  const logo = await settled();
  await swipe(at(40, 12), -8, 2);
  const next = await settled();
  check(next !== logo, 'a two-finger swipe up pages to the next logo');
  await swipe(at(40, 4), 8, 2);
  check(await settled() === logo, 'and one down pages back');
  await swipe(at(60, 12), 0.01, 1, -30);
  check(await settled() === next, 'a swipe to the left pages on');
  await swipe(at(20, 12), 0.01, 1, 30);
  check(await settled() === logo, 'and one to the right back');
  await keyBar('Escape');
  check(await waitForShot(page, 'back'), 'Esc on the key bar goes back to the chooser');
  await page.close();
}

try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => check(false, `no error in the page (${e.message || e})`));
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn') console.log(`  page: ${m.text()}`);
  });
  await page.setViewport(kViewport);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  // What crosses the wire for the page's own files, and how each was sent.
  const sent = new Map();
  await cdp.send('Network.enable');
  cdp.on('Network.responseReceived', (e) => {
    const name = new URL(e.response.url).pathname.slice(1) || 'index.html';
    const h = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
    sent.set(e.requestId, {name, type: h['content-type'], encoding: h['content-encoding'], bytes: 0});
  });
  cdp.on('Network.loadingFinished', (e) => {
    if (sent.has(e.requestId)) sent.get(e.requestId).bytes = e.encodedDataLength;
  });
  // Headless chromium starts sound without a gesture; a visitor's browser holds it until one.
  await page.evaluateOnNewDocument(() => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(options) {
        super(options);
        this.suspend();
      }
    };
  });
  await page.goto(base);
  await page.waitForFunction(() => window.tarn.frames > 0, {timeout: 20000});
  {
    const files = [...sent.values()].filter((f) => !f.name.startsWith('expected/'));
    const wasm = files.find((f) => f.name === 'tarn.wasm');
    const total = files.reduce((n, f) => n + f.bytes, 0);
    console.log(`  sent: ${files.map((f) => `${f.name} ${f.bytes}`).join(', ')}`);
    check(wasm && wasm.encoding === 'gzip' && wasm.type === 'application/wasm',
          'the program is sent gzip-compressed as application/wasm');
    check(total > 0 && total <= 650 * 1024, `the page arrives in ${total} bytes (at most 650 KB)`);
    check(await page.evaluate(() => document.title) === 'tarn — a text-mode art pack of 1996' &&
              await page.evaluate(async () => (await fetch('favicon.svg')).ok),
          'the page has its title and its icon');
    const [hint, shown] = await page.evaluate(() => {
      const h = document.getElementById('hint');
      return [`${h.textContent} (sound ${window.tarn.audio.state})`, h.style.opacity];
    });
    check(hint.startsWith('click or press a key for sound') && shown === '1',
          `before a gesture the page says how to get sound (${hint})`);
  }

  let soundChecked = false;
  for (const step of steps) {
    if (step.browser) await step.browser(page);
    if (!soundChecked && step.browser) {
      // The first key started the audio context; the analyser on the output hears the tune.
      const heard = await page
          .waitForFunction(() => {
            const a = window.tarn.analyser;
            const buf = new Float32Array(a.fftSize);
            a.getFloatTimeDomainData(buf);
            return buf.some((v) => Math.abs(v) > 0.01);
          }, {timeout: 10000, polling: 100})
          .then(() => true, () => false);
      check(heard, 'music plays after the first key');
      const [queuedMs, hint] = await page.evaluate(() => [
        (1000 * window.tarn.audioQueued) / window.tarn.audio.sampleRate,
        document.getElementById('hint').style.opacity,
      ]);
      check(queuedMs > 0 && queuedMs <= 100, `the music runs ${queuedMs.toFixed(0)} ms ahead of what is heard`);
      check(hint === '0', 'the sound line is gone once sound plays');
      await new Promise((r) => setTimeout(r, 2000));
      check(await page.evaluate(() => {
        const buf = new Float32Array(window.tarn.analyser.fftSize);
        window.tarn.analyser.getFloatTimeDomainData(buf);
        return buf.some((v) => Math.abs(v) > 0.01);
      }), 'and still plays two seconds on');
      soundChecked = true;
    }
    if (step.shot === 'end') {
      await page.waitForFunction(() => window.tarn.ended, {timeout: 20000});
      const text = await page.evaluate(() => document.getElementById('end').textContent);
      const expected = fs.readFileSync(path.join(expectedDir, 'end.txt'), 'utf8').split('\n');
      check(text.split('\n').slice(0, 25).join('\n') === expected.slice(0, 25).join('\n'),
            'the end screen is the text DOS left on the display');
      check(await page.evaluate(() => window.tarn.exitCode) === 0, 'the program ended with 0');

      // The full-screen button asks the browser for full screen.
      await page.evaluate(() => {
        const real = Element.prototype.requestFullscreen;
        Element.prototype.requestFullscreen = function() {
          window.tarn.fullscreenAsked = this === document.documentElement;
          return real.call(this).catch(() => {});
        };
      });
      await page.click('#full');
      check(await page.evaluate(() => window.tarn.fullscreenAsked === true),
            'the full-screen button requests full screen');
      if (await page.evaluate(() => !!document.fullscreenElement)) {
        await page.evaluate(() => document.exitFullscreen());
      }
    } else if (step.shot) {
      check(await waitForShot(page, step.shot), `the ${step.shot} is the headless host's picture`);
    }
    if (step.shot === 'title') {
      // Ctrl+F5: the picture as a PNG download.
      await page.keyboard.down('Control');
      await page.keyboard.press('F5');
      await page.keyboard.up('Control');
      const png = await waitForFile(() => fs.readdirSync(downloads).find(
          (f) => /^tarn-\d{4}-\d\d-\d\d-\d{6}\.png$/.test(f)));
      check(png !== undefined && await page.evaluate(samePixels,
                                                     `${base}downloads/${png}`,
                                                     `${base}expected/title.png`),
            `Ctrl+F5 downloads the picture as ${png}`);
      check(await page.evaluate(() => document.getElementById('notice').textContent) ===
                `saved ${png}`,
            'and says so as S does');

      await page.evaluate(() => {
        window.tarn.keysSeen = [];
        // After the page's own listener on the document: whether it took the key.
        window.addEventListener('keydown', (e) => {
          if (!['Control', 'Shift', 'Alt', 'Meta'].includes(e.key)) {
            window.tarn.keysSeen.push({code: e.code, prevented: e.defaultPrevented});
          }
        });
      });
      for (const combo of kBrowserKeys) await pressCombo(page, combo);
      const seen = await page.evaluate(() => window.tarn.keysSeen);
      const taken = kBrowserKeys.filter((k, i) => !seen[i] || seen[i].prevented);
      check(seen.length === kBrowserKeys.length && taken.length === 0,
            `the browser's own keys are left to it (taken: ${taken.join(' ') || 'none'})`);
      await new Promise((r) => setTimeout(r, 300));
      check(await waitForShot(page, 'title', 1000), 'the program saw none of them');
    }
    if (step.shot === 'menu') {
      const last = await page.evaluate(() => window.tarn.keysSeen.at(-1));
      check(last && last.code === 'Enter' && last.prevented, 'the page takes the program\'s keys');
      await idleChecks(page);
    }
  }

  // The saved logo arrives as a download under its table name with the stored bytes.
  const name = savedLogos[0];
  const file = path.join(downloads, name);
  await waitForFile(() => fs.existsSync(file) || undefined);
  check(fs.existsSync(file) && Buffer.compare(fs.readFileSync(file),
                                              fs.readFileSync(path.join(work, name))) === 0,
        `S downloads ${name} with the logo's bytes`);

  // Run again: the page starts anew, at the title.
  check(await page.$eval('#again', (b) => b.offsetParent !== null), 'the end screen offers to run again');
  await page.click('#again');
  await page.waitForFunction(() => window.tarn && window.tarn.frames > 0, {timeout: 20000});
  check(await waitForShot(page, 'title'), 'run again shows the title');
  await page.close();

  await checkPackPage(
      {browser, base, work, tarnExe, expectedDir, downloads, viewport: kViewport, check, waitForShot});
  await webglPass();
  await loadingChecks();
  await touchWalk();
} finally {
  await browser.close();
  server.kill();
}

if (failures.length > 0) {
  console.log(`browser test: ${failures.length} failed (files in ${work})`);
  process.exit(1);
}
fs.rmSync(work, {recursive: true, force: true});
console.log('browser test: all passed');
