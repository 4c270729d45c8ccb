/*
 * Lists one folder of the DOS drive as a text menu and turns keys and clicks into moves, searches
 * and openings. PackBrowser shows the cover, starts the music and ends in PackMenu, whose loop
 * redraws the screen from packState, takes one input and changes packState again. ListFolder alone
 * fills the entries and puts the bar back to the top, so OpenEntry saves the old position before
 * calling it and LeaveFolder restores it afterwards. BindPackBrowser has to run before
 * PackBrowser, since it binds the machine and resets the shared records.
 */
#include "packs/pack_browser.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "formats/readers.h"
#include "formats/sauce.h"
#include "packs/pack_music.h"
#include "packs/pack_records.h"
#include "packs/piece_viewer.h"
#include "view/context.h"
#include "view/transitions.h"
#include "view/wrappers.h"

namespace tarn::packs {

PackState packState;

namespace {

using platform::DosFiles;

// Scan codes, compared with the high byte of a key; the characters below are compared with its low
// byte.
constexpr std::uint16_t kKeyUp = 0x48, kKeyDown = 0x50, kKeyPgUp = 0x49, kKeyPgDn = 0x51,
                        kKeyHome = 0x47, kKeyEnd = 0x4F;
constexpr std::uint8_t kEnter = 0x0D, kEsc = 0x1B, kBackspace = 0x08;

// The built-in pack's colours: white labels, the black-on-green bar.
constexpr std::uint8_t kArtAttribute = 0x0F, kFolderAttribute = 0x0B, kOtherAttribute = 0x08,
                       kBarAttribute = 0x20, kHeadAttribute = 0x1F, kHelpAttribute = 0x07;
// Rows 0 and 1 hold the head line and column names and row 24 the help, which leaves 23 - 2 + 1 =
// 22 rows for entries.
constexpr int kFirstListRow = 2, kLastListRow = 23;
constexpr int kListRows = kLastListRow - kFirstListRow + 1;

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // above 0x7F would give where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// `ending` must be given in lower case, as only the name is lowered. The length test comes first
// so that the subtraction cannot wrap.
bool EndsWith(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() && Lower(name.substr(name.size() - ending.size())) == ending;
}

// What a file that is no art is, for its dimmed row.
std::string KindOf(std::string_view name) {
  struct Kind {
    const char* ending;
    const char* kind;
  } static const kinds[] = {
      {".exe", "program"}, {".com", "program"}, {".bat", "batch file"},
      {".gif", "picture"}, {".png", "picture"}, {".jpg", "picture"},
      {".pcx", "picture"}, {".lbm", "picture"}, {".txt", "text"},
  };
  if (IsTuneName(name)) return "tune";
  for (const Kind& k : kinds) {
    if (EndsWith(name, k.ending)) return k.kind;
  }
  return "file";
}

// An empty folder is the pack's top and adds no backslash: "" and "A.ANS" give "A.ANS", "ART" and
// "A.ANS" give "ART\A.ANS".
std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "\\" + name;
}

// The record at the end of an art file: only its last bytes are read.
void ReadSauceOf(PackEntry& entry) {
  auto& files = Pc().dos_files;
  std::uint16_t handle = 0;
  // A file that will not open keeps an empty `sauce`, and its row then shows no title, author or
  // group.
  if (files.Open(JoinPath(packState.folder, entry.name), handle) != DosFiles::Error::kNone) return;
  constexpr std::uint32_t kTail = 128 + 64 * 255 + 5;  // the record and its longest comment block
  std::uint32_t position = 0;
  const std::uint32_t size = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.size, ~0u));
  // With kTail at 16,453 bytes, a file of 20,000 is read from 3,547 on; one no longer than the
  // tail is read from its start.
  const std::uint32_t from = size > kTail ? size - kTail : 0;
  std::vector<std::uint8_t> tail(size - from);
  std::uint32_t read = 0;
  if (files.Seek(handle, from, 0, position) == DosFiles::Error::kNone) {
    files.Read(handle, tail.data(), static_cast<std::uint32_t>(tail.size()), read);
  }
  files.Close(handle);
  // Cut to the bytes that came: after a failed seek `read` is still 0, so the vector's zero fill
  // is not searched as if it were file data.
  tail.resize(read);
  const formats::SauceSplit split = formats::SplitSauce(tail);
  if (split.sauce) entry.sauce = *split.sauce;
}

// The entries of the current folder: folders first, then art, then the rest, each by name.
void ListFolder() {
  auto& files = Pc().dos_files;
  packState.entries.clear();
  packState.cover.clear();
  DosFiles::FindData found;
  const std::string spec = JoinPath(packState.folder, "*.*");
  for (auto error = files.FindFirst(spec, DosFiles::kDirectory, found);
       error == DosFiles::Error::kNone; error = files.FindNext(found)) {
    // The way up is kept in packState.parents, so the dot entries are not listed.
    if (found.name == "." || found.name == "..") continue;
    PackEntry entry;
    entry.name = found.name;
    entry.size = found.size_bytes;
    entry.dos_date = found.dos_date;
    // The directory bit is tested before the name, so a folder with an art extension is still a
    // folder.
    entry.kind = (found.attributes & DosFiles::kDirectory) != 0 ? EntryKind::kFolder
                 : formats::IsArtName(found.name)               ? EntryKind::kArt
                                                                : EntryKind::kOther;
    if (entry.kind == EntryKind::kArt) ReadSauceOf(entry);
    packState.entries.push_back(std::move(entry));
  }
  std::stable_sort(packState.entries.begin(), packState.entries.end(),
                   [](const PackEntry& a, const PackEntry& b) {
                     // Relies on the order of EntryKind's values: folders, art, others. Names
                     // equal but for case keep the order the drive gave them.
                     if (a.kind != b.kind) return a.kind < b.kind;
                     return Lower(a.name) < Lower(b.name);
                   });
  // Searched after the sort, so the .nfo taken when there is no file_id.diz is the first in menu
  // order, not in drive order. The cover is a bare name, to be joined with the folder.
  for (const PackEntry& entry : packState.entries) {
    if (Lower(entry.name) == "file_id.diz") packState.cover = entry.name;
  }
  if (packState.cover.empty()) {
    for (const PackEntry& entry : packState.entries) {
      if (EndsWith(entry.name, ".nfo")) {
        packState.cover = entry.name;
        break;
      }
    }
  }
  packState.item = 0;
  packState.firstShown = 0;
}

// Writes exactly `width` cells, fewer at the right edge: short text is padded with blanks, which
// wipes what stood there, and long text is cut. A cell is a character byte and an attribute byte,
// so row 2, column 18 starts at byte (2 * 80 + 18) * 2 = 356.
void PutText(int row, int column, std::string_view text, int width, std::uint8_t attribute) {
  std::uint8_t* cell = DisplayMemory() + (row * 80 + column) * 2;
  for (int k = 0; k < width && column + k < 80; ++k) {
    const char c = k < static_cast<int>(text.size()) ? text[k] : ' ';
    *cell++ = static_cast<std::uint8_t>(c);
    *cell++ = attribute;
  }
}

// The SAUCE date is preferred to the file's own when it has its eight digits' length: "19960512"
// becomes "1996-05-12". The digits themselves are not checked.
std::string DateText(const PackEntry& entry) {
  if (entry.sauce && entry.sauce->date.size() == 8) {
    const std::string& d = entry.sauce->date;
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
  }
  if (entry.dos_date == 0) return "";
  char text[24];
  // A DOS date packs years since 1980 above bit 8, the month in bits 5-8 and the day in bits 0-4:
  // 0x20AC gives 16, 5 and 12, so 1996-05-12.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1980 + (entry.dos_date >> 9),
                (entry.dos_date >> 5) & 15, entry.dos_date & 31);
  return text;
}

std::string SizeText(std::uint64_t size) {
  char text[24];
  // Right-aligned for the six-cell column: 99,999 is written " 99999", while 100,000 is shifted to
  // 97 and written "   97K".
  if (size < 100'000) {
    std::snprintf(text, sizeof text, "%6llu", static_cast<unsigned long long>(size));
  } else {
    std::snprintf(text, sizeof text, "%5lluK", static_cast<unsigned long long>(size >> 10));
  }
  return text;
}

// Name 16, title 20, author 11, group 11, date 10, size 6, with a space between.
void DrawEntryRow(int row, const PackEntry& entry, bool bar) {
  std::uint8_t attribute = entry.kind == EntryKind::kArt      ? kArtAttribute
                           : entry.kind == EntryKind::kFolder ? kFolderAttribute
                                                              : kOtherAttribute;
  if (bar) attribute = kBarAttribute;
  // The whole row is painted first, so the bar's colour also fills the gaps between fields and
  // nothing of the row's former entry remains.
  PutText(row, 0, "", 80, attribute);
  PutText(row, 1, ShownName(entry.name), 16, attribute);
  if (entry.kind == EntryKind::kArt && entry.sauce) {
    PutText(row, 18, entry.sauce->title, 20, attribute);
    PutText(row, 39, entry.sauce->author, 11, attribute);
    PutText(row, 51, entry.sauce->group, 11, attribute);
  } else if (entry.kind == EntryKind::kFolder) {
    PutText(row, 18, "folder", 20, attribute);
  } else if (entry.kind == EntryKind::kOther) {
    PutText(row, 18, KindOf(entry.name), 20, attribute);
  }
  PutText(row, 63, DateText(entry), 10, attribute);
  if (entry.kind != EntryKind::kFolder) PutText(row, 74, SizeText(entry.size), 6, attribute);
}

void DrawMenu() {
  auto& pc = Pc();
  // The pointer stays hidden while cells are written beneath it and comes back once the screen is
  // whole.
  pc.mouse.HidePointer();
  const std::string where =
      packState.folder.empty() ? packState.title : packState.title + "\\" + packState.folder;
  PutText(0, 0, " " + ShownName(where), 80, kHeadAttribute);
  PutText(1, 0, " Name             Title                Author      Group       Date         Size",
          80, kHelpAttribute);
  for (int k = 0; k < kListRows; ++k) {
    const std::size_t index = packState.firstShown + static_cast<std::size_t>(k);
    if (index < packState.entries.size()) {
      DrawEntryRow(kFirstListRow + k, packState.entries[index], index == packState.item);
    } else {
      PutText(kFirstListRow + k, 0, "", 80, kHelpAttribute);
    }
  }
  if (packState.entries.empty()) PutText(kFirstListRow, 1, "(nothing here)", 20, kOtherAttribute);
  PutText(24, 0, " Enter open   Esc back   F1 cover   F2/Tab music   letters find   mouse picks",
          80, kHelpAttribute);
  pc.mouse.ShowPointer();
}

// Moves the list just far enough to show the bar: with 22 rows and firstShown 0, item 22 makes
// firstShown 1. Call it after each change of `item` that may leave the window.
void ScrollToItem() {
  if (packState.item < packState.firstShown) packState.firstShown = packState.item;
  if (packState.item >= packState.firstShown + kListRows) {
    packState.firstShown = packState.item - kListRows + 1;
  }
}

// Counts in signed long because `delta` may reach below zero, then clamps to the list. Home and
// End use this by passing the whole entry count: from item 5 of 30, -30 ends at 0 and +30 at 29.
void MoveBy(long delta) {
  const long count = static_cast<long>(packState.entries.size());
  if (count == 0) return;
  packState.item = static_cast<std::size_t>(
      std::clamp(static_cast<long>(packState.item) + delta, 0L, count - 1));
  ScrollToItem();
}

// Typing a name's first letters: the next entry whose name starts with what was typed within
// the last second, or with this letter alone.
void FindByLetter(std::uint8_t ch) {
  const std::uint64_t now = Pc().clock.now_ns();
  // After a pause of more than a second the letters start a new prefix.
  if (now - packState.typedAt_ns > 1'000'000'000ull) packState.typed.clear();
  packState.typedAt_ns = now;
  packState.typed += static_cast<char>(std::tolower(ch));
  // Two tries, each from the top of the list: if "a" then "b" were typed and no name starts with
  // "ab", the second try looks for "b". `typed` keeps both letters, so a quick "c" tries "abc"
  // before "c".
  for (const std::string& prefix :
       {packState.typed, packState.typed.substr(packState.typed.size() - 1)}) {
    for (std::size_t k = 0; k < packState.entries.size(); ++k) {
      // rfind from position 0 can match only at the start. The shown name is compared, as that is
      // what the user reads.
      if (Lower(ShownName(packState.entries[k].name)).rfind(prefix, 0) == 0) {
        packState.item = k;
        ScrollToItem();
        return;
      }
    }
  }
}

void OpenEntry() {
  // In an empty folder `item` is 0 and so is the size; this test keeps the index below from
  // running past the end.
  if (packState.item >= packState.entries.size()) return;
  const PackEntry& entry = packState.entries[packState.item];
  if (entry.kind == EntryKind::kFolder) {
    packState.parents.push_back({packState.folder, packState.item, packState.firstShown});
    // The path must be built before ListFolder, which clears the vector that `entry` refers into;
    // `entry` is not to be used after that call.
    packState.folder = JoinPath(packState.folder, entry.name);
    ListFolder();
    return;
  }
  const std::string path = JoinPath(packState.folder, entry.name);
  if (entry.kind == EntryKind::kOther) {
    // A tune plays; anything else that is no art is only named.
    if (!PlayTune(path)) {
      MessageBox({ShownName(entry.name) + " is a " + KindOf(entry.name) + ", not art:",
                  "nothing to show."});
    }
    return;
  }
  ViewPiece(path);
  // The viewer may have left another mode, font or scroll position, so the menu's screen is set up
  // before PackMenu draws again.
  PrepareMenuScreen();
}

// Back to the folder above; false at the top.
bool LeaveFolder() {
  if (packState.parents.empty()) return false;
  // A copy, not a reference, since pop_back destroys the element.
  const PackState::Parent parent = packState.parents.back();
  packState.parents.pop_back();
  packState.folder = parent.folder;
  ListFolder();
  // ListFolder has just set `item` to 0. The saved one is limited in case the folder now has fewer
  // entries, and an empty list gives 0 rather than the wrapped value of size() - 1.
  packState.item =
      std::min(parent.item, packState.entries.empty() ? 0 : packState.entries.size() - 1);
  packState.firstShown = parent.firstShown;
  ScrollToItem();
  return true;
}

// Serves both as the ordinary way out and as the quit handler. Music and video are put back before
// Exit, which does not return.
[[noreturn]] void LeaveBrowser() {
  auto& pc = Pc();
  pc.mouse.HidePointer();
  pc.PlayerStop();
  pc.video.SetMode3();
  pc.Exit(0);
}

[[noreturn]] void PackMenu() {
  auto& pc = Pc();
  for (;;) {
    DrawMenu();
    const platform::MouseButtonInfo press = pc.mouse.PressInfo(0);
    if (press.count != 0) {
      // The mouse counts eight units to a text row: y = 40 is row 5, the fourth list row, so entry
      // firstShown + 3.
      const int row = press.y / 8;
      if (row >= kFirstListRow && row <= kLastListRow) {
        const std::size_t index =
            packState.firstShown + static_cast<std::size_t>(row - kFirstListRow);
        if (index < packState.entries.size()) {
          // The first click on a row moves the bar there and a click on the row under the bar
          // opens it, however much time lies between.
          const bool again = index == packState.item;
          packState.item = index;
          if (again) OpenEntry();
        }
      }
      continue;
    }
    const std::optional<std::uint16_t> waiting = pc.keyboard.CheckKey();
    if (!waiting) {
      // With no key waiting, this is where the loop keeps the music going and gives up the rest of
      // the frame.
      MusicTick();
      program::WaitFrame(pc);
      continue;
    }
    const std::uint16_t key = pc.keyboard.ReadKey();
    const auto ch = static_cast<std::uint8_t>(key);
    const auto scan = static_cast<std::uint8_t>(key >> 8);
    if (ch == kEnter) {
      OpenEntry();
    } else if (ch == kEsc || ch == kBackspace) {
      // LeaveFolder is tried first, so Esc ends the program only at the top; Backspace there does
      // nothing.
      if (!LeaveFolder() && ch == kEsc) LeaveBrowser();
    } else if (ch == 0 || ch == 0xE0) {
      // Keys without a character arrive with 0 or 0xE0 in the low byte, so Up is 0x4800 or 0x48E0
      // and only the scan code tells them apart.
      switch (scan) {
        case kKeyUp:
          MoveBy(-1);
          break;
        case kKeyDown:
          MoveBy(1);
          break;
        case kKeyPgUp:
          MoveBy(-kListRows);
          break;
        case kKeyPgDn:
          MoveBy(kListRows);
          break;
        case kKeyHome:
          MoveBy(-static_cast<long>(packState.entries.size()));
          break;
        case kKeyEnd:
          MoveBy(static_cast<long>(packState.entries.size()));
          break;
        case 0x3C:  // F2: the music box, as Tab
          MusicBox();
          break;
        case 0x3B:  // F1: the cover again
          if (!packState.cover.empty()) {
            ViewPiece(JoinPath(packState.folder, packState.cover));
            PrepareMenuScreen();
          }
          break;
        default:
          break;
      }
    } else if (ch == '\t') {
      MusicBox();
    } else if (std::isalnum(ch) || ch == '_' || ch == '-' || ch == '!' || ch == '.') {
      FindByLetter(ch);
    }
  }
}

}  // namespace

void PrepareMenuScreen() {
  auto& pc = Pc();
  // The mode comes first because setting it reloads the standard font, cursor and blinking, which
  // would undo the calls after it.
  pc.video.SetMode3();
  // Bit 5 of the cursor's start line switches the cursor off.
  pc.video.SetCursorShape(0x20, 0);
  // Without blinking, the attribute's top bit selects a bright background.
  pc.video.SetBlink(0);
  pc.video.LoadUserFont(program::Content().ArtFont(), 256, 0, 0, 16);
  std::fill_n(DisplayMemory(), 80 * 25 * 2, std::uint8_t{0});
}

std::string PackRecordsJson() {
  std::string folder;
  for (const char c : packState.folder) {
    // Escapes for JSON, so folder A\B is written A\\B; control characters are dropped.
    if (c == '\\' || c == '"') folder += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) folder += c;
  }
  return "\"pack\": {\"folder\": \"" + folder +
         "\", \"entries\": " + std::to_string(packState.entries.size()) +
         ", \"item\": " + std::to_string(packState.item) +
         ", \"firstShown\": " + std::to_string(packState.firstShown) + "},\n  " + ViewerJson() +
         ",\n  " + MusicJson();
}

void BindPackBrowser(platform::Machine& pc, std::string title, bool single_file) {
  program::BindView(pc);
  packState = PackState{};
  musicState = MusicState{};
  // Set after the records are replaced, or the reset would wipe the title and the flag.
  packState.title = std::move(title);
  packState.singleFile = single_file;
}

void PackBrowser() {
  auto& pc = Pc();
  pc.SetQuitHandler([] { LeaveBrowser(); });
  pc.mouse.Reset();
  ListFolder();
  // One file given: straight to it, and out when it is closed. A tune plays instead, named on
  // the menu and in the music box.
  const bool one_file = packState.singleFile && packState.entries.size() == 1 &&
                        packState.entries[0].kind != EntryKind::kFolder;
  const bool one_tune = one_file && IsTuneName(packState.entries[0].name);
  if (one_file && !one_tune) {
    // The bare name is a full path here, as the folder listed is still the top one; the same holds
    // for the cover below.
    ViewPiece(packState.entries[0].name);
    LeaveBrowser();
  }
  if (!packState.cover.empty()) ViewPiece(packState.cover);
  StartPackMusic();
  // StartPackMusic leaves `playing` at -1 when no tune would load, which for a single tune means
  // there is nothing to stay for.
  if (one_tune && musicState.playing < 0) {
    PrepareMenuScreen();
    MessageBox({ShownName(packState.entries[0].name) + " cannot be played:",
                "it is no tune tarn can read"});
    LeaveBrowser();
  }
  PrepareMenuScreen();
  // The menu dissolves in, as the built-in pack's does after its title.
  DrawMenu();
  // DrawMenu left the pointer on; it must be off before the copy, or it could be caught among the
  // menu's cells.
  Pc().mouse.HidePointer();
  std::vector<std::uint8_t> menu(DisplayMemory(), DisplayMemory() + 80 * 25 * 2);
  // The menu now lives only in `menu`, and the dissolve starts from a blank screen.
  std::fill(DisplayMemory(), DisplayMemory() + menu.size(), std::uint8_t{0});
  program::DissolveIn(menu);
  if (one_tune) MusicBox();
  PackMenu();
}

}  // namespace tarn::packs
