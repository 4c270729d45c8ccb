// Lettering shared between logos: a run of kSharedRun or more identical characters that two
// logos draw anywhere in their art (rows 4-24). The header band, which every logo carries, is
// left out, and so are runs that are not lettering: blanks, a rule or fill of one character,
// and shading of only the three shade characters. Two parts of one multi-part logo are held to
// more: their name is drawn in one part only, so the parts are compared with the solid and
// shade blocks taken as one ink, which also catches a copy with its fill swapped.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "content/codepages.h"
#include "items.h"

namespace tarn::contentc {
namespace {

constexpr int kRowBytes = 80;
constexpr int kColumns = 78;
constexpr int kFirstArtRow = 4;
constexpr int kRows = 25;
constexpr int kLogoBytes = kRows * kRowBytes;
constexpr int kSlotBytes = 16;
constexpr int kEntryBytes = 13;

bool Shade(std::uint8_t c) {
  return c >= 0xB0 && c <= 0xB2;
}

// Solid and shade blocks are one ink when parts of one logo are compared.
std::uint8_t Ink(std::uint8_t c) {
  return Shade(c) || c == 0xDB ? 0xDB : c;
}

// A window of kSharedRun characters is lettering when it starts and ends on a mark, at least
// half of it is marks, and those are not one character drawn as a rule, a fill or a big solid
// shape (one character at most three quarters of them) nor only shading. It must change from
// one character to another kLetteringChanges times (a plain edge or bar does not), and hold no
// gap of kSpaceBetween blanks: marks that far apart are two shapes, not one stroke of a letter.
constexpr int kLetteringChanges = 4;
constexpr int kSpaceBetween = 5;

bool Lettering(const std::uint8_t* window) {
  if (window[0] == ' ' || window[kSharedRun - 1] == ' ') return false;
  std::map<std::uint8_t, int> marks;
  int count = 0;
  bool onlyShade = true;
  for (int i = 0; i < kSharedRun; ++i) {
    if (window[i] == ' ') continue;
    ++marks[window[i]];
    ++count;
    if (!Shade(window[i])) onlyShade = false;
  }
  int commonest = 0;
  for (auto [mark, n] : marks) commonest = std::max(commonest, n);
  int changes = 0;
  int blanks = 0;
  for (int i = 1; i < kSharedRun; ++i) {
    changes += window[i] != window[i - 1];
    blanks = window[i] == ' ' ? blanks + 1 : 0;
    if (blanks >= kSpaceBetween) return false;
  }
  return !onlyShade && 2 * count >= kSharedRun && 4 * commonest <= 3 * count &&
         changes >= kLetteringChanges;
}

struct LogoArt {
  std::string save;
  std::string group;  // the display name without its part; empty for a one-part logo
  std::vector<std::uint8_t> exact, ink;  // rows 4-24, 78 characters each
};

std::vector<LogoArt> ReadArt(const LogoItems& items) {
  std::vector<LogoArt> logos;
  const std::size_t count = items.logoStore.size() / kLogoBytes;
  for (std::size_t i = 0; i < count; ++i) {
    LogoArt art;
    if ((i + 1) * kSlotBytes <= items.saveNameTable.size()) {
      const char* slot = reinterpret_cast<const char*>(items.saveNameTable.data() + i * kSlotBytes);
      art.save.assign(slot, strnlen(slot, kSlotBytes));
    }
    if ((i + 1) * kEntryBytes <= items.nameList.size()) {
      const char* entry = reinterpret_cast<const char*>(items.nameList.data() + i * kEntryBytes);
      if (entry[8] == '[' && entry[10] == ']') {
        art.group.assign(entry, 8);
        art.group.erase(art.group.find_last_not_of(' ') + 1);
      }
    }
    if (art.save.empty()) art.save = "logo " + std::to_string(i);
    for (int r = kFirstArtRow; r < kRows; ++r) {
      const std::uint8_t* row = items.logoStore.data() + i * kLogoBytes + r * kRowBytes;
      art.exact.insert(art.exact.end(), row, row + kColumns);
    }
    art.ink = art.exact;
    std::transform(art.ink.begin(), art.ink.end(), art.ink.begin(), Ink);
    logos.push_back(std::move(art));
  }
  return logos;
}

struct Spot {
  std::size_t logo;
  int row, column;
};

// Every pair of logos that shares a lettering run in the given form of their art, once per
// pair, with its longest run.
void FindPairs(const std::vector<LogoArt>& logos, bool inkForm, bool partsOnly,
               std::vector<SharedLettering>& found) {
  auto cells = [&](std::size_t logo) -> const std::vector<std::uint8_t>& {
    return inkForm ? logos[logo].ink : logos[logo].exact;
  };
  const int artRows = kRows - kFirstArtRow;
  std::map<std::string, std::vector<Spot>> windows;
  for (std::size_t l = 0; l < logos.size(); ++l) {
    if (partsOnly && logos[l].group.empty()) continue;
    for (int r = 0; r < artRows; ++r) {
      const std::uint8_t* row = cells(l).data() + r * kColumns;
      for (int c = 0; c + kSharedRun <= kColumns; ++c) {
        if (!Lettering(row + c)) continue;
        windows[std::string(row + c, row + c + kSharedRun)].push_back({l, r, c});
      }
    }
  }
  std::map<std::pair<std::size_t, std::size_t>, SharedLettering> pairs;
  for (const auto& [window, spots] : windows) {
    for (std::size_t a = 0; a < spots.size(); ++a) {
      for (std::size_t b = a + 1; b < spots.size(); ++b) {
        Spot x = spots[a];
        Spot y = spots[b];
        if (x.logo == y.logo) continue;
        if (partsOnly && logos[x.logo].group != logos[y.logo].group) continue;
        // The whole run: out to both sides while the two agree, without blanks at its ends.
        const std::uint8_t* rx = cells(x.logo).data() + x.row * kColumns;
        const std::uint8_t* ry = cells(y.logo).data() + y.row * kColumns;
        int length = kSharedRun;
        while (x.column > 0 && y.column > 0 && rx[x.column - 1] == ry[y.column - 1]) {
          --x.column;
          --y.column;
          ++length;
        }
        while (x.column + length < kColumns && y.column + length < kColumns &&
               rx[x.column + length] == ry[y.column + length])
          ++length;
        while (rx[x.column] == ' ') {
          ++x.column;
          ++y.column;
          --length;
        }
        while (rx[x.column + length - 1] == ' ') --length;
        auto key = std::minmax(x.logo, y.logo);
        const Spot& first = x.logo == key.first ? x : y;
        const Spot& second = x.logo == key.first ? y : x;
        auto [it, fresh] = pairs.try_emplace(key);
        SharedLettering& s = it->second;
        if (fresh || length > static_cast<int>(s.run.size())) {
          const std::vector<std::uint8_t>& text = logos[first.logo].exact;
          const std::uint8_t* at = text.data() + first.row * kColumns + first.column;
          s = {logos[key.first].save,
               logos[key.second].save,
               first.row + kFirstArtRow,
               first.column,
               second.row + kFirstArtRow,
               second.column,
               std::string(at, at + length),
               !logos[key.first].group.empty() && logos[key.first].group == logos[key.second].group,
               inkForm};
        }
      }
    }
  }
  for (auto& [key, shared] : pairs) found.push_back(std::move(shared));
}

}  // namespace

std::vector<SharedLettering> FindSharedLettering(const LogoItems& items) {
  const std::vector<LogoArt> logos = ReadArt(items);
  std::vector<SharedLettering> found;
  FindPairs(logos, false, false, found);
  std::vector<SharedLettering> parts;
  FindPairs(logos, true, true, parts);
  // A pair of parts already found with identical characters is reported once.
  for (SharedLettering& p : parts) {
    bool known = std::any_of(found.begin(), found.end(), [&](const SharedLettering& s) {
      return s.first == p.first && s.second == p.second;
    });
    if (!known) found.push_back(std::move(p));
  }
  return found;
}

std::string DescribePair(const SharedLettering& s) {
  std::string run;
  for (char c : s.run)
    content::AppendUtf8(
        run, content::ToUnicode(content::CodePage::kCp437, static_cast<std::uint8_t>(c)));
  return s.first + " row " + std::to_string(s.firstRow) + " column " +
         std::to_string(s.firstColumn) + " and " + s.second + " row " +
         std::to_string(s.secondRow) + " column " + std::to_string(s.secondColumn) + ": " +
         std::to_string(s.run.size()) + " characters" +
         (s.partsOfOneLogo ? ", parts of one logo whose name is drawn in one part only" : "") +
         (s.blocksAsOne ? " (blocks and shades taken as one)" : "") + ": \"" + run + "\"";
}

}  // namespace tarn::contentc
