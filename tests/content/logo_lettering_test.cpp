// Lettering shared between logos: small stores that show what counts as shared lettering, and
// the committed logos, no two of which may draw the same lettering.
#include <gtest/gtest.h>

#include <string>

#include "items.h"

namespace tarn::contentc {
namespace {

// A store of blank logos with a header band in rows 0-3, named like multi-part logos where
// a group is given.
struct Store {
  // The three blocks FindSharedLettering reads, filled here at fixed strides: 2000 bytes for a
  // logo, 16 for a save name and 13 for a list entry. Entry i of each block belongs to logo i.
  LogoItems items;
  // A part of 0 makes a logo that stands alone. {"KRUK", 2} makes part 2 of a group, saved as
  // KRUK_2.ASC and listed as "KRUK" padded to 8 characters and then "[2] ".
  explicit Store(const std::vector<std::pair<std::string, int>>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      for (int r = 0; r < 25; ++r) {
        std::string row(78, ' ');
        // The text put in is 14 characters, as long as the stretch it replaces, so the row stays
        // 78 wide and CR LF land on columns 78 and 79.
        if (r < 4) row = std::string(78, r == 2 ? '-' : '_').replace(5, 14, "((header ())))");
        row += "\r\n";
        items.logoStore.insert(items.logoStore.end(), row.begin(), row.end());
      }
      const auto& [name, part] = names[i];
      std::string save = name + (part ? "_" + std::to_string(part) : "") + ".ASC";
      save.resize(16, '\0');
      items.saveNameTable.insert(items.saveNameTable.end(), save.begin(), save.end());
      std::string entry = name;
      if (part) {
        entry.resize(8, ' ');
        entry += "[" + std::to_string(part) + "] ";
      }
      entry.resize(12, ' ');
      entry += '\r';
      items.nameList.insert(items.nameList.end(), entry.begin(), entry.end());
    }
  }
  // Overwrites bytes in place and checks no bounds: column plus text length must stay within 78,
  // or the text runs over the row's CR LF and into the next row.
  void Draw(std::size_t logo, int row, int column, const std::string& text) {
    std::copy(text.begin(), text.end(),
              items.logoStore.begin() + static_cast<long>(logo * 2000 + row * 80 + column));
  }
};

std::string All(const std::vector<SharedLettering>& found) {
  std::string s;
  for (const SharedLettering& f : found) s += DescribePair(f) + "\n";
  return s;
}

TEST(LogoLettering, SharedRunsOfLetteringAreFoundAndOthersAreNot) {
  // The cases place the limit at this length: these 12 characters are reported, while the same
  // text without its first one, 11 characters, is not.
  const std::string letters = "\xDB\xDF\xDF\xDB \xDB\xDC\xDC\xDB \xDB\xDF";  // 12 characters
  struct Case {
    const char* what;
    // The two places differ in both row and column, so a match cannot depend on the logos drawing
    // at the same spot.
    std::string a, b;  // drawn in logo 0 row 10 column 3 and logo 1 row 17 column 40
    std::size_t pairs;
    int length = 0;
  };
  // Blanks inside a run count and blanks at its end do not. Two strokes of 4 around 4 blanks give
  // a run of 12, but 9 blocks followed by 6 blanks stay at 9. A gap of 5 blanks parts the shapes,
  // although 4 + 5 + 3 would also reach 12.
  const Case cases[] = {
      {"the same lettering", letters, letters, 1, 12},
      {"one character short", letters.substr(1), letters.substr(1), 0},
      {"one character differs", letters, letters.substr(0, 11) + "\xDB", 0},
      {"a longer run, reported whole", letters + "\xDC\xDC", letters + "\xDC\xDC", 1, 14},
      {"a rule of one character", std::string(30, '\xCD'), std::string(30, '\xCD'), 0},
      {"a rule broken by blanks", "\xC4\xC4 \xC4\xC4 \xC4\xC4 \xC4\xC4 \xC4\xC4",
       "\xC4\xC4 \xC4\xC4 \xC4\xC4 \xC4\xC4 \xC4\xC4", 0},
      {"shading only", "\xB0\xB1\xB2\xB1\xB0\xB0\xB1\xB2\xB2\xB1\xB0\xB0",
       "\xB0\xB1\xB2\xB1\xB0\xB0\xB1\xB2\xB2\xB1\xB0\xB0", 0},
      {"trailing blanks do not count", "\xDB\xDF\xDC\xDB\xDF\xDC\xDB\xDF\xDC      x",
       "\xDB\xDF\xDC\xDB\xDF\xDC\xDB\xDF\xDC      y", 0},
      {"fill swapped, in two logos", letters, "\xB2\xDF\xDF\xB2 \xB2\xDC\xDC\xB2 \xB2\xDF", 0},
      {"a rule ending in a corner", std::string(14, '\xC4') + "\xBF",
       std::string(14, '\xC4') + "\xBF", 0},
      {"a sprinkle of stars", "\xFA    *     \xFA   *", "\xFA    *     \xFA   *", 0},
      {"two shapes far apart", "\xDB\xDB\xDB\xDC     \xDC\xDB\xDB",
       "\xDB\xDB\xDB\xDC     \xDC\xDB\xDB", 0},
      {"strokes four blanks apart", "\xDB\xDB\xB0\xB0    \xDB\xDB\xB0\xB0",
       "\xDB\xDB\xB0\xB0    \xDB\xDB\xB0\xB0", 1, 12},
      {"a big solid shape", "\xDF\xDF" + std::string(12, '\xDB'),
       "\xDF\xDF" + std::string(12, '\xDB'), 0},
  };
  for (const Case& c : cases) {
    Store store({{"AAA", 0}, {"BBB", 0}});
    store.Draw(0, 10, 3, c.a);
    store.Draw(1, 17, 40, c.b);
    auto found = FindSharedLettering(store.items);
    ASSERT_EQ(found.size(), c.pairs) << c.what << "\n" << All(found);
    // With no pair expected there is no found[0] to look at.
    if (c.pairs == 0) continue;
    EXPECT_EQ(found[0].first, "AAA.ASC") << c.what;
    EXPECT_EQ(found[0].second, "BBB.ASC") << c.what;
    EXPECT_EQ(found[0].firstRow, 10) << c.what;
    EXPECT_EQ(found[0].firstColumn, 3) << c.what;
    EXPECT_EQ(found[0].secondRow, 17) << c.what;
    EXPECT_EQ(found[0].secondColumn, 40) << c.what;
    EXPECT_EQ(static_cast<int>(found[0].run.size()), c.length) << c.what;
    EXPECT_FALSE(found[0].partsOfOneLogo);
  }
  // The header band every logo carries is not compared.
  Store headers({{"AAA", 0}, {"BBB", 0}});
  // Columns 20 to 31 lie in the dashes after the band's text. This lettering is long enough to be
  // reported in the art, so its row alone keeps it out.
  headers.Draw(0, 2, 20, letters);
  headers.Draw(1, 2, 20, letters);
  EXPECT_TRUE(FindSharedLettering(headers.items).empty());
}

TEST(LogoLettering, EveryPairIsReportedOnce) {
  const std::string letters = "\xDA\xC4\xBF \xB3 \xB3 \xC0\xC4\xD9 \xDC";
  Store store({{"AAA", 0}, {"BBB", 0}, {"CCC", 0}});
  // The 13-character run stands on two rows of each logo, so any two logos match in four ways.
  // Three logos still give three reports, one for each pair.
  for (std::size_t logo = 0; logo < 3; ++logo) {
    store.Draw(logo, 8, 1, letters);
    store.Draw(logo, 9, 1, letters);  // a second shared row adds no second report
  }
  auto found = FindSharedLettering(store.items);
  ASSERT_EQ(found.size(), 3u) << All(found);
  EXPECT_EQ(found[0].first + found[0].second, "AAA.ASCBBB.ASC");
  EXPECT_EQ(found[1].first + found[1].second, "AAA.ASCCCC.ASC");
  EXPECT_EQ(found[2].first + found[2].second, "BBB.ASCCCC.ASC");
  // BBB's row is left open, because its rows 8 and 9 both match row 8 of AAA.
  EXPECT_NE(DescribePair(found[0]).find("AAA.ASC row 8 column 1 and BBB.ASC row "),
            std::string::npos)
      << DescribePair(found[0]);
  // The description shows the run's code page 437 bytes as UTF-8, so DAh C4h BFh reads as ┌─┐.
  EXPECT_NE(DescribePair(found[0]).find("\"┌─┐ │ │ └─┘ ▄\""), std::string::npos)
      << DescribePair(found[0]);
}

TEST(LogoLettering, PartsOfOneLogoDrawTheirNameOnce) {
  const std::string solid = "\xDB\xDF\xDF\xDB \xDB\xDC\xDC\xDB \xDB\xDF\xDC";
  const std::string shaded = "\xB1\xDF\xDF\xB1 \xB1\xDC\xDC\xB1 \xB1\xDF\xDC";
  // Parts 1 to 3 form three pairs. OTHER has the same shapes in a third fill, and as it belongs to
  // no group it must add no pair.
  Store store({{"KRUK", 1}, {"KRUK", 2}, {"KRUK", 3}, {"OTHER", 0}});
  store.Draw(0, 6, 10, solid);
  store.Draw(1, 12, 10, solid);  // the name copied into part 2
  store.Draw(2, 20, 0, shaded);  // and into part 3 with its fill swapped
  store.Draw(3, 6, 10, "\xB2\xDF\xDF\xB2 \xB2\xDC\xDC\xB2 \xB2\xDF\xDC");  // another logo's fill
  auto found = FindSharedLettering(store.items);
  ASSERT_EQ(found.size(), 3u) << All(found);
  for (const SharedLettering& f : found) {
    EXPECT_TRUE(f.partsOfOneLogo) << DescribePair(f);
    EXPECT_NE(DescribePair(f).find("drawn in one part only"), std::string::npos);
  }
  EXPECT_FALSE(found[0].blocksAsOne);  // parts 1 and 2: identical characters
  EXPECT_TRUE(found[1].blocksAsOne);   // parts 1 and 3, 2 and 3: only as one ink
  EXPECT_TRUE(found[2].blocksAsOne);
}

TEST(LogoLettering, NoTwoCommittedLogosShareLettering) {
  Problems problems;
  LogoItems items =
      BuildLogos(std::filesystem::path(TARN_SOURCE_DIR) / "src" / "content" / "data", problems);
  // Stops here if the logos did not build cleanly, since finding no shared lettering among
  // incomplete logos would prove nothing.
  ASSERT_TRUE(problems.empty());
  auto found = FindSharedLettering(items);
  EXPECT_TRUE(found.empty()) << found.size() << " pairs of logos share lettering:\n" << All(found);
}

}  // namespace
}  // namespace tarn::contentc
