// The VGA in text mode 3, as far as the program uses it: 32 KiB of display memory, the CRT
// controller, the DAC, the attribute palette, input status 1 computed from the beam position, and
// a scan-line renderer into a 640 x 400 picture that draws each line with the register state of
// the moment the beam reaches it.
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
inline constexpr std::uint16_t kDacReadIndex = 0x3C7;
inline constexpr std::uint16_t kDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kDacData = 0x3C9;
inline constexpr std::uint16_t kCrtcIndex = 0x3D4;
inline constexpr std::uint16_t kCrtcData = 0x3D5;
inline constexpr std::uint16_t kInputStatus1 = 0x3DA;
}  // namespace vga_port

namespace crtc {
inline constexpr std::uint8_t kOverflow = 0x07;       // bit 4: line compare bit 8
inline constexpr std::uint8_t kPresetRowScan = 0x08;  // bits 0-4
inline constexpr std::uint8_t kMaxScanLine = 0x09;    // bit 6: line compare bit 9
inline constexpr std::uint8_t kCursorStart = 0x0A;    // bit 5: cursor off
inline constexpr std::uint8_t kCursorEnd = 0x0B;
inline constexpr std::uint8_t kStartHigh = 0x0C;
inline constexpr std::uint8_t kStartLow = 0x0D;
inline constexpr std::uint8_t kCursorHigh = 0x0E;
inline constexpr std::uint8_t kCursorLow = 0x0F;
inline constexpr std::uint8_t kLineCompare = 0x18;
inline constexpr std::size_t kCount = 0x19;
}  // namespace crtc

namespace input_status {
inline constexpr std::uint8_t kDisplayBlanked = 0x01;  // horizontal or vertical blank
inline constexpr std::uint8_t kVerticalRetrace = 0x08;
}  // namespace input_status

class Vga {
 public:
  static constexpr std::size_t kMemoryBytes = 32 * 1024;
  static constexpr std::size_t kFontBytes = 256 * 16;
  using Rgb6 = std::array<std::uint8_t, 3>;

  explicit Vga(Clock& clock);
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // Port access as the CPU does it; each costs one port access of machine time.
  std::uint8_t In8(std::uint16_t port);
  void Out8(std::uint16_t port, std::uint8_t value);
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
  Rgb6 dac(std::uint8_t entry) const { return dac_[entry]; }
  std::uint8_t attribute_palette(unsigned colour) const { return attribute_palette_[colour & 15]; }
  std::uint16_t line_compare() const;
  std::uint16_t start_address() const {
    return static_cast<std::uint16_t>(crtc_[crtc::kStartHigh] << 8 | crtc_[crtc::kStartLow]);
  }
  std::uint16_t latched_start_address() const { return latched_start_; }
  std::uint8_t latched_preset_row_scan() const { return latched_row_scan_; }
  std::span<const std::uint8_t, kFontBytes> font() const {
    return std::span<const std::uint8_t, kFontBytes>(font_);
  }
  std::uint64_t font_generation() const { return font_generation_; }
  bool pointer_visible() const { return pointer_visible_; }

 private:
  void CatchUp();  // draws every scan line the beam has passed with the current state
  // Reads of input status 1 from now until one sees `bit` as `set`, that one included.
  std::uint64_t ReadsUntil(std::uint8_t bit, bool set) const;
  void RenderLines(std::uint32_t from, std::uint32_t to);
  // `lines` scan lines of one text row, from scan line `scan` of its cells, drawn from line y.
  void RenderRowLines(std::uint32_t y, std::uint32_t lines, std::uint32_t first_cell,
                      std::uint32_t scan, std::uint32_t* out);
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
  std::array<std::uint8_t, 16> attribute_palette_{};
  std::array<std::uint8_t, kFontBytes> font_{};
  std::uint64_t font_generation_ = 0;
  std::array<std::uint32_t, 16> colours_{};      // attribute colour -> 0x00RRGGBB
  std::array<std::uint32_t, 256> fg_of_attr_{};  // attribute byte -> shown colours
  std::array<std::uint32_t, 256> bg_of_attr_{};
  // A cell's eight pixels at once (a vector of the compiler's: one AVX register, or two SSE or
  // NEON ones).
  using Pixels8 = std::uint32_t __attribute__((vector_size(32)));

  // Values the display took up for the frame being drawn.
  std::uint16_t latched_start_ = 0;
  std::uint8_t latched_row_scan_ = 0;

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
  bool blink_on_at_last_frame_ = false;
  bool cursor_on_at_last_frame_ = false;
  bool blink_on_ = true;
  bool cursor_on_ = true;
};

// The mode 3 defaults.
std::array<std::uint8_t, crtc::kCount> DefaultCrtc();
std::array<Vga::Rgb6, 256> DefaultDac();
std::array<std::uint8_t, 16> DefaultAttributePalette();

}  // namespace tarn::platform
