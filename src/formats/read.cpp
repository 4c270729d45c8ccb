/*
 * Picks the reader for a file by the extension of its name; the bytes themselves are not examined
 * here. ReadArt handles the two extensions that need text options and sends the rest through
 * FormatForName to the switch in ReadFormat. Extension folds to upper case, so the names compared
 * against must be in capitals.
 */
#include <algorithm>
#include <cctype>
#include <string>

#include "formats/readers.h"

namespace tarn::formats {
namespace {

std::string Extension(std::string_view name) {
  const auto dot = name.rfind('.');
  const auto slash = name.find_last_of("/\\");
  // A dot before the last separator belongs to a directory: "pack.v1/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return ext;
}

}  // namespace

Format FormatForName(std::string_view name) {
  const std::string ext = Extension(name);
  if (ext == "BIN") return Format::kBin;
  if (ext == "XB") return Format::kXBin;
  if (ext == "ADF") return Format::kArtworx;
  if (ext == "IDF") return Format::kIceDraw;
  if (ext == "TND") return Format::kTundra;
  if (ext == "PCB") return Format::kPcBoard;
  if (ext == "AVT") return Format::kAvatar;
  return Format::kAnsi;
}

bool IsArtName(std::string_view name) {
  // Keep in step with FormatForName: an extension added there but not here is read as its format,
  // yet not counted as art.
  static constexpr std::string_view kArt[] = {"ANS", "ASC", "NFO", "DIZ", "TXT", "ICE", "CIA",
                                              "BIN", "XB",  "ADF", "IDF", "TND", "PCB", "AVT"};
  const std::string ext = Extension(name);
  return std::find(std::begin(kArt), std::end(kArt), ext) != std::end(kArt);
}

ReadResult ReadFormat(Format format, Bytes file) {
  switch (format) {
    case Format::kBin:
      return ReadBin(file);
    case Format::kXBin:
      return ReadXBin(file);
    case Format::kArtworx:
      return ReadArtworx(file);
    case Format::kIceDraw:
      return ReadIceDraw(file);
    case Format::kTundra:
      return ReadTundra(file);
    case Format::kPcBoard:
      return ReadPcBoard(file);
    case Format::kAvatar:
      return ReadAvatar(file);
    // Shares the return below the switch, which also catches a value outside the enumerators.
    case Format::kAnsi:
      break;
  }
  return ReadAnsi(file);
}

ReadResult ReadArt(std::string_view name, Bytes file) {
  const std::string ext = Extension(name);
  // Tested before FormatForName, which would turn both extensions into kAnsi and lose the option.
  if (ext == "ICE") return ReadAnsi(file, {.ice = true});
  if (ext == "DIZ") return ReadAnsi(file, {.fit_width = true});
  return ReadFormat(FormatForName(name), file);
}

}  // namespace tarn::formats
