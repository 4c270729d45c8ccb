// The CPU the page costs over all of Chromium's processes (browser, renderer, GPU, utility):
// utime + stime from /proc for 10 s, with the main menu idle and then while paging through the
// first document (PgDn or PgUp every 250 ms), at 1024 x 768. Also says which WebGL renderer
// the browser gave the page (on a machine without a GPU: SwiftShader, on the CPU).
//
//   node bench/web/cpu.mjs [SITE_DIR] [QUERY]   (after scripts/web --build; tests/web's npm set-up)
//
// QUERY is added to the page's address, e.g. "?canvas=2d" for the 2-D canvas.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const {default: puppeteer} = await import(
    path.join(here, '../../tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'));
const site = path.resolve(process.argv[2] || path.join(here, '../../build-web/site'));
const query = process.argv[3] || '';
const kSeconds = 10;

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
const server = http.createServer((req, res) => {
  const file = path.join(site, path.normalize(new URL(req.url, 'http://x').pathname.slice(1) || 'index.html'));
  if (!file.startsWith(site) || !fs.existsSync(file)) return res.writeHead(404).end();
  res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--mute-audio', ...(process.env.CHROMIUM_ARGS || '').split(' ').filter(Boolean)],
});

// Every process under the browser's, by parent links in /proc.
function chromiumTicks() {
  const root = browser.process().pid;
  const parent = new Map(), ticks = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;  // gone meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent.set(Number(name), Number(fields[1]));
    ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));  // utime, stime
  }
  let total = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p)) {
      if (p === root) {
        total += t;
        break;
      }
    }
  }
  return total;
}

async function measure(page, what, act) {
  const frames0 = await page.evaluate(() => window.tarn.frames);
  const t0 = chromiumTicks(), w0 = performance.now();
  const end = w0 + kSeconds * 1000;
  await act(end);
  const t1 = chromiumTicks(), w1 = performance.now();
  const frames = (await page.evaluate(() => window.tarn.frames)) - frames0;
  const percent = (100 * (t1 - t0) / 100) / ((w1 - w0) / 1000);  // ticks are 1/100 s
  console.log(`${what}: ${percent.toFixed(1)}% of a core over all Chromium processes ` +
              `(${((w1 - w0) / 1000).toFixed(1)} s, ${frames} frames drawn)`);
}

try {
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  await page.goto(`http://127.0.0.1:${server.address().port}/${query}`);
  await page.waitForFunction(() => window.tarn && window.tarn.frames > 0, {timeout: 20000});
  const renderer = await page.evaluate(() => {
    const t = window.tarn;
    if (!t.webgl) return '2-D canvas';
    const gl = t.webgl.gl;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    return 'WebGL: ' + (info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER));
  });
  console.log(`drawing with ${renderer}`);
  await new Promise((r) => setTimeout(r, 2000));
  await page.keyboard.press('Space');  // past the title
  await new Promise((r) => setTimeout(r, 3000));  // the dissolve is over; the menu waits
  await measure(page, 'idle menu', (end) => new Promise((r) => setTimeout(r, end - performance.now())));
  await page.keyboard.press('Enter');  // the first document
  await new Promise((r) => setTimeout(r, 3000));
  await measure(page, 'paging', async (end) => {
    for (let i = 0; performance.now() < end; ++i) {
      await page.keyboard.press(i % 10 < 5 ? 'PageDown' : 'PageUp');
      await new Promise((r) => setTimeout(r, 250));
    }
  });
} finally {
  await browser.close();
  server.close();
}
