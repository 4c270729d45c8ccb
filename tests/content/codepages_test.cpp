// Names and text in UTF-8 shown in CP437 cells: a character a cell, a stand-in where the code
// page has none, and bytes that are no UTF-8 kept as the code page's own.
#include "content/codepages.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn::content {
namespace {

TEST(CodePages, Utf8NamesBecomeTheCellsThatShowThem) {
  struct Case {
    const char* utf8;
    const char* cells;
  } const cases[] = {
      {"LOGO.ANS", "LOGO.ANS"},
      {"caf\u00e9.ans", "caf\x82.ans"},  // é, one cell, not two
      {"\u00c4rger \u00df \u00bd.nfo", "\x8erger \xe1 \xab.nfo"},
      {"\u2591\u2592\u2593\u2588.asc", "\xb0\xb1\xb2\xdb.asc"},  // the shades and the block
      {"\u263a.ans", "\x01.ans"},                                // the glyph the VGA draws at 01h
      {"\u0142\u00f3d\u017a.ans",
       "?\xa2"
       "d?.ans"},                      // Polish: ó is there, ł and ź are not
      {"\u65e5\u672c.ans", "??.ans"},  // a character a cell, each unknown
      {"\U0001F600.ans", "?.ans"},     // past the basic plane
      {"tab\there", "tab?here"},       // controls are no CP437 glyph
      // No UTF-8: a zip's or lha's CP437 names, kept byte for byte.
      {"caf\x82.ans", "caf\x82.ans"},
      {"\xe9t\xe9.ans", "\xe9t\xe9.ans"},  // Latin-1, read as CP437 Θ
      {"\xc0\xaf.ans", "\xc0\xaf.ans"},    // an overlong /, two ways
      {"\xe0\x80\xaf.ans", "\xe0\x80\xaf.ans"},
      {"\xed\xa0\x80.ans", "\xed\xa0\x80.ans"},  // a surrogate
      {"end\xc3", "end\xc3"},                    // cut short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCodePage(c.utf8, CodePage::kCp437), c.cells) << c.utf8;
  }
  EXPECT_EQ(Utf8ToCodePage("\u65e5.ans", CodePage::kCp437, '_'), "_.ans");
}

}  // namespace
}  // namespace tarn::content
