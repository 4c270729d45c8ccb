#include "platform/vga/vga.h"

#include <algorithm>
#include <cstring>

#include "platform/vga/text_render.h"
#include "platform/vga/timing.h"

namespace tarn::platform {
namespace {

constexpr std::uint32_t kCellsInMemory = Vga::kMemoryBytes / 2;
constexpr int kColumns = 80;

std::uint32_t ToPixel(const Vga::Rgb6& rgb) {
  auto up = [](std::uint8_t v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
  return up(rgb[0]) << 16 | up(rgb[1]) << 8 | up(rgb[2]);
}

// Every glyph-row byte spread to 8 pixel masks (bit 7 leftmost), so a cell's scan line is
// bg ^ ((fg ^ bg) & mask): no branch per pixel, and the compiler draws 4 or 8 pixels at once.
using RowMasks = std::array<std::array<std::uint32_t, 8>, 256>;
constexpr RowMasks MakeRowMasks() {
  RowMasks masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (unsigned i = 0; i < 8; ++i) masks[bits][i] = (bits & (0x80u >> i)) ? 0xFFFFFFFFu : 0;
  }
  return masks;
}
alignas(32) constexpr RowMasks kRowMasks = MakeRowMasks();

// One text cell's scan line: 8 pixels from bit 7 down.
inline void Blit8(std::uint32_t* out, std::uint8_t bits, std::uint32_t fg, std::uint32_t bg) {
  const std::uint32_t* mask = kRowMasks[bits].data();
  const std::uint32_t diff = fg ^ bg;
  for (int i = 0; i < 8; ++i) out[i] = bg ^ (diff & mask[i]);
}

}  // namespace

std::array<std::uint8_t, crtc::kCount> DefaultCrtc() {
  return {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
          0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
}

// The EGA-compatible palette in entries 0-63: bits 0-2 give two thirds of blue, green and red,
// bits 3-5 one third.
std::array<Vga::Rgb6, 256> DefaultDac() {
  std::array<Vga::Rgb6, 256> dac{};
  for (unsigned i = 0; i < 64; ++i) {
    auto level = [i](unsigned high_bit, unsigned low_bit) {
      return static_cast<std::uint8_t>(42 * ((i >> high_bit) & 1) + 21 * ((i >> low_bit) & 1));
    };
    dac[i] = {level(2, 5), level(1, 4), level(0, 3)};
  }
  return dac;
}

std::array<std::uint8_t, 16> DefaultAttributePalette() {
  return {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
          0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
}

Vga::Vga(Clock& clock)
    : clock_(clock),
      memory_(std::make_unique<std::array<std::uint8_t, kMemoryBytes>>()),
      picture_(std::make_unique<Picture>()),
      drawing_(std::make_unique<Picture>()),
      memory_at_last_frame_(std::make_unique<std::array<std::uint8_t, kMemoryBytes>>()) {
  crtc_ = DefaultCrtc();
  dac_ = DefaultDac();
  attribute_palette_ = DefaultAttributePalette();
  RebuildColours();
}

std::uint16_t Vga::line_compare() const {
  return static_cast<std::uint16_t>(crtc_[crtc::kLineCompare] |
                                    ((crtc_[crtc::kOverflow] >> 4) & 1) << 8 |
                                    ((crtc_[crtc::kMaxScanLine] >> 6) & 1) << 9);
}

namespace {

std::uint8_t InputStatusAt(std::uint64_t ns) {
  const auto beam = vga_timing::BeamAt(ns);
  std::uint8_t value = 0;
  if (beam.line >= vga_timing::kVisibleLines || beam.dot >= vga_timing::kVisibleDots) {
    value |= input_status::kDisplayBlanked;
  }
  if (beam.line >= vga_timing::kRetraceFirstLine && beam.line <= vga_timing::kRetraceLastLine) {
    value |= input_status::kVerticalRetrace;
  }
  return value;
}

// The first dot count, at or after `dots`, at which `bit` of input status 1 is `set`.
std::uint64_t NextDotWith(std::uint64_t dots, std::uint8_t bit, bool set) {
  using namespace vga_timing;
  const std::uint64_t frame = dots - dots % kDotsPerFrame;
  const std::uint64_t in_frame = dots % kDotsPerFrame;
  const std::uint64_t line = in_frame / kDotsPerLine;
  if (bit == input_status::kVerticalRetrace) {
    const std::uint64_t first = kRetraceFirstLine * kDotsPerLine;
    const std::uint64_t end = (kRetraceLastLine + 1) * kDotsPerLine;
    const bool on = in_frame >= first && in_frame < end;
    if (on == set) return dots;
    if (set) return in_frame < first ? frame + first : frame + kDotsPerFrame + first;
    return frame + end;
  }
  const bool on = line >= kVisibleLines || in_frame % kDotsPerLine >= kVisibleDots;
  if (on == set) return dots;
  // Blanking begins after the visible dots of a displayed line; drawing resumes on the next
  // displayed line, which after the last one is the next frame's first.
  if (set) return frame + line * kDotsPerLine + kVisibleDots;
  return line + 1 < kVisibleLines ? frame + (line + 1) * kDotsPerLine : frame + kDotsPerFrame;
}

}  // namespace

std::uint64_t Vga::ReadsUntil(std::uint8_t bit, bool set) const {
  const std::uint64_t now = clock_.now_ns();
  const std::uint64_t due = vga_timing::NsAtDot(NextDotWith(vga_timing::DotsAt(now), bit, set));
  std::uint64_t reads =
      due > now ? (due - now + cost::kPortAccess_ns - 1) / cost::kPortAccess_ns : 0;
  // Every state lasts longer than one read, so the read at or after `due` sees it; checking it
  // costs one status computation and keeps the count right whatever the rounding.
  while (((InputStatusAt(now + reads * cost::kPortAccess_ns) & bit) != 0) != set) ++reads;
  return reads + 1;
}

void Vga::ReadStatusUntil(std::uint8_t bit, bool set) {
  for (;;) {
    const std::uint64_t reads = ReadsUntil(bit, set);
    if (clock_.SpendRepeated(cost::kPortAccess_ns, reads) == reads) return;
  }
}

std::uint8_t Vga::In8(std::uint16_t port) {
  std::uint8_t value = 0xFF;
  switch (port) {
    case vga_port::kInputStatus1:
      value = InputStatusAt(clock_.now_ns());
      break;
    case vga_port::kCrtcIndex:
      value = crtc_index_;
      break;
    case vga_port::kCrtcData:
      value = crtc_index_ < crtc::kCount ? crtc_[crtc_index_] : 0xFF;
      break;
    case vga_port::kDacWriteIndex:
      value = dac_write_index_;
      break;
    case vga_port::kDacData:
      value = dac_[dac_read_index_][dac_read_component_];
      if (++dac_read_component_ == 3) {
        dac_read_component_ = 0;
        ++dac_read_index_;
      }
      break;
    default:
      break;
  }
  clock_.Spend(cost::kPortAccess_ns);
  return value;
}

void Vga::Out8(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case vga_port::kCrtcIndex:
      crtc_index_ = value;
      break;
    case vga_port::kCrtcData:
      if (crtc_index_ < crtc::kCount) WriteCrtc(crtc_index_, value);
      break;
    case vga_port::kDacReadIndex:
      dac_read_index_ = value;
      dac_read_component_ = 0;
      break;
    case vga_port::kDacWriteIndex:
      dac_write_index_ = value;
      dac_component_ = 0;
      break;
    case vga_port::kDacData:
      dac_pending_[dac_component_++] = value & 0x3F;
      if (dac_component_ == 3) {
        // The DAC takes the entry up after its third component.
        // Compared a component at a time: the menus write the same entry thousands of times a
        // frame, and the array's own comparison is a call to memcmp.
        const Rgb6& entry = dac_[dac_write_index_];
        if (dac_pending_[0] != entry[0] || dac_pending_[1] != entry[1] ||
            dac_pending_[2] != entry[2]) {
          MarkStateChanged();
          dac_[dac_write_index_] = dac_pending_;
          RebuildColours();
        }
        dac_component_ = 0;
        ++dac_write_index_;
      }
      break;
    default:
      break;
  }
  clock_.Spend(cost::kPortAccess_ns);
}

void Vga::Out16(std::uint16_t port, std::uint16_t value) {
  // One 16-bit bus cycle: the low byte to the port, the high byte to the next one.
  if (port == vga_port::kCrtcIndex) {
    crtc_index_ = static_cast<std::uint8_t>(value);
    if (crtc_index_ < crtc::kCount) WriteCrtc(crtc_index_, static_cast<std::uint8_t>(value >> 8));
    clock_.Spend(cost::kPortAccess_ns);
    return;
  }
  Out8(port, static_cast<std::uint8_t>(value));
  Out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

void Vga::SetCrtcRegister(std::uint8_t index, std::uint8_t value) {
  if (index < crtc::kCount) WriteCrtc(index, value);
}

void Vga::WriteCrtc(std::uint8_t index, std::uint8_t value) {
  if (crtc_[index] == value) return;
  MarkStateChanged();
  crtc_[index] = value;
  // The preset row scan is taken up as the frame's first line begins: a value written during
  // the retrace or the blank after it still counts for the frame about to be drawn.
  if (index == crtc::kPresetRowScan && vga_timing::BeamAt(clock_.now_ns()).frame < frame_) {
    latched_row_scan_ = value & 0x1F;
  }
}

void Vga::ResetToMode3(std::span<const std::uint8_t, kFontBytes> font) {
  MarkStateChanged();
  for (std::size_t i = 0; i < kMemoryBytes; i += 2) {
    (*memory_)[i] = 0x20;
    (*memory_)[i + 1] = 0x07;
  }
  crtc_ = DefaultCrtc();
  crtc_index_ = 0;
  dac_ = DefaultDac();
  dac_write_index_ = dac_read_index_ = dac_component_ = dac_read_component_ = 0;
  attribute_palette_ = DefaultAttributePalette();
  std::copy(font.begin(), font.end(), font_.begin());
  ++font_generation_;
  // The mode set reprograms the display while it is blanked: no stale offset survives it.
  latched_start_ = 0;
  latched_row_scan_ = 0;
  split_ = false;
  RebuildColours();
}

void Vga::LoadFont(std::span<const std::uint8_t> glyphs, unsigned first, unsigned count,
                   unsigned bytes_per_glyph) {
  MarkStateChanged();
  for (unsigned g = 0; g < count && first + g < 256; ++g) {
    for (unsigned line = 0; line < 16; ++line) {
      std::size_t from = static_cast<std::size_t>(g) * bytes_per_glyph + line;
      font_[(first + g) * 16 + line] =
          (line < bytes_per_glyph && from < glyphs.size()) ? glyphs[from] : 0;
    }
  }
  ++font_generation_;
}

void Vga::SetPointer(bool visible, int column, int row) {
  if (visible == pointer_visible_ && column == pointer_column_ && row == pointer_row_) return;
  MarkStateChanged();
  pointer_visible_ = visible;
  pointer_column_ = column;
  pointer_row_ = row;
}

void Vga::MarkStateChanged() {
  CatchUp();
  changed_this_frame_ = true;
}

void Vga::CatchUp() {
  if (!drawing_on_) return;
  auto beam = vga_timing::BeamAt(clock_.now_ns());
  std::uint32_t target = 0;
  if (beam.frame == frame_) {
    target = std::min<std::uint32_t>(beam.line, vga_timing::kVisibleLines);
  } else if (beam.frame > frame_) {
    target = vga_timing::kVisibleLines;
  }
  if (target > rendered_lines_) {
    RenderLines(rendered_lines_, target);
    rendered_lines_ = target;
  }
}

void Vga::RenderLines(std::uint32_t from, std::uint32_t to) {
  const std::uint32_t lc = line_compare();
  const std::uint32_t cell_height = (crtc_[crtc::kMaxScanLine] & 0x1F) + 1u;
  std::uint32_t* pixels = drawing_->pixels.data();
  // Nothing the picture depends on changes within one call, so the lines of a text row can be
  // drawn together, cell by cell, each cell's glyph and colours looked up once.
  for (std::uint32_t y = from; y < to;) {
    // Below a split the display restarts at byte 0, first scan line, without the row scan.
    const std::uint32_t shifted = split_ ? y - split_first_line_ : y + latched_row_scan_;
    const std::uint32_t base_cell = split_ ? 0 : latched_start_;
    const std::uint32_t first_cell = base_cell + shifted / cell_height * kColumns;
    const std::uint32_t scan = shifted % cell_height;
    std::uint32_t lines = std::min(cell_height - scan, to - y);
    // The counter is compared as each line is counted, so a value it has already passed waits
    // for the next frame, and a value moved below the beam splits again when reached.
    const bool splits = lc >= y && lc < y + lines;
    if (splits) lines = lc - y + 1;
    RenderRowLines(y, lines, first_cell, scan,
                   pixels + static_cast<std::size_t>(y) * Picture::kWidth);
    y += lines;
    if (splits) {
      split_ = true;
      split_first_line_ = y;
    }
  }
}

// On x86-64 the loop is also built for AVX2, where a cell's eight pixels are one operation;
// the program loader picks the build the processor can run. (Clang takes clones only on a
// function's first declaration; its builds, the fuzz targets, go without.)
#if defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#define TARN_RENDER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TARN_RENDER_CLONES
#endif

TARN_RENDER_CLONES
void Vga::RenderRowLines(std::uint32_t y, std::uint32_t lines, std::uint32_t first_cell,
                         std::uint32_t scan, std::uint32_t* out) {
  const std::uint8_t* mem = memory_->data();
  for (int column = 0; column < kColumns; ++column) {
    const std::uint32_t cell = (first_cell + static_cast<std::uint32_t>(column)) % kCellsInMemory;
    const std::uint8_t attr = mem[cell * 2 + 1];
    const std::uint32_t bg = bg_of_attr_[attr];
    const std::uint32_t diff = fg_of_attr_[attr] ^ bg;
    const Pixels8 bg8{bg, bg, bg, bg, bg, bg, bg, bg};
    const Pixels8 diff8{diff, diff, diff, diff, diff, diff, diff, diff};
    const std::uint8_t* glyph = font_.data() + mem[cell * 2] * 16u;
    std::uint32_t* px = out + column * 8;
    for (std::uint32_t line = scan; line < scan + lines; ++line, px += Picture::kWidth) {
      // Scan lines past the glyph's 16 (a cell taller than the font) are blank. The cell's eight
      // pixels are bg ^ (diff & mask), in vector operations.
      Pixels8 pixels;
      std::memcpy(&pixels, kRowMasks[line < 16 ? glyph[line] : 0].data(), sizeof pixels);
      pixels = bg8 ^ (diff8 & pixels);
      std::memcpy(px, &pixels, sizeof pixels);
    }
  }
  for (std::uint32_t k = 0; k < lines; ++k) {
    DrawOverlays(y + k, first_cell, scan + k, out + static_cast<std::size_t>(k) * Picture::kWidth);
  }
}

void Vga::DrawOverlays(std::uint32_t y, std::uint32_t first_cell, std::uint32_t scan,
                       std::uint32_t* out) const {
  // The text cursor and the mouse pointer, each one cell drawn again.
  const bool cursor_shown = cursor_on_ && !(crtc_[crtc::kCursorStart] & 0x20) &&
                            scan >= (crtc_[crtc::kCursorStart] & 0x1Fu) &&
                            scan <= (crtc_[crtc::kCursorEnd] & 0x1Fu);
  if (cursor_shown) {
    const std::uint32_t cursor_cell =
        static_cast<std::uint32_t>(crtc_[crtc::kCursorHigh] << 8 | crtc_[crtc::kCursorLow]);
    const std::uint32_t column =
        (cursor_cell - first_cell % kCellsInMemory + kCellsInMemory) % kCellsInMemory;
    if (column < kColumns) DrawCell(y, first_cell, scan, static_cast<int>(column), out);
  }
  if (pointer_visible_ && static_cast<int>(y / 16) == pointer_row_ && pointer_column_ >= 0 &&
      pointer_column_ < kColumns) {
    DrawCell(y, first_cell, scan, pointer_column_, out);
  }
}

void Vga::DrawCell(std::uint32_t y, std::uint32_t first_cell, std::uint32_t scan, int column,
                   std::uint32_t* out) const {
  const std::uint8_t* mem = memory_->data();
  const std::uint32_t cell = (first_cell + static_cast<std::uint32_t>(column)) % kCellsInMemory;
  const std::uint8_t ch = mem[cell * 2];
  std::uint8_t attr = mem[cell * 2 + 1];
  if (pointer_visible_ && static_cast<int>(y / 16) == pointer_row_ && column == pointer_column_) {
    attr ^= 0x77;
  }
  std::uint8_t bits = scan < 16 ? font_[ch * 16u + scan] : 0;
  const bool cursor_shown = cursor_on_ && !(crtc_[crtc::kCursorStart] & 0x20) &&
                            scan >= (crtc_[crtc::kCursorStart] & 0x1Fu) &&
                            scan <= (crtc_[crtc::kCursorEnd] & 0x1Fu);
  const std::uint32_t cursor_cell =
      static_cast<std::uint32_t>(crtc_[crtc::kCursorHigh] << 8 | crtc_[crtc::kCursorLow]);
  if (cursor_shown && cell == cursor_cell) bits = 0xFF;
  Blit8(out + column * 8, bits, fg_of_attr_[attr], bg_of_attr_[attr]);
}

std::uint32_t Vga::CellsShown() const {
  // Enough rows to fill the picture from any row scan, for the character height in effect.
  const std::uint32_t cell_height = (crtc_[crtc::kMaxScanLine] & 0x1F) + 1u;
  const auto rows = static_cast<std::uint32_t>((vga_timing::kVisibleLines + 31) / cell_height + 1);
  return std::min(rows * kColumns, kCellsInMemory);
}

bool Vga::BlinkingCellShown() const {
  // The rows from the start address, and those below a split, which show from cell 0.
  const std::uint32_t shown = CellsShown();
  for (std::uint32_t base : {static_cast<std::uint32_t>(latched_start_), 0u}) {
    for (std::uint32_t i = 0; i < shown; ++i) {
      if ((*memory_)[((base + i) % kCellsInMemory) * 2 + 1] & 0x80) return true;
    }
  }
  return false;
}

bool Vga::ShownCellsSameAsLastFrame() const {
  // Only the cells the picture can show matter: those from the start address and, for a split,
  // those from cell 0. The rest of the memory may change unseen.
  const std::uint32_t shown = CellsShown();
  auto same = [&](std::uint32_t first, std::uint32_t count) {
    return std::memcmp(memory_->data() + first * 2, memory_at_last_frame_->data() + first * 2,
                       count * 2) == 0;
  };
  for (std::uint32_t base : {static_cast<std::uint32_t>(latched_start_) % kCellsInMemory, 0u}) {
    const std::uint32_t before_wrap = std::min(shown, kCellsInMemory - base);
    if (!same(base, before_wrap) || !same(0, shown - before_wrap)) return false;
  }
  return true;
}

void Vga::RebuildColours() {
  for (unsigned i = 0; i < 16; ++i) colours_[i] = ToPixel(dac_[attribute_palette_[i] & 0x3F]);
  // Both colours of every attribute, with the blink phase applied, looked up once per cell.
  for (unsigned attr = 0; attr < 256; ++attr) {
    bg_of_attr_[attr] = colours_[(attr >> 4) & 0x07];
    fg_of_attr_[attr] = (attr & 0x80) && !blink_on_ ? bg_of_attr_[attr] : colours_[attr & 0x0F];
  }
}

bool Vga::FinishFrame(std::uint64_t retrace_start_ns) {
  (void)retrace_start_ns;
  bool drawn = false;
  if (drawing_on_) {
    const bool memory_same = have_picture_ && ShownCellsSameAsLastFrame();
    // A blink phase only matters while a blinking cell is on screen.
    const bool blink_seen = blink_on_ != blink_on_at_last_frame_ && BlinkingCellShown();
    const bool phases_same = !blink_seen && cursor_on_ == cursor_on_at_last_frame_;
    const bool unchanged =
        !changed_this_frame_ && last_frame_uniform_ && memory_same && phases_same;
    // With nothing blinking in view the picture is the same in either phase: take this one as
    // drawn, so the next frames need not look for blinking cells again.
    if (unchanged) blink_on_at_last_frame_ = blink_on_;
    if (!unchanged) {
      RenderLines(rendered_lines_, vga_timing::kVisibleLines);
      std::swap(picture_, drawing_);
      std::memcpy(memory_at_last_frame_->data(), memory_->data(), kMemoryBytes);
      last_frame_uniform_ = !changed_this_frame_;
      blink_on_at_last_frame_ = blink_on_;
      cursor_on_at_last_frame_ = cursor_on_;
      have_picture_ = true;
    }
    drawn = !unchanged;
  } else {
    // Nothing drawn to compare with: the next frame drawn is drawn whole.
    have_picture_ = false;
  }

  // The display takes up the start address for the next frame now, at the start of the vertical
  // retrace; the preset row scan too, unless it is written again before the next frame begins.
  const std::uint16_t start = start_address();
  const std::uint8_t row_scan = crtc_[crtc::kPresetRowScan] & 0x1F;
  bool next_changes = start != latched_start_ || row_scan != latched_row_scan_;
  latched_start_ = start;
  latched_row_scan_ = row_scan;

  ++frame_;
  ++frame_counter_;
  rendered_lines_ = 0;
  split_ = false;
  // Characters blink every 16 frames, the cursor every 8; only a shown cursor costs a redraw.
  const bool blink_was_on = blink_on_;
  blink_on_ = (frame_counter_ / 16) % 2 == 0;
  if (blink_on_ != blink_was_on) RebuildColours();
  const bool cursor_enabled = !(crtc_[crtc::kCursorStart] & 0x20);
  cursor_on_ = cursor_enabled ? (frame_counter_ / 8) % 2 == 0 : cursor_on_;
  changed_this_frame_ = next_changes;
  return drawn;
}

std::vector<std::uint32_t> RenderTextCells(std::span<const std::uint8_t> cells, int columns,
                                           int rows, std::span<const std::uint8_t> font) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(columns) * 8 * rows * 16);
  std::array<std::uint32_t, 16> colours{};
  auto dac = DefaultDac();
  auto palette = DefaultAttributePalette();
  for (unsigned i = 0; i < 16; ++i) colours[i] = ToPixel(dac[palette[i]]);
  const std::size_t stride = static_cast<std::size_t>(columns) * 8;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      std::size_t at = (static_cast<std::size_t>(row) * columns + column) * 2;
      std::uint8_t ch = at < cells.size() ? cells[at] : 0x20;
      std::uint8_t attr = at + 1 < cells.size() ? cells[at + 1] : 0x07;
      for (int scan = 0; scan < 16; ++scan) {
        std::size_t glyph = ch * 16u + static_cast<unsigned>(scan);
        std::uint8_t bits = glyph < font.size() ? font[glyph] : 0;
        Blit8(pixels.data() + (static_cast<std::size_t>(row) * 16 + scan) * stride + column * 8,
              bits, colours[attr & 0x0F], colours[(attr >> 4) & 0x07]);
      }
    }
  }
  return pixels;
}

}  // namespace tarn::platform
