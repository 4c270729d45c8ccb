// The page takes a pack: a button picks files or a .zip, and files, folders or a .zip dropped
// on the page do the same. A zip is read here (the page has no libarchive): its central
// directory, then each entry, stored or deflated (through the browser's DecompressionStream),
// checked against its CRC. The files then go to the program as its drive.
// What is refused, an entry at a time: encryption, methods other than stored and deflate,
// entries larger than 64 MB, and entries whose bytes do not match their CRC; zip64 archives and
// archives split over disks are refused whole. What came and what was refused is on
// window.tarn.pack.
(function() {
  'use strict';
  var kMaxEntryBytes = 64 * 1024 * 1024;  // as the native drive's limit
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

  // The files of a zip: [{path (bytes, as the zip spells it), bytes, mtime}], and the entries
  // refused with why. Throws for what is no zip the page reads.
  async function readZip(buffer) {
    var bytes = new Uint8Array(buffer);
    var view = new DataView(buffer);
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
        files.push({path: path, bytes: new Uint8Array(0), mtime: dosTime(date, time)});
        continue;
      }
      if (flags & 1) why = 'encrypted';
      else if (method !== 0 && method !== 8) why = 'packed with method ' + method;
      else if (size > kMaxEntryBytes) why = 'larger than 64 MB';
      else if (local + 30 > bytes.length || view.getUint32(local, true) !== 0x04034b50) {
        why = 'broken: no local header';
      }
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

  // Hands the files to the program: [{path (bytes or text), bytes, mtime}].
  function handOver(files, title, refused) {
    var M = window.Module;
    if (!M || !M._tarn_pack_open || t.ended) {
      say('the page is not running; reload it to open a pack');
      return;
    }
    var utf8 = new TextEncoder();
    M._tarn_pack_begin();
    for (var f of files) {
      var path = typeof f.path === 'string' ? utf8.encode(f.path) : f.path;
      var block = M._malloc(path.length + f.bytes.length + 1);
      M.HEAPU8.set(path, block);
      M.HEAPU8.set(f.bytes, block + path.length);
      M._tarn_pack_add(block, path.length, block + path.length, f.bytes.length, f.mtime);
      M._free(block);
    }
    var titleBytes = utf8.encode(title + '\0');
    var titleAt = M._malloc(titleBytes.length);
    M.HEAPU8.set(titleBytes, titleAt);
    var listing = M.UTF8ToString(M._tarn_pack_open(titleAt));
    M._free(titleAt);
    var entries = listing.split('\n').filter(function(line) { return line.length > 0; });
    t.pack = {title: title, entries: entries, refused: refused};
    if (entries.length === 0) say(title + ' holds nothing to show');
    else if (refused.length > 0) say(refused.length + ' files of ' + title + ' left out: ' + refused[0]);
    document.getElementById('screen').focus();
  }

  // Picked or dropped files: one .zip is read as the pack; anything else is the pack as it is.
  async function open(items) {
    if (items.length === 0) return;
    try {
      if (items.length === 1 && /\.zip$/i.test(items[0].file.name)) {
        var zip = await readZip(await items[0].file.arrayBuffer());
        handOver(zip.files, items[0].file.name, zip.refused);
        return;
      }
      var files = [], refused = [];
      for (var item of items) {
        if (item.file.size > kMaxEntryBytes) {
          refused.push(item.path + ': larger than 64 MB');
          continue;
        }
        files.push({path: item.path, bytes: new Uint8Array(await item.file.arrayBuffer()),
                    mtime: Math.floor(item.file.lastModified / 1000)});
      }
      // One folder, dropped or picked: its files are the pack, and its name the pack's.
      var top = items[0].path.split('/')[0];
      var oneFolder = items.every(function(item) { return item.path.startsWith(top + '/'); });
      if (oneFolder) {
        for (var f of files) f.path = f.path.substring(top.length + 1);
      }
      handOver(files, oneFolder ? top : items.length === 1 ? items[0].path : 'files', refused);
    } catch (e) {
      say((items.length === 1 ? items[0].file.name + ': ' : '') + e.message);
      t.pack = {error: e.message};
    }
  }

  t.openPackFiles = open;
  t.readZip = readZip;

  document.addEventListener('DOMContentLoaded', function() {
    var input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.id = 'pack-input';
    input.style.display = 'none';
    input.addEventListener('change', function() {
      var picked = Array.from(input.files).map(function(file) {
        return {file: file, path: file.webkitRelativePath || file.name};
      });
      input.value = '';
      open(picked);
    });
    var button = document.createElement('button');
    button.id = 'pack-button';
    button.textContent = 'Open a pack';
    button.title = 'Pick art files or a .zip to browse (or drop them on the page)';
    button.style.cssText = 'position:fixed;right:0.5em;bottom:0.5em;opacity:0.6;' +
                           'font:13px sans-serif;background:#222;color:#ccc;border:1px solid #444';
    button.addEventListener('click', function() { input.click(); });
    document.body.appendChild(input);
    document.body.appendChild(button);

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
