// Readers of the scene's art files. Each takes a whole file (SAUCE record and all) and gives a
// picture or a message saying what is wrong; no input makes them crash, hang or hold more than
// the limits of picture.h.
#pragma once

#include <span>
#include <string_view>

#include "formats/picture.h"
#include "formats/sauce.h"

namespace tarn::formats {

enum class Format { kAnsi, kBin, kXBin, kArtworx, kIceDraw, kTundra, kPcBoard, kAvatar };

// The format a file name's extension names; ANSI for anything else, as text is what most
// unknown files of a pack are.
Format FormatForName(std::string_view name);

// Whether a file of this name is art of a kind we read (ANSI, text, BIN, XBin, ...).
bool IsArtName(std::string_view name);

ReadResult ReadArt(std::string_view name, Bytes file);
ReadResult ReadFormat(Format format, Bytes file);

struct TextOptions {
  bool ice = false;        // .ICE files mean bright backgrounds from the start
  bool fit_width = false;  // FILE_ID.DIZ: as wide as its widest line, unless the record says
};

// ANSI and plain text.
ReadResult ReadAnsi(Bytes file, TextOptions options = {});
ReadResult ReadBin(Bytes file);
ReadResult ReadXBin(Bytes file);
ReadResult ReadArtworx(Bytes file);
ReadResult ReadIceDraw(Bytes file);
ReadResult ReadTundra(Bytes file);
ReadResult ReadPcBoard(Bytes file);
ReadResult ReadAvatar(Bytes file);

}  // namespace tarn::formats
