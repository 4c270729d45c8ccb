// The page's side of the web host: the canvas, Web Audio, downloads and the end screen.
// Everything the page and the browser test look at lives on window.tarn.
mergeInto(LibraryManager.library, {
  $tarnPage__postset: 'tarnPage.init();',
  $tarnPage__deps: ['$tarnGl'],
  $tarnPage: {
    // The first frame: the loading line gives way to the picture.
    started: function() {
      var s = document.getElementById('status');
      if (s) s.style.display = 'none';
    },
    init: function() {
      var t = window.tarn = window.tarn || {};
      t.canvas = document.getElementById('screen');
      // The frame itself, the picture's size, from which the canvas is scaled; screenshots come from it.
      t.frame = document.createElement('canvas');
      t.frame.width = 640;
      t.frame.height = 400;
      t.frameCtx = t.frame.getContext('2d');
      t.image = t.frameCtx.createImageData(640, 400);
      t.stage = document.createElement('canvas');
      // WebGL where the browser has it (web_gl.js); otherwise the 2-D canvas below.
      t.webgl = tarnGl.create(t.canvas);
      // The picture (1:1) and the canvas as shown, as ImageData: for PNGs and the browser test.
      t.readPicture = function() {
        if (t.webgl) return tarnGl.picture(t.webgl);
        return t.frameCtx.getImageData(0, 0, t.frame.width, 400);
      };
      t.readCanvas = function() {
        if (t.webgl) return tarnGl.canvas(t.webgl);
        return t.canvas.getContext('2d').getImageData(0, 0, t.canvas.width, t.canvas.height);
      };
      // A picture the program saves (0x00RRGGBB pixels) as a PNG file: its colours as a palette
      // (a text-mode picture has a handful), rows unfiltered, compressed by the browser's own
      // deflate, which makes a 5,000-row piece a file of a few hundred KB rather than the tens of
      // MB of stored blocks. Resolves to the file's bytes.
      t.encodePng = async function(pixels, width, height) {
        var index = new Map(), colours = [];
        for (var i = 0, last = -1; i < pixels.length && colours.length <= 256; i++) {
          if (pixels[i] === last || index.has(last = pixels[i] & 0xFFFFFF)) continue;
          index.set(last, colours.length);
          colours.push(last);
        }
        // 4 bits a pixel for up to 16 colours, as the other hosts write them; RGB past 256.
        var rgb = colours.length > 256, bits = colours.length <= 16 ? 4 : 8;
        var stride = rgb ? width * 3 : (width * bits + 7) >> 3;
        var rows = new Uint8Array((stride + 1) * height);  // each row after its filter byte, 0
        for (var y = 0, p = 0; y < height; y++) {
          for (var x = 0, o = y * (stride + 1) + 1; x < width; x++) {
            var c = pixels[p++] & 0xFFFFFF;
            if (rgb) rows.set([c >> 16, c >> 8 & 255, c & 255], o + 3 * x);
            else if (bits === 8) rows[o + x] = index.get(c);
            else rows[o + (x >> 1)] |= x & 1 ? index.get(c) : index.get(c) << 4;
          }
        }
        var chunk = function(type, data) {
          var out = new Uint8Array(data.length + 12), view = new DataView(out.buffer);
          view.setUint32(0, data.length);
          for (var k = 0; k < 4; k++) out[4 + k] = type.charCodeAt(k);
          out.set(data, 8);
          view.setUint32(data.length + 8, t.crc32(out.subarray(4, data.length + 8)));
          return out;
        };
        var head = new Uint8Array(13), view = new DataView(head.buffer);
        view.setUint32(0, width);
        view.setUint32(4, height);
        head.set([bits, rgb ? 2 : 3], 8);  // RGB or palette; deflate, no filter, no interlace
        var palette = new Uint8Array(rgb ? 0 : colours.length * 3);
        colours.forEach(function(c, k) { if (!rgb) palette.set([c >> 16, c >> 8 & 255, c & 255], 3 * k); });
        var packed = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
        var parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', head)];
        if (!rgb) parts.push(chunk('PLTE', palette));
        parts.push(chunk('IDAT', new Uint8Array(await new Response(packed).arrayBuffer())),
                   chunk('IEND', new Uint8Array(0)));
        return new Uint8Array(await new Blob(parts).arrayBuffer());
      };
      // The same from the program's memory, to it: the file's address (malloc's) and its size.
      t.pngAt = async function(pixels, width, height, size) {
        try {
          var file = await t.encodePng(HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height),
                                       width, height);
          var at = _malloc(file.length);
          if (at) HEAPU8.set(file, at);
          HEAP32[size >> 2] = file.length;
          return at;
        } catch (e) {
          console.warn('tarn: the picture could not be made: ' + e);
          return 0;
        }
      };
      // The program's sleep between frames, which input cuts short (tarn_web_wake).
      t.sleeps = 0;
      t.sleep = function(ms) {
        t.sleeps++;
        return new Promise(function(resolve) {
          var timer = setTimeout(t.wake = function() {
            clearTimeout(timer);
            t.wake = null;
            resolve();
          }, ms);
        });
      };
      t.frames = 0;
      t.downloads = [];
      t.drawnMs = [];
      // The canvas changes size with the window, the key bar and full screen: each is a
      // resize to the host.
      if (window.ResizeObserver) {
        var seen = false;
        new ResizeObserver(function() {
          if (seen) window.dispatchEvent(new Event('resize'));
          seen = true;
        }).observe(t.canvas);
      }
    },
    // A line at the foot of the page; `lasting` keeps it until it is changed, otherwise it
    // fades after a while.
    hint: function(text, lasting) {
      var h = document.getElementById('hint');
      if (!h) return;
      h.textContent = text;
      h.style.opacity = text ? 1 : 0;
      clearTimeout(window.tarn.hintTimer);
      if (text && !lasting) {
        window.tarn.hintTimer = setTimeout(function() { h.style.opacity = 0; }, 8000);
      }
    },
    download: function(blob, name) {
      var url = URL.createObjectURL(blob);
      var a = document.createElement('a');
      a.href = url;
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
      window.tarn.downloads.push(name);
    },
  },

  tarn_web_audio_rate__deps: ['$tarnPage'],
  tarn_web_audio_rate: function() {
    var t = window.tarn;
    var noSound = function(why) {
      t.noAudio = why;
      tarnPage.hint('no sound: ' + why);
      return 0;
    };
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return noSound('this browser has no Web Audio');
    var ctx;
    try { ctx = new Ctx({latencyHint: 'interactive'}); } catch (e) {
      return noSound('the browser would not open an audio output');
    }
    t.audio = ctx;
    t.analyser = ctx.createAnalyser();
    t.analyser.fftSize = 2048;
    t.analyser.connect(ctx.destination);
    // The player mixes 40 ms at a time into a buffer the browser plays from the frame the last
    // one ends at; as one ends the next is mixed, so the music runs at most 80 ms ahead of what
    // is heard, and nothing of the page's runs on the audio thread (an audio worklet cost the
    // idle page two per cent of a core more, in its thread and the browser's hops to it).
    var rate = ctx.sampleRate, chunk = Math.round(rate * 0.04), lead = 2 * chunk;
    var mixed = _malloc(chunk * 4);
    var next = 0;  // the context's frame the next buffer starts at
    var stopped = false;
    var spare = [];  // buffers played out, to mix into again (making one costs more than mixing it)
    var topUp = function(ended) {
      if (stopped) return;
      if (ended && ended.target) spare.push(ended.target.buffer);
      var now = Math.ceil(ctx.currentTime * rate);
      if (next < now) next = now + (chunk >> 2);  // ran dry (the page was held up): start just ahead
      for (; next + chunk <= now + lead; next += chunk) {
        _tarn_web_mix(mixed, chunk);
        var pcm = HEAP16.subarray(mixed >> 1, (mixed >> 1) + 2 * chunk);
        var buffer = spare.pop() || ctx.createBuffer(2, chunk, rate);
        var left = buffer.getChannelData(0), right = buffer.getChannelData(1);
        for (var i = 0; i < chunk; i++) {
          left[i] = pcm[2 * i] / 32768;
          right[i] = pcm[2 * i + 1] / 32768;
        }
        var source = ctx.createBufferSource();
        source.buffer = buffer;
        source.connect(t.analyser);
        source.onended = topUp;
        source.start(next / rate);
      }
      // What is mixed and not yet heard: how far the music runs ahead.
      t.audioQueued = next - now;
    };
    topUp();
    // Browsers start sound only after a gesture: the first key, click or tap.
    var resume = function() {
      if (ctx.state === 'suspended') ctx.resume();
    };
    var gestures = ['keydown', 'mousedown', 'pointerup', 'touchend'];
    gestures.forEach(function(g) { document.addEventListener(g, resume, true); });
    var showState = function() {
      if (ctx.state === 'suspended') tarnPage.hint('click or press a key for sound', true);
      else if (ctx.state === 'running') tarnPage.hint('');
    };
    ctx.onstatechange = showState;
    showState();
    t.stopAudio = function() {
      gestures.forEach(function(g) { document.removeEventListener(g, resume, true); });
      ctx.onstatechange = null;
      tarnPage.hint('');
      stopped = true;
      ctx.close();
      _free(mixed);
    };
    return ctx.sampleRate >>> 0;
  },

  tarn_web_resize: function(cssW, cssH, devW, devH) {
    var c = window.tarn.canvas;
    var dpr = window.devicePixelRatio || 1;
    var w = c.clientWidth, h = c.clientHeight;
    c.width = Math.max(1, Math.round(w * dpr));
    c.height = Math.max(1, Math.round(h * dpr));
    HEAP32[cssW >> 2] = w;
    HEAP32[cssH >> 2] = h;
    HEAP32[devW >> 2] = c.width;
    HEAP32[devH >> 2] = c.height;
  },

  // Scaling modes as in the window: 0 sharp, 1 integer, 2 stretch.
  // `fresh`: the pixels changed since the last call.
  tarn_web_present: function(pixels, frameW, frameH, x, y, w, h, stageW, stageH, mode, fresh) {
    var t = window.tarn;
    if (t.frames === 0) tarnPage.started();
    // When each of the first frames was drawn, for the start-up measurement, and the last.
    t.presentedMs = performance.now();
    if (t.frames++ < 64) t.drawnMs.push(t.presentedMs);
    if (t.webgl) return tarnGl.present(t.webgl, pixels, frameW, x, y, w, h, stageW, mode, fresh);
    if (t.frame.width !== frameW || t.frame.height !== frameH) {
      t.frame.width = frameW;
      t.frame.height = frameH;
      t.image = t.frameCtx.createImageData(frameW, frameH);
    }
    var src = HEAPU8.subarray(pixels, pixels + frameW * frameH * 4);
    var dst = t.image.data;
    // 0x00RRGGBB words, little-endian: B G R 0.
    for (var i = 0; i < dst.length; i += 4) {
      dst[i] = src[i + 2];
      dst[i + 1] = src[i + 1];
      dst[i + 2] = src[i];
      dst[i + 3] = 255;
    }
    t.frameCtx.putImageData(t.image, 0, 0);
    var ctx = t.canvas.getContext('2d');
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, t.canvas.width, t.canvas.height);
    var source = t.frame;
    if (mode === 0 && (stageW !== frameW || stageH !== frameH) && (stageW !== w || stageH !== h)) {
      if (t.stage.width !== stageW || t.stage.height !== stageH) {
        t.stage.width = stageW;
        t.stage.height = stageH;
      }
      var sctx = t.stage.getContext('2d');
      sctx.imageSmoothingEnabled = false;
      sctx.drawImage(t.frame, 0, 0, stageW, stageH);
      source = t.stage;
    }
    ctx.imageSmoothingEnabled = mode === 0 && (w !== stageW || h !== stageH);
    ctx.drawImage(source, x, y, w, h);
  },

  tarn_web_wake: function() {
    if (window.tarn.wake) window.tarn.wake();
  },

  tarn_web_pointer_hidden: function(hidden) {
    window.tarn.canvas.style.cursor = hidden ? 'none' : 'default';
  },

  tarn_web_download_file__deps: ['$tarnPage'],
  tarn_web_download_file: function(path, name) {
    var bytes = FS.readFile(UTF8ToString(path));
    tarnPage.download(new Blob([bytes], {type: 'application/octet-stream'}), UTF8ToString(name));
  },

  tarn_web_screenshot__deps: ['$tarnPage'],
  tarn_web_screenshot: function() {
    var d = new Date();
    var two = function(n) { return (n < 10 ? '0' : '') + n; };
    var name = 'tarn-' + d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) +
        '-' + two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds()) + '.png';
    var t = window.tarn;
    if (t.webgl) {
      var picture = t.readPicture();
      if (!picture) return;
      t.frame.width = picture.width;
      t.frameCtx.putImageData(picture, 0, 0);
    }
    t.frame.toBlob(function(blob) {
      if (blob) tarnPage.download(blob, name);
      ccall('tarn_web_file_saved', null, ['string', 'number'], [name, blob ? 1 : 0]);
    }, 'image/png');
  },

  tarn_web_notice: function(text) {
    var n = document.getElementById('notice');
    if (!n) return;
    n.textContent = UTF8ToString(text);
    n.style.opacity = 1;
    clearTimeout(window.tarn.noticeTimer);
    window.tarn.noticeTimer = setTimeout(function() { n.style.opacity = 0; }, 4000);
  },

  tarn_web_end_screen: function(html, code) {
    var t = window.tarn;
    var end = document.getElementById('end');
    end.innerHTML = UTF8ToString(html);
    t.canvas.style.display = 'none';
    document.body.classList.add('ended');
    if (t.stopAudio) t.stopAudio();
    t.exitCode = code;
    t.ended = true;
    // A pack given to the ended page: the picture comes back and the machine starts on it.
    t.reopen = function() {
      document.body.classList.remove('ended');
      t.canvas.style.display = '';
      t.ended = false;
      ccall('tarn_web_run_packs', null, [], [], {async: true});
    };
  },
});
