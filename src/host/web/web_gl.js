// The page's canvas drawn with WebGL2: the frame goes up as a texture only when it changed,
// and a shader scales it in the window's three modes with the window scaler's own arithmetic
// (the same taps, the same 8-bit blend weights), so a mode looks the same in both hosts. The
// pixels go up as the renderer made them, 0x00RRGGBB words (bytes B G R 0): no pass in script.
// Where WebGL2 is missing or only in software, the 2-D canvas draws instead (see create).
mergeInto(LibraryManager.library, {
  $tarnGl: {
    vertex: '#version 300 es\n' +
        'void main() {\n' +
        '  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n' +
        '  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n' +
        '}\n',
    fragment: '#version 300 es\n' +
        'precision highp float;\n' +
        'precision highp int;\n' +
        'uniform highp usampler2D frame;\n' +
        // Row 0: each output column's source pixels and weight; row 1 the same for output rows.
        'uniform highp usampler2D taps;\n' +
        'uniform ivec4 rect;\n' +       // the picture's place: x, y from the top left, w, h
        'uniform int targetHeight;\n' +  // of what is drawn into, to count rows from the top
        'out vec4 colour;\n' +
        'ivec3 texel(int x, int y) { return ivec3(texelFetch(frame, ivec2(x, y), 0).bgr); }\n' +
        'ivec3 blend(ivec3 a, ivec3 b, int weight) {\n' +
        '  return (a * (256 - weight) + b * weight) >> 8;\n' +
        '}\n' +
        'void main() {\n' +
        '  int x = int(gl_FragCoord.x) - rect.x;\n' +
        '  int y = targetHeight - 1 - int(gl_FragCoord.y) - rect.y;\n' +
        '  ivec3 tx = ivec3(texelFetch(taps, ivec2(x, 0), 0).xyz);\n' +
        '  ivec3 ty = ivec3(texelFetch(taps, ivec2(y, 1), 0).xyz);\n' +
        '  if (tx.z == 0 && ty.z == 0) {\n' +
        '    colour = vec4(vec3(texel(tx.x, ty.x)) / 255.0, 1.0);\n' +
        '    return;\n' +
        '  }\n' +
        // Across first, then down, each rounded down, as the window's scaler does.
        '  ivec3 top = blend(texel(tx.x, ty.x), texel(tx.y, ty.x), tx.z);\n' +
        '  ivec3 bottom = blend(texel(tx.x, ty.y), texel(tx.y, ty.y), tx.z);\n' +
        '  colour = vec4(vec3(blend(top, bottom, ty.z)) / 255.0, 1.0);\n' +
        '}\n',

    // The window scaler's taps: for each of `out` pixels from `size`, the source pixel under
    // its centre (nearest), or for sharp (a whole `factor`, then linear) the two it lies between
    // and the second's weight in 256ths; as (a, b, weight, 0) at `into` + 4 i.
    taps: function(into, size, out, factor) {
      var stage = size * factor;
      for (var i = 0; i < out; ++i) {
        var a, b, weight = 0, at;
        if (factor === 0 || stage === out) {
          var step = Math.floor(size * 65536 / out);
          a = b = Math.min(Math.floor((Math.floor(step / 2) + i * step) / 65536), size - 1);
        } else {
          var stageStep = Math.floor(stage * 65536 / out);
          at = Math.floor(stageStep / 2) + i * stageStep - 32768;
          var first = at < 0 ? 0 : Math.min(Math.floor(at / 65536), stage - 1);
          a = Math.floor(first / factor);
          b = Math.floor(Math.min(first + 1, stage - 1) / factor);
          weight = at < 0 || a === b ? 0 : (at & 0xFFFF) >> 8;
          if (weight === 0) b = a;
        }
        into[i * 4] = a;
        into[i * 4 + 1] = b;
        into[i * 4 + 2] = weight;
      }
    },

    // The WebGL2 drawing of `canvas`, or null where there is none. A browser that has WebGL
    // only in software (no GPU: SwiftShader, llvmpipe) draws the 2-D canvas, which costs it
    // less; ?canvas=webgl in the address asks for WebGL even then, ?canvas=2d for the 2-D canvas.
    create: function(canvas) {
      var asked = /[?&]canvas=(2d|webgl)\b/.exec(window.location.search);
      if (asked && asked[1] === '2d') return null;
      // A canvas keeps the first kind of context it gives, so the question goes to another.
      if (!asked && tarnGl.software()) return null;
      var gl = canvas.getContext('webgl2', {alpha: false, antialias: false, depth: false,
                                            stencil: false, preserveDrawingBuffer: false});
      if (!gl) return null;
      var g = {gl: gl, lost: false, stale: true, last: null};
      if (!tarnGl.build(g)) return null;
      // A lost context (the GPU process restarted, a driver reset) comes back when the
      // browser restores it; the texture is gone, so the next frame goes up again.
      canvas.addEventListener('webglcontextlost', function(e) {
        e.preventDefault();
        g.lost = true;
      });
      canvas.addEventListener('webglcontextrestored', function() {
        g.lost = !tarnGl.build(g);
        g.stale = true;
        _tarn_web_redraw();
      });
      return g;
    },

    software: function() {
      var gl = document.createElement('canvas').getContext('webgl2');
      if (!gl) return true;
      var info = gl.getExtension('WEBGL_debug_renderer_info');
      var name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : '';
      var lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return /swiftshader|llvmpipe|softpipe|software/i.test(name);
    },

    build: function(g) {
      var gl = g.gl;
      var shader = function(type, text) {
        var s = gl.createShader(type);
        gl.shaderSource(s, text);
        gl.compileShader(s);
        if (!gl.getShaderParameter(s, gl.COMPILE_STATUS) && !gl.isContextLost()) {
          console.warn('tarn: ' + gl.getShaderInfoLog(s));
        }
        return s;
      };
      var program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER, tarnGl.vertex));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER, tarnGl.fragment));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
      gl.useProgram(program);
      g.uniforms = {};
      ['frame', 'taps', 'rect', 'targetHeight'].forEach(function(n) {
        g.uniforms[n] = gl.getUniformLocation(program, n);
      });
      gl.uniform1i(g.uniforms.frame, 0);
      gl.uniform1i(g.uniforms.taps, 1);
      gl.bindVertexArray(gl.createVertexArray());
      var texture = function(unit) {
        var t = gl.createTexture();
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.bindTexture(gl.TEXTURE_2D, t);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        return t;
      };
      g.tapsTexture = texture(1);
      g.tapsFor = null;
      g.texture = texture(0);
      gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8UI, 720, 400);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
      gl.clearColor(0, 0, 0, 1);
      g.readback = null;
      return true;
    },

    // Draws the frame at `pixels` (0x00RRGGBB, `width` x 400) into the rectangle x, y, w, h
    // of the canvas in `mode` (0 sharp, 1 integer, 2 stretch; sharp's whole-factor stage is
    // stageW wide); `fresh` says the pixels changed since the last call.
    present: function(g, pixels, width, x, y, w, h, stageW, mode, fresh) {
      var gl = g.gl;
      if (g.lost) return;
      if (fresh || g.stale) {
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, 400, gl.RGBA_INTEGER, gl.UNSIGNED_BYTE,
                         HEAPU8.subarray(pixels, pixels + width * 400 * 4));
        g.stale = false;
      }
      g.last = {width: width, x: x, y: y, w: w, h: h, factor: mode === 0 ? stageW / width : 0};
      tarnGl.draw(g, g.last, gl.drawingBufferWidth, gl.drawingBufferHeight);
    },

    draw: function(g, at, targetW, targetH) {
      var gl = g.gl, u = g.uniforms;
      var key = [at.width, at.w, at.h, at.factor].join();
      if (g.tapsFor !== key) {
        // Tables made once for each size, as the window's are.
        var n = Math.max(at.w, at.h), table = new Uint16Array(n * 2 * 4);
        tarnGl.taps(table, at.width, at.w, at.factor);
        tarnGl.taps(table.subarray(n * 4), 400, at.h, at.factor);
        gl.activeTexture(gl.TEXTURE1);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA16UI, n, 2, 0, gl.RGBA_INTEGER, gl.UNSIGNED_SHORT,
                      table);
        gl.activeTexture(gl.TEXTURE0);
        g.tapsFor = key;
      }
      gl.viewport(0, 0, targetW, targetH);
      gl.clear(gl.COLOR_BUFFER_BIT);
      gl.viewport(at.x, targetH - at.y - at.h, at.w, at.h);
      gl.uniform4i(u.rect, at.x, at.y, at.w, at.h);
      gl.uniform1i(u.targetHeight, targetH);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
    },

    // Rows of RGBA from the drawing buffer's top, w x h from its top left.
    read: function(gl, w, h) {
      var bottomUp = new Uint8Array(w * h * 4), rows = new Uint8Array(w * h * 4);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
      for (var r = 0; r < h; ++r) {
        rows.set(bottomUp.subarray((h - 1 - r) * w * 4, (h - r) * w * 4), r * w * 4);
      }
      return rows;
    },

    // The last frame as the shader shows it at 1:1, through an off-screen target: for PNGs
    // and the browser test. Null before the first frame.
    picture: function(g) {
      if (!g.last || g.lost || g.stale) return null;
      var gl = g.gl, width = g.last.width;
      if (!g.readback) {
        g.readback = {texture: gl.createTexture(), framebuffer: gl.createFramebuffer()};
        gl.bindTexture(gl.TEXTURE_2D, g.readback.texture);
        gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, 720, 400);
        gl.bindTexture(gl.TEXTURE_2D, g.texture);
        gl.bindFramebuffer(gl.FRAMEBUFFER, g.readback.framebuffer);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D,
                                g.readback.texture, 0);
      }
      gl.bindFramebuffer(gl.FRAMEBUFFER, g.readback.framebuffer);
      tarnGl.draw(g, {width: width, x: 0, y: 0, w: width, h: 400, factor: 0}, width, 400);
      var rows = tarnGl.read(gl, width, 400);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      return new ImageData(new Uint8ClampedArray(rows.buffer), width, 400);
    },

    // The canvas as shown: drawn again and read in the same task, so the drawing buffer need
    // not be kept between frames.
    canvas: function(g) {
      if (!g.last || g.lost) return null;
      var gl = g.gl;
      tarnGl.draw(g, g.last, gl.drawingBufferWidth, gl.drawingBufferHeight);
      var rows = tarnGl.read(gl, gl.drawingBufferWidth, gl.drawingBufferHeight);
      return new ImageData(new Uint8ClampedArray(rows.buffer), gl.drawingBufferWidth,
                           gl.drawingBufferHeight);
    },
  },
});
