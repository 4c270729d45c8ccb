// The page in a real browser: Debian's chromium, headless, driven over the DevTools protocol.
// The same input goes to the headless host, whose shots are the expected pictures: the page's
// frame must match each of them pixel for pixel (it is the same renderer). Also: sound after
// the first key, the saved logo's downloaded bytes, and the end screen's text.
//
//   node browser_test.mjs SITE_DIR NATIVE_TARN
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

const [siteArg, tarnExe] = process.argv.slice(2);
if (!siteArg || !tarnExe) {
  console.error('usage: node browser_test.mjs SITE_DIR NATIVE_TARN');
  process.exit(2);
}
const siteDir = path.resolve(siteArg);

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

const kViewport = {width: 1024, height: 768};  // 4:3, so the picture fills the canvas

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAIL'}: ${what}`);
  if (!ok) failures.push(what);
}

// The expected run.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarn-web-test-'));
const expectedDir = path.join(work, 'expected');
const script = steps.map((s) => s.script + (s.shot ? `\nshot ${s.shot}` : '')).join('\n') + '\n';
fs.writeFileSync(path.join(work, 'walk.txt'), script);
execFileSync(path.resolve(tarnExe), ['--headless', '--script', 'walk.txt', '--out', expectedDir],
             {cwd: work, stdio: 'inherit'});
const savedLogos = fs.readdirSync(work).filter((f) => f.endsWith('.ASC'));
if (savedLogos.length !== 1) throw new Error(`the headless run saved ${savedLogos}`);

const downloads = path.join(work, 'downloads');
fs.mkdirSync(downloads);

// The page, the expected shots and the downloads from one local server.
const kTypes = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://localhost');
  const [root, rel] = url.pathname.startsWith('/expected/') ?
      [expectedDir, url.pathname.slice('/expected/'.length)] :
      url.pathname.startsWith('/downloads/') ?
      [downloads, url.pathname.slice('/downloads/'.length)] :
      [siteDir, url.pathname.slice(1) || 'index.html'];
  const file = path.resolve(root, path.normalize(rel));
  if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file)) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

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

// Waits until the page's picture is the headless shot NAME; on a timeout, says how far off it is.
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
      const picture = t.readPicture();
      if (!picture) return false;
      t.lastDiffer = countDiffering(picture.data, t.expected.data);
      return t.lastDiffer === 0;
    }, {timeout, polling: 50}, url);
    return true;
  } catch (e) {
    const [differ, png] = await p.evaluate(() => {
      const t = window.tarn;
      const picture = t && t.readPicture();
      if (!picture) return [t && t.lastDiffer, null];
      const c = document.createElement('canvas');
      [c.width, c.height] = [picture.width, picture.height];
      c.getContext('2d').putImageData(picture, 0, 0);
      return [t.lastDiffer, c.toDataURL()];
    });
    console.log(`  ${name}: ${differ} pixels still differ; the page's picture is in ${name}-page.png`);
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

// The walk with the page drawing through `drawing`: 'webgl' (asked for even where the browser
// has it only in software, as here without a GPU), or '2d' as where WebGL is missing.
async function walk(drawing) {
  const into = path.join(downloads, drawing);
  fs.mkdirSync(into);
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(
      `window.countDiffering = ${countDiffering}; window.scaleReference = ${scaleReference};`);
  page.on('pageerror', (e) => check(false, `no error in the page (${e.message || e})`));
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn') console.log(`  page: ${m.text()}`);
  });
  await page.setViewport(kViewport);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: into});
  await page.goto(`${base}?canvas=${drawing}`);
  await page.waitForFunction(() => window.tarn && window.tarn.readPicture, {timeout: 20000});
  check(await page.evaluate(() => !!window.tarn.webgl) === (drawing === 'webgl'),
        `the page draws with ${drawing === 'webgl' ? 'WebGL2' : 'the 2-D canvas'}`);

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
      soundChecked = true;
    }
    if (step.shot === 'end') {
      await page.waitForFunction(() => window.tarn.ended, {timeout: 20000});
      const text = await page.evaluate(() => document.getElementById('end').textContent);
      const expected = fs.readFileSync(path.join(expectedDir, 'end.txt'), 'utf8').split('\n');
      check(text.split('\n').slice(0, 25).join('\n') === expected.slice(0, 25).join('\n'),
            'the end screen is the text DOS left on the display');
      check(await page.evaluate(() => window.tarn.exitCode) === 0, 'the program ended with 0');
    } else if (step.shot) {
      check(await waitForShot(page, step.shot), `the ${step.shot} is the headless host's picture`);
    }
    if (step.shot === 'title') {
      // Ctrl+F5: the picture as a PNG download.
      await page.keyboard.down('Control');
      await page.keyboard.press('F5');
      await page.keyboard.up('Control');
      const png = await waitForFile(() => fs.readdirSync(into).find(
          (f) => /^tarn-\d{4}-\d\d-\d\d-\d{6}\.png$/.test(f)));
      check(png !== undefined && await page.evaluate(async (a, b) => {
        const pixels = async (u) => {
          const img = new Image();
          img.src = u;
          await img.decode();
          const c = document.createElement('canvas');
          [c.width, c.height] = [img.width, img.height];
          c.getContext('2d').drawImage(img, 0, 0);
          return c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        };
        const [x, y] = [await pixels(a), await pixels(b)];
        return x.length === y.length && x.every((v, i) => v === y[i]);
      }, `${base}downloads/${drawing}/${png}`, `${base}expected/title.png`),
            `Ctrl+F5 downloads the picture as ${png}`);
      if (drawing === 'webgl') {
        // At 1024 x 768 sharp blends from 1 x; at 1600 x 1200 from 2 x.
        await checkScaling(page, kViewport);
        await checkScaling(page, {width: 1600, height: 1200});
        await page.setViewport(kViewport);
        // A lost context comes back with the picture.
        await page.evaluate(() => {
          const lose = window.tarn.webgl.gl.getExtension('WEBGL_lose_context');
          lose.loseContext();
          setTimeout(() => lose.restoreContext(), 200);
        });
        await new Promise((r) => setTimeout(r, 100));
        check(await page.evaluate(() => window.tarn.webgl.lost),
              'the page knows its WebGL context is lost');
        check(await waitForShot(page, 'title'), 'the title is drawn again once the context is back');
      }
    }
  }

  // The saved logo arrives as a download under its table name with the stored bytes.
  const name = savedLogos[0];
  const file = path.join(into, name);
  await waitForFile(() => fs.existsSync(file) || undefined);
  check(fs.existsSync(file) && Buffer.compare(fs.readFileSync(file),
                                              fs.readFileSync(path.join(work, name))) === 0,
        `S downloads ${name} with the logo's bytes`);
}

try {
  await walk('webgl');
  await walk('2d');
} finally {
  await browser.close();
  server.close();
}

if (failures.length > 0) {
  console.log(`browser test: ${failures.length} failed (files in ${work})`);
  process.exit(1);
}
fs.rmSync(work, {recursive: true, force: true});
console.log('browser test: all passed');
