// The page's budgets, measured in Debian's chromium (headless): the size of the web folder, raw
// and gzip-compressed; the time from the start of loading to the title's first frame; and the
// CPU the page uses while the main menu waits, from Chromium's own task metrics.
//
//   node bench/web/page.mjs [SITE_DIR]      (after scripts/web --build; needs tests/web's npm set-up)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const {default: puppeteer} = await import(
    path.join(here, '../../tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'));
const site = path.resolve(process.argv[2] || path.join(here, '../../build-web/site'));

let raw = 0, gzip = 0;
for (const f of fs.readdirSync(site)) {
  const bytes = fs.readFileSync(path.join(site, f));
  raw += bytes.length;
  gzip += zlib.gzipSync(bytes, {level: 9}).length;
}
console.log(`folder: ${(raw / 1024).toFixed(0)} KiB raw, ${(gzip / 1024).toFixed(0)} KiB gzip`);

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
const server = http.createServer((req, res) => {
  const file = path.join(site, path.normalize(new URL(req.url, 'http://x').pathname.slice(1) || 'index.html'));
  if (!file.startsWith(site) || !fs.existsSync(file)) return res.writeHead(404).end();
  res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                        headless: true, args: ['--no-sandbox', '--mute-audio']});
try {
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  const titles = [];
  for (let i = 0; i < 5; ++i) {
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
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
  const a = await metric();
  await new Promise((r) => setTimeout(r, 10000));
  const b = await metric();
  const span = b.at - a.at;
  console.log(`idle menu: main thread busy ${(100 * (b.task - a.task) / span).toFixed(1)}% ` +
              `(script ${(100 * (b.script - a.script) / span).toFixed(1)}%) over ${span.toFixed(1)} s`);
} finally {
  await browser.close();
  server.close();
}
