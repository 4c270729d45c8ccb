#include "packs/piece_viewer.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "content/codepages.h"
#include "formats/readers.h"
#include "formats/render.h"
#include "packs/pack_music.h"
#include "packs/pack_records.h"
#include "platform/bios/art_fonts.h"
#include "view/transitions.h"
#include "view/wrappers.h"

namespace tarn::packs {
namespace {

using platform::DosFiles;
namespace port = platform::vga_port;
namespace crtc = platform::crtc;
namespace attribute = platform::attribute;
namespace sequencer = platform::sequencer;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kKeyUp = 0x48, kKeyDown = 0x50, kKeyPgUp = 0x49, kKeyPgDn = 0x51,
                       kKeyHome = 0x47, kKeyEnd = 0x4F, kKeyLeft = 0x4B, kKeyRight = 0x4D;
constexpr std::uint32_t kDisplayCells = 32 * 1024 / 2;
// ANSImations play as they came down a 14,400 bps modem of the time: ten bits a character.
constexpr std::uint64_t kAnimationCharactersPerSecond = 14'400 / 10;
// The most pixels a saved picture may have: a piece of 5,000 rows of 16 lines, 720 dots wide.
constexpr std::size_t kMaxSavedPixels = 64u << 20;
// Scan lines and pixels the picture moves in one frame of a smooth scroll.
constexpr int kScrollLinesPerFrame = 4;
constexpr int kPanPixelsPerFrame = 4;

// The piece on screen and where it is scrolled to.
struct Shown {
  formats::Picture picture;
  std::string name;             // the file's name in the pack
  int columns = 80;             // the piece's columns kept in display memory
  std::uint32_t pitch = 80;     // cells a row in display memory, even
  int rows = 25;                // rows on screen
  int height = 16;              // scan lines a row
  int dots = 8;                 // 8 or 9
  int baseRow = 0;              // the piece's row at the start of display memory
  int capacityRows = 0;         // piece rows display memory holds
  std::uint32_t firstCell = 0;  // where the piece starts in display memory: after the old
                                // screen while it wipes in over it
  int y = 0, x = 0;             // scan lines and pixels scrolled
};
Shown shown;

void WriteCrtc(std::uint8_t index, std::uint8_t value) {
  Pc().vga.Out8(port::kCrtcIndex, index);
  Pc().vga.Out8(port::kCrtcData, value);
}

void WriteAttribute(std::uint8_t index, std::uint8_t value) {
  auto& vga = Pc().vga;
  vga.In8(port::kInputStatus1);
  vga.Out8(port::kAttributeWrite, index | attribute::kPaletteAddressSource);
  vga.Out8(port::kAttributeWrite, value);
}

void SetLetterWidth(int dots) {
  auto& vga = Pc().vga;
  shown.dots = dots;
  vga.Out8(port::kMiscOutputWrite, dots == 9 ? 0x67 : 0x63);
  vga.Out8(port::kSequencerIndex, sequencer::kClockingMode);
  vga.Out8(port::kSequencerData, dots == 9 ? 0x00 : sequencer::kEightDots);
  // Line graphics join the box characters across the ninth dot; iCE (blink off) kept.
  WriteAttribute(attribute::kModeControl,
                 static_cast<std::uint8_t>(attribute::kLineGraphics |
                                           (shown.picture.ice ? 0 : attribute::kBlink)));
}

// Whole file through DOS; false with `error` when it cannot be read.
bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  auto& files = Pc().dos_files;
  std::uint16_t handle = 0;
  if (files.Open(path, handle) != DosFiles::Error::kNone) {
    error = files.last_error();
    return false;
  }
  std::uint32_t end = 0;
  files.Seek(handle, 0, 2, end);
  if (end > formats::kMaxFileBytes) {
    files.Close(handle);
    error = "it is larger than 16 MB";
    return false;
  }
  std::uint32_t start = 0, read = 0;
  files.Seek(handle, 0, 0, start);
  bytes.resize(end);
  const auto result = files.Read(handle, bytes.data(), end, read);
  files.Close(handle);
  if (result != DosFiles::Error::kNone) {
    error = files.last_error();
    return false;
  }
  bytes.resize(read);
  return true;
}

// The rows of display memory from `baseRow` on, drawn from the piece.
void DrawRows() {
  std::uint8_t* memory = DisplayMemory() + shown.firstCell * 2;
  const formats::Picture& p = shown.picture;
  for (int r = 0; r < shown.capacityRows; ++r) {
    std::uint8_t* cell = memory + static_cast<std::size_t>(r) * shown.pitch * 2;
    const int row = shown.baseRow + r;
    for (std::uint32_t c = 0; c < shown.pitch; ++c) {
      const bool inside = row < p.height && static_cast<int>(c) < std::min(p.width, shown.columns);
      const formats::Cell value = inside ? p.at(row, static_cast<int>(c)) : formats::Cell{0x20, 0};
      *cell++ = value.character;
      *cell++ = value.attribute;
    }
  }
}

int MaxY() {
  return std::max(0, (shown.picture.height - shown.rows) * shown.height);
}
int MaxX() {
  return std::max(0, (shown.columns - 80) * shown.dots);
}

// The registers for the scroll position, at the start of a retrace; rows come into display
// memory as the piece scrolls past what it holds.
void ShowPosition() {
  const int top = shown.y / shown.height;
  if (top < shown.baseRow || top + shown.rows + 1 > shown.baseRow + shown.capacityRows) {
    const int spare = shown.capacityRows - shown.rows - 1;
    shown.baseRow = std::max(0, top - spare / 2);
    DrawRows();
  }
  const int shift = shown.x % shown.dots;
  const auto start =
      static_cast<std::uint16_t>(shown.firstCell + (top - shown.baseRow) * shown.pitch +
                                 static_cast<std::uint32_t>(shown.x / shown.dots));
  program::WaitRetraceStart(Pc());
  program::SetDisplayStart(Pc(), start);
  WriteCrtc(crtc::kPresetRowScan, static_cast<std::uint8_t>(shown.y % shown.height));
  WriteAttribute(attribute::kPelPanning,
                 static_cast<std::uint8_t>(shown.dots == 9 ? (shift == 0 ? 8 : shift - 1) : shift));
}

// Moves to (`y`, `x`) a few lines and pixels a frame.
void ScrollTo(int y, int x) {
  y = std::clamp(y, 0, MaxY());
  x = std::clamp(x, 0, MaxX());
  while (shown.y != y || shown.x != x) {
    shown.y += std::clamp(y - shown.y, -kScrollLinesPerFrame, kScrollLinesPerFrame);
    shown.x += std::clamp(x - shown.x, -kPanPixelsPerFrame, kPanPixelsPerFrame);
    ShowPosition();
    program::WaitFrame(Pc());
  }
}

void JumpTo(int y, int x) {
  shown.y = std::clamp(y, 0, MaxY());
  shown.x = std::clamp(x, 0, MaxX());
  ShowPosition();
}

// Whether the piece shows in the menu's own mode (80 x 25 of 16 lines, 80 columns), so that it
// can wipe in over the menu as the built-in pack's pages do.
bool CanWipeIn(const formats::Picture& p) {
  const int height = p.font ? p.font->height : formats::RomFontHeight(p.font_name);
  return height == 16 && p.width <= 80;
}

// Opened art gets the adapter's fonts with the ROM's line characters, so its blocks and boxes
// meet as they were drawn to.
std::span<const std::uint8_t> ArtFont(int height) {
  if (height == 8) return platform::ArtFont8x8();
  if (height == 14) return platform::ArtFont8x14();
  return platform::ArtFont8x16();
}

// The last scan line shown, `lines` - 1 (0-1023), across the three registers that hold it.
void SetDisplayEnd(unsigned lines) {
  auto& vga = Pc().vga;
  const unsigned end = lines - 1;
  const auto overflow = static_cast<std::uint8_t>((vga.crtc(crtc::kOverflow) & ~0x42) |
                                                  (end >> 8 & 1) << 1 | (end >> 9 & 1) << 6);
  WriteCrtc(crtc::kVerticalDisplayEnd, static_cast<std::uint8_t>(end));
  WriteCrtc(crtc::kOverflow, overflow);
}

// The split at line `line` (0-1023): below it the screen shows display memory from its start.
void SetSplit(unsigned line) {
  auto& vga = Pc().vga;
  WriteCrtc(crtc::kLineCompare, static_cast<std::uint8_t>(line));
  const auto overflow =
      static_cast<std::uint8_t>((vga.crtc(crtc::kOverflow) & ~0x10) | ((line >> 8 & 1) << 4));
  const auto max_scan =
      static_cast<std::uint8_t>((vga.crtc(crtc::kMaxScanLine) & ~0x40) | ((line >> 9 & 1) << 6));
  WriteCrtc(crtc::kOverflow, overflow);
  WriteCrtc(crtc::kMaxScanLine, max_scan);
}

// The piece's mode: its font (80 x 25, 28 or 50), letter spacing, iCE, palette, and a row pitch
// as wide as the piece. With `wipe`, a piece in the menu's mode is drawn after the menu's screen
// and wipes in over it.
void SetPieceMode(bool wipe) {
  auto& pc = Pc();
  const formats::Picture& p = shown.picture;
  wipe = wipe && CanWipeIn(p) && p.writes.empty();
  if (!wipe) pc.video.SetMode3();
  pc.video.SetCursorShape(0x20, 0);
  if (wipe && p.font) {
    pc.video.LoadUserFont(p.font->bitmaps, 256, 0, 0, 16);
  } else if (wipe) {
    pc.video.LoadUserFont(ArtFont(16), 256, 0, 0, 16);
  } else if (p.font && p.font->height >= 1 && p.font->height <= 32) {
    pc.video.LoadUserFontAndProgram(p.font->bitmaps, 256, 0, 0,
                                    static_cast<unsigned>(p.font->height));
  } else {
    const std::span<const std::uint8_t> font = ArtFont(formats::RomFontHeight(p.font_name));
    pc.video.LoadUserFontAndProgram(font, 256, 0, 0, static_cast<unsigned>(font.size() / 256));
  }
  shown.firstCell = wipe ? 80 * 25 : 0;
  const std::uint32_t cells = kDisplayCells - shown.firstCell;
  // A font of a few lines gives more rows than display memory holds at 80 columns (400 of one
  // line): the screen ends after the rows it holds, with one to scroll in.
  const int fitting = static_cast<int>(cells / 80) - 1;
  shown.rows = std::min(pc.video.rows(), fitting);
  shown.height = pc.video.character_height();
  if (shown.rows < pc.video.rows()) SetDisplayEnd(static_cast<unsigned>(shown.rows * shown.height));
  pc.video.SetBlink(p.ice ? 0 : 1);
  if (p.palette) {
    for (std::uint8_t k = 0; k < 16; ++k) {
      const formats::Rgb c = (*p.palette)[k];
      pc.video.SetDacRegister(pc.video.GetPaletteRegister(k), c.r >> 2, c.g >> 2, c.b >> 2);
    }
  }
  // Wide pieces: as many columns as leave display memory a screenful and one row to scroll in.
  // The offset register counts two cells in eight bits: a pitch of 510 at most.
  constexpr int kMostPitch = 255 * 2;
  const int most = std::min(static_cast<int>(cells) / (shown.rows + 1) & ~1, kMostPitch);
  shown.columns = std::min(std::max(p.width, 80), most);
  shown.pitch = static_cast<std::uint32_t>((shown.columns + 1) & ~1);
  shown.capacityRows = static_cast<int>(cells / shown.pitch);
  WriteCrtc(crtc::kOffset, static_cast<std::uint8_t>(shown.pitch / 2));
  SetLetterWidth(p.letter_width == 9 ? 9 : 8);
  shown.baseRow = 0;
  shown.y = shown.x = 0;
  // The whole screen the split's, the old one, until the wipe uncovers the piece.
  if (wipe) SetSplit(0);
  DrawRows();
  ShowPosition();
  if (wipe) {
    program::WipeIn();
    SetSplit(1023);
  }
}

std::string FlagsText(const formats::Picture& p) {
  std::string text = p.ice ? "iCE colours" : "blinking";
  text += p.letter_width == 9 ? ", 9 dots" : ", 8 dots";
  if (p.legacy_aspect) text += ", legacy aspect";
  return text;
}

// The SAUCE box: the record's fields and comments, over the menu's screen, then the piece again
// where it was.
void SauceBox() {
  const formats::Picture& p = shown.picture;
  std::vector<std::string> lines;
  if (!p.sauce) {
    lines = {ShownName(shown.name), "", "This file has no SAUCE record."};
  } else {
    const formats::Sauce& s = *p.sauce;
    const std::string date = s.date.size() == 8 ? s.date.substr(0, 4) + "-" + s.date.substr(4, 2) +
                                                      "-" + s.date.substr(6, 2)
                                                : s.date;
    lines = {
        "Title:  " + s.title,
        "Author: " + s.author,
        "Group:  " + s.group,
        "Date:   " + date,
        "Size:   " + std::to_string(s.file_size) + " bytes, " + std::to_string(p.width) + " x " +
            std::to_string(p.height),
        "Font:   " + (p.font ? std::string("its own, ") + std::to_string(p.font->height) + " lines"
                             : p.font_name),
        "Flags:  " + FlagsText(p)};
    if (!s.comments.empty()) lines.emplace_back("");
    for (const std::string& comment : s.comments) {
      if (lines.size() >= 22) break;
      lines.push_back(comment);
    }
  }
  const int y = shown.y, x = shown.x, dots = shown.dots;
  PrepareMenuScreen();
  MessageBox(lines);
  SetPieceMode(false);
  SetLetterWidth(dots);
  JumpTo(y, x);
}

// The name a piece is saved under: its own with .png for the extension, a plain name in the
// current folder whatever the pack spells. A name that is no UTF-8 is an old pack's CP437 and
// is saved as the characters the menu shows.
std::string SaveName(const std::string& name) {
  std::string stem = name.substr(0, name.rfind('.'));
  if (!content::DecodeUtf8(stem)) {
    std::string utf8;
    for (const char c : stem) {
      content::AppendUtf8(
          utf8, content::ToUnicode(content::CodePage::kCp437, static_cast<std::uint8_t>(c)));
    }
    stem = std::move(utf8);
  }
  for (char& c : stem) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
        c == '"' || c == '<' || c == '>' || c == '|') {
      c = '_';
    }
  }
  if (stem.empty() || stem.find_first_not_of('.') == std::string::npos) stem = "piece";
  if (stem[0] == '-') stem.insert(0, "_");
  return stem + ".png";
}

// S: the whole piece, every row, as the viewer shows it (its letter width as now set).
void SavePicture() {
  formats::Picture copy = shown.picture;
  copy.letter_width = shown.dots;
  const std::size_t pixels = static_cast<std::size_t>(copy.width) * copy.letter_width *
                             static_cast<std::size_t>(copy.height) *
                             static_cast<std::size_t>(copy.font ? copy.font->height : 16);
  const std::string name = SaveName(shown.name);
  if (pixels > kMaxSavedPixels) {
    Pc().WritePicture(name.c_str(), {}, 0, 0);  // the host says it failed
    return;
  }
  const formats::Image image = formats::Render(copy, {ArtFont(16), ArtFont(14), ArtFont(8)});
  Pc().WritePicture(name.c_str(), image.pixels, image.width, image.height);
}

// One of the picture's writes into display memory, where the rows it reaches are held.
void ApplyWrite(const formats::Write& write) {
  std::uint8_t* memory = DisplayMemory() + shown.firstCell * 2;
  const auto put = [&](int row, int column, formats::Cell cell) {
    if (row < 0 || row >= shown.capacityRows || column < 0 || column >= shown.columns) return;
    std::uint8_t* at = memory + (static_cast<std::size_t>(row) * shown.pitch + column) * 2;
    at[0] = cell.character;
    at[1] = cell.attribute;
  };
  switch (write.kind) {
    case formats::Write::Kind::kCell:
      put(write.row, write.column, write.cell);
      break;
    case formats::Write::Kind::kErase:
      for (int k = 0; k < write.length && write.column + k < shown.columns; ++k) {
        put(write.row, write.column + k, write.cell);
      }
      break;
    case formats::Write::Kind::kClearScreen:
      std::fill_n(memory, static_cast<std::size_t>(shown.capacityRows) * shown.pitch * 2,
                  std::uint8_t{0});
      break;
  }
}

// Plays an ANSImation from a blank screen at the modem's pace; Space ends it at its last
// picture, Esc (or a click) leaves the piece. False when left.
bool PlayAnimation() {
  auto& pc = Pc();
  const std::vector<formats::Write>& writes = shown.picture.writes;
  std::fill_n(DisplayMemory() + shown.firstCell * 2,
              static_cast<std::size_t>(shown.capacityRows) * shown.pitch * 2, std::uint8_t{0});
  const std::uint64_t start_ns = pc.clock.now_ns();
  std::size_t done = 0;
  while (done < writes.size()) {
    const std::uint64_t due =
        (pc.clock.now_ns() - start_ns) * kAnimationCharactersPerSecond / 1'000'000'000ull;
    while (done < writes.size() && done < due) ApplyWrite(writes[done++]);
    MusicTick();
    if (pc.mouse.PressInfo(0).count != 0) return false;
    if (pc.keyboard.CheckKey()) {
      const auto ch = static_cast<std::uint8_t>(pc.keyboard.ReadKey());
      if (ch == kEsc) return false;
      if (ch == ' ') break;
    }
    program::WaitFrame(pc);
  }
  DrawRows();
  return true;
}

void Viewer() {
  const int row_lines = shown.height;
  for (;;) {
    // A click leaves, as Esc does; read here, it cannot wait for the menu and open a row there.
    const std::uint16_t key = AwaitKeyOrClick();
    const auto ch = static_cast<std::uint8_t>(key);
    const auto scan = static_cast<std::uint8_t>(key >> 8);
    if (ch == kEsc) return;
    if (ch == 'i' || ch == 'I') {
      SauceBox();
      continue;
    }
    if (ch == 's' || ch == 'S') {
      SavePicture();
      continue;
    }
    if (ch == 'l' || ch == 'L') {
      SetLetterWidth(shown.dots == 9 ? 8 : 9);
      JumpTo(shown.y, shown.x);
      continue;
    }
    if (ch != 0 && ch != 0xE0) continue;
    const int page = (shown.rows - 1) * row_lines;
    switch (scan) {
      case kKeyDown:
        ScrollTo(shown.y + row_lines, shown.x);
        break;
      case kKeyUp:
        ScrollTo(shown.y - row_lines, shown.x);
        break;
      case kKeyPgDn:
        JumpTo(shown.y + page, shown.x);
        break;
      case kKeyPgUp:
        JumpTo(shown.y - page, shown.x);
        break;
      case kKeyHome:
        JumpTo(0, shown.x);
        break;
      case kKeyEnd:
        JumpTo(MaxY(), shown.x);
        break;
      case kKeyRight:
        ScrollTo(shown.y, shown.x + 8 * shown.dots);
        break;
      case kKeyLeft:
        ScrollTo(shown.y, shown.x - 8 * shown.dots);
        break;
      default:
        break;
    }
  }
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ViewerJson() {
  char text[256];
  std::snprintf(text, sizeof text,
                "\"viewer\": {\"width\": %d, \"height\": %d, \"columns\": %d, \"pitch\": %u, "
                "\"rows\": %d, \"row_lines\": %d, \"dots\": %d, \"ice\": %s, \"baseRow\": %d, "
                "\"y\": %d, \"x\": %d}",
                shown.picture.width, shown.picture.height, shown.columns, shown.pitch, shown.rows,
                shown.height, shown.dots, shown.picture.ice ? "true" : "false", shown.baseRow,
                shown.y, shown.x);
  return text;
}

std::uint16_t ShowBox(const std::vector<std::string>& lines) {
  auto& pc = Pc();
  constexpr std::uint8_t kBoxAttribute = 0x4F;
  std::size_t width = 0;
  for (const std::string& line : lines) width = std::max(width, line.size());
  width = std::min<std::size_t>(width + 4, 78);
  const int left = static_cast<int>(80 - width) / 2;
  const int top = std::max(0, 12 - static_cast<int>(lines.size() + 2) / 2);
  pc.mouse.HidePointer();
  for (int r = 0; r < static_cast<int>(lines.size()) + 2 && top + r < 25; ++r) {
    std::uint8_t* cell = DisplayMemory() + ((top + r) * 80 + left) * 2;
    const std::string text = r == 0 || r > static_cast<int>(lines.size()) ? "" : lines[r - 1];
    for (std::size_t k = 0; k < width; ++k) {
      const std::size_t at = k - 2;
      *cell++ = k >= 2 && at < text.size() ? static_cast<std::uint8_t>(text[at]) : ' ';
      *cell++ = kBoxAttribute;
    }
  }
  pc.mouse.ShowPointer();
  std::uint16_t key = 0;
  for (;;) {
    MusicTick();
    if (pc.mouse.PressInfo(0).count != 0) break;
    if (pc.keyboard.CheckKey()) {
      key = pc.keyboard.ReadKey();
      break;
    }
    program::WaitFrame(pc);
  }
  pc.mouse.HidePointer();
  return key;
}

void ViewPiece(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  formats::ReadResult read;
  if (ReadWhole(path, bytes, error)) {
    read = formats::ReadArt(NameOf(path), bytes);
    error = read.error;
  }
  if (!read) {
    PrepareMenuScreen();
    MessageBox(
        {ShownName(NameOf(path)) + " cannot be shown:", error.empty() ? "it is empty" : error});
    return;
  }
  shown = Shown{};
  shown.picture = std::move(*read.picture);
  shown.name = NameOf(path);
  SetPieceMode(true);
  if (!shown.picture.writes.empty() && !PlayAnimation()) return;
  Viewer();
}

}  // namespace tarn::packs
