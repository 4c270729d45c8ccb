// The content compiler's item builders. Each builder reads its sources below the data folder
// (src/content/data), checks every rule of its items, and returns their exact stored bytes.
// A broken rule is reported as a Problem naming the item, the place and the rule; the
// compiler fails the build when any problem was found.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarn::contentc {

using Bytes = std::vector<std::uint8_t>;

struct Problem {
  std::string item;   // e.g. "NameList"
  std::string place;  // e.g. "entry 17" or "logos/FOO.ASC row 3 column 12"
  std::string rule;   // e.g. "a display name has at most 11 characters"
};

class Problems {
 public:
  void Add(std::string item, std::string place, std::string rule) {
    list_.push_back({std::move(item), std::move(place), std::move(rule)});
  }
  const std::vector<Problem>& list() const { return list_; }
  bool empty() const { return list_.empty(); }

 private:
  std::vector<Problem> list_;
};

// fonts_items.cpp: TextFont and ArtFont, 4096 bytes each.
struct FontItems {
  Bytes textFont;
  Bytes artFont;
};
FontItems BuildFonts(const std::filesystem::path& data, Problems& problems);

// tables_items.cpp: DissolveOrder (4000), ButtonImage x 3 (126), MainMenuLabels (178),
// MusicMenuLabels (93), HelpLines (233).
struct TableItems {
  Bytes dissolveOrder;
  Bytes buttonImages;
  Bytes mainMenuLabels;
  Bytes musicMenuLabels;
  Bytes helpLines;
};
TableItems BuildTables(const std::filesystem::path& data, Problems& problems);

// logo_items.cpp: LogoStore (110 logos and the blank row, 220080), SaveNameTable (1760),
// NameList (1430).
struct LogoItems {
  Bytes logoStore;
  Bytes saveNameTable;
  Bytes nameList;
};
LogoItems BuildLogos(const std::filesystem::path& data, Problems& problems);

// logo_lettering.cpp: pairs of logos that draw the same lettering, a run of kSharedRun or more
// identical characters in their art (blanks, one-character rules and fills and pure shading
// are not lettering). Parts of one multi-part logo, whose name is drawn in one part only, are
// compared with the solid and shade blocks taken as one ink as well.
constexpr int kSharedRun = 12;
struct SharedLettering {
  std::string first, second;  // save names, in store order
  int firstRow = 0, firstColumn = 0, secondRow = 0, secondColumn = 0;
  std::string run;  // the longest shared run, in CP437, as the first logo draws it
  bool partsOfOneLogo = false;
  bool blocksAsOne = false;
};
std::vector<SharedLettering> FindSharedLettering(const LogoItems& items);
std::string DescribePair(const SharedLettering& shared);  // one line, in UTF-8

}  // namespace tarn::contentc
