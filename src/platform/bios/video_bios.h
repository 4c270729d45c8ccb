// The video BIOS services of interrupt 10h: set mode 3, cursor shape, teletype output, the
// palette and DAC calls (AH = 10h), the fonts (AH = 11h) and the choice of 350 or 400 scan lines.
// Each works through the adapter's ports as the ROM does, and charges one service call.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/clock.h"
#include "platform/vga/vga.h"

namespace tarn::platform {

class VideoBios {
 public:
  VideoBios(Clock& clock, Vga& vga) : clock_(clock), vga_(vga) {}

  // AX = 0003h: text mode 3, display memory cleared, built-in font, default DAC, CRTC, cursor;
  // 80 x 25 with the 8 x 16 on 400 scan lines, or with the ROM's 8 x 14 on 350.
  void SetMode3();
  // AH = 12h, BL = 30h: the scan lines of the next mode set, AL = 1 for 350, 2 for 400. Returns
  // AL = 12h when done; 200 lines (AL = 0) and anything else are refused, AL kept.
  std::uint8_t SelectScanLines(std::uint8_t al);
  // AH = 01h: CH bit 5 switches the cursor off; the low five bits of CH and CL give its lines.
  void SetCursorShape(std::uint8_t ch, std::uint8_t cl);
  // AX = 1100h: `count` glyphs of `bytes_per_glyph` bytes from code `first` into `block`.
  // Only block 0 is shown; other blocks are accepted and not displayed.
  void LoadUserFont(std::span<const std::uint8_t> table, unsigned count, unsigned first,
                    unsigned block, unsigned bytes_per_glyph);
  // AX = 1110h: as 1100h, and the screen set for glyphs of that height (as 1111h below).
  void LoadUserFontAndProgram(std::span<const std::uint8_t> table, unsigned count, unsigned first,
                              unsigned block, unsigned bytes_per_glyph);
  // AX = 1111h (8 x 14), 1112h (8 x 8), 1114h (8 x 16): a ROM font into `block`, and for block 0
  // the rows, the max scan line, the display end and the cursor set for its height, as the
  // ROM does: 80 x 28, 80 x 50, 80 x 25 on 400 scan lines (80 x 25, 80 x 43, 80 x 21 on 350).
  enum class RomFont : std::uint8_t { k8x14 = 0x11, k8x8 = 0x12, k8x16 = 0x14 };
  void LoadRomFont(RomFont font, unsigned block);
  // AX = 1130h: CX bytes a glyph, DL rows - 1.
  struct FontInfo {
    std::uint16_t cx = 16;
    std::uint8_t dl = 24;
  };
  FontInfo GetFontInfo();

  // AX = 1003h: BL = 1 attribute bit 7 blinks, BL = 0 it gives 16 background colours.
  void SetBlink(std::uint8_t bl);
  // AX = 1000h: palette register BL (0-15) to BH; 1001h: the overscan register to BH.
  void SetPaletteRegister(std::uint8_t bl, std::uint8_t bh);
  void SetOverscan(std::uint8_t bh);
  // AX = 1002h: the 16 palette registers and the overscan from a 17-byte table.
  void SetAllPaletteRegisters(std::span<const std::uint8_t, 17> table);
  // AX = 1007h: BH = palette register BL; 1008h: BH = the overscan; 1009h: all 17.
  std::uint8_t GetPaletteRegister(std::uint8_t bl);
  std::uint8_t GetOverscan();
  std::array<std::uint8_t, 17> GetAllPaletteRegisters();
  // AX = 1010h: DAC entry BX to red DH, green CH, blue CL; 1012h: CX entries from BX, three
  // bytes each (red, green, blue) from the table.
  void SetDacRegister(std::uint16_t bx, std::uint8_t dh, std::uint8_t ch, std::uint8_t cl);
  void SetDacBlock(std::uint16_t bx, std::uint16_t cx, std::span<const std::uint8_t> table);
  // AX = 1015h: DH red, CH green, CL blue of entry BL; 1017h: CX entries from BX into the table.
  struct DacRegister {
    std::uint8_t dh = 0, ch = 0, cl = 0;
    friend bool operator==(const DacRegister&, const DacRegister&) = default;
  };
  DacRegister GetDacRegister(std::uint8_t bl);
  void GetDacBlock(std::uint16_t bx, std::uint16_t cx, std::span<std::uint8_t> table);

  // AH = 0Eh for each character: writes at the cursor, CR and LF move it, scrolls at the bottom.
  void Teletype(std::string_view text);

  std::uint8_t mode() const { return mode_; }
  int rows() const { return rows_; }
  int character_height() const { return character_height_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }

 private:
  void PutCursor();
  // The rows, max scan line, display end and cursor for glyphs `height` lines high.
  void ProgramCharacterHeight(unsigned height);
  void WriteAttributeRegister(std::uint8_t index, std::uint8_t value);
  std::uint8_t ReadAttributeRegister(std::uint8_t index);

  Clock& clock_;
  Vga& vga_;
  std::uint8_t mode_ = 3;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  int rows_ = 25;
  int character_height_ = 16;
  int scan_lines_ = 400;       // of the mode set in effect
  int next_scan_lines_ = 400;  // for the next mode set
};

}  // namespace tarn::platform
