/*
 * Takes the SAUCE record off the end of a file and builds new ones. SplitSauce parses the record
 * and narrows the data to what comes before it; ApplySauceFlags then carries its display settings
 * to a Picture. In the other direction BinaryTextSauce fills a Sauce from a Picture and
 * EncodeSauce lays it out. Both directions depend on the same fixed offsets, so a change to one
 * needs the matching change in the other.
 */
#include "formats/sauce.h"

#include <algorithm>
#include <cstring>

namespace tarn::formats {
namespace {

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Le32(const std::uint8_t* p) {
  // The top byte is widened before its shift, since as an int a value of 0x80 or more would reach
  // the sign bit.
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
         static_cast<std::uint32_t>(p[3]) << 24;
}

// A fixed-width field: space padded (or, for the font name, NUL padded); trailing padding goes.
std::string Field(const std::uint8_t* p, std::size_t width) {
  std::string s(reinterpret_cast<const char*>(p), width);
  // Cut at the first NUL before trimming spaces: "AB", a space, a NUL and leftovers give "AB".
  if (const auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void PutField(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width,
              std::uint8_t pad) {
  // Writes exactly `width` bytes, cutting or padding the text, as every later field depends on its
  // offset.
  for (std::size_t i = 0; i < width; ++i) {
    out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : pad);
  }
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

SauceSplit SplitSauce(Bytes file) {
  // Starts as the whole file, which the early returns hand back. The data is a view, so the
  // caller's bytes must outlive it.
  SauceSplit split{std::nullopt, file};
  if (file.size() < kSauceBytes) return split;
  const std::uint8_t* r = file.data() + file.size() - kSauceBytes;
  if (std::memcmp(r, "SAUCE", 5) != 0) return split;

  Sauce s;
  // Offset 7 skips "SAUCE" and the two version characters.
  s.title = Field(r + 7, 35);
  s.author = Field(r + 42, 20);
  s.group = Field(r + 62, 20);
  s.date = Field(r + 82, 8);
  s.file_size = Le32(r + 90);
  s.data_type = r[94];
  s.file_type = r[95];
  s.tinfo1 = Le16(r + 96);
  s.tinfo2 = Le16(r + 98);
  s.tinfo3 = Le16(r + 100);
  s.tinfo4 = Le16(r + 102);
  const int comment_lines = r[104];
  s.flags = r[105];
  s.font = Field(r + 106, 22);

  std::size_t data_end = file.size() - kSauceBytes;
  // The comment block sits right before the record; a count that does not find "COMNT" there is
  // wrong, and the lines are left out rather than taken from the art.
  const std::size_t block = 5 + 64 * static_cast<std::size_t>(comment_lines);
  // Two lines make a block of 5 + 2 * 64 = 133 bytes. The size test comes before the comparison,
  // which would otherwise start ahead of the file's first byte.
  if (comment_lines > 0 && block <= data_end &&
      std::memcmp(file.data() + data_end - block, "COMNT", 5) == 0) {
    const std::uint8_t* c = file.data() + data_end - block + 5;
    for (int i = 0; i < comment_lines; ++i) s.comments.push_back(Field(c + 64 * i, 64));
    data_end -= block;
  }
  // Drops a single EOF byte; any further ones remain part of the art.
  if (data_end > 0 && file[data_end - 1] == 0x1A) --data_end;
  split.sauce = std::move(s);
  split.data = file.first(data_end);
  return split;
}

int RomFontHeight(const std::string& name) {
  // Longest prefixes first: "IBM VGA50" before "IBM VGA".
  if (StartsWith(name, "IBM VGA50") || StartsWith(name, "IBM EGA43")) return 8;
  if (StartsWith(name, "IBM VGA25G")) return 19;
  if (StartsWith(name, "IBM EGA")) return 14;
  if (StartsWith(name, "C64 ") || StartsWith(name, "Atari ")) return 8;
  return 16;  // IBM VGA and its code pages, the Amiga fonts (doubled), and anything unknown
}

void ApplySauceFlags(const Sauce& sauce, Picture& picture) {
  const bool text = sauce.data_type == kSauceCharacter || sauce.data_type == kSauceBinaryText;
  // For other data types the picture keeps what its reader set.
  if (!text) return;
  picture.ice = (sauce.flags & kFlagIce) != 0;
  // The two spacing bits are compared as one value, so 0x04 gives 9 dots while none or both set
  // give 8.
  picture.letter_width = (sauce.flags & kFlagLetterSpacingMask) == kFlag9Dots ? 9 : 8;
  picture.legacy_aspect = (sauce.flags & kFlagAspectMask) == kFlagLegacyAspect;
  // An empty name leaves the picture's font name alone.
  if (!sauce.font.empty()) picture.font_name = sauce.font;
}

std::vector<std::uint8_t> EncodeSauce(const Sauce& record) {
  // The count is stored in one byte, so lines past 255 are dropped.
  const std::size_t lines = std::min<std::size_t>(record.comments.size(), 255);
  std::vector<std::uint8_t> out;
  out.reserve(1 + (lines ? 5 + 64 * lines : 0) + kSauceBytes);
  out.push_back(0x1A);  // EOF, so a viewer that types the file stops before the record
  if (lines) {
    PutField(out, "COMNT", 5, ' ');
    for (std::size_t i = 0; i < lines; ++i) PutField(out, record.comments[i], 64, ' ');
  }
  PutField(out, "SAUCE00", 7, ' ');
  PutField(out, record.title, 35, ' ');
  PutField(out, record.author, 20, ' ');
  PutField(out, record.group, 20, ' ');
  PutField(out, record.date, 8, ' ');
  PutLe(out, record.file_size, 4);
  out.push_back(record.data_type);
  out.push_back(record.file_type);
  PutLe(out, record.tinfo1, 2);
  PutLe(out, record.tinfo2, 2);
  PutLe(out, record.tinfo3, 2);
  PutLe(out, record.tinfo4, 2);
  out.push_back(static_cast<std::uint8_t>(lines));
  out.push_back(record.flags);
  // Completes the 128 bytes: 106 come before the font name, which takes 22.
  PutField(out, record.font, 22, 0);
  return out;
}

// Comments are not carried over, so the result is one EOF byte plus the record, 129 bytes.
// XBinFile and TundraFile rely on that when they overwrite the type bytes.
std::vector<std::uint8_t> BinaryTextSauce(const Picture& picture, std::uint32_t data_bytes) {
  Sauce record;
  if (picture.sauce) {
    record.title = picture.sauce->title;
    record.author = picture.sauce->author;
    record.group = picture.sauce->group;
    record.date = picture.sauce->date;
  }
  record.file_size = data_bytes;
  record.data_type = kSauceBinaryText;
  // FileType is half the width for binary text; TInfo1 repeats the width.
  record.file_type = static_cast<std::uint8_t>(std::min(picture.width / 2, 255));
  record.tinfo1 = static_cast<std::uint16_t>(picture.width);
  record.tinfo2 = static_cast<std::uint16_t>(picture.height);
  record.flags = picture.ice ? kFlagIce : 0;
  record.flags |= picture.letter_width == 9 ? kFlag9Dots : kFlag8Dots;
  if (picture.legacy_aspect) record.flags |= kFlagLegacyAspect;
  if (!picture.font) record.font = picture.font_name;
  return EncodeSauce(record);
}

}  // namespace tarn::formats
