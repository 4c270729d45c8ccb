// The VGA in text mode: 32 KiB of display memory, the CRT controller, the sequencer's clocking
// mode, the miscellaneous output register, the attribute controller, the DAC, input status 1
// computed from the beam position, and a scan-line renderer into a 640 or 720 x 400 picture that
// draws each line with the register state of the moment the beam reaches it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "platform/vga/picture.h"

namespace tarn::platform {

namespace vga_port {
inline constexpr std::uint16_t kAttributeWrite = 0x3C0;  // index and data, by the flip-flop
inline constexpr std::uint16_t kAttributeRead = 0x3C1;
inline constexpr std::uint16_t kMiscOutputWrite = 0x3C2;
inline constexpr std::uint16_t kSequencerIndex = 0x3C4;
inline constexpr std::uint16_t kSequencerData = 0x3C5;
inline constexpr std::uint16_t kDacReadIndex = 0x3C7;
inline constexpr std::uint16_t kDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kDacData = 0x3C9;
inline constexpr std::uint16_t kMiscOutputRead = 0x3CC;
inline constexpr std::uint16_t kCrtcIndex = 0x3D4;
inline constexpr std::uint16_t kCrtcData = 0x3D5;
inline constexpr std::uint16_t kInputStatus1 = 0x3DA;
}  // namespace vga_port

namespace crtc {
inline constexpr std::uint8_t kHorizontalDisplayEnd = 0x01;
inline constexpr std::uint8_t kOverflow = 0x07;       // bit 1: display end bit 8, 4: line compare
                                                      // bit 8, 6: display end bit 9
inline constexpr std::uint8_t kPresetRowScan = 0x08;  // bits 0-4
inline constexpr std::uint8_t kMaxScanLine = 0x09;    // bit 6: line compare bit 9
inline constexpr std::uint8_t kCursorStart = 0x0A;    // bit 5: cursor off
inline constexpr std::uint8_t kCursorEnd = 0x0B;
inline constexpr std::uint8_t kStartHigh = 0x0C;
inline constexpr std::uint8_t kStartLow = 0x0D;
inline constexpr std::uint8_t kCursorHigh = 0x0E;
inline constexpr std::uint8_t kCursorLow = 0x0F;
inline constexpr std::uint8_t kVerticalDisplayEnd = 0x12;  // the last displayed line, low 8 bits
inline constexpr std::uint8_t kOffset = 0x13;              // the row pitch, in units of two cells
inline constexpr std::uint8_t kLineCompare = 0x18;
inline constexpr std::size_t kCount = 0x19;
}  // namespace crtc

namespace sequencer {
inline constexpr std::uint8_t kReset = 0x00;
inline constexpr std::uint8_t kClockingMode = 0x01;  // bit 0: 8-dot characters (clear: 9 dots)
inline constexpr std::uint8_t kMapMask = 0x02;
inline constexpr std::uint8_t kCharacterMapSelect = 0x03;
inline constexpr std::uint8_t kMemoryMode = 0x04;
inline constexpr std::size_t kCount = 0x05;
inline constexpr std::uint8_t kEightDots = 0x01;
}  // namespace sequencer

namespace misc_output {
inline constexpr std::uint8_t kClockSelect = 0x0C;  // bits 2-3: 00 25.175 MHz, 01 28.322 MHz
inline constexpr std::uint8_t kClock28MHz = 0x04;
}  // namespace misc_output

// The attribute controller: 16 palette registers, then these.
namespace attribute {
inline constexpr std::uint8_t kModeControl = 0x10;
inline constexpr std::uint8_t kOverscan = 0x11;
inline constexpr std::uint8_t kColourPlaneEnable = 0x12;
inline constexpr std::uint8_t kPelPanning = 0x13;
inline constexpr std::uint8_t kColourSelect = 0x14;
inline constexpr std::size_t kCount = 0x15;
// The address register written through 3C0h: bits 0-4 the index, bit 5 the palette address
// source (clear while the palette is being loaded: the screen shows the overscan colour).
inline constexpr std::uint8_t kIndexMask = 0x1F;
inline constexpr std::uint8_t kPaletteAddressSource = 0x20;
// Mode control bits.
inline constexpr std::uint8_t kLineGraphics = 0x04;  // C0h-DFh repeat their 8th column into the 9th
inline constexpr std::uint8_t kBlink = 0x08;  // clear: attribute bit 7 is background intensity
inline constexpr std::uint8_t kPanBelowSplitOff = 0x20;  // pel panning is 0 below a split
inline constexpr std::uint8_t kPaletteBits54 = 0x80;     // colour select bits 0-1 give DAC bits 4-5
}  // namespace attribute

namespace input_status {
inline constexpr std::uint8_t kDisplayBlanked = 0x01;  // horizontal or vertical blank
inline constexpr std::uint8_t kVerticalRetrace = 0x08;
}  // namespace input_status

class Vga {
 public:
  static constexpr std::size_t kMemoryBytes = 32 * 1024;
  static constexpr std::size_t kFontBytes = 256 * 16;  // an 8 x 16 font file
  // The character generator holds 32 scan lines for each of 256 glyphs, as the VGA's plane 2.
  static constexpr std::size_t kGlyphSlotBytes = 32;
  static constexpr std::size_t kGlyphBytes = 256 * kGlyphSlotBytes;
  using Rgb6 = std::array<std::uint8_t, 3>;

  explicit Vga(Clock& clock);
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // Port access as the CPU does it; each costs one port access of machine time.
  std::uint8_t In8(std::uint16_t port);
  // The menus load the highlight's DAC entry thousands of times a frame, nearly always with the
  // colour it has: the DAC's ports are handled here, inline, and an entry taken up out of line.
  void Out8(std::uint16_t port, std::uint8_t value) {
    if (port == vga_port::kDacWriteIndex) {
      dac_write_index_ = value;
      dac_component_ = 0;
    } else if (port == vga_port::kDacData) {
      dac_pending_[dac_component_++] = value & 0x3F;
      if (dac_component_ == 3) TakeUpDacEntry();
    } else {
      WriteOtherPort(port, value);
    }
    clock_.Spend(cost::kPortAccess_ns);
  }
  void Out16(std::uint16_t port, std::uint16_t value);  // low byte to port, high byte to port + 1

  // Reads input status 1 until `bit` (kVerticalRetrace or kDisplayBlanked) is `set`, as a loop of
  // In8 calls would, and charges exactly the reads that loop makes; but the time is worked out
  // from the beam instead of read by read, so a wait costs the host next to nothing.
  void ReadStatusUntil(std::uint8_t bit, bool set);

  // Display memory: the program writes it directly; writes are free and need no catch-up.
  std::span<std::uint8_t, kMemoryBytes> memory() {
    return std::span<std::uint8_t, kMemoryBytes>(*memory_);
  }
  std::span<const std::uint8_t, kMemoryBytes> memory() const {
    return std::span<const std::uint8_t, kMemoryBytes>(*memory_);
  }

  // What the video BIOS does to the adapter. None of these charge time themselves.
  void ResetToMode3(std::span<const std::uint8_t, kFontBytes> font);
  // `count` glyphs of `bytes_per_glyph` (1-32) bytes from code `first`; the rest of each
  // glyph's 32 lines is cleared.
  void LoadFont(std::span<const std::uint8_t> glyphs, unsigned first, unsigned count,
                unsigned bytes_per_glyph);
  void SetCrtcRegister(std::uint8_t index, std::uint8_t value);  // with catch-up, no cost

  // The mouse driver's pointer, drawn over the picture (never into memory): the cell under it
  // shows with its attribute colours inverted.
  void SetPointer(bool visible, int column, int row);

  // Called by the machine at the start of every vertical retrace: finishes the frame and latches
  // the start address for the next one (the preset row scan is latched as that frame begins).
  // Returns whether the picture differs from the frame before (never, while not drawing).
  bool FinishFrame(std::uint64_t retrace_start_ns);

  // Whether frames are drawn (on from the start). A host that looks at no picture for a while,
  // a headless run between its shots, turns drawing off: the machine runs exactly as before, and
  // only the picture is left as it was. A frame is whole only when drawing was on from its
  // start (one begun while off shows the state it ends with); the first frame drawn after a
  // pause is drawn in full.
  void set_drawing(bool on) { drawing_on_ = on; }

  // Read-only views for hosts and tests. The picture is the last whole frame shown.
  const Picture& picture() const { return *picture_; }
  std::uint8_t crtc(std::uint8_t index) const { return index < crtc::kCount ? crtc_[index] : 0; }
  std::uint8_t crtc_index() const { return crtc_index_; }
  std::uint8_t sequencer(std::uint8_t index) const {
    return index < sequencer::kCount ? sequencer_[index] : 0;
  }
  std::uint8_t misc_output() const { return misc_output_; }
  std::uint8_t attribute_register(std::uint8_t index) const {
    return index < attribute::kCount ? attribute_[index] : 0;
  }
  bool attribute_flip_flop_at_data() const { return attribute_at_data_; }
  Rgb6 dac(std::uint8_t entry) const { return dac_[entry]; }
  std::uint8_t attribute_palette(unsigned colour) const { return attribute_[colour & 15]; }
  // The DAC entry an attribute colour (0-15) shows through the colour plane enable, the
  // palette register and the colour select.
  std::uint8_t DacEntryOf(unsigned colour) const;
  // Pixels a character is wide (8 or 9) and the rows the display shows: the vertical display end
  // over the cell height.
  int dots_per_character() const { return dots_latched_; }
  int rows_shown() const;
  std::uint32_t row_pitch_cells() const { return crtc_[crtc::kOffset] * 2u; }
  std::uint16_t line_compare() const;
  std::uint16_t start_address() const {
    return static_cast<std::uint16_t>(crtc_[crtc::kStartHigh] << 8 | crtc_[crtc::kStartLow]);
  }
  std::uint16_t latched_start_address() const { return latched_start_; }
  std::uint8_t latched_preset_row_scan() const { return latched_row_scan_; }
  // The first 16 lines of every glyph, packed as an 8 x 16 font file holds them.
  std::span<const std::uint8_t, kFontBytes> font() const {
    return std::span<const std::uint8_t, kFontBytes>(font16_);
  }
  // All 32 lines of every glyph.
  std::span<const std::uint8_t, kGlyphBytes> glyphs() const {
    return std::span<const std::uint8_t, kGlyphBytes>(glyphs_);
  }
  std::uint64_t font_generation() const { return font_generation_; }
  bool pointer_visible() const { return pointer_visible_; }

 private:
  // Out8's other halves: a DAC entry after its third component, and the ports but the DAC's.
  void TakeUpDacEntry();
  void WriteOtherPort(std::uint16_t port, std::uint8_t value);
  void CatchUp();  // draws every scan line the beam has passed with the current state
  // Reads of input status 1 from now until one sees `bit` as `set`, that one included.
  std::uint64_t ReadsUntil(std::uint8_t bit, bool set) const;
  void RenderLines(std::uint32_t from, std::uint32_t to);
  // `lines` scan lines of one text row, from scan line `scan` of its cells, drawn from line y.
  void RenderRowLines(std::uint32_t y, std::uint32_t lines, std::uint32_t first_cell,
                      std::uint32_t scan, std::uint32_t* out);
  template <int kDots>
  void DrawRowCells(std::uint32_t lines, std::uint32_t first_cell, std::uint32_t scan, int cells,
                    std::uint32_t* out, std::size_t stride) const;
  // Lines past the vertical display end, and every line while the palette is being loaded,
  // show the overscan colour.
  void FillLines(std::uint32_t y, std::uint32_t lines, std::uint32_t colour);
  int PanPixels(bool below_split) const;
  void DrawOverlays(std::uint32_t y, std::uint32_t first_cell, std::uint32_t scan,
                    std::uint32_t* out) const;
  // One cell of a scan line with every overlay (pointer, cursor) applied.
  void DrawCell(std::uint32_t y, std::uint32_t first_cell, std::uint32_t scan, int column,
                std::uint32_t* out) const;
  void RebuildColours();
  std::uint32_t CellsShown() const;  // cells a picture can show from one start address
  bool BlinkingCellShown() const;
  bool ShownCellsSameAsLastFrame() const;
  void MarkStateChanged();
  void WriteCrtc(std::uint8_t index, std::uint8_t value);
  void WriteAttribute(std::uint8_t value);
  void WriteSequencer(std::uint8_t index, std::uint8_t value);
  std::uint32_t DisplayEndLine() const;  // lines shown: the vertical display end + 1, at most 400
  std::uint32_t ColumnsShown() const { return 80; }

  Clock& clock_;
  std::unique_ptr<std::array<std::uint8_t, kMemoryBytes>> memory_;
  std::unique_ptr<Picture> picture_;  // the last finished frame
  std::unique_ptr<Picture> drawing_;  // the frame the beam is drawing
  std::array<std::uint8_t, crtc::kCount> crtc_{};
  std::uint8_t crtc_index_ = 0;
  std::array<Rgb6, 256> dac_{};
  std::uint8_t dac_write_index_ = 0;
  std::uint8_t dac_read_index_ = 0;
  std::uint8_t dac_component_ = 0;
  std::uint8_t dac_read_component_ = 0;
  Rgb6 dac_pending_{};
  std::array<std::uint8_t, sequencer::kCount> sequencer_{};
  std::uint8_t sequencer_index_ = 0;
  std::uint8_t misc_output_ = 0;
  std::array<std::uint8_t, attribute::kCount> attribute_{};
  std::uint8_t attribute_address_ = 0;  // index and palette address source
  bool attribute_at_data_ = false;      // the flip-flop: the next 3C0h write is data
  std::array<std::uint8_t, kGlyphBytes> glyphs_{};
  std::array<std::uint8_t, kFontBytes> font16_{};
  std::uint64_t font_generation_ = 0;
  std::array<std::uint32_t, 16> colours_{};  // attribute colour -> 0x00RRGGBB
  std::uint32_t overscan_colour_ = 0;
  std::array<std::uint32_t, 256> fg_of_attr_{};  // attribute byte -> shown colours
  std::array<std::uint32_t, 256> bg_of_attr_{};
  // A cell's eight pixels at once (a vector of the compiler's: one AVX register, or two SSE or
  // NEON ones).
  using Pixels8 = std::uint32_t __attribute__((vector_size(32)));

  // Values the display took up for the frame being drawn.
  std::uint16_t latched_start_ = 0;
  std::uint8_t latched_row_scan_ = 0;
  int dots_latched_ = 8;  // the character width of the frame being drawn

  bool pointer_visible_ = false;
  int pointer_column_ = 0;
  int pointer_row_ = 0;

  // Frame bookkeeping for the renderer.
  std::uint64_t frame_ = 0;           // frame being drawn
  std::uint32_t rendered_lines_ = 0;  // lines of this frame already drawn
  // Set once the line counter has matched the line compare value in this frame: the lines from
  // split_first_line_ on show the display memory from cell 0.
  bool split_ = false;
  std::uint32_t split_first_line_ = 0;
  std::uint64_t frame_counter_ = 0;  // for blink and cursor phases
  bool changed_this_frame_ = true;   // a visible state change happened during this frame
  bool last_frame_uniform_ = false;  // the last drawn frame saw no change while it was drawn
  bool have_picture_ = false;
  bool drawing_on_ = true;
  std::unique_ptr<std::array<std::uint8_t, kMemoryBytes>> memory_at_last_frame_;
  std::unique_ptr<std::array<std::uint32_t, 81 * 9 * kGlyphSlotBytes>> scratch_;  // panned lines
  bool blink_on_at_last_frame_ = false;
  bool cursor_on_at_last_frame_ = false;
  bool blink_on_ = true;
  bool cursor_on_ = true;
};

// The mode 3 defaults.
std::array<std::uint8_t, crtc::kCount> DefaultCrtc();
std::array<Vga::Rgb6, 256> DefaultDac();
std::array<std::uint8_t, 16> DefaultAttributePalette();
std::array<std::uint8_t, attribute::kCount> DefaultAttributeRegisters();
std::array<std::uint8_t, sequencer::kCount> DefaultSequencer();
inline constexpr std::uint8_t kDefaultMiscOutput = 0x63;

}  // namespace tarn::platform
