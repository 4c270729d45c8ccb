// The page takes a pack: its buttons pick files or a .zip, or a folder, and files, folders or a
// .zip dropped on the page do the same, at any time (while a program runs, or after it ended).
// A zip is read here (the page has no libarchive): its central directory, then each entry,
// stored or deflated (through the browser's DecompressionStream), checked against its CRC. A
// zip inside the pack opens as a folder of its entries, as on the native drive, to four
// archives deep. The files then go to the program as its drive.
// What is refused, an entry at a time: encryption, methods other than stored and deflate,
// entries larger than 64 MB, entries whose bytes do not match their CRC, names that climb out
// of their zip, and whatever lies past the page's limits for a whole pack (100,000 entries,
// 512 MB unpacked, all of it held in memory); zip64 archives and archives split over disks are
// refused whole. What came and what was refused is on window.tarn.pack.
(function() {
  'use strict';
  // As the native drive's limits: an entry's size, and how deep archives open inside archives.
  var kMaxEntryBytes = 64 * 1024 * 1024;
  var kMaxNesting = 4;
  // A whole pack's, since the page unpacks every entry up front (the native drive opens an
  // entry when it is read): a zip of zips can otherwise multiply past any memory.
  var kMaxPackEntries = 100000;
  var kMaxPackBytes = 512 * 1024 * 1024;
  var t = window.tarn = window.tarn || {};

  var crcTable = null;
  function crc32(bytes) {
    if (!crcTable) {
      crcTable = new Uint32Array(256);
      for (var n = 0; n < 256; n++) {
        var c = n;
        for (var k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c >>> 0;
      }
    }
    var crc = 0xFFFFFFFF;
    for (var i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
    return (crc ^ 0xFFFFFFFF) >>> 0;
  }

  // A DOS date and time (as a zip keeps them) in Unix seconds, read as UTC as the drive does.
  function dosTime(date, time) {
    return Date.UTC(1980 + (date >> 9), ((date >> 5) & 15) - 1, date & 31, time >> 11,
                    (time >> 5) & 63, (time & 31) * 2) / 1000;
  }

  // Inflates raw deflate data, stopping with an error past `limit` bytes (a zip bomb stops
  // there, not when memory runs out).
  async function inflate(data, limit) {
    var stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    var reader = stream.getReader();
    var parts = [], total = 0;
    for (;;) {
      var step = await reader.read();
      if (step.done) break;
      total += step.value.length;
      if (total > limit) {
        reader.cancel();
        throw new Error('larger than it says');
      }
      parts.push(step.value);
    }
    var out = new Uint8Array(total), at = 0;
    for (var p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }

  // What a pack may still take: entries and unpacked bytes.
  function newBudget() {
    return {entries: kMaxPackEntries, bytes: kMaxPackBytes};
  }

  // Why a file of `size` bytes cannot join the pack, or null; takes it from the budget if it can.
  function spend(budget, size) {
    if (size > kMaxEntryBytes) return 'larger than 64 MB';
    if (budget.entries <= 0) return 'past the page\'s limit of 100,000 entries a pack';
    if (size > budget.bytes) return 'past the page\'s limit of 512 MB a pack';
    budget.entries--;
    budget.bytes -= size;
    return null;
  }

  // The files of a zip (an ArrayBuffer or bytes): [{path (bytes, as the zip spells it), bytes,
  // mtime}], and the entries refused with why. Throws for what is no zip the page reads.
  async function readZip(buffer, budget) {
    budget = budget || newBudget();
    var bytes = buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
    var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    var end = -1;
    for (var i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 65535); i--) {
      if (view.getUint32(i, true) === 0x06054b50) {
        end = i;
        break;
      }
    }
    if (end < 0) throw new Error('not a zip');
    var count = view.getUint16(end + 10, true);
    var dirSize = view.getUint32(end + 12, true);
    var dirAt = view.getUint32(end + 16, true);
    if (view.getUint16(end + 4, true) !== 0 || view.getUint16(end + 6, true) !== 0) {
      throw new Error('a zip split over disks');
    }
    if (count === 0xFFFF || dirAt === 0xFFFFFFFF || dirSize === 0xFFFFFFFF) {
      throw new Error('a zip64 archive, which the page does not read');
    }
    if (dirAt + dirSize > end) throw new Error('a broken zip: its directory lies past its end');
    var files = [], refused = [];
    var at = dirAt;
    for (var n = 0; n < count; n++) {
      if (at + 46 > end || view.getUint32(at, true) !== 0x02014b50) {
        throw new Error('a broken zip: entry ' + n + ' of its directory');
      }
      var flags = view.getUint16(at + 8, true);
      var method = view.getUint16(at + 10, true);
      var time = view.getUint16(at + 12, true), date = view.getUint16(at + 14, true);
      var crc = view.getUint32(at + 16, true);
      var packed = view.getUint32(at + 20, true), size = view.getUint32(at + 24, true);
      var nameLength = view.getUint16(at + 28, true);
      var skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
      var local = view.getUint32(at + 42, true);
      var path = bytes.slice(at + 46, at + 46 + nameLength);
      at += 46 + skip;
      var name = new TextDecoder('latin1').decode(path);
      var folder = name.endsWith('/') || name.endsWith('\\');
      var why = null;
      if (folder) {
        // (A folder its files' paths make anyway: past the limit it is only left unsaid.)
        if (budget.entries-- > 0) files.push({path: path, bytes: new Uint8Array(0), mtime: dosTime(date, time)});
        continue;
      }
      if (flags & 1) why = 'encrypted';
      else if (method !== 0 && method !== 8) why = 'packed with method ' + method;
      else if (local + 30 > bytes.length || view.getUint32(local, true) !== 0x04034b50) {
        why = 'broken: no local header';
      } else why = spend(budget, size);
      if (!why) {
        var dataAt = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
        if (dataAt + packed > bytes.length) why = 'broken: cut short';
      }
      var data = null;
      if (!why) {
        var raw = bytes.subarray(dataAt, dataAt + packed);
        try {
          data = method === 0 ? raw.slice() : await inflate(raw, size);
        } catch (e) {
          why = 'broken: ' + e.message;
        }
      }
      if (!why && (data.length !== size || crc32(data) !== crc)) why = 'broken: its CRC does not match';
      if (why) {
        refused.push(name + ': ' + why);
        continue;
      }
      files.push({path: path, bytes: data, mtime: dosTime(date, time)});
    }
    return {files: files, refused: refused};
  }

  // The files of a folder dropped on the page, with their paths below it.
  function walkEntry(entry, prefix, out) {
    return new Promise(function(resolve) {
      if (entry.isFile) {
        entry.file(function(file) {
          out.push({file: file, path: prefix + file.name});
          resolve();
        }, function() { resolve(); });
        return;
      }
      var reader = entry.createReader(), all = [];
      var more = function() {
        reader.readEntries(function(batch) {
          if (batch.length === 0) {
            Promise.all(all.map(function(e) { return walkEntry(e, prefix + entry.name + '/', out); }))
                .then(resolve);
            return;
          }
          all = all.concat(Array.from(batch));
          more();
        }, function() { resolve(); });
      };
      more();
    });
  }

  function say(text) {
    console.warn('tarn: ' + text);
    var notice = document.getElementById('notice');
    if (!notice) return;
    notice.textContent = text;
    notice.style.opacity = 1;
    setTimeout(function() { notice.style.opacity = 0; }, 4000);
  }

  var utf8 = new TextEncoder(), latin1 = new TextDecoder('latin1');

  // Path bytes: `folder`/`name`.
  function joined(folder, name) {
    var out = new Uint8Array(folder.length + 1 + name.length);
    out.set(folder);
    out[folder.length] = 47;  // '/'
    out.set(name, folder.length + 1);
    return out;
  }

  // Whether a name inside a zip leads out of it: from its root, or by '..' above its top.
  function climbsOut(name) {
    var depth = 0;
    for (var part of name.split(/[\/\\]/)) {
      if (part === '..' && --depth < 0) return true;
      if (part !== '..' && part !== '.' && part !== '') depth++;
    }
    return /^[\/\\]/.test(name);
  }

  // The zips among `files` as folders of their entries, as the native drive lists them: to
  // kMaxNesting archives deep, the pack itself counted when it is a zip. A file named .zip
  // that is none stays a file, and why goes to `unopened`.
  async function openInnerZips(files, depth, budget, refused, unopened) {
    if (depth >= kMaxNesting) return files;
    var out = [];
    for (var f of files) {
      var name = latin1.decode(f.path);
      if (!/\.zip$/i.test(name)) {
        out.push(f);
        continue;
      }
      var zip;
      try {
        zip = await readZip(f.bytes, budget);
      } catch (e) {
        unopened.push(name + ': ' + e.message);
        out.push(f);
        continue;
      }
      budget.bytes += f.bytes.length;  // the zip itself is not kept, only what it holds
      var inside = [], said = [], kept = [];
      for (var entry of zip.files) {
        if (climbsOut(latin1.decode(entry.path))) said.push(latin1.decode(entry.path) + ': climbs out of its zip');
        else inside.push(entry);
      }
      inside = await openInnerZips(inside, depth + 1, budget, said, kept);
      var prefix = function(line) { return name + '/' + line; };
      refused.push.apply(refused, zip.refused.concat(said).map(prefix));
      unopened.push.apply(unopened, kept.map(prefix));
      out.push({path: joined(f.path, new Uint8Array(0)), bytes: new Uint8Array(0), mtime: f.mtime});
      for (var g of inside) out.push({path: joined(f.path, g.path), bytes: g.bytes, mtime: g.mtime});
    }
    return out;
  }

  // Hands the files to the program: [{path (bytes), bytes, mtime}]. The running program makes
  // way for the pack browser; after the program ended, the machine starts again on the pack.
  function handOver(files, title, refused, unopened) {
    var M = window.Module;
    if (!M || !M._tarn_pack_open) {
      say('tarn is not running yet; open the pack once it shows');
      return;
    }
    M._tarn_pack_begin();
    for (var f of files) {
      var block = M._malloc(f.path.length + f.bytes.length + 1);
      if (!block) throw new Error('the page ran out of memory for this pack');
      M.HEAPU8.set(f.path, block);
      M.HEAPU8.set(f.bytes, block + f.path.length);
      M._tarn_pack_add(block, f.path.length, block + f.path.length, f.bytes.length, f.mtime);
      M._free(block);
    }
    var titleBytes = utf8.encode(title + '\0');
    var titleAt = M._malloc(titleBytes.length);
    if (!titleAt) throw new Error('the page ran out of memory for this pack');
    M.HEAPU8.set(titleBytes, titleAt);
    var listing = M.UTF8ToString(M._tarn_pack_open(titleAt));
    M._free(titleAt);
    var entries = listing.split('\n').filter(function(line) { return line.length > 0; });
    t.pack = {title: title, entries: entries, refused: refused, unopened: unopened};
    if (entries.length === 0) say(title + ' holds nothing to show');
    else if (refused.length > 0) say(refused.length + ' files of ' + title + ' left out: ' + refused[0]);
    else if (unopened.length > 0) say('not opened as a folder: ' + unopened[0]);
    if (entries.length > 0 && t.ended) t.reopen();
    else if (t.wake) t.wake();  // the running program makes way at once
    document.getElementById('screen').focus();
  }

  // Picked or dropped files: one .zip is read as the pack; anything else is the pack as it is.
  async function open(items) {
    if (items.length === 0) return;
    var budget = newBudget(), refused = [], unopened = [];
    try {
      var files = [], title, depth = 0;
      if (items.length === 1 && /\.zip$/i.test(items[0].file.name)) {
        var zip = await readZip(await items[0].file.arrayBuffer(), budget);
        files = zip.files;
        refused = zip.refused;
        title = items[0].file.name;
        depth = 1;
      } else {
        // One folder, dropped or picked: its files are the pack, and its name the pack's.
        var top = items[0].path.split('/')[0];
        var oneFolder = items.every(function(item) { return item.path.startsWith(top + '/'); });
        for (var item of items) {
          var why = spend(budget, item.file.size);
          if (why) {
            refused.push(item.path + ': ' + why);
            continue;
          }
          files.push({path: utf8.encode(oneFolder ? item.path.substring(top.length + 1) : item.path),
                      bytes: new Uint8Array(await item.file.arrayBuffer()),
                      mtime: Math.floor(item.file.lastModified / 1000)});
        }
        title = oneFolder ? top : items.length === 1 ? items[0].path : 'files';
      }
      handOver(await openInnerZips(files, depth, budget, refused, unopened), title, refused, unopened);
    } catch (e) {
      say((items.length === 1 ? items[0].file.name + ': ' : '') + e.message);
      t.pack = {error: e.message};
    }
  }

  t.openPackFiles = open;
  t.readZip = readZip;
  t.crc32 = crc32;  // the page's PNGs' too

  document.addEventListener('DOMContentLoaded', function() {
    // Two pickers side by side: files (or a .zip), and a folder with its subfolders.
    var bar = document.createElement('div');
    bar.style.cssText = 'position:fixed;right:0.5em;bottom:0.5em;display:flex;gap:0.4em;opacity:0.6;' +
                        'transition:opacity 0.4s';
    document.body.appendChild(bar);
    // The pickers sit over the picture's bottom line, so they go when the pointer rests and come
    // back when it moves; while they are gone a click reaches the picture under them.
    var resting = 0;
    var show = function() {
      bar.style.opacity = '0.6';
      bar.style.pointerEvents = '';
      clearTimeout(resting);
      resting = setTimeout(function() {
        if (bar.matches(':hover') || bar.contains(document.activeElement)) return show();
        bar.style.opacity = '0';
        bar.style.pointerEvents = 'none';
      }, 3000);
    };
    document.addEventListener('pointermove', show);
    bar.addEventListener('focusin', show);
    show();
    var picker = function(id, label, title, folder) {
      var input = document.createElement('input');
      input.type = 'file';
      input.multiple = true;
      input.webkitdirectory = folder;
      input.id = id;
      input.style.display = 'none';
      input.addEventListener('change', function() {
        var picked = Array.from(input.files).map(function(file) {
          return {file: file, path: file.webkitRelativePath || file.name};
        });
        input.value = '';
        open(picked);
      });
      var button = document.createElement('button');
      button.id = id.replace('input', 'button');
      button.textContent = label;
      button.title = title;
      button.style.cssText = 'font:13px sans-serif;background:#222;color:#ccc;border:1px solid #444';
      button.addEventListener('click', function() { input.click(); });
      bar.appendChild(input);
      bar.appendChild(button);
    };
    picker('pack-input', 'Open a pack', 'Pick art files or a .zip to browse (or drop them on the page)',
           false);
    picker('folder-input', 'Open a folder', 'Pick a folder of art to browse, with its subfolders', true);

    document.addEventListener('dragover', function(e) { e.preventDefault(); });
    document.addEventListener('drop', async function(e) {
      e.preventDefault();
      var out = [];
      var entries = Array.from(e.dataTransfer.items || [])
                        .map(function(item) { return item.webkitGetAsEntry && item.webkitGetAsEntry(); })
                        .filter(Boolean);
      if (entries.length > 0) {
        await Promise.all(entries.map(function(entry) { return walkEntry(entry, '', out); }));
      } else {
        out = Array.from(e.dataTransfer.files).map(function(file) { return {file: file, path: file.name}; });
      }
      open(out);
    });
  });
})();
