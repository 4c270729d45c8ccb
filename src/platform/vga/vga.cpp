#include "platform/vga/vga.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/vga/text_render.h"
#include "platform/vga/timing.h"

namespace tarn::platform {
namespace {

constexpr std::uint32_t kCellsInMemory = Vga::kMemoryBytes / 2;
// A panned line draws one cell more than it shows, into a scratch line, and is copied shifted.
constexpr std::uint32_t kPanCells = 81;
constexpr std::size_t kScratchStride = kPanCells * 9;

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

using Pixels8 = std::uint32_t __attribute__((vector_size(32)));
using Lanes8 = std::int32_t __attribute__((vector_size(32)));

// Lanes of two vectors picked by constant indices (0-7 the first, 8-15 the second), in either
// compiler's spelling.
#if defined(__clang__)
#define TARN_SHUFFLE8(a, b, i0, i1, i2, i3, i4, i5, i6, i7) \
  __builtin_shufflevector(a, b, i0, i1, i2, i3, i4, i5, i6, i7)
#else
#define TARN_SHUFFLE8(a, b, i0, i1, i2, i3, i4, i5, i6, i7) \
  __builtin_shuffle(a, b, Lanes8{i0, i1, i2, i3, i4, i5, i6, i7})
#endif

// A text row's cells, looked up once for all of its scan lines.
struct NineDotRow {
  std::array<const std::uint8_t*, kPanCells> glyph{};
  std::array<Pixels8, kPanCells> bg{}, diff{};
  std::array<std::uint8_t, kPanCells> ninth{};  // 1 where the ninth dot repeats the eighth
};

// Cells c + K .. c + 7 of a scan line: vector K of the eight cells' nine is the last K pixels
// (the ninth among them) of cell K - 1, in `tail`, and the first 8 - K of cell K.
template <int K>
__attribute__((always_inline)) inline void NineDotCells(const NineDotRow& row, std::size_t c,
                                                        std::uint32_t line, std::uint32_t* px,
                                                        Pixels8 tail = Pixels8{}) {
  const std::size_t at = c + K;
  const unsigned bits = row.glyph[at][line];
  // Pixels 1-8 of the cell are the glyph's bits 6-0 and then the ninth dot: one more mask.
  const unsigned last_eight = ((bits << 1) | (bits & row.ninth[at])) & 0xFF;
  Pixels8 head, next;
  std::memcpy(&head, kRowMasks[bits].data(), sizeof head);
  std::memcpy(&next, kRowMasks[last_eight].data(), sizeof next);
  head = row.bg[at] ^ (row.diff[at] & head);
  next = row.bg[at] ^ (row.diff[at] & next);
  Pixels8 out = head;
  if constexpr (K > 0) {
    out = TARN_SHUFFLE8(tail, head, 8 - K, 9 - K, 10 - K, 11 - K, 12 - K, 13 - K, 14 - K, 15 - K);
  }
  std::memcpy(px + 8 * K, &out, sizeof out);
  if constexpr (K < 7) {
    NineDotCells<K + 1>(row, c, line, px, next);
  } else {
    std::memcpy(px + 64, &next, sizeof next);
  }
}

#if defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_ADDRESS__)
#define TARN_NINE_DOT_AVX512 1
// A cell's nine dots as the lanes of a mask register: lane i lit when bit 8 - i of the pattern
// (the glyph's eight bits, then the ninth dot) is set.
constexpr std::array<std::uint16_t, 512> MakeNineDotLanes() {
  std::array<std::uint16_t, 512> lanes{};
  for (unsigned v = 0; v < 512; ++v) {
    for (unsigned i = 0; i < 9; ++i) {
      if (v & (0x100u >> i)) lanes[v] = static_cast<std::uint16_t>(lanes[v] | 1u << i);
    }
  }
  return lanes;
}
alignas(64) constexpr std::array<std::uint16_t, 512> kNineDotLanes = MakeNineDotLanes();

// With AVX-512 a cell's nine pixels are one blend under a mask and one store of nine lanes,
// where the portable form needs shuffles to keep its stores whole.
__attribute__((target("avx512f"))) void DrawNineDotRowAvx512(
    const std::uint8_t* mem, const std::uint8_t* glyphs, const std::uint32_t* fg_of_attr,
    const std::uint32_t* bg_of_attr, bool line_graphics, std::uint32_t lines,
    std::uint32_t first_cell, std::uint32_t scan, int cells, std::uint32_t* out,
    std::size_t stride) {
  for (int column = 0; column < cells; ++column) {
    const std::uint32_t cell = (first_cell + static_cast<std::uint32_t>(column)) % kCellsInMemory;
    const std::uint8_t ch = mem[cell * 2];
    const std::uint8_t attr = mem[cell * 2 + 1];
    const __m512i fg = _mm512_set1_epi32(static_cast<int>(fg_of_attr[attr]));
    const __m512i bg = _mm512_set1_epi32(static_cast<int>(bg_of_attr[attr]));
    const unsigned ninth = line_graphics && (ch & 0xE0) == 0xC0 ? 1u : 0u;
    const std::uint8_t* glyph = glyphs + ch * Vga::kGlyphSlotBytes;
    std::uint32_t* px = out + column * 9;
    for (std::uint32_t line = scan; line < scan + lines; ++line, px += stride) {
      const unsigned bits = glyph[line];
      const __mmask16 lit = kNineDotLanes[bits << 1 | (bits & ninth)];
      _mm512_mask_storeu_epi32(px, 0x1FF, _mm512_mask_blend_epi32(lit, bg, fg));
    }
  }
}
#endif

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

// Blink and line graphics on, all four colour planes, no panning: our mode 3 has 8-dot
// characters (clocking mode bit 0 set, the 25 MHz clock), so the picture is 640 wide.
std::array<std::uint8_t, attribute::kCount> DefaultAttributeRegisters() {
  std::array<std::uint8_t, attribute::kCount> regs{};
  const auto palette = DefaultAttributePalette();
  std::copy(palette.begin(), palette.end(), regs.begin());
  regs[attribute::kModeControl] = attribute::kLineGraphics | attribute::kBlink;
  regs[attribute::kOverscan] = 0x00;
  regs[attribute::kColourPlaneEnable] = 0x0F;
  regs[attribute::kPelPanning] = 0x00;
  regs[attribute::kColourSelect] = 0x00;
  return regs;
}

std::array<std::uint8_t, sequencer::kCount> DefaultSequencer() {
  return {0x03, sequencer::kEightDots, 0x03, 0x00, 0x02};
}

Vga::Vga(Clock& clock)
    : clock_(clock),
      memory_(std::make_unique<std::array<std::uint8_t, kMemoryBytes>>()),
      picture_(std::make_unique<Picture>()),
      drawing_(std::make_unique<Picture>()),
      memory_at_last_frame_(std::make_unique<std::array<std::uint8_t, kMemoryBytes>>()),
      scratch_(std::make_unique<std::array<std::uint32_t, kScratchStride * 32>>()) {
  crtc_ = DefaultCrtc();
  dac_ = DefaultDac();
  attribute_ = DefaultAttributeRegisters();
  sequencer_ = DefaultSequencer();
  RebuildColours();
}

std::uint8_t Vga::DacEntryOf(unsigned colour) const {
  // Colour plane enable masks the attribute's colour bits before the palette lookup; the colour
  // select gives the DAC index its top bits (and bits 4-5 too, when mode control asks).
  const unsigned masked = colour & attribute_[attribute::kColourPlaneEnable] & 0x0F;
  unsigned entry = attribute_[masked] & 0x3F;
  const unsigned select = attribute_[attribute::kColourSelect];
  if (attribute_[attribute::kModeControl] & attribute::kPaletteBits54) {
    entry = (entry & 0x0F) | (select & 0x03) << 4;
  }
  return static_cast<std::uint8_t>(entry | (select & 0x0C) << 4);
}

std::uint32_t Vga::DisplayEndLine() const {
  const std::uint32_t end = crtc_[crtc::kVerticalDisplayEnd] |
                            ((crtc_[crtc::kOverflow] >> 1) & 1u) << 8 |
                            ((crtc_[crtc::kOverflow] >> 6) & 1u) << 9;
  return std::min<std::uint32_t>(end + 1, vga_timing::kVisibleLines);
}

int Vga::rows_shown() const {
  return static_cast<int>(DisplayEndLine() / ((crtc_[crtc::kMaxScanLine] & 0x1Fu) + 1));
}

int Vga::PanPixels(bool below_split) const {
  if (below_split && (attribute_[attribute::kModeControl] & attribute::kPanBelowSplitOff)) {
    return 0;
  }
  const int value = attribute_[attribute::kPelPanning] & 0x0F;
  // With 9-dot characters 8 means no shift and 0-7 shift by 1-8 pixels.
  if (dots_latched_ == 9) return value < 8 ? value + 1 : 0;
  return value & 7;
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
  attribute_at_data_ = false;  // each of those reads resets the flip-flop, as In8 does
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
      attribute_at_data_ = false;  // a status read sets the attribute flip-flop to the index
      break;
    case vga_port::kAttributeWrite:
      value = attribute_address_;
      break;
    case vga_port::kAttributeRead: {
      const std::uint8_t index = attribute_address_ & attribute::kIndexMask;
      value = index < attribute::kCount ? attribute_[index] : 0x00;
      break;
    }
    case vga_port::kSequencerIndex:
      value = sequencer_index_;
      break;
    case vga_port::kSequencerData:
      value = sequencer_index_ < sequencer::kCount ? sequencer_[sequencer_index_] : 0xFF;
      break;
    case vga_port::kMiscOutputRead:
      value = misc_output_;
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

void Vga::TakeUpDacEntry() {
  // The DAC takes the entry up after its third component.
  // Compared a component at a time: the array's own comparison is a call to memcmp.
  const Rgb6& entry = dac_[dac_write_index_];
  if (dac_pending_[0] != entry[0] || dac_pending_[1] != entry[1] || dac_pending_[2] != entry[2]) {
    MarkStateChanged();
    dac_[dac_write_index_] = dac_pending_;
    RebuildColours();
  }
  dac_component_ = 0;
  ++dac_write_index_;
}

void Vga::WriteOtherPort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case vga_port::kAttributeWrite:
      WriteAttribute(value);
      break;
    case vga_port::kMiscOutputWrite:
      // The clock select changes the dot rate; the line and frame times, counted in character
      // clocks, stay those of the 8- or 9-dot mode that goes with it.
      misc_output_ = value;
      break;
    case vga_port::kSequencerIndex:
      sequencer_index_ = value;
      break;
    case vga_port::kSequencerData:
      if (sequencer_index_ < sequencer::kCount) WriteSequencer(sequencer_index_, value);
      break;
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
    default:
      break;
  }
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

void Vga::WriteAttribute(std::uint8_t value) {
  if (!attribute_at_data_) {
    const std::uint8_t address = value & (attribute::kIndexMask | attribute::kPaletteAddressSource);
    // Taking the palette away from the display blanks it; giving it back shows the picture.
    if ((address ^ attribute_address_) & attribute::kPaletteAddressSource) MarkStateChanged();
    attribute_address_ = address;
    attribute_at_data_ = true;
    return;
  }
  attribute_at_data_ = false;
  const std::uint8_t index = attribute_address_ & attribute::kIndexMask;
  if (index >= attribute::kCount || attribute_[index] == value) return;
  MarkStateChanged();
  attribute_[index] = value;
  RebuildColours();
}

void Vga::WriteSequencer(std::uint8_t index, std::uint8_t value) {
  if (sequencer_[index] == value) return;
  MarkStateChanged();
  sequencer_[index] = value;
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
  attribute_ = DefaultAttributeRegisters();
  attribute_address_ = attribute::kPaletteAddressSource;
  attribute_at_data_ = false;
  sequencer_ = DefaultSequencer();
  sequencer_index_ = 0;
  misc_output_ = kDefaultMiscOutput;
  glyphs_.fill(0);
  for (std::size_t g = 0; g < 256; ++g) {
    std::copy_n(font.begin() + g * 16, 16, glyphs_.begin() + g * kGlyphSlotBytes);
  }
  std::copy(font.begin(), font.end(), font16_.begin());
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
    for (unsigned line = 0; line < kGlyphSlotBytes; ++line) {
      const std::size_t from = static_cast<std::size_t>(g) * bytes_per_glyph + line;
      const std::uint8_t bits = (line < bytes_per_glyph && from < glyphs.size()) ? glyphs[from] : 0;
      glyphs_[(first + g) * kGlyphSlotBytes + line] = bits;
      if (line < 16) font16_[(first + g) * 16 + line] = bits;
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
  const std::uint32_t display_end = DisplayEndLine();
  const std::uint32_t pitch = row_pitch_cells();
  // While the palette is being loaded the attribute controller sends only the overscan colour.
  const bool blanked = !(attribute_address_ & attribute::kPaletteAddressSource);
  const auto stride = static_cast<std::size_t>(drawing_->width);
  std::uint32_t* pixels = drawing_->pixels.data();
  // Nothing the picture depends on changes within one call, so the lines of a text row can be
  // drawn together, cell by cell, each cell's glyph and colours looked up once.
  for (std::uint32_t y = from; y < to;) {
    // Below a split the display restarts at byte 0, first scan line, without the row scan.
    const std::uint32_t shifted = split_ ? y - split_first_line_ : y + latched_row_scan_;
    const std::uint32_t base_cell = split_ ? 0 : latched_start_;
    const std::uint32_t first_cell = base_cell + shifted / cell_height * pitch;
    const std::uint32_t scan = shifted % cell_height;
    std::uint32_t lines = std::min(cell_height - scan, to - y);
    if (y < display_end) lines = std::min(lines, display_end - y);
    // The counter is compared as each line is counted, so a value it has already passed waits
    // for the next frame, and a value moved below the beam splits again when reached.
    const bool splits = lc >= y && lc < y + lines;
    if (splits) lines = lc - y + 1;
    if (blanked || y >= display_end) {
      std::fill_n(pixels + y * stride, lines * stride, overscan_colour_);
    } else {
      RenderRowLines(y, lines, first_cell, scan, pixels + y * stride);
    }
    y += lines;
    if (splits) {
      split_ = true;
      split_first_line_ = y;
    }
  }
}

// One text row's scan lines, `cells` cells of kDots pixels each.
template <int kDots>
__attribute__((always_inline)) inline void Vga::DrawRowCells(std::uint32_t lines,
                                                             std::uint32_t first_cell,
                                                             std::uint32_t scan, int cells,
                                                             std::uint32_t* out,
                                                             std::size_t stride) const {
  const std::uint8_t* mem = memory_->data();
  const bool line_graphics = (attribute_[attribute::kModeControl] & attribute::kLineGraphics) != 0;
  if constexpr (kDots == 9) {
#ifdef TARN_NINE_DOT_AVX512
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    if (avx512) {
      DrawNineDotRowAvx512(mem, glyphs_.data(), fg_of_attr_.data(), bg_of_attr_.data(),
                           line_graphics, lines, first_cell, scan, cells, out, stride);
      return;
    }
#endif
    // Otherwise line by line, from each cell's lookups made once for the row.
    NineDotRow row;
    for (int column = 0; column < cells; ++column) {
      const std::uint32_t cell = (first_cell + static_cast<std::uint32_t>(column)) % kCellsInMemory;
      const std::uint8_t ch = mem[cell * 2];
      const std::uint8_t attr = mem[cell * 2 + 1];
      const auto c = static_cast<std::size_t>(column);
      const std::uint32_t bg = bg_of_attr_[attr];
      const std::uint32_t diff = fg_of_attr_[attr] ^ bg;
      row.glyph[c] = glyphs_.data() + ch * kGlyphSlotBytes;
      row.bg[c] = Pixels8{bg, bg, bg, bg, bg, bg, bg, bg};
      row.diff[c] = Pixels8{diff, diff, diff, diff, diff, diff, diff, diff};
      row.ninth[c] = line_graphics && (ch & 0xE0) == 0xC0 ? 0x01 : 0x00;
    }
    for (std::uint32_t line = scan; line < scan + lines; ++line, out += stride) {
      std::uint32_t* px = out;
      std::size_t c = 0;
      // Eight cells are 72 pixels, nine whole vectors: each vector is put together from the end
      // of one cell and the start of the next, so no store straddles two and none is a single
      // pixel (which costs as much as a whole vector).
      for (; c + 8 <= static_cast<std::size_t>(cells); c += 8, px += 72) {
        NineDotCells<0>(row, c, line, px);
      }
      for (; c < static_cast<std::size_t>(cells); ++c, px += 9) {
        const std::uint8_t bits = row.glyph[c][line];
        Pixels8 pixels;
        std::memcpy(&pixels, kRowMasks[bits].data(), sizeof pixels);
        pixels = row.bg[c] ^ (row.diff[c] & pixels);
        std::memcpy(px, &pixels, sizeof pixels);
        px[8] = row.bg[c][0] ^ (row.diff[c][0] & (0u - (bits & row.ninth[c])));
      }
    }
    return;
  }
  for (int column = 0; column < cells; ++column) {
    const std::uint32_t cell = (first_cell + static_cast<std::uint32_t>(column)) % kCellsInMemory;
    const std::uint8_t ch = mem[cell * 2];
    const std::uint8_t attr = mem[cell * 2 + 1];
    const std::uint32_t bg = bg_of_attr_[attr];
    const std::uint32_t diff = fg_of_attr_[attr] ^ bg;
    const Pixels8 bg8{bg, bg, bg, bg, bg, bg, bg, bg};
    const Pixels8 diff8{diff, diff, diff, diff, diff, diff, diff, diff};
    const std::uint8_t* glyph = glyphs_.data() + ch * kGlyphSlotBytes;
    std::uint32_t* px = out + column * kDots;
    for (std::uint32_t line = scan; line < scan + lines; ++line, px += stride) {
      // The cell's eight pixels are bg ^ (diff & mask), in vector operations.
      const std::uint8_t bits = glyph[line];
      Pixels8 pixels;
      std::memcpy(&pixels, kRowMasks[bits].data(), sizeof pixels);
      pixels = bg8 ^ (diff8 & pixels);
      std::memcpy(px, &pixels, sizeof pixels);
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
  const auto stride = static_cast<std::size_t>(drawing_->width);
  const int columns = static_cast<int>(ColumnsShown());
  const int pan = PanPixels(split_);
  if (pan == 0) {
    if (dots_latched_ == 9) {
      DrawRowCells<9>(lines, first_cell, scan, columns, out, stride);
    } else {
      DrawRowCells<8>(lines, first_cell, scan, columns, out, stride);
    }
  } else {
    // Panned by pixels: one cell more into the scratch lines, each shown from `pan` on.
    std::uint32_t* scratch = scratch_->data();
    if (dots_latched_ == 9) {
      DrawRowCells<9>(lines, first_cell, scan, columns + 1, scratch, kScratchStride);
    } else {
      DrawRowCells<8>(lines, first_cell, scan, columns + 1, scratch, kScratchStride);
    }
    for (std::uint32_t k = 0; k < lines; ++k) {
      std::memcpy(out + k * stride, scratch + k * kScratchStride + pan,
                  stride * sizeof(std::uint32_t));
    }
  }
  for (std::uint32_t k = 0; k < lines; ++k) {
    DrawOverlays(y + k, first_cell, scan + k, out + k * stride);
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
    if (column <= ColumnsShown()) DrawCell(y, first_cell, scan, static_cast<int>(column), out);
  }
  const std::uint32_t cell_height = (crtc_[crtc::kMaxScanLine] & 0x1F) + 1u;
  if (pointer_visible_ && static_cast<int>(y / cell_height) == pointer_row_ &&
      pointer_column_ >= 0 && pointer_column_ < static_cast<int>(ColumnsShown())) {
    DrawCell(y, first_cell, scan, pointer_column_, out);
  }
}

void Vga::DrawCell(std::uint32_t y, std::uint32_t first_cell, std::uint32_t scan, int column,
                   std::uint32_t* out) const {
  const std::uint8_t* mem = memory_->data();
  const std::uint32_t cell = (first_cell + static_cast<std::uint32_t>(column)) % kCellsInMemory;
  const std::uint8_t ch = mem[cell * 2];
  std::uint8_t attr = mem[cell * 2 + 1];
  const std::uint32_t cell_height = (crtc_[crtc::kMaxScanLine] & 0x1F) + 1u;
  const bool pointer = pointer_visible_ && static_cast<int>(y / cell_height) == pointer_row_ &&
                       column == pointer_column_;
  if (pointer) attr ^= 0x77;
  std::uint8_t bits = glyphs_[ch * kGlyphSlotBytes + scan % kGlyphSlotBytes];
  const bool cursor_shown = cursor_on_ && !(crtc_[crtc::kCursorStart] & 0x20) &&
                            scan >= (crtc_[crtc::kCursorStart] & 0x1Fu) &&
                            scan <= (crtc_[crtc::kCursorEnd] & 0x1Fu);
  const std::uint32_t cursor_cell =
      static_cast<std::uint32_t>(crtc_[crtc::kCursorHigh] << 8 | crtc_[crtc::kCursorLow]);
  const bool cursor = cursor_shown && cell == cursor_cell;
  if (cursor) bits = 0xFF;
  const int dots = dots_latched_;
  const bool ninth = cursor || ((attribute_[attribute::kModeControl] & attribute::kLineGraphics) &&
                                (ch & 0xE0) == 0xC0 && (bits & 1));
  // The pointer stays on its screen cell; the cursor is part of the text and pans with it.
  const int left = column * dots - (pointer ? 0 : PanPixels(split_));
  const std::uint32_t fg = fg_of_attr_[attr];
  const std::uint32_t bg = bg_of_attr_[attr];
  for (int i = 0; i < dots; ++i) {
    const int x = left + i;
    if (x < 0 || x >= drawing_->width) continue;
    const bool lit = i < 8 ? (bits & (0x80 >> i)) != 0 : ninth;
    out[x] = lit ? fg : bg;
  }
}

std::uint32_t Vga::CellsShown() const {
  // Enough rows to fill the picture from any row scan, for the character height in effect.
  const std::uint32_t cell_height = (crtc_[crtc::kMaxScanLine] & 0x1F) + 1u;
  const auto rows = static_cast<std::uint32_t>((vga_timing::kVisibleLines + 31) / cell_height + 1);
  const std::uint32_t panned = PanPixels(false) != 0 || PanPixels(true) != 0 ? 1 : 0;
  return std::min((rows - 1) * row_pitch_cells() + ColumnsShown() + panned, kCellsInMemory);
}

bool Vga::BlinkingCellShown() const {
  if (!(attribute_[attribute::kModeControl] & attribute::kBlink)) return false;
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
  for (unsigned i = 0; i < 16; ++i) colours_[i] = ToPixel(dac_[DacEntryOf(i)]);
  overscan_colour_ = ToPixel(dac_[attribute_[attribute::kOverscan]]);
  // Both colours of every attribute, with the blink phase applied, looked up once per cell. With
  // blink off, bit 7 is the background's intensity and nothing blinks.
  const bool blink = (attribute_[attribute::kModeControl] & attribute::kBlink) != 0;
  for (unsigned attr = 0; attr < 256; ++attr) {
    if (blink) {
      bg_of_attr_[attr] = colours_[(attr >> 4) & 0x07];
      fg_of_attr_[attr] = (attr & 0x80) && !blink_on_ ? bg_of_attr_[attr] : colours_[attr & 0x0F];
    } else {
      bg_of_attr_[attr] = colours_[attr >> 4];
      fg_of_attr_[attr] = colours_[attr & 0x0F];
    }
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
  // The character width too: a frame is drawn at one width.
  const int dots = (sequencer_[sequencer::kClockingMode] & sequencer::kEightDots) ? 8 : 9;
  bool next_changes =
      start != latched_start_ || row_scan != latched_row_scan_ || dots != dots_latched_;
  latched_start_ = start;
  latched_row_scan_ = row_scan;
  dots_latched_ = dots;
  drawing_->width = dots * static_cast<int>(ColumnsShown());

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
