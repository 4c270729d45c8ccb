#include "host/window/scaler.h"

#include <algorithm>
#include <cstring>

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

// Eight pixels at a time: one AVX2 operation where the processor has it (the loader picks the
// build), two SSE2 ones otherwise. Sanitizers and clones do not mix.
using Pixels8 = std::uint32_t __attribute__((vector_size(32)));
#if defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_ADDRESS__)
#define TARN_SCALE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TARN_SCALE_CLONES
#endif

TARN_SCALE_CLONES
void BlendRow(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int count,
              std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    Pixels8 pa, pb;
    std::memcpy(&pa, a + x, sizeof(pa));
    std::memcpy(&pb, b + x, sizeof(pb));
    const Pixels8 rb = (((pa & 0xFF00FF) * keep + (pb & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
    const Pixels8 g = (((pa & 0x00FF00) * keep + (pb & 0x00FF00) * weight) >> 8) & 0x00FF00;
    const Pixels8 blended = rb | g;
    std::memcpy(out + x, &blended, sizeof(blended));
  }
  for (; x < count; ++x) out[x] = Blend(a[x], b[x], weight);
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

void Scaler::Configure(Size size, ScaleMode mode, int width) {
  size_ = {std::max(size.w, 0), std::max(size.h, 0)};
  mode_ = mode;
  width_ = width;
  const Size stage = SharpStage(size_, width);
  const int factor = stage.w / width;
  columns_ = Taps(width, size_.w, mode, factor);
  rows_ = Taps(kHeight, size_.h, mode, factor);
  columns_blend_ =
      std::any_of(columns_.begin(), columns_.end(), [](const Tap& t) { return t.weight != 0; });
  for (auto& line : lines_) line.assign(static_cast<std::size_t>(size_.w), 0);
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

const std::uint32_t* Scaler::Line(const platform::Picture& picture, int row) {
  for (int i = 0; i < 2; ++i) {
    if (line_row_[i] == row) return lines_[i].data();
  }
  const int slot = next_line_;
  next_line_ ^= 1;
  line_row_[slot] = row;
  std::uint32_t* out = lines_[slot].data();
  const std::uint32_t* src = picture.row(row);
  const Tap* taps = columns_.data();
  const int w = size_.w;
  if (!columns_blend_) {
    for (int x = 0; x < w; ++x) out[x] = src[taps[x].a];
  } else {
    for (int x = 0; x < w; ++x) {
      const Tap t = taps[x];
      out[x] = t.weight == 0 ? src[t.a] : Blend(src[t.a], src[t.b], t.weight);
    }
  }
  return out;
}

void Scaler::Scale(const platform::Picture& picture, RowSpan out, std::uint32_t* dst,
                   std::ptrdiff_t pitch) {
  if (picture.width != width_) Configure(size_, mode_, picture.width);
  // The picture's pixels may have changed since the cached lines were made.
  line_row_[0] = line_row_[1] = -1;
  const int w = size_.w;
  const int end = std::min(out.first + out.count, size_.h);
  for (int y = std::max(out.first, 0); y < end; ++y) {
    const Tap t = rows_[static_cast<std::size_t>(y)];
    std::uint32_t* row = dst + static_cast<std::ptrdiff_t>(y) * pitch;
    const std::uint32_t* a = Line(picture, t.a);
    if (t.weight == 0) {
      std::memcpy(row, a, static_cast<std::size_t>(w) * sizeof(*row));
      continue;
    }
    BlendRow(a, Line(picture, t.b), row, w, t.weight);
  }
}

}  // namespace tarn::host
