// The readers on small hand-made files: each case shows one rule of its format.
#include "formats/readers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "formats/render.h"

namespace tarn::formats {
namespace {

using Data = std::vector<std::uint8_t>;

Data B(std::string_view s) {
  return Data(s.begin(), s.end());
}

void Le16(Data& d, int v) {
  d.push_back(static_cast<std::uint8_t>(v));
  d.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Field(Data& d, std::string_view s, std::size_t width, char pad = ' ') {
  for (std::size_t i = 0; i < width; ++i) d.push_back(i < s.size() ? s[i] : pad);
}

struct Record {
  std::uint8_t data_type = kSauceCharacter, file_type = 1;
  int tinfo1 = 0, tinfo2 = 0;
  std::uint8_t flags = 0;
  std::string font = "";
  std::vector<std::string> comments = {};
};

// `data`, 1Ah, the comment block and a SAUCE record.
Data WithRecord(Data data, const Record& r) {
  data.push_back(0x1A);
  if (!r.comments.empty()) {
    Field(data, "COMNT", 5);
    for (const std::string& c : r.comments) Field(data, c, 64);
  }
  Field(data, "SAUCE00", 7);
  Field(data, "Title", 35);
  Field(data, "Author", 20);
  Field(data, "Group", 20);
  Field(data, "19960501", 8);
  for (int i = 0; i < 4; ++i) data.push_back(0);
  data.push_back(r.data_type);
  data.push_back(r.file_type);
  Le16(data, r.tinfo1);
  Le16(data, r.tinfo2);
  Le16(data, 0);
  Le16(data, 0);
  data.push_back(static_cast<std::uint8_t>(r.comments.size()));
  data.push_back(r.flags);
  Field(data, r.font, 22, '\0');
  return data;
}

// A picture's characters, one line a row, trailing blanks dropped.
std::string Text(const Picture& p) {
  std::string out;
  for (int r = 0; r < p.height; ++r) {
    std::string line;
    for (int c = 0; c < p.width; ++c) line += static_cast<char>(p.at(r, c).character);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

Picture Read(ReadResult r) {
  EXPECT_TRUE(r) << r.error;
  return r ? *r.picture : Picture{};
}

Picture Ansi(std::string_view s, int width = 0) {
  Data d = B(s);
  if (width) d = WithRecord(d, {.tinfo1 = width});
  return Read(ReadAnsi(d));
}

TEST(SauceTest, RecordCommentsAndFlags) {
  const Data file = WithRecord(B("AB"), {.tinfo1 = 40,
                                         .tinfo2 = 3,
                                         .flags = kFlagIce | kFlag9Dots | kFlagLegacyAspect,
                                         .font = "IBM EGA",
                                         .comments = {"first line", "second"}});
  const SauceSplit split = SplitSauce(file);
  ASSERT_TRUE(split.sauce);
  EXPECT_EQ(std::string(split.data.begin(), split.data.end()), "AB");  // no 1Ah, no block
  EXPECT_EQ(split.sauce->title, "Title");
  EXPECT_EQ(split.sauce->author, "Author");
  EXPECT_EQ(split.sauce->group, "Group");
  EXPECT_EQ(split.sauce->date, "19960501");
  EXPECT_EQ(split.sauce->tinfo1, 40);
  EXPECT_EQ(split.sauce->comments, (std::vector<std::string>{"first line", "second"}));

  const Picture p = Read(ReadAnsi(file));
  EXPECT_EQ(p.width, 40);
  EXPECT_TRUE(p.ice);
  EXPECT_EQ(p.letter_width, 9);
  EXPECT_TRUE(p.legacy_aspect);
  EXPECT_EQ(p.font_name, "IBM EGA");
  EXPECT_EQ(RomFontHeight(p.font_name), 14);
}

TEST(SauceTest, EncodedRecordsAreTheBytesReadersExpect) {
  // Against the record written out by hand above: space-padded text, a NUL-padded font name,
  // the comment block before the record and its line count in the record.
  for (const Record& r :
       {Record{.tinfo1 = 80, .tinfo2 = 25, .flags = kFlag9Dots, .font = "IBM VGA"},
        Record{.data_type = kSauceBinaryText,
        .file_type = 80,
        .comments = {"one comment", "and a second"}}}) {
    Sauce record;
    record.title = "Title";
    record.author = "Author";
    record.group = "Group";
    record.date = "19960501";
    record.data_type = r.data_type;
    record.file_type = r.file_type;
    record.tinfo1 = static_cast<std::uint16_t>(r.tinfo1);
    record.tinfo2 = static_cast<std::uint16_t>(r.tinfo2);
    record.flags = r.flags;
    record.font = r.font;
    record.comments = r.comments;
    EXPECT_EQ(EncodeSauce(record), WithRecord({}, r)) << r.comments.size() << " comments";
  }
}

TEST(SauceTest, ACommentCountWithNoBlockKeepsTheArt) {
  Data file = WithRecord(B("ART"), {});
  file[file.size() - 128 + 104] = 3;  // says three comment lines; there is no COMNT
  const SauceSplit split = SplitSauce(file);
  ASSERT_TRUE(split.sauce);
  EXPECT_TRUE(split.sauce->comments.empty());
  EXPECT_EQ(split.data.size(), 3u);
  EXPECT_FALSE(SplitSauce(B("no record here")).sauce);
}

TEST(SauceTest, RomFontHeights) {
  const std::pair<const char*, int> cases[] = {{"IBM VGA", 16},
                                               {"IBM VGA 437", 16},
                                               {"IBM VGA50", 8},
                                               {"IBM VGA50 850", 8},
                                               {"IBM VGA25G", 19},
                                               {"IBM EGA", 14},
                                               {"IBM EGA43", 8},
                                               {"Amiga Topaz 2+", 16},
                                               {"C64 PETSCII shifted", 8},
                                               {"", 16}};
  for (const auto& [name, height] : cases) EXPECT_EQ(RomFontHeight(name), height) << name;
}

TEST(AnsiTest, ControlCharactersAndWrap) {
  struct Case {
    const char* input;
    int width;
    const char* text;
  } cases[] = {
      {"ab\r\ncd", 0, "ab\ncd\n"},
      {"ab\ncd", 0, "ab\ncd\n"},  // LF alone starts a line too
      {"abc\rX", 0, "Xbc\n"},     // CR alone returns to column 0
      {"ab\bX", 0, "aX\n"},
      {"a\tb", 0, "a       b\n"},
      {"abcdefghi\tX", 10, "abcdefghi\nX\n"},  // a TAB at the end wraps
      {"abcdefghijk", 10, "abcdefghij\nk\n"},  // wraps as the last column fills
      {"ab\x1A"
       "cd",
       0, "ab\n"},                                   // 1Ah ends the art
      {"\x01\x1F", 0, "\x01\x1F\n"},                 // other control codes are glyphs
      {"\x1B[?7labcdefghijkl", 10, "abcdefghil\n"},  // no wrap: the last column is overwritten
  };
  for (const Case& c : cases) EXPECT_EQ(Text(Ansi(c.input, c.width)), c.text) << c.input;
}

TEST(AnsiTest, CursorMovesAndErases) {
  struct Case {
    const char* input;
    std::string text;
  } cases[] = {
      {"abc\x1B[2DX", "aXc\n"},
      {"\x1B[3CX", "   X\n"},
      {"\x1B[500CX", std::string(79, ' ') + "X\n"},  // stops at the last column
      {"a\n\nb\x1B[2AX", "aX\n\nb\n"},
      {"\x1B[2BX", "\n\nX\n"},
      {"ab\x1B[EX", "ab\nX\n"},
      {"\n\nab\x1B[2FX", "X\n\nab\n"},
      {"abc\x1B[2GX", "aXc\n"},
      {"\x1B[2;3HX\x1B[1;1fY", "Y\n  X\n"},
      {"\x1B[3dX", "\n\nX\n"},
      {"ab\x1B[s\ncd\x1B[uX", "abX\ncd\n"},
      {"abcd\x1B[2D\x1B[K", "ab\n"},
      {"abcd\x1B[2D\x1B[1K", "   d\n"},
      {"abcd\x1B[2K", "\n"},
      {"ab\ncd\x1B[1;2H\x1B[J", "a\n\n"},
      {"old\nold\nold\x1B[2Jnew", "new\n"},          // a clear starts the picture again
      {"a\x1B[?25l\x1B[12;34zb\x1B[1 Dc", "abc\n"},  // skipped: private, unknown, intermediate
      {"a\x1BP1;2q#0;2;0;0;0\x1B\\b\x1B]0;title\x07"
       "c",
       "abc\n"},          // control strings
      {"a\x1B[", "a\n"},  // a sequence cut short by the end of the file
  };
  for (const Case& c : cases) EXPECT_EQ(Text(Ansi(c.input)), c.text) << c.input;
}

TEST(AnsiTest, Colours) {
  struct Case {
    const char* sgr;
    std::uint8_t attribute;
  } cases[] = {
      {"", 0x07},
      {"31", 0x04},
      {"34;41", 0x41},
      {"1;34", 0x09},
      {"1;34;22", 0x01},
      {"2;1;33", 0x0E},
      {"5;47", 0xF7},
      {"5;25;47", 0x77},
      {"7", 0x70},
      {"1;7;31", 0x48},
      {"7;27", 0x07},
      {"8;44", 0x11},
      {"92", 0x0A},
      {"104", 0x97},
      {"31;39", 0x07},
      {"41;49", 0x07},
      {"38;5;196", 0x04},
      {"48;5;4", 0x17},
      {"38;2;0;0;170", 0x01},
      {"38;5;240", 0x08},
      {"1;31;0", 0x07},
      {"31;21;24;23;29", 0x04},
  };
  for (const Case& c : cases) {
    const Picture p = Ansi(std::string("\x1B[") + c.sgr + "mX");
    EXPECT_EQ(p.at(0, 0).attribute, c.attribute) << c.sgr;
  }
}

TEST(AnsiTest, IceAndPabloDrawTrueColour) {
  EXPECT_FALSE(Ansi("x").ice);
  EXPECT_TRUE(Ansi("\x1B[?33hx").ice);
  EXPECT_TRUE(Read(ReadArt("PIECE.ICE", B("x"))).ice);

  const Picture p = Ansi("\x1B[1;255;0;0t\x1B[0;0;0;170tA\x1B[0mB");
  ASSERT_EQ(p.true_colours.size(), p.cells.size());
  EXPECT_TRUE(p.true_colours[0].has_foreground);
  EXPECT_EQ(p.true_colours[0].foreground, (Rgb{255, 0, 0}));
  EXPECT_EQ(p.true_colours[0].background, (Rgb{0, 0, 170}));
  EXPECT_EQ(p.at(0, 0).attribute, 0x14);           // the nearest of the 16
  EXPECT_FALSE(p.true_colours[1].has_foreground);  // SGR 0 ends it
}

TEST(AnsiTest, AnAnimationKeepsEveryWriteInOrder) {
  const Picture p = Ansi("ab\x1B[1;1HX\x1B[K\x1B[2JY");
  ASSERT_EQ(p.writes.size(), 6u);
  EXPECT_EQ(p.writes[0].cell.character, 'a');
  EXPECT_EQ(p.writes[2].cell.character, 'X');
  EXPECT_EQ(p.writes[2].column, 0);
  EXPECT_EQ(p.writes[3].kind, Write::Kind::kErase);
  EXPECT_EQ(p.writes[3].column, 1);
  EXPECT_EQ(p.writes[3].length, 79);
  EXPECT_EQ(p.writes[4].kind, Write::Kind::kClearScreen);
  EXPECT_EQ(p.writes[5].cell.character, 'Y');
  EXPECT_EQ(Text(p), "Y\n");                       // the last frame
  EXPECT_TRUE(Ansi("abc\r\ndef").writes.empty());  // a still picture keeps none
}

TEST(AnsiTest, FileIdDizIsAsWideAsItsWidestLine) {
  EXPECT_EQ(Read(ReadArt("FILE_ID.DIZ", B("abc\r\nabcdef\r\n"))).width, 6);
  EXPECT_EQ(Read(ReadArt("FILE_ID.DIZ", WithRecord(B("abc"), {.tinfo1 = 44}))).width, 44);
  EXPECT_EQ(Read(ReadArt("README.TXT", B("abc"))).width, 80);
  // An animated one holds what every frame drew, so that its writes still fit.
  const Picture animated = Read(ReadArt("FILE_ID.DIZ", B("abcdef\x1B[2Jab\x1B[K")));
  EXPECT_EQ(animated.width, 6);
  EXPECT_EQ(animated.writes.back().column, 2);
  EXPECT_EQ(animated.writes.back().length, 4);  // the erase, to the new width
}

TEST(PcBoardTest, ColourCodesAndClear) {
  const Picture p = Read(ReadPcBoard(B("gone@CLS@@X1Fab@X7 @USER@")));
  EXPECT_EQ(Text(p), "ab@X7 @USER@\n");
  EXPECT_EQ(p.at(0, 0).attribute, 0x1F);
  EXPECT_EQ(p.at(0, 2).attribute, 0x1F);
}

TEST(AvatarTest, Commands) {
  // ^V^A attribute, ^Y repeat, ^V^H row column, ^V^C up, ^V^B blink, ^L clear to attribute 3.
  const Picture p =
      Read(ReadAvatar(B("x\x0C\x16\x01\x1E"
                        "a\x19-\x03\x16\x08\x02\x03Z\x16\x02"
                        "b")));
  EXPECT_EQ(Text(p), "a---\n  Zb\n");
  EXPECT_EQ(p.at(0, 0).attribute, 0x1E);
  EXPECT_EQ(p.at(1, 3).attribute, 0x9E);
  const Picture cleared =
      Read(ReadAvatar(B("\x0C"
                        "c")));
  EXPECT_EQ(cleared.at(0, 0).attribute, 0x03);
  const Picture pattern =
      Read(ReadAvatar(B("\x16\x19\x02"
                        "ab\x03")));
  EXPECT_EQ(Text(pattern), "ababab\n");
}

TEST(BinTest, WidthFromTheRecordsFileType) {
  Data cells;
  for (int i = 0; i < 6; ++i) {
    cells.push_back(static_cast<std::uint8_t>('a' + i));
    cells.push_back(0x1F);
  }
  // FileType 2 is 4 columns; TInfo1 (often wrong in these files) says 80.
  const Picture p = Read(
      ReadBin(WithRecord(cells, {.data_type = kSauceBinaryText, .file_type = 2, .tinfo1 = 80})));
  EXPECT_EQ(p.width, 4);
  EXPECT_EQ(Text(p), "abcd\nef\n");  // the last row made whole with blanks
  EXPECT_EQ(p.at(0, 0).attribute, 0x1F);
  EXPECT_EQ(Read(ReadBin(cells)).width, 160);  // no record
}

Data XBinHeader(int width, int height, int font_height, std::uint8_t flags) {
  Data d = B("XBIN\x1A");
  Le16(d, width);
  Le16(d, height);
  d.push_back(static_cast<std::uint8_t>(font_height));
  d.push_back(flags);
  return d;
}

TEST(XBinTest, PaletteFontAndTheFourCompressions) {
  Data d = XBinHeader(8, 1, 2, 0x01 | 0x02 | 0x04 | 0x08);
  for (int i = 0; i < 16; ++i) d.insert(d.end(), {63, 0, static_cast<std::uint8_t>(i)});
  for (int i = 0; i < 256; ++i) d.insert(d.end(), {static_cast<std::uint8_t>(i), 0xFF});
  // 2 plain pairs; 2 of one character; 2 of one attribute; 2 of one pair.
  d.insert(d.end(), {0x01, 'a', 0x01, 'b', 0x02});
  d.insert(d.end(), {0x41, 'c', 0x03, 0x04});
  d.insert(d.end(), {0x81, 0x05, 'd', 'e'});
  d.insert(d.end(), {0xC1, 'f', 0x06});
  const Picture p = Read(ReadXBin(d));
  EXPECT_EQ(Text(p), "abccdeff\n");
  const std::uint8_t attrs[8] = {1, 2, 3, 4, 5, 5, 6, 6};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(p.at(0, c).attribute, attrs[c]) << c;
  EXPECT_TRUE(p.ice);
  ASSERT_TRUE(p.palette);
  EXPECT_EQ((*p.palette)[1], (Rgb{255, 0, 4}));  // 6-bit DAC values widened
  ASSERT_TRUE(p.font);
  EXPECT_EQ(p.font->height, 2);
  EXPECT_EQ(p.font->bitmaps[2 * 'a'], 'a');
}

TEST(XBinTest, FiveHundredTwelveCharacters) {
  Data d = XBinHeader(1, 1, 1, 0x02 | 0x10);
  d.resize(d.size() + 512, 0);
  d[11 + 256 + 'A'] = 0x80;  // the second half's A: its leftmost dot
  d.insert(d.end(), {'A', 0x0F});
  const Picture p = Read(ReadXBin(d));
  ASSERT_TRUE(p.font);
  EXPECT_EQ(p.font->glyphs, 512);
  const Image image = Render(p, RomFonts());
  EXPECT_EQ(image.pixels[0], 0xFFFFFFu);  // bit 3 of the attribute picks the second half
}

TEST(XBinTest, BrokenFilesAreRefused) {
  const std::pair<Data, const char*> cases[] = {
      {B("XBIN"), "header"},
      {XBinHeader(0, 1, 16, 0), "width"},
      {XBinHeader(2000, 1, 16, 0), "width"},
      {XBinHeader(80, 20000, 16, 0), "height"},
      {XBinHeader(80, 1, 33, 0x02), "font of 33"},
      {XBinHeader(80, 1, 16, 0x02), "font is cut"},
      {XBinHeader(80, 1, 16, 0x01), "palette"},
      {XBinHeader(2, 1, 16, 0), "ends early"},
      {XBinHeader(2, 1, 16, 0x04), "compressed image data ends early"},
  };
  for (const auto& [file, message] : cases) {
    const ReadResult r = ReadXBin(file);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find(message), std::string::npos) << r.error;
  }
}

TEST(ArtworxTest, SixtyFourColourPaletteAndFont) {
  Data d = {1};
  for (int i = 0; i < 64; ++i) {
    d.insert(d.end(), {static_cast<std::uint8_t>(i), 0, 0});
  }
  for (int i = 0; i < 4096; ++i) d.push_back(static_cast<std::uint8_t>(i / 16));
  d.insert(d.end(), {'Z', 0x6E});
  const Picture p = Read(ReadArtworx(d));
  EXPECT_EQ(p.width, 80);
  EXPECT_EQ(p.at(0, 0).character, 'Z');
  ASSERT_TRUE(p.palette);
  EXPECT_EQ((*p.palette)[6].r, (20 << 2) | (20 >> 4));  // colour 6 is DAC entry 20
  EXPECT_EQ((*p.palette)[8].r, (56 << 2) | (56 >> 4));
  EXPECT_EQ(p.font->bitmaps[16 * 'Z'], 'Z');
  EXPECT_FALSE(ReadArtworx(B("short")));
}

TEST(IceDrawTest, RunsFontAndPaletteAtTheEnd) {
  Data d = {0x04, '1', '.', '4'};
  for (int v : {0, 0, 3, 0}) Le16(d, v);  // x1 y1 x2 y2: 4 columns
  // a, then a run of 257 (a 16-bit count) of b
  d.insert(d.end(), {'a', 0x01, 0x01, 0x00, 0x01, 0x01, 'b', 0x02});
  d.resize(d.size() + 4096, 0x18);
  for (int i = 0; i < 48; ++i) d.push_back(63);
  const Picture p = Read(ReadIceDraw(d));
  EXPECT_EQ(p.height, 65);
  EXPECT_EQ(Text(p).substr(0, 10), "abbb\nbbbb\n");
  EXPECT_EQ(p.at(1, 1).attribute, 0x02);
  EXPECT_EQ((*p.palette)[15], (Rgb{255, 255, 255}));
  EXPECT_TRUE(p.ice);
}

TEST(TundraTest, PositionsAndTrueColours) {
  Data d = {24};
  const Data magic = B("TUNDRA24");
  d.insert(d.end(), magic.begin(), magic.end());
  d.insert(d.end(), {1, 0, 0, 0, 1, 0, 0, 0, 2});           // row 1, column 2
  d.insert(d.end(), {6, 'A', 0, 255, 0, 0, 0, 0, 0, 170});  // red on blue
  d.insert(d.end(), {'B'});                                 // the same colours
  d.insert(d.end(), {2, 'C', 0, 1, 2, 3});                  // a new foreground
  d.insert(d.end(), {4, 'D', 0, 9, 8, 7});                  // a new background
  const Picture p = Read(ReadTundra(d));
  EXPECT_EQ(Text(p), "\n  ABCD\n");
  EXPECT_EQ(p.true_colours[static_cast<std::size_t>(p.width + 5)].background, (Rgb{9, 8, 7}));
  ASSERT_FALSE(p.true_colours.empty());
  const TrueColour& b = p.true_colours[static_cast<std::size_t>(p.width + 3)];
  EXPECT_EQ(b.foreground, (Rgb{255, 0, 0}));
  EXPECT_EQ(b.background, (Rgb{0, 0, 170}));
  EXPECT_EQ(p.at(1, 3).attribute, 0x14);
  EXPECT_EQ(p.true_colours[static_cast<std::size_t>(p.width + 4)].foreground, (Rgb{1, 2, 3}));
  EXPECT_FALSE(ReadTundra(B("TUNDRA24")));
}

TEST(LimitsTest, PicturesBeyondTheCapsAreRefusedWithAMessage) {
  const ReadResult tall = ReadAnsi(B("\x1B[10001;1Hx"));
  EXPECT_FALSE(tall);
  EXPECT_NE(tall.error.find("10000 rows"), std::string::npos);
  const ReadResult wide = ReadAnsi(WithRecord(B("x"), {.tinfo1 = 5000}));
  EXPECT_FALSE(wide);
  EXPECT_NE(wide.error.find("1024"), std::string::npos);
  // Repeats and erases that would take minutes end in a message.
  std::string repeats;
  for (int i = 0; i < 20000; ++i) repeats += "\x16\x19\xFF" + std::string(255, 'x') + "\xFF";
  const ReadResult slow = ReadAvatar(B("\x1B[?7l" + repeats));
  EXPECT_FALSE(slow);
  EXPECT_NE(slow.error.find("million cells"), std::string::npos) << slow.error;
  // Far moves that draw nothing there cost nothing.
  EXPECT_EQ(Ansi("\x1B[999999999B\x1B[999999999C\x1B[1;1Hb").height, 1);
  EXPECT_EQ(Read(ReadAnsi({})).height, 0);
}

TEST(RenderTest, NinthDotBlinkAndFontHeight) {
  Data font(4096, 0);
  for (int g = 0; g < 256; ++g)
    font[static_cast<std::size_t>(g * 16)] = 0x01;  // last dot, top line
  Picture p;
  p.width = 2;
  p.height = 1;
  p.cells = {{0xC4, 0x9F}, {'A', 0x9F}};  // a line-drawing character and a letter, blinking
  p.letter_width = 9;
  Image image = Render(p, RomFonts(font));
  ASSERT_EQ(image.width, 18);
  ASSERT_EQ(image.height, 16);
  EXPECT_EQ(image.pixels[8], 0xFFFFFFu);      // C4h carries its last dot into the ninth
  EXPECT_EQ(image.pixels[9 + 8], 0x0000AAu);  // a letter does not
  EXPECT_EQ(image.pixels[18], 0x0000AAu);     // blink: the background's low three bits
  p.ice = true;
  EXPECT_EQ(Render(p, RomFonts(font)).pixels[18], 0x5555FFu);  // iCE: all four
  p.font_name = "IBM VGA50";
  EXPECT_EQ(Render(p, RomFonts(font)).height, 8);
  // With an 8 x 8 ROM font of its own, its glyphs rather than the 8 x 16's lines sampled.
  Data font8(2048, 0);
  for (int g = 0; g < 256; ++g) font8[static_cast<std::size_t>(g * 8)] = 0x80;  // first dot
  const Image own = Render(p, RomFonts(font, {}, font8));
  EXPECT_EQ(own.pixels[9], 0xFFFFFFu);
  EXPECT_EQ(own.pixels[9 + 7], 0x5555FFu);  // the background, iCE as above
}

TEST(BinaryTextTest, CellsThenARecordThatDescribesThem) {
  Picture p = Ansi("\x1B[?33hab", 3);
  p.letter_width = 9;
  const Data bin = BinaryText(p);
  ASSERT_EQ(bin.size(), 6u + 1 + 128);
  EXPECT_EQ(bin[0], 'a');
  EXPECT_EQ(bin[1], 0x07);
  EXPECT_EQ(bin[6], 0x1A);
  const ReadResult back = ReadBin(bin);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.picture->width, 3);
  EXPECT_EQ(back.picture->sauce->tinfo2, 1);
  EXPECT_EQ(back.picture->sauce->title, "Title");
  EXPECT_TRUE(back.picture->ice);
  EXPECT_EQ(back.picture->letter_width, 9);
  EXPECT_EQ(back.picture->font_name, "IBM VGA");
}

// The files written for pictures a .bin cannot hold read back as the same picture.
TEST(BinaryTextTest, XBinAndTundraFilesKeepPaletteFontAndTrueColours) {
  Data d = XBinHeader(2, 1, 8, 0x01 | 0x02);
  for (int i = 0; i < 48; ++i) d.push_back(static_cast<std::uint8_t>(i));
  for (int i = 0; i < 256 * 8; ++i) d.push_back(static_cast<std::uint8_t>(i * 7));
  d.insert(d.end(), {'x', 0x1E, 'y', 0x2F});
  const Picture xb = Read(ReadXBin(d));
  const Picture back = Read(ReadXBin(XBinFile(xb)));
  EXPECT_EQ(back.cells, xb.cells);
  EXPECT_EQ(back.palette, xb.palette);
  EXPECT_EQ(back.font->bitmaps, xb.font->bitmaps);

  const Picture ansi = Ansi("\x1B[1;10;20;30t\x1B[0;200;100;0tA\x1B[0mB");
  const Picture tnd = Read(ReadTundra(TundraFile(ansi)));
  EXPECT_EQ(tnd.width, ansi.width);
  EXPECT_EQ(tnd.height, ansi.height);
  EXPECT_EQ(Text(tnd), "AB\n");
  EXPECT_EQ(tnd.true_colours[0].foreground, (Rgb{10, 20, 30}));
  EXPECT_EQ(tnd.true_colours[0].background, (Rgb{200, 100, 0}));
  EXPECT_EQ(tnd.true_colours[1].foreground, DefaultPalette()[7]);
}

}  // namespace
}  // namespace tarn::formats
