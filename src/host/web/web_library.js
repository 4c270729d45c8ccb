// The page's side of the web host: the canvas, Web Audio, downloads and the end screen.
// Everything the page and the browser test look at lives on window.tarn.
mergeInto(LibraryManager.library, {
  $tarnPage__postset: 'tarnPage.init();',
  $tarnPage__deps: ['$tarnGl'],
  $tarnPage: {
    init: function() {
      var t = window.tarn = window.tarn || {};
      t.canvas = document.getElementById('screen');
      // The frame itself, 640 (or with 9-dot characters 720) x 400, from which the canvas is
      // scaled; screenshots come from it.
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
      t.frames = 0;
      t.downloads = [];
      t.drawnMs = [];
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
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return 0;
    var ctx;
    try { ctx = new Ctx(); } catch (e) { return 0; }
    // The player fills a block at a time; at 48 kHz 2048 frames are 43 ms.
    var node = ctx.createScriptProcessor(2048, 0, 2);
    var frames = node.bufferSize;
    var buffer = _malloc(frames * 4);
    node.onaudioprocess = function(e) {
      _tarn_web_mix(buffer, frames);
      var pcm = HEAP16.subarray(buffer >> 1, (buffer >> 1) + frames * 2);
      var left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
      for (var i = 0; i < frames; i++) {
        left[i] = pcm[2 * i] / 32768;
        right[i] = pcm[2 * i + 1] / 32768;
      }
    };
    t.analyser = ctx.createAnalyser();
    t.analyser.fftSize = 2048;
    node.connect(t.analyser);
    t.analyser.connect(ctx.destination);
    t.audio = ctx;
    // Browsers start sound only after a gesture: the first key (the title's "press a key") or
    // click.
    var resume = function() {
      if (ctx.state === 'suspended') ctx.resume();
    };
    document.addEventListener('keydown', resume, true);
    document.addEventListener('mousedown', resume, true);
    t.stopAudio = function() {
      document.removeEventListener('keydown', resume, true);
      document.removeEventListener('mousedown', resume, true);
      ctx.close();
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
  tarn_web_present: function(pixels, width, x, y, w, h, stageW, stageH, mode, fresh) {
    var t = window.tarn;
    // When each of the first frames was drawn, for the start-up measurement.
    if (t.frames++ < 64) t.drawnMs.push(performance.now());
    if (t.webgl) return tarnGl.present(t.webgl, pixels, width, x, y, w, h, stageW, mode, fresh);
    if (t.frame.width !== width) {
      t.frame.width = width;
      t.image = t.frameCtx.createImageData(width, 400);
    }
    var src = HEAPU8.subarray(pixels, pixels + width * 400 * 4);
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
    if (mode === 0 && (stageW !== width || stageH !== 400) && (stageW !== w || stageH !== h)) {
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
    t.frame.toBlob(function(blob) { tarnPage.download(blob, name); }, 'image/png');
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
    end.style.display = 'block';
    if (t.stopAudio) t.stopAudio();
    t.exitCode = code;
    t.ended = true;
  },
});
