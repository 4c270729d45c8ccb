// The page takes a pack: a zip made here, picked with the page's button, arrives as the drive's
// entries and shows the pack browser's cover and menu, pixel for pixel the headless host's of
// the same zip. The page's zip reader also refuses what it cannot read, an entry at a time.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const b of bytes) {
    crc ^= b;
    for (let k = 0; k < 8; k++) crc = crc & 1 ? 0xEDB88320 ^ (crc >>> 1) : crc >>> 1;
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// A zip of [name, bytes, method (0 stored, 8 deflate, or any other number, written stored)];
// `badCrc` names an entry written with a wrong CRC.
export function makeZip(entries, {badCrc} = {}) {
  const locals = [], central = [];
  let offset = 0;
  const date = ((1996 - 1980) << 9) | (1 << 5) | 1, time = 12 << 11;
  for (const [name, text, method = 8] of entries) {
    const raw = Buffer.from(text, 'latin1');
    const data = method === 8 ? zlib.deflateRawSync(raw) : raw;
    const nameBytes = Buffer.from(name, 'latin1');
    const crc = name === badCrc ? crc32(raw) ^ 1 : crc32(raw);
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(20, 4);
    head.writeUInt16LE(method, 8);
    head.writeUInt16LE(time, 10);
    head.writeUInt16LE(date, 12);
    head.writeUInt32LE(crc >>> 0, 14);
    head.writeUInt32LE(data.length, 18);
    head.writeUInt32LE(raw.length, 22);
    head.writeUInt16LE(nameBytes.length, 26);
    const dir = Buffer.alloc(46);
    dir.writeUInt32LE(0x02014b50, 0);
    dir.writeUInt16LE(20, 4);
    dir.writeUInt16LE(20, 6);
    head.copy(dir, 8, 6, 30);  // flags to name length: the same as the local header's
    dir.writeUInt32LE(offset, 42);
    locals.push(head, nameBytes, data);
    central.push(dir, nameBytes);
    offset += 30 + nameBytes.length + data.length;
  }
  const dirBytes = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dirBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, dirBytes, end]);
}

// Zips inside zips, four deep below the pack: the fourth archive down stays a file, as on the
// native drive.
// A name that climbs out of its zip is left out, as the native drive leaves it out.
const kNested = makeZip([['IN.ANS', '\x1b[1;36minside the inner zip\x1b[0m\r\n'],
                         ['../ESCAPED.ASC', 'out of the inner zip\r\n'],
                         ['SECOND.ZIP', makeZip([['THIRD.ZIP', makeZip([
                           ['FOURTH.ZIP', makeZip([['LAST.ASC', 'five archives down\r\n']]), 0]])]]), 0]]);
const kPack = [
  ['FILE_ID.DIZ', 'a pack the page was given\r\n', 0],
  ['LOGO.ANS', '\x1b[1;33m' + '\xdb\xdb\xb1\xb0 tarn '.repeat(40) + '\x1b[0m\r\n'],
  ['ART/', '', 0],
  ['ART/DEEP.ASC', 'deep inside the pack\r\n'.repeat(20)],
  ['INNER.ZIP', kNested],
];

// The same walk in the headless host (keys as its script names them) and in the page (as
// puppeteer does); each step ends at a shot, NAME-SHOT among the expected pictures.
const kKeys = {Esc: 'Escape', Down: 'ArrowDown', Enter: 'Enter', End: 'End', Home: 'Home', s: 'KeyS'};
const kZipWalk = [
  {shot: 'cover'},
  {keys: ['Esc'], shot: 'menu'},
  {keys: ['End'], shot: 'menu-logo'},
  {keys: ['Enter'], shot: 'logo'},
  {keys: ['s'], shot: 'logo-saved'},
  {keys: ['Esc'], shot: 'menu-back'},
  {keys: ['Home', 'Down'], shot: 'menu-inner'},
  {keys: ['Enter'], shot: 'inner'},
  {keys: ['Enter'], shot: 'second'},
  {keys: ['Enter'], shot: 'deepest'},
];
const kFolderWalk = [
  {shot: 'cover'},
  {keys: ['Esc'], shot: 'menu'},
  {keys: ['Home', 'Down', 'Enter'], shot: 'inner'},
];

// Runs the headless host on `pack` (a path in `work`) through `walk`; its shots go among the
// expected ones as NAME-SHOT.png.
function headlessWalk({work, tarnExe, expectedDir}, pack, name, walk) {
  const out = path.join(work, `${name}-expected`);
  const script = walk.map((s) => [...(s.keys || []).map((k) => `key ${k}`), 'idle',
                                  `shot ${s.shot}`].join('\n')).join('\n') + '\n';
  fs.writeFileSync(path.join(work, `${name}-walk.txt`), script);
  // The run ends at the script's end, with the browser still open (exit code 3).
  const run = spawnSync(path.resolve(tarnExe),
                        ['--headless', '--script', `${name}-walk.txt`, '--out', out, pack],
                        {cwd: work, env: {...process.env, TZ: 'UTC'}, encoding: 'utf8'});
  for (const {shot} of walk) {
    if (!fs.existsSync(path.join(out, `${shot}.png`))) {
      throw new Error(`the headless run of ${pack} took no shot ${shot}: ${run.stderr}`);
    }
    fs.copyFileSync(path.join(out, `${shot}.png`), path.join(expectedDir, `${name}-${shot}.png`));
  }
}

// The same walk in the page, each step's picture the headless host's.
async function pageWalk(page, name, walk, {check, waitForShot}, what) {
  for (const step of walk) {
    for (const k of step.keys || []) await page.keyboard.press(kKeys[k]);
    if (!await waitForShot(page, `${name}-${step.shot}`)) {
      check(false, `${what}: the ${step.shot} is the headless host's picture`);
      return false;
    }
  }
  check(true, `${what}: every step of the walk is the headless host's picture`);
  return true;
}

// In the page: whether two PNG files decode to the same pixels.
export async function samePixels(a, b) {
  const pixels = async (u) => {
    const img = new Image();
    img.src = u;
    await img.decode();
    const c = document.createElement('canvas');
    [c.width, c.height] = [img.width, img.height];
    c.getContext('2d').drawImage(img, 0, 0);
    return [img.width, img.height, ...c.getContext('2d').getImageData(0, 0, c.width, c.height).data];
  };
  const [x, y] = [await pixels(a), await pixels(b)];
  return x.length === y.length && x.every((v, i) => v === y[i]);
}

const kZipEntries = [
  'FILE_ID.DIZ', 'LOGO.ANS', 'ART/', 'ART\\DEEP.ASC', 'INNER.ZIP/', 'INNER.ZIP\\IN.ANS',
  'INNER.ZIP\\SECOND.ZIP/', 'INNER.ZIP\\SECOND.ZIP\\THIRD.ZIP/',
  'INNER.ZIP\\SECOND.ZIP\\THIRD.ZIP\\FOURTH.ZIP',
];

async function openPage(browser, base, viewport, check, what) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => check(false, `no error in the page ${what} (${e.message || e})`));
  await page.setViewport(viewport);
  await page.goto(base);
  await page.waitForFunction(() => window.tarn && window.tarn.frames > 0, {timeout: 20000});
  return page;
}

async function picked(page, input, file) {
  await page.evaluate(() => { window.tarn.pack = null; });
  await (await page.$(input)).uploadFile(file);
  await page.waitForFunction(() => window.tarn.pack, {timeout: 10000});
  return page.evaluate(() => window.tarn.pack);
}

export async function checkPackPage(context) {
  const {browser, base, work, expectedDir, downloads, viewport, check, waitForShot} = context;
  fs.writeFileSync(path.join(work, 'pack.zip'), makeZip(kPack));
  headlessWalk(context, 'pack.zip', 'pack', kZipWalk);
  const saved = path.join(work, 'LOGO.png');
  if (!fs.existsSync(saved)) throw new Error('the headless run of pack.zip saved no LOGO.png');
  fs.copyFileSync(saved, path.join(expectedDir, 'pack-LOGO.png'));
  // The same pack as a folder, its inner zip a file in it.
  const folder = path.join(work, 'packdir');
  for (const [name, bytes] of kPack) {
    if (name.endsWith('/')) continue;
    fs.mkdirSync(path.dirname(path.join(folder, name)), {recursive: true});
    fs.writeFileSync(path.join(folder, name), Buffer.from(bytes, 'latin1'));
  }
  headlessWalk(context, 'packdir', 'folder', kFolderWalk);

  const page = await openPage(browser, base, viewport, check, 'with a pack');
  // What the reader refuses, and why, without stopping at it.
  const refused = await page.evaluate(async (bytes) => {
    const zip = await window.tarn.readZip(new Uint8Array(bytes).buffer);
    return {files: zip.files.map((f) => new TextDecoder().decode(f.path)), refused: zip.refused};
  }, [...makeZip([['OK.ANS', 'fine'], ['BZ.ANS', 'bzip2', 12], ['BAD.ANS', 'bad']],
                 {badCrc: 'BAD.ANS'})]);
  check(JSON.stringify(refused) === JSON.stringify({
    files: ['OK.ANS'],
    refused: ['BZ.ANS: packed with method 12', 'BAD.ANS: broken: its CRC does not match'],
  }), `the page's zip reader refuses other methods and bad CRCs (${JSON.stringify(refused)})`);
  // A whole pack's limits, here made small: what comes past them is left out, and said.
  const limited = await page.evaluate(async (bytes, budgets) => {
    const out = [];
    for (const budget of budgets) out.push((await window.tarn.readZip(new Uint8Array(bytes), budget)).refused);
    return out;
  }, [...makeZip([['A.ANS', 'a'], ['B.ANS', 'bb'], ['C.ANS', 'ccc']])],
      [{entries: 2, bytes: 100}, {entries: 10, bytes: 2}]);
  check(JSON.stringify(limited) === JSON.stringify([
    ['C.ANS: past the page\'s limit of 100,000 entries a pack'],
    ['B.ANS: past the page\'s limit of 512 MB a pack', 'C.ANS: past the page\'s limit of 512 MB a pack'],
  ]), `the page's limits for a whole pack leave out what comes past them (${JSON.stringify(limited)})`);
  const notZip = await page.evaluate(
      () => window.tarn.readZip(new Uint8Array(100).buffer).then(() => 'read', (e) => e.message));
  check(notZip === 'not a zip', `bytes that are no zip say so (${notZip})`);

  // A zip picked while the built-in program runs: the pack browser on its files, its zips
  // inside opened as folders; S saves the piece as the headless host does.
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  const zip = await picked(page, '#pack-input', path.join(work, 'pack.zip'));
  check(JSON.stringify(zip.refused) === JSON.stringify(['INNER.ZIP/../ESCAPED.ASC: climbs out of its zip']),
        `a name climbing out of its zip is left out (${JSON.stringify(zip.refused)})`);
  check(JSON.stringify(zip.entries) === JSON.stringify(kZipEntries),
        `the picked zip's files are the drive's entries, its zips inside as folders ` +
        `(${JSON.stringify(zip.entries)})`);
  await pageWalk(page, 'pack', kZipWalk, context, 'a picked zip');
  const png = path.join(downloads, 'LOGO.png');
  const arrived = await new Promise((resolve) => {
    const started = Date.now();
    const poll = () => fs.existsSync(png) ? resolve(true) :
        Date.now() - started > 10000 ? resolve(false) : setTimeout(poll, 100);
    poll();
  });
  check(arrived && await page.evaluate(samePixels, `${base}downloads/LOGO.png`,
                                       `${base}expected/pack-LOGO.png`),
        'S downloads the piece as LOGO.png, pixel for pixel the headless host\'s');
  await page.close();

  // A folder picked: its subfolders stay folders, and its zip opens as one.
  const picker = await openPage(browser, base, viewport, check, 'with a folder');
  const dir = await picked(picker, '#folder-input', folder);
  const folderEntries = ['ART/', 'ART\\DEEP.ASC', 'FILE_ID.DIZ', 'INNER.ZIP/', 'INNER.ZIP\\IN.ANS',
                         'INNER.ZIP\\SECOND.ZIP/', 'INNER.ZIP\\SECOND.ZIP\\THIRD.ZIP/',
                         'INNER.ZIP\\SECOND.ZIP\\THIRD.ZIP\\FOURTH.ZIP/',
                         'INNER.ZIP\\SECOND.ZIP\\THIRD.ZIP\\FOURTH.ZIP\\LAST.ASC', 'LOGO.ANS'];
  check(dir.title === 'packdir' && JSON.stringify([...dir.entries].sort()) === JSON.stringify(folderEntries),
        `the picked folder's files are the drive's entries (${dir.title}: ${JSON.stringify(dir.entries)})`);
  await pageWalk(picker, 'folder', kFolderWalk, context, 'a picked folder');
  // The pickers go while the pointer rests, so the picture's bottom line shows under them, and
  // come back when it moves.
  const at = await picker.evaluate(() => {
    const r = document.getElementById('folder-button').getBoundingClientRect();
    return {x: r.x + r.width / 2, y: r.y + r.height / 2};
  });
  const under = () => picker.evaluate(({x, y}) => {
    const e = document.elementFromPoint(x, y);
    return e ? e.id || e.tagName : '';
  }, at);
  await picker.mouse.move(at.x - 300, at.y - 300);
  await new Promise((resolve) => setTimeout(resolve, 3600));
  const resting = await under();
  await picker.mouse.move(at.x, at.y);
  const moved = await under();
  check(resting === 'screen' && moved === 'folder-button',
        `the pickers go while the pointer rests and come back when it moves (${resting}, ${moved})`);
  await picker.close();

  // After the built-in program ended, a pack opens without a reload.
  const ended = await openPage(browser, base, viewport, check, 'after the end');
  await ended.keyboard.press('Enter');
  await waitForShot(ended, 'menu');
  await ended.keyboard.press('Escape');
  await ended.waitForFunction(() => window.tarn.ended, {timeout: 20000});
  await picked(ended, '#pack-input', path.join(work, 'pack.zip'));
  check(await waitForShot(ended, 'pack-cover') &&
            await ended.evaluate(() => !window.tarn.ended && !document.body.classList.contains('ended')),
        'a zip picked after the program ended shows its cover, without a reload');
  await ended.keyboard.press('Escape');
  check(await waitForShot(ended, 'pack-menu'), 'and the pack browser takes its keys');
  await ended.close();
}
