// The LogoStore, SaveNameTable and NameList, built from logos/names.txt and the .ASC files it
// names. names.txt lists the logos in store order, one a line: the display name ("[n]" after
// it for part n of a multi-part logo), " = ", and the save name, which is also the file name of
// the logo's source. Blank lines and lines starting with '#' are skipped.
#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "items.h"
#include "logo_names.h"

namespace tarn::contentc {
namespace {

constexpr int kLogoCount = 110;
constexpr int kRowBytes = 80;
constexpr int kRows = 25;
constexpr int kLogoBytes = kRows * kRowBytes;
constexpr int kColumns = 78;
constexpr int kNameField = 62;  // the header's 15-character name field ends in column 76
constexpr int kNameFieldWidth = 15;
constexpr int kLabel = 55;  // the label that announces the name, before the field
constexpr int kSlotBytes = 16;
constexpr int kEntryBytes = 13;

constexpr std::uint8_t kCr = 0x0D, kLf = 0x0A;

bool AllowedInLogo(std::uint8_t c) {
  if (c >= 0x20 && c <= 0x7E) return true;
  static const std::set<std::uint8_t> graphic = {
      0x80, 0x98, 0x99, 0x9B, 0x9C, 0x9D, 0xA8, 0xAB, 0xAC, 0xAD, 0xB0, 0xB1, 0xB2, 0xB3, 0xBF,
      0xC0, 0xC1, 0xC2, 0xC4, 0xC5, 0xCA, 0xCD, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0,
      0xE1, 0xE2, 0xE3, 0xE5, 0xE7, 0xE8, 0xEB, 0xEC, 0xED, 0xEE, 0xF0, 0xFA, 0xFC, 0xFE};
  return graphic.count(c) != 0;
}

bool HeaderPunctuation(std::uint8_t c) {
  return c == ' ' || c == '_' || c == '-' || c == '(' || c == ')' || c == '\'' || c == '`' ||
         c == ',' || c == '.';
}

std::string Hex(std::uint8_t c) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{digits[c >> 4], digits[c & 15]} + "h";
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

struct Entry {
  std::string place;  // where in names.txt
  std::string base;   // display name without its part
  int part = 0;       // 0 for a logo in one part
  std::string save;   // as written in names.txt
};

std::vector<Entry> ReadNames(const std::filesystem::path& file, Problems& problems) {
  std::vector<Entry> entries;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problems.Add("NameList", file.string(), "the list of logo names cannot be read");
    return entries;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string place = "logos/names.txt line " + std::to_string(number);
    auto eq = line.find(" = ");
    if (eq == std::string::npos) {
      problems.Add("NameList", place, "a line holds a display name, \" = \" and a save name");
      continue;
    }
    Entry e{place, line.substr(0, eq), 0, line.substr(eq + 3)};
    const std::string& d = e.base;
    if (d.size() >= 4 && d.back() == ']' && d[d.size() - 4] == ' ' && d[d.size() - 3] == '[') {
      char digit = d[d.size() - 2];
      if (digit < '1' || digit > '4') {
        problems.Add("NameList", place, "a part number is a digit from 1 to 4");
      }
      e.part = digit - '0';
      e.base = d.substr(0, d.size() - 4);
      while (!e.base.empty() && e.base.back() == ' ') e.base.pop_back();
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

void CheckName(const Entry& e, int index, Problems& problems) {
  std::string place = "entry " + std::to_string(index) + " (" + e.place + ")";
  if (e.base.empty() || e.base.front() == ' ' || e.base.back() == ' ') {
    problems.Add("NameList", place, "a display name is left-aligned and not empty");
  }
  for (char c : e.base) {
    if (!IsDisplayNameChar(c)) {
      problems.Add("NameList", place,
                   "a display name uses only A-Z, the blank, \"!\", \".\" and \"?\"");
      break;
    }
  }
  if (e.part == 0 && e.base.size() > 11) {
    problems.Add("NameList", place, "a one-part display name has at most 11 characters");
  }
  if (e.part != 0 && e.base.size() > 8) {
    problems.Add("NameList", place, "the name of a part fits in the first 8 characters");
  }
}

void CheckSaveName(const Entry& e, int index, Problems& problems) {
  std::string place = "slot " + std::to_string(index) + " (" + e.place + ")";
  const std::string& s = e.save;
  auto dot = s.find('.');
  bool shape = dot != std::string::npos && s.substr(dot) == ".ASC" && dot >= 3 && dot <= 8;
  for (std::size_t i = 0; shape && i < dot; ++i) {
    char c = s[i];
    bool partDigit = e.part != 0 && i + 1 == dot && c >= '1' && c <= '4';
    if (!((c >= 'A' && c <= 'Z') || c == '_' || c == '!' || partDigit)) shape = false;
  }
  if (!shape) {
    problems.Add("SaveNameTable", place,
                 "a save name is a DOS 8.3 name: a stem of 3 to 8 characters of A-Z, \"_\", "
                 "\"!\" and a part digit, then \".ASC\"");
  }
  std::string expected = SaveNameFor(e.base, e.part);
  if (expected.empty()) {
    problems.Add("SaveNameTable", place,
                 "no save name follows from the display name \"" + e.base + "\"");
  } else if (s != expected) {
    problems.Add("SaveNameTable", place,
                 "the save name follows from the display name: expected \"" + expected + "\"");
  }
}

// Parts of a multi-part logo lie next to one another in part order, and the logos come in the
// numbers of parts the pack holds.
void CheckParts(const std::vector<Entry>& entries, Problems& problems) {
  std::map<int, int> groupsBySize;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < entries.size();) {
    const Entry& e = entries[i];
    std::size_t j = i + 1;
    if (e.part != 0) {
      while (j < entries.size() && entries[j].part != 0 && entries[j].base == e.base) ++j;
      for (std::size_t k = i; k < j; ++k) {
        if (entries[k].part != static_cast<int>(k - i) + 1) {
          problems.Add("NameList", "entry " + std::to_string(k) + " (" + entries[k].place + ")",
                       "the parts of a logo follow one another from part 1 in order");
          break;
        }
      }
      if (j - i < 2) {
        problems.Add("NameList", "entry " + std::to_string(i) + " (" + e.place + ")",
                     "a multi-part logo has 2 to 4 parts");
      }
    }
    if (!seen.insert(e.base).second) {
      problems.Add("NameList", "entry " + std::to_string(i) + " (" + e.place + ")",
                   "each logo's name appears once; the parts of one logo lie together");
    }
    ++groupsBySize[static_cast<int>(j - i)];
    i = j;
  }
  const std::map<int, int> wanted = {{1, 72}, {2, 7}, {3, 4}, {4, 3}};
  if (groupsBySize != wanted) {
    std::ostringstream found;
    for (auto [size, count] : groupsBySize) found << " " << count << " of " << size;
    problems.Add("NameList", "logos/names.txt",
                 "72 logos in one part, seven of two parts, four of three and three of four "
                 "(found" +
                     found.str() + ")");
  }
}

// Only the two longest one-part names, of nine and eleven characters, pass eight.
void CheckLongNames(const std::vector<Entry>& entries, Problems& problems) {
  std::multiset<std::size_t> longer;
  for (const Entry& e : entries)
    if (e.part == 0 && e.base.size() > 8) longer.insert(e.base.size());
  if (longer != std::multiset<std::size_t>{9, 11}) {
    problems.Add("NameList", "logos/names.txt",
                 "exactly two one-part names are longer than eight characters, one of nine "
                 "and one of eleven");
  }
}

// Alphabetical by letters, punctuation ignored, with at most one entry out of that order.
void CheckOrder(const std::vector<Entry>& entries, Problems& problems) {
  std::vector<std::string> keys;
  for (const Entry& e : entries)
    keys.push_back(SortKeyFor(e.base) + static_cast<char>('0' + e.part));
  auto sortedWithout = [&](std::size_t skip) {
    const std::string* last = nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i == skip) continue;
      if (last && keys[i] < *last) return false;
      last = &keys[i];
    }
    return true;
  };
  if (sortedWithout(keys.size())) return;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (sortedWithout(i)) return;
  std::size_t first = 1;
  while (first < keys.size() && !(keys[first] < keys[first - 1])) ++first;
  problems.Add("NameList", "entry " + std::to_string(first) + " (" + entries[first].place + ")",
               "the names are in alphabetical order, punctuation ignored, with at most one "
               "entry out of order");
}

// Row 2 in the layout of all logos but one. In that one the right part of the row, from the
// label before the name field to the frame's edge, stands one column further left and column 77
// is blank; a column is put back before the label so that both layouts are checked alike.
struct Row2 {
  std::array<std::uint8_t, kColumns> plain{};
  bool shifted = false;

  explicit Row2(const std::uint8_t* row) {
    shifted = row[kColumns - 1] == ' ' && row[kColumns - 2] != ' ';
    for (int c = 0; c < kColumns; ++c) {
      if (!shifted || c < kLabel - 1) {
        plain[c] = row[c];
      } else {
        plain[c] = c == kLabel - 1 ? ' ' : row[c - 1];
      }
    }
  }
  // The column of the logo that a column of the plain layout stands for.
  int Column(int plainColumn) const {
    return shifted && plainColumn >= kLabel ? plainColumn - 1 : plainColumn;
  }
};

struct LogoCheck {
  Problems& problems;
  const std::vector<std::uint8_t>* reference = nullptr;  // logo 0, for the header band
  std::array<std::uint8_t, kColumns> referenceRow2{};
  std::vector<std::string> withRow4, withShiftedRow2, with98, with9C;

  void Row(const std::vector<std::uint8_t>& logo, const Entry& e, int index) {
    const std::string name = "logo " + std::to_string(index) + " (logos/" + e.save + ")";
    auto place = [&](int row, int column) {
      return name + " row " + std::to_string(row) + " column " + std::to_string(column);
    };
    for (int r = 0; r < kRows; ++r) {
      const std::uint8_t* row = logo.data() + r * kRowBytes;
      if (row[kColumns] != kCr || row[kColumns + 1] != kLf) {
        problems.Add("LogoStore", place(r, kColumns), "every row is 78 characters, CR and LF");
      }
      for (int c = 0; c < kColumns; ++c) {
        if (row[c] == kCr || row[c] == kLf) {
          problems.Add("LogoStore", place(r, c), "CR and LF occur only at the end of a row");
          break;
        }
        if (!AllowedInLogo(row[c])) {
          problems.Add("LogoStore", place(r, c),
                       "character " + Hex(row[c]) +
                           " is not printable ASCII nor one of the logos' CP437 graphics");
          break;
        }
      }
    }
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        bool field = r == 2 && c >= kNameField && c < kNameField + kNameFieldWidth;
        bool title = r == 2 && c > 0 && c < kColumns - 1;
        if (!field && !title && !HeaderPunctuation(logo[r * kRowBytes + c])) {
          problems.Add("LogoStore", place(r, c),
                       "the header frame is drawn with ASCII punctuation");
          break;
        }
      }
    }
    const Row2 row2(logo.data() + 2 * kRowBytes);
    if (row2.shifted) withShiftedRow2.push_back(name);
    if (row2.plain[0] == ' ' || row2.plain[kColumns - 1] == ' ') {
      problems.Add("LogoStore", place(2, row2.plain[0] == ' ' ? 0 : kColumns - 1),
                   "row 2 has the frame's edges in columns 0 and 77 (76 in the one logo whose "
                   "right part stands one column further left)");
    }
    if (!reference) referenceRow2 = row2.plain;
    if (reference) {
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < kColumns; ++c) {
          bool field = r == 2 && c >= kNameField && c < kNameField + kNameFieldWidth;
          bool same = r == 2 ? row2.plain[c] == referenceRow2[c]
                             : logo[r * kRowBytes + c] == (*reference)[r * kRowBytes + c];
          if (!field && !same) {
            problems.Add("LogoStore", place(r, r == 2 ? row2.Column(c) : c),
                         r == 2 ? "row 2 of the header is the same in every logo but for the "
                                  "name, and for its right part standing one column further "
                                  "left in one logo"
                                : "rows 0, 1 and 3 of the header are the same in every logo");
            break;
          }
        }
      }
    }
    std::string field = Lower(e.base);
    field.resize(kNameFieldWidth, ' ');
    if (std::string(row2.plain.begin() + kNameField,
                    row2.plain.begin() + kNameField + kNameFieldWidth) != field) {
      problems.Add("LogoStore", place(2, row2.Column(kNameField)),
                   "the header names the logo \"" + Lower(e.base) +
                       "\" in lower case, left-aligned in the field ending in column 76");
    }
    for (int c = 0; c < kColumns; ++c) {
      if (logo[4 * kRowBytes + c] != ' ') {
        withRow4.push_back(name);
        break;
      }
    }
    const auto art = logo.begin() + 4 * kRowBytes;
    if (std::find(art, logo.end(), 0x98) != logo.end()) with98.push_back(name);
    if (std::find(art, logo.end(), 0x9C) != logo.end()) with9C.push_back(name);
  }

  // The facts that hold for the pack as a whole rather than for each logo.
  void Pack() {
    auto found = [](const std::vector<std::string>& logos) {
      if (logos.empty()) return std::string("no logo");
      std::string s = std::to_string(logos.size()) + (logos.size() == 1 ? " logo" : " logos");
      for (std::size_t i = 0; i < logos.size(); ++i) s += (i ? ", " : ": ") + logos[i];
      return s;
    };
    if (withRow4.size() != 1) {
      problems.Add("LogoStore", found(withRow4),
                   "exactly one logo has art on row 4, under the header; all others leave it "
                   "blank");
    }
    if (withShiftedRow2.size() != 1) {
      problems.Add("LogoStore", found(withShiftedRow2),
                   "exactly one logo has the right part of row 2, from the label to the "
                   "frame's edge, one column further left, its edge in column 76");
    }
    if (with98.empty()) {
      problems.Add("LogoStore", "no logo",
                   "at least one logo uses 98h, shown as a y with diaeresis in the ArtFont");
    }
    if (with9C.empty()) {
      problems.Add("LogoStore", "no logo",
                   "at least one logo uses 9Ch, shown as a pound sign in the ArtFont");
    }
  }
};

std::vector<std::uint8_t> BlankLogo() {
  std::vector<std::uint8_t> logo;
  for (int r = 0; r < kRows; ++r) {
    logo.insert(logo.end(), kColumns, ' ');
    logo.push_back(kCr);
    logo.push_back(kLf);
  }
  return logo;
}

}  // namespace

LogoItems BuildLogos(const std::filesystem::path& data, Problems& problems) {
  const std::filesystem::path dir = data / "logos";
  std::vector<Entry> entries = ReadNames(dir / "names.txt", problems);
  if (entries.size() != kLogoCount) {
    problems.Add("NameList", "logos/names.txt",
                 "there are 110 logos, found " + std::to_string(entries.size()));
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    CheckName(entries[i], static_cast<int>(i), problems);
    CheckSaveName(entries[i], static_cast<int>(i), problems);
  }
  std::map<std::string, std::size_t> saves;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto [it, fresh] = saves.emplace(entries[i].save, i);
    if (!fresh) {
      problems.Add(
          "SaveNameTable", "slot " + std::to_string(i) + " (" + entries[i].place + ")",
          "every logo has its own save name; slot " + std::to_string(it->second) + " has it too");
    }
  }
  if (!entries.empty()) {
    CheckParts(entries, problems);
    CheckLongNames(entries, problems);
    CheckOrder(entries, problems);
  }

  LogoItems items;
  items.logoStore.reserve(kLogoCount * kLogoBytes + kRowBytes);
  items.saveNameTable.assign(kLogoCount * kSlotBytes, 0);
  items.nameList.assign(kLogoCount * kEntryBytes, ' ');
  std::vector<std::uint8_t> reference;
  LogoCheck check{problems, nullptr, {}, {}, {}, {}, {}};
  for (int i = 0; i < kLogoCount; ++i) {
    std::vector<std::uint8_t> logo;
    if (static_cast<std::size_t>(i) < entries.size()) {
      const Entry& e = entries[static_cast<std::size_t>(i)];
      std::ifstream in(dir / e.save, std::ios::binary);
      if (!in) {
        problems.Add("LogoStore", "logo " + std::to_string(i) + " (logos/" + e.save + ")",
                     "the logo's source cannot be read");
      } else {
        logo.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (logo.size() != kLogoBytes) {
          problems.Add("LogoStore", "logo " + std::to_string(i) + " (logos/" + e.save + ")",
                       "a logo is 2000 bytes, found " + std::to_string(logo.size()));
          logo.clear();
        } else {
          check.Row(logo, e, i);
          if (reference.empty()) {
            reference = logo;
            check.reference = &reference;
          }
        }
      }
      std::string name = e.base;
      if (e.part != 0) {
        name.resize(8, ' ');
        name += "[" + std::to_string(e.part) + "] ";
      }
      name.resize(12, ' ');
      std::copy(name.begin(), name.end(), items.nameList.begin() + i * kEntryBytes);
      std::string save = e.save.substr(0, kSlotBytes - 1);
      std::copy(save.begin(), save.end(), items.saveNameTable.begin() + i * kSlotBytes);
    }
    items.nameList[static_cast<std::size_t>(i * kEntryBytes + 12)] = i == kLogoCount - 1 ? 0 : kCr;
    if (logo.empty()) logo = BlankLogo();
    items.logoStore.insert(items.logoStore.end(), logo.begin(), logo.end());
  }
  if (!entries.empty()) check.Pack();
  items.logoStore.insert(items.logoStore.end(), kColumns, ' ');
  items.logoStore.push_back(kCr);
  items.logoStore.push_back(kLf);
  // Every logo in its own hand: no lettering drawn twice, in two logos or in two parts of one.
  if (entries.size() == kLogoCount) {
    for (const SharedLettering& shared : FindSharedLettering(items)) {
      problems.Add("LogoStore", "logos/" + shared.first + " and logos/" + shared.second,
                   "no two logos share lettering: " + DescribePair(shared));
    }
  }
  return items;
}

}  // namespace tarn::contentc
