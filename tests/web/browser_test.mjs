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

import {checkPackPage} from './pack_page.mjs';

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

try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => check(false, `no error in the page (${e.message || e})`));
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn') console.log(`  page: ${m.text()}`);
  });
  await page.setViewport(kViewport);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await page.goto(base);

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
      const png = await waitForFile(() => fs.readdirSync(downloads).find(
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
      }, `${base}downloads/${png}`, `${base}expected/title.png`),
            `Ctrl+F5 downloads the picture as ${png}`);
    }
  }

  // The saved logo arrives as a download under its table name with the stored bytes.
  const name = savedLogos[0];
  const file = path.join(downloads, name);
  await waitForFile(() => fs.existsSync(file) || undefined);
  check(fs.existsSync(file) && Buffer.compare(fs.readFileSync(file),
                                              fs.readFileSync(path.join(work, name))) === 0,
        `S downloads ${name} with the logo's bytes`);

  await checkPackPage(
      {browser, base, work, tarnExe, expectedDir, viewport: kViewport, check, waitForShot});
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
