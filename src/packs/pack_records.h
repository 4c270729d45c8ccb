// The browser's records: what the menu lists of the folder it is in, and where it came from.
// Namespace-level, as the built-in program's are; BindPackBrowser puts them back to their start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/codepages.h"
#include "formats/picture.h"
#include "view/context.h"

namespace tarn::packs {

using program::DisplayMemory;
using program::Pc;

// The order the menu lists them in.
enum class EntryKind : std::uint8_t { kFolder, kArt, kOther };

struct PackEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
  std::uint64_t size = 0;
  std::uint16_t dos_date = 0;
  std::optional<formats::Sauce> sauce;
};

struct PackState {
  std::string title;        // the pack's own name, for the menu's head line
  bool singleFile = false;  // the pack is one file: the viewer, and out
  std::string folder;       // the folder listed, "" for the pack's top
  std::vector<PackEntry> entries;
  std::string cover;           // FILE_ID.DIZ or the first .NFO of the folder, when it has one
  std::size_t item = 0;        // the entry under the bar
  std::size_t firstShown = 0;  // the entry on the first list row
  std::string typed;           // the letters typed to find a name
  std::uint64_t typedAt_ns = 0;
  struct Parent {
    std::string folder;
    std::size_t item = 0, firstShown = 0;
  };
  std::vector<Parent> parents;  // the folders above, to go back to
};

extern PackState packState;

// A name of the pack as the menu's CP437 cells show it (a UTF-8 name a character a cell); the
// pack's own spelling is what opens it.
inline std::string ShownName(std::string_view name) {
  return content::Utf8ToCodePage(name, content::CodePage::kCp437);
}

// Esc as the keyboard gives it: scan code high, character low.
inline constexpr std::uint16_t kEscKey = 0x011B;

// Mode 3 with the menu's font and colours, the screen cleared.
void PrepareMenuScreen();

}  // namespace tarn::packs
