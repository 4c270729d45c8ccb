#include "host/window/scaler.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarn::host {
namespace {

constexpr int kHeight = platform::Picture::kHeight;

// Both pixels' channels weighed at once, red and blue in one word and green in another.
inline std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t rb = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
  const std::uint32_t g = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
  return rb | g;
}

// One AVX2 operation where the processor has it (the loader picks the build), two SSE2 ones
// otherwise; with AVX-512 the loops the compiler vectorises (BlendRow's above all, a quarter of
// a sharp 1280 x 960 frame) take 64 bytes a step. Sanitizers and clones do not mix.
using Pixels8 = std::uint32_t __attribute__((vector_size(32)));
#if defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_ADDRESS__)
#define TARN_SCALE_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define TARN_SCALE_CLONES
#endif

// By reference: a 32-byte vector by value would take another calling convention with AVX.
inline void Load8(const std::uint32_t* p, Pixels8& v) {
  std::memcpy(&v, p, sizeof(v));
}
inline void Store8(std::uint32_t* p, const Pixels8& v) {
  std::memcpy(p, &v, sizeof(v));
}

// The window's pixels go to the display, not back to this core: stores that bypass the cache
// (where the processor has them and `p` is 16-byte aligned) spare reading each line of the
// surface in before it is written, which was most of a frame's cost out of the cache.
inline bool Streams(const std::uint32_t* p) {
#if defined(__SSE2__)
  return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0;
#else
  (void)p;
  return false;
#endif
}
inline void Put8(std::uint32_t* p, const Pixels8& v, bool stream) {
#if defined(__SSE2__)
  if (stream) {
    __m128i halves[2];
    std::memcpy(halves, &v, sizeof(v));
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), halves[0]);
    _mm_stream_si128(reinterpret_cast<__m128i*>(p + 4), halves[1]);
    return;
  }
#endif
  Store8(p, v);
}
inline void FinishStreaming() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

TARN_SCALE_CLONES
void CopyLine(const std::uint32_t* src, int count, std::uint32_t* out) {
  const bool stream = Streams(out);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    Pixels8 v;
    Load8(src + i, v);
    Put8(out + i, v, stream);
  }
  for (; i < count; ++i) out[i] = src[i];
}

// (a * (256 - w) + b * w) >> 8 is a + floor((b - a) * w / 256): per channel, the high half of
// (b - a) * 128 times w * 2, a loop over bytes the compiler turns into 16-bit multiplies. The
// fourth byte of each pixel is cleared after, as Blend's masks do.
TARN_SCALE_CLONES
void BlendRow(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int count,
              std::uint32_t weight) {
  const auto twice = static_cast<std::int16_t>(weight * 2);
  const auto* ba = reinterpret_cast<const std::uint8_t*>(a);
  const auto* bb = reinterpret_cast<const std::uint8_t*>(b);
  auto* bo = reinterpret_cast<std::uint8_t*>(out);
  const int bytes = count * 4;
  for (int i = 0; i < bytes; ++i) {
    const auto difference = static_cast<std::int16_t>((bb[i] - ba[i]) * 128);
    const auto step = static_cast<std::int16_t>((difference * twice) >> 16);
    bo[i] = static_cast<std::uint8_t>(ba[i] + step);
  }
  for (int x = 0; x < count; ++x) out[x] &= 0xFFFFFF;
}

// Each of `count` pixels `factor` times over, eight source pixels to a step for the factors a
// window meets most (1280 x 960 is 2; 3 and 4 at larger sizes).
TARN_SCALE_CLONES
void Repeat(const std::uint32_t* src, int count, int factor, std::uint32_t* out) {
  const bool stream = Streams(out);
  int i = 0;
  switch (factor) {
    case 2:
      for (; i + 8 <= count; i += 8, out += 16) {
        Pixels8 v;
        Load8(src + i, v);
        Put8(out, __builtin_shufflevector(v, v, 0, 0, 1, 1, 2, 2, 3, 3), stream);
        Put8(out + 8, __builtin_shufflevector(v, v, 4, 4, 5, 5, 6, 6, 7, 7), stream);
      }
      break;
    case 3:
      for (; i + 8 <= count; i += 8, out += 24) {
        Pixels8 v;
        Load8(src + i, v);
        Put8(out, __builtin_shufflevector(v, v, 0, 0, 0, 1, 1, 1, 2, 2), stream);
        Put8(out + 8, __builtin_shufflevector(v, v, 2, 3, 3, 3, 4, 4, 4, 5), stream);
        Put8(out + 16, __builtin_shufflevector(v, v, 5, 5, 6, 6, 6, 7, 7, 7), stream);
      }
      break;
    case 4:
      for (; i + 8 <= count; i += 8, out += 32) {
        Pixels8 v;
        Load8(src + i, v);
        Put8(out, __builtin_shufflevector(v, v, 0, 0, 0, 0, 1, 1, 1, 1), stream);
        Put8(out + 8, __builtin_shufflevector(v, v, 2, 2, 2, 2, 3, 3, 3, 3), stream);
        Put8(out + 16, __builtin_shufflevector(v, v, 4, 4, 4, 4, 5, 5, 5, 5), stream);
        Put8(out + 24, __builtin_shufflevector(v, v, 6, 6, 6, 6, 7, 7, 7, 7), stream);
      }
      break;
    default:
      break;
  }
  for (; i < count; ++i, out += factor) std::fill_n(out, factor, src[i]);
}

// Runs of one pixel as eight-pixel stores, each running past its run into what the next run
// writes, while eight pixels of room remain before `end`.
TARN_SCALE_CLONES
void FillSpans(const std::uint32_t* line, const ScaleSpan* spans, std::size_t count,
               std::uint32_t* out, std::uint32_t* end) {
  for (std::size_t i = 0; i < count; ++i) {
    const ScaleSpan s = spans[i];
    const std::uint32_t pixel = line[s.a];
    if (end - out >= s.count + 8) {
      const Pixels8 eight = Pixels8{} + pixel;
      for (int k = 0; k < s.count; k += 8) Store8(out + k, eight);
      out += s.count;
      continue;
    }
    for (int left = s.count; left > 0; --left) *out++ = pixel;
  }
}

}  // namespace

std::vector<Scaler::Tap> Scaler::Taps(int source, int out, ScaleMode mode, int factor) {
  // A window shrunk to nothing across or down: nothing to draw.
  if (out <= 0) return {};
  std::vector<Tap> taps(static_cast<std::size_t>(out));
  const int stage = source * factor;
  if (mode != ScaleMode::kSharp || stage == out) {
    // Nearest: each output pixel takes the source pixel under its centre.
    const std::int64_t step = (static_cast<std::int64_t>(source) << 16) / out;
    for (int i = 0; i < out; ++i) {
      const std::int64_t at = step / 2 + i * step;
      taps[i].a = static_cast<std::uint16_t>(std::min<std::int64_t>(at >> 16, source - 1));
    }
    return taps;
  }
  // Linear from the whole-factor stage: the output pixel's centre in stage pixels, between the
  // centres of two stage pixels, which are the same source pixel inside a block.
  const std::int64_t step = (static_cast<std::int64_t>(stage) << 16) / out;
  for (int i = 0; i < out; ++i) {
    const std::int64_t at = step / 2 + i * step - (1 << 15);
    const std::int64_t first = std::clamp<std::int64_t>(at >> 16, 0, stage - 1);
    const std::int64_t second = std::min<std::int64_t>(first + 1, stage - 1);
    Tap& tap = taps[i];
    tap.a = static_cast<std::uint16_t>(first / factor);
    tap.b = static_cast<std::uint16_t>(second / factor);
    tap.weight = at < 0 || tap.a == tap.b ? 0 : static_cast<std::uint16_t>((at & 0xFFFF) >> 8);
    if (tap.weight == 0) tap.b = tap.a;
  }
  return taps;
}

Scaler::TapTables Scaler::TapsFor(Size size, ScaleMode mode, int width) {
  size = {std::max(size.w, 0), std::max(size.h, 0)};
  const int factor = SharpStage(size, width).w / width;
  return {Taps(width, size.w, mode, factor), Taps(kHeight, size.h, mode, factor)};
}

void Scaler::Configure(Size size, ScaleMode mode, int width) {
  size_ = {std::max(size.w, 0), std::max(size.h, 0)};
  mode_ = mode;
  width_ = width;
  TapTables taps = TapsFor(size_, mode, width);
  rows_ = std::move(taps.rows);
  // Neighbouring output pixels that take the same picture pixel make one span.
  spans_.clear();
  columns_blend_ = false;
  columns_ = std::move(taps.columns);
  for (const Tap& t : columns_) {
    // Spans serve only columns that take no blend.
    columns_blend_ |= t.weight != 0;
    if (!spans_.empty() && spans_.back().a == t.a) {
      ++spans_.back().count;
    } else {
      spans_.push_back({t.a, 1});
    }
  }
  // Nearest spans are in order, so as many as the picture is wide take each pixel once.
  repeat_ = 0;
  if (!columns_blend_ && spans_.size() == static_cast<std::size_t>(width)) {
    repeat_ = spans_.front().count;
    for (const ScaleSpan& span : spans_) {
      if (span.count != repeat_) repeat_ = 0;
    }
  }
  blended_.assign(static_cast<std::size_t>(width), 0);
  if (!columns_blend_) columns_.clear();
  const std::size_t line = repeat_ != 0 ? 0 : static_cast<std::size_t>(size_.w);
  seam_.assign(line, 0);
  for (auto& cached : lines_) cached.assign(line, 0);
  line_row_[0] = line_row_[1] = -1;
}

RowSpan Scaler::OutputRows(RowSpan rows) const {
  if (rows.count <= 0) return {};
  const int last = rows.first + rows.count - 1;
  int first_out = -1, last_out = -1;
  for (int y = 0; y < size_.h; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    const bool touched = (t.a >= rows.first && t.a <= last) || (t.b >= rows.first && t.b <= last);
    if (!touched) continue;
    if (first_out < 0) first_out = y;
    last_out = y;
  }
  if (first_out < 0) return {};
  return {first_out, last_out - first_out + 1};
}

void Scaler::Across(const std::uint32_t* line, std::uint32_t* out) const {
  if (repeat_ == 1) {
    CopyLine(line, width_, out);
  } else if (repeat_ != 0) {
    Repeat(line, width_, repeat_, out);
  } else {
    FillSpans(line, spans_.data(), spans_.size(), out, out + size_.w);
  }
}

const std::uint32_t* Scaler::Line(const platform::Picture& picture, int row) {
  for (int i = 0; i < 2; ++i) {
    if (line_row_[i] == row) return lines_[i].data();
  }
  const int slot = next_line_;
  next_line_ ^= 1;
  line_row_[slot] = row;
  std::uint32_t* out = lines_[slot].data();
  const std::uint32_t* src = picture.row(row);
  if (!columns_blend_) {
    Across(src, out);
    return out;
  }
  // Pixel by pixel: seams come every pixel or two, too often for spans to pay.
  const Tap* taps = columns_.data();
  for (int x = 0; x < size_.w; ++x) {
    const Tap t = taps[x];
    out[x] = t.weight == 0 ? src[t.a] : Blend(src[t.a], src[t.b], t.weight);
  }
  return out;
}

void Scaler::Scale(const platform::Picture& picture, RowSpan out, std::uint32_t* dst,
                   std::ptrdiff_t pitch) {
  if (picture.width != width_) Configure(size_, mode_, picture.width);
  // The picture's pixels may have changed since the cached lines were made.
  line_row_[0] = line_row_[1] = -1;
  const int first = std::max(out.first, 0);
  const int end = std::min(out.first + out.count, size_.h);
  for (int y = first; y < end; ++y) {
    const Tap t = rows_[static_cast<std::size_t>(y)];
    std::uint32_t* row = dst + static_cast<std::ptrdiff_t>(y) * pitch;
    if (repeat_ != 0) {
      // Whole factors across: straight from the picture, its row or, on a seam, a blend of
      // two at the picture's width (the same pixels for fewer of them).
      if (t.weight == 0) {
        Across(picture.row(t.a), row);
      } else {
        BlendRow(picture.row(t.a), picture.row(t.b), blended_.data(), width_, t.weight);
        Across(blended_.data(), row);
      }
      continue;
    }
    // Otherwise through the lines scaled across: first across, then down, as the two steps of
    // sharp scaling go.
    const std::uint32_t* a = Line(picture, t.a);
    if (t.weight != 0) {
      BlendRow(a, Line(picture, t.b), seam_.data(), size_.w, t.weight);
      a = seam_.data();
    }
    CopyLine(a, size_.w, row);
  }
  FinishStreaming();
}

}  // namespace tarn::host
