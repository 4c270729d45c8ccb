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

const kPack = [
  ['FILE_ID.DIZ', 'a pack the page was given\r\n', 0],
  ['LOGO.ANS', '\x1b[1;33m' + '\xdb\xdb\xb1\xb0 tarn '.repeat(40) + '\x1b[0m\r\n'],
  ['ART/', '', 0],
  ['ART/DEEP.ASC', 'deep inside the pack\r\n'.repeat(20)],
];

export async function checkPackPage({browser, base, work, tarnExe, expectedDir, viewport, check,
                                     waitForShot}) {
  const zipPath = path.join(work, 'pack.zip');
  fs.writeFileSync(zipPath, makeZip(kPack));
  const out = path.join(work, 'pack-expected');
  fs.writeFileSync(path.join(work, 'pack-walk.txt'),
                   'idle\nshot pack-cover\nkey Esc\nidle\nshot pack-menu\n');
  // The run ends at the script's end, with the browser still open (exit code 3).
  const run = spawnSync(path.resolve(tarnExe),
                        ['--headless', '--script', 'pack-walk.txt', '--out', out, 'pack.zip'],
                        {cwd: work, env: {...process.env, TZ: 'UTC'}, encoding: 'utf8'});
  for (const shot of ['pack-cover', 'pack-menu']) {
    if (!fs.existsSync(path.join(out, `${shot}.png`))) {
      throw new Error(`the headless run of the pack took no shot ${shot}: ${run.stderr}`);
    }
    fs.copyFileSync(path.join(out, `${shot}.png`), path.join(expectedDir, `${shot}.png`));
  }

  const page = await browser.newPage();
  page.on('pageerror', (e) => check(false, `no error in the page with a pack (${e.message || e})`));
  await page.setViewport(viewport);
  await page.goto(base);
  await page.waitForFunction(() => window.tarn && window.tarn.frames > 0, {timeout: 20000});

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
  const notZip = await page.evaluate(
      () => window.tarn.readZip(new Uint8Array(100).buffer).then(() => 'read', (e) => e.message));
  check(notZip === 'not a zip', `bytes that are no zip say so (${notZip})`);

  const input = await page.$('#pack-input');
  check(input !== null, 'the page has its pack button');
  await input.uploadFile(zipPath);
  await page.waitForFunction(() => window.tarn.pack, {timeout: 10000});
  const entries = await page.evaluate(() => window.tarn.pack.entries);
  check(JSON.stringify(entries) === JSON.stringify(['FILE_ID.DIZ', 'LOGO.ANS', 'ART/',
                                                    'ART\\DEEP.ASC']),
        `the picked zip's files are the drive's entries (${JSON.stringify(entries)})`);
  check(await waitForShot(page, 'pack-cover'),
        "the pack's cover is the headless host's cover of the same zip");
  await page.keyboard.press('Escape');
  check(await waitForShot(page, 'pack-menu'),
        "the pack's menu is the headless host's menu of the same zip");
  const png = await page.evaluate(() => window.tarn.frame.toDataURL());
  fs.writeFileSync(path.join(work, 'pack-menu-page.png'),
                   Buffer.from(png.slice(png.indexOf(',') + 1), 'base64'));
  await page.close();
}
