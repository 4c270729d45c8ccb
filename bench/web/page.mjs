// The page's budgets, measured in Debian's chromium (headless): the size of the web folder, raw
// and as the project's server sends it (its .gz copies); the time from the start of loading to
// the title; and the CPU the page uses while the main menu waits, from Chromium's own task
// metrics and from /proc over all of Chromium's processes.
//
//   node bench/web/page.mjs [SITE_DIR]      (after scripts/web --build; needs tests/web's npm set-up)
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const {default: puppeteer} = await import(
    path.join(here, '../../tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'));
const site = path.resolve(process.argv[2] || path.join(here, '../../build-web/site'));

let raw = 0, gzip = 0;
for (const f of fs.readdirSync(site)) {
  if (f.endsWith('.gz')) continue;
  const bytes = fs.readFileSync(path.join(site, f));
  raw += bytes.length;
  gzip += zlib.gzipSync(bytes, {level: 9}).length;
}
console.log(`folder: ${(raw / 1024).toFixed(0)} KiB raw, ${(gzip / 1024).toFixed(0)} KiB gzip`);

const server = spawn('python3', [path.join(here, '../../scripts/serve_web.py'), site, '--port', '0', '--quiet'],
                     {stdio: ['ignore', 'pipe', 'inherit']});
const base = await new Promise((resolve) => server.stdout.once('data', (l) => resolve(/(http:\S+)/.exec(String(l))[1])));

// Clock ticks of user and system time of a process and all below it.
const ticksBelow = (root) => {
  const parent = new Map();
  const ticks = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(+pid, +f[1]);
      ticks.set(+pid, +f[11] + +f[12]);
    } catch { /* gone meanwhile */ }
  }
  let sum = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p)) {
      if (p === root) { sum += t; break; }
    }
  }
  return sum;
};
const kTicksPerSecond = 100;  // USER_HZ on Linux

const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                        headless: true, args: ['--no-sandbox', '--mute-audio']});
try {
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  const titles = [];
  for (let i = 0; i < 5; ++i) {
    await page.goto(base);
    await page.waitForFunction(() => window.tarn && window.tarn.frames > 0, {timeout: 20000});
    // The title is the picture that then stays: the last of the frames drawn in the start.
    await new Promise((r) => setTimeout(r, 1500));
    const [first, title, rt] = await page.evaluate(
        () => [window.tarn.drawnMs[0], window.tarn.drawnMs.at(-1), window.tarn.runtimeMs]);
    console.log(`  runtime ready ${rt.toFixed(0)} ms, first frame ${first.toFixed(0)} ms, title ${title.toFixed(0)} ms`);
    titles.push(title);
  }
  titles.sort((a, b) => a - b);
  console.log(`title drawn after ${titles[2].toFixed(0)} ms (median of 5 loads; ` +
              `${titles[0].toFixed(0)} to ${titles[4].toFixed(0)})`);

  await page.keyboard.press('Enter');
  await new Promise((r) => setTimeout(r, 3000));  // the dissolve is over; the menu waits
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const metric = async () => {
    const {metrics} = await cdp.send('Performance.getMetrics');
    const get = (n) => metrics.find((m) => m.name === n).value;
    return {task: get('TaskDuration'), script: get('ScriptDuration'), at: get('Timestamp')};
  };
  const pid = browser.process().pid;
  const a = await metric();
  const ticksA = ticksBelow(pid), wallA = performance.now();
  await new Promise((r) => setTimeout(r, 10000));
  const b = await metric();
  const ticksB = ticksBelow(pid), wallB = performance.now();
  const span = b.at - a.at;
  console.log(`idle menu: main thread busy ${(100 * (b.task - a.task) / span).toFixed(1)}% ` +
              `(script ${(100 * (b.script - a.script) / span).toFixed(1)}%) over ${span.toFixed(1)} s`);
  const cpu = (100 * (ticksB - ticksA) / kTicksPerSecond) / ((wallB - wallA) / 1000);
  console.log(`idle menu: chromium's processes ${cpu.toFixed(1)}% of one core (/proc, ${((wallB - wallA) / 1000).toFixed(1)} s)`);

  // What crosses the wire for one load, as the server sends it.
  const cdp2 = await page.createCDPSession();
  await cdp2.send('Network.enable');
  await cdp2.send('Network.setCacheDisabled', {cacheDisabled: true});
  let sent = 0;
  cdp2.on('Network.loadingFinished', (e) => { sent += e.encodedDataLength; });
  await page.goto(base);
  await page.waitForFunction(() => window.tarn && window.tarn.frames > 0, {timeout: 20000});
  await new Promise((r) => setTimeout(r, 500));
  console.log(`one load transfers ${(sent / 1024).toFixed(0)} KiB`);
} finally {
  await browser.close();
  server.kill();
}
