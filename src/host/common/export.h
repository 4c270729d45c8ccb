// tarn --export DIR: every content item written out in forms people and text-art tools open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace tarn::host {

struct ExportOptions {
  // Where the tunes are read, as the program reads them: the current folder, then the data
  // folders.
  std::filesystem::path current_dir = ".";
  std::vector<std::filesystem::path> data_dirs;
  bool pictures = true;  // the .png files, which take most of the time
};

struct ExportSummary {
  int files = 0;
  int tunes = 0;                           // of the two
  std::vector<std::string> tunes_missing;  // file names of tunes that could not be read
};

// Writes below `dir` (made if missing); README.txt there says what each folder and file is:
//   items/<Item>.bin        every item's stored bytes, one file each
//   screens/TITLE.BIN ...   the three screens as 80-column binary text with a SAUCE record,
//   screens/TITLE.png ...   and as pictures (built-in font for TITLE and END, ArtFont for MENU)
//   fonts/TEXT.F16, ART.F16 the two fonts
//   pages/0-editorial.pl.txt ...  each document as UTF-8 text (one line a row),
//   pages/PAGE0.TXT ...     its stored rows in its own code page,
//   pages/PAGE0.ASC ...     the rows for art tools, in CP437 or (Polish pages) CP852, with SAUCE
//   pages/0-editorial.pl.png ...  one tall picture in the TextFont
//   logos/<save name>.ASC   each logo's stored 2000 bytes, and <stem>.png in the ArtFont
//   tunes/1-<Title>.MOD ... the two tune files, when they can be read
// A tune that cannot be read is left out and named in `summary`. Returns false with `error`
// naming the file that could not be written.
bool ExportContent(const std::filesystem::path& dir, std::string* error = nullptr,
                   const ExportOptions& options = {}, ExportSummary* summary = nullptr);

// Only the tunes/ part of the above.
bool ExportTunes(const std::filesystem::path& dir, std::string* error, const ExportOptions& options,
                 ExportSummary* summary);

// The pack's release date, CCYYMMDD, as SAUCE records give it.
inline constexpr std::string_view kReleaseDate = "19960501";

// A SAUCE record's fields that differ between the exported kinds of file.
struct SauceInfo {
  std::string_view title, author, group;
  std::uint8_t data_type = 1;  // 1 Character, 5 BinaryText
  std::uint8_t file_type = 0;  // Character: 0 ASCII; BinaryText: width / 2
  std::uint16_t tinfo1 = 0;    // width in characters
  std::uint16_t tinfo2 = 0;    // Character: number of lines
  std::string_view font = "IBM VGA";
};

// `data` followed by an EOF byte and a SAUCE record: 8-pixel letters, and the aspect-ratio
// flag that says the picture is stretched to 4:3 as on the monitors it was made for.
std::vector<std::uint8_t> WithSauce(std::span<const std::uint8_t> data, const SauceInfo& info);

// The same for binary text `columns` wide.
std::vector<std::uint8_t> WithSauce(std::span<const std::uint8_t> data, int columns,
                                    std::string_view title, std::string_view author,
                                    std::string_view group);

// A page's rows as UTF-8 text: row padding dropped, each row ended by LF.
std::string PageToUtf8(std::span<const std::uint8_t> rows, bool mazovia);

// A page's rows for text-art tools: each row's 78 characters (NUL as a space) and CR LF, a
// Mazovia page re-encoded to CP852, which those tools know (a character CP852 lacks becomes
// "?"), a CP437 page as it is.
std::vector<std::uint8_t> PageToAsc(std::span<const std::uint8_t> rows, bool mazovia);

// The file name in save-name slot `i`, or LOGOnnn.ASC when the slot holds no safe 8.3 name.
std::string LogoFileName(std::span<const std::uint8_t> saveNameTable, int i);

}  // namespace tarn::host
