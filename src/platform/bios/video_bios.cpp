#include "platform/bios/video_bios.h"

#include <algorithm>
#include <cstring>

#include "platform/bios/builtin_font.h"

namespace tarn::platform {

void VideoBios::SetMode3() {
  vga_.ResetToMode3(BuiltinFont());
  mode_ = 3;
  cursor_row_ = 0;
  cursor_column_ = 0;
  rows_ = 25;
  character_height_ = 16;
  scan_lines_ = next_scan_lines_;
  if (scan_lines_ == 350) {
    // The 350-line form of the mode: the ROM's 8 x 14, 25 rows ending on line 349.
    const auto font = RomFont8x14();
    vga_.LoadFont(font, 0, 256, 14);
    ProgramCharacterHeight(14);
  }
  // Clearing 32 KiB is eight screen copies' worth of bus time.
  clock_.Spend(cost::kServiceCall_ns + 8 * cost::kScreenCopy_ns);
}

void VideoBios::SetCursorShape(std::uint8_t ch, std::uint8_t cl) {
  vga_.SetCrtcRegister(crtc::kCursorStart, ch & 0x3F);
  vga_.SetCrtcRegister(crtc::kCursorEnd, cl & 0x1F);
  clock_.Spend(cost::kServiceCall_ns);
}

void VideoBios::LoadUserFont(std::span<const std::uint8_t> table, unsigned count, unsigned first,
                             unsigned block, unsigned bytes_per_glyph) {
  if (block == 0 && bytes_per_glyph > 0 && bytes_per_glyph <= 32) {
    vga_.LoadFont(table, first, count, bytes_per_glyph);
  }
  clock_.Spend(cost::kServiceCall_ns + cost::kFontLoad_ns);
}

std::uint8_t VideoBios::SelectScanLines(std::uint8_t al) {
  clock_.Spend(cost::kServiceCall_ns);
  if (al != 1 && al != 2) return al;
  next_scan_lines_ = al == 1 ? 350 : 400;
  return 0x12;
}

void VideoBios::ProgramCharacterHeight(unsigned height) {
  // As many whole rows as the scan lines hold; the display ends after the last of them.
  const unsigned rows = std::max(1u, static_cast<unsigned>(scan_lines_) / height);
  const unsigned end = rows * height - 1;
  vga_.SetCrtcRegister(
      crtc::kMaxScanLine,
      static_cast<std::uint8_t>((vga_.crtc(crtc::kMaxScanLine) & 0xE0) | (height - 1)));
  vga_.SetCrtcRegister(crtc::kVerticalDisplayEnd, static_cast<std::uint8_t>(end));
  const std::uint8_t overflow = vga_.crtc(crtc::kOverflow);
  vga_.SetCrtcRegister(crtc::kOverflow,
                       static_cast<std::uint8_t>((overflow & ~0x42) | ((end >> 8) & 1) << 1 |
                                                 ((end >> 9) & 1) << 6));
  // The underline cursor: the two lines above the last for tall glyphs, the last two for short.
  const unsigned cursor_end = height > 8 ? height - 2 : height - 1;
  const unsigned cursor_start = cursor_end > 0 ? cursor_end - 1 : 0;
  vga_.SetCrtcRegister(
      crtc::kCursorStart,
      static_cast<std::uint8_t>((vga_.crtc(crtc::kCursorStart) & 0xE0) | cursor_start));
  vga_.SetCrtcRegister(crtc::kCursorEnd, static_cast<std::uint8_t>(
                                             (vga_.crtc(crtc::kCursorEnd) & 0xE0) | cursor_end));
  rows_ = static_cast<int>(rows);
  character_height_ = static_cast<int>(height);
  cursor_row_ = std::min(cursor_row_, rows_ - 1);
  PutCursor();
}

void VideoBios::LoadUserFontAndProgram(std::span<const std::uint8_t> table, unsigned count,
                                       unsigned first, unsigned block, unsigned bytes_per_glyph) {
  LoadUserFont(table, count, first, block, bytes_per_glyph);
  if (block == 0 && bytes_per_glyph > 0 && bytes_per_glyph <= 32) {
    ProgramCharacterHeight(bytes_per_glyph);
  }
}

void VideoBios::LoadRomFont(RomFont font, unsigned block) {
  std::span<const std::uint8_t> glyphs = BuiltinFont();
  unsigned height = 16;
  if (font == RomFont::k8x14) {
    glyphs = RomFont8x14();
    height = 14;
  } else if (font == RomFont::k8x8) {
    glyphs = RomFont8x8();
    height = 8;
  }
  LoadUserFontAndProgram(glyphs, 256, 0, block, height);
}

VideoBios::FontInfo VideoBios::GetFontInfo() {
  clock_.Spend(cost::kServiceCall_ns);
  return {static_cast<std::uint16_t>(character_height_), static_cast<std::uint8_t>(rows_ - 1)};
}

void VideoBios::WriteAttributeRegister(std::uint8_t index, std::uint8_t value) {
  // The ROM's way: reset the flip-flop, give the index with the palette taken from the display,
  // the value, then give the palette back.
  vga_.In8(vga_port::kInputStatus1);
  vga_.Out8(vga_port::kAttributeWrite, index);
  vga_.Out8(vga_port::kAttributeWrite, value);
  vga_.Out8(vga_port::kAttributeWrite, attribute::kPaletteAddressSource);
}

std::uint8_t VideoBios::ReadAttributeRegister(std::uint8_t index) {
  vga_.In8(vga_port::kInputStatus1);
  vga_.Out8(vga_port::kAttributeWrite, index);
  const std::uint8_t value = vga_.In8(vga_port::kAttributeRead);
  vga_.In8(vga_port::kInputStatus1);
  vga_.Out8(vga_port::kAttributeWrite, attribute::kPaletteAddressSource);
  return value;
}

void VideoBios::SetBlink(std::uint8_t bl) {
  clock_.Spend(cost::kServiceCall_ns);
  if (bl > 1) return;
  const std::uint8_t mode = vga_.attribute_register(attribute::kModeControl);
  WriteAttributeRegister(
      attribute::kModeControl,
      static_cast<std::uint8_t>(bl ? mode | attribute::kBlink : mode & ~attribute::kBlink));
}

void VideoBios::SetPaletteRegister(std::uint8_t bl, std::uint8_t bh) {
  clock_.Spend(cost::kServiceCall_ns);
  if (bl < 16) WriteAttributeRegister(bl, bh);
}

void VideoBios::SetOverscan(std::uint8_t bh) {
  clock_.Spend(cost::kServiceCall_ns);
  WriteAttributeRegister(attribute::kOverscan, bh);
}

void VideoBios::SetAllPaletteRegisters(std::span<const std::uint8_t, 17> table) {
  clock_.Spend(cost::kServiceCall_ns);
  for (std::uint8_t i = 0; i < 16; ++i) WriteAttributeRegister(i, table[i]);
  WriteAttributeRegister(attribute::kOverscan, table[16]);
}

std::uint8_t VideoBios::GetPaletteRegister(std::uint8_t bl) {
  clock_.Spend(cost::kServiceCall_ns);
  return bl < 16 ? ReadAttributeRegister(bl) : 0;
}

std::uint8_t VideoBios::GetOverscan() {
  clock_.Spend(cost::kServiceCall_ns);
  return ReadAttributeRegister(attribute::kOverscan);
}

std::array<std::uint8_t, 17> VideoBios::GetAllPaletteRegisters() {
  clock_.Spend(cost::kServiceCall_ns);
  std::array<std::uint8_t, 17> table{};
  for (std::uint8_t i = 0; i < 16; ++i) table[i] = ReadAttributeRegister(i);
  table[16] = ReadAttributeRegister(attribute::kOverscan);
  return table;
}

void VideoBios::SetDacRegister(std::uint16_t bx, std::uint8_t dh, std::uint8_t ch,
                               std::uint8_t cl) {
  clock_.Spend(cost::kServiceCall_ns);
  if (bx > 0xFF) return;
  vga_.Out8(vga_port::kDacWriteIndex, static_cast<std::uint8_t>(bx));
  vga_.Out8(vga_port::kDacData, dh);
  vga_.Out8(vga_port::kDacData, ch);
  vga_.Out8(vga_port::kDacData, cl);
}

void VideoBios::SetDacBlock(std::uint16_t bx, std::uint16_t cx,
                            std::span<const std::uint8_t> table) {
  clock_.Spend(cost::kServiceCall_ns);
  // Never past entry 255, nor past the end of the table given.
  const std::size_t count =
      std::min<std::size_t>({cx, bx < 256 ? 256u - bx : 0u, table.size() / 3});
  if (count == 0) return;
  vga_.Out8(vga_port::kDacWriteIndex, static_cast<std::uint8_t>(bx));
  for (std::size_t i = 0; i < count * 3; ++i) vga_.Out8(vga_port::kDacData, table[i]);
}

VideoBios::DacRegister VideoBios::GetDacRegister(std::uint8_t bl) {
  clock_.Spend(cost::kServiceCall_ns);
  vga_.Out8(vga_port::kDacReadIndex, bl);
  DacRegister r;
  r.dh = vga_.In8(vga_port::kDacData);
  r.ch = vga_.In8(vga_port::kDacData);
  r.cl = vga_.In8(vga_port::kDacData);
  return r;
}

void VideoBios::GetDacBlock(std::uint16_t bx, std::uint16_t cx, std::span<std::uint8_t> table) {
  clock_.Spend(cost::kServiceCall_ns);
  const std::size_t count =
      std::min<std::size_t>({cx, bx < 256 ? 256u - bx : 0u, table.size() / 3});
  if (count == 0) return;
  vga_.Out8(vga_port::kDacReadIndex, static_cast<std::uint8_t>(bx));
  for (std::size_t i = 0; i < count * 3; ++i) table[i] = vga_.In8(vga_port::kDacData);
}

void VideoBios::Teletype(std::string_view text) {
  auto memory = vga_.memory();
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\r') {
      cursor_column_ = 0;
    } else if (byte == '\n') {
      ++cursor_row_;
    } else if (byte == 0x08) {
      cursor_column_ = std::max(0, cursor_column_ - 1);
    } else if (byte == 0x07) {
      // Bell: nothing to draw.
    } else {
      // Teletype keeps the attribute already in the cell.
      memory[static_cast<std::size_t>(cursor_row_ * 80 + cursor_column_) * 2] = byte;
      if (++cursor_column_ == 80) {
        cursor_column_ = 0;
        ++cursor_row_;
      }
    }
    // Scrolls the rows that display memory holds, at most.
    const int rows = std::min(rows_, static_cast<int>(Vga::kMemoryBytes / 160));
    if (cursor_row_ >= rows) {
      const auto last = static_cast<std::size_t>(rows - 1) * 160;
      std::memmove(memory.data(), memory.data() + 160, last);
      for (std::size_t i = 0; i < 80; ++i) {
        memory[last + i * 2] = 0x20;
        memory[last + i * 2 + 1] = 0x07;
      }
      cursor_row_ = rows - 1;
    }
    clock_.Spend(cost::kServiceCall_ns);
  }
  PutCursor();
}

void VideoBios::PutCursor() {
  const auto cell = static_cast<unsigned>(cursor_row_ * 80 + cursor_column_);
  vga_.SetCrtcRegister(crtc::kCursorHigh, static_cast<std::uint8_t>(cell >> 8));
  vga_.SetCrtcRegister(crtc::kCursorLow, static_cast<std::uint8_t>(cell));
}

}  // namespace tarn::platform
