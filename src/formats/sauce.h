// SAUCE: the 128-byte record (and its comment block) at the end of most art files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/picture.h"

namespace tarn::formats {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::size_t kSauceBytes = 128;

// SAUCE data types and the TFlags bits.
inline constexpr std::uint8_t kSauceCharacter = 1, kSauceBinaryText = 5, kSauceXBin = 6;
inline constexpr std::uint8_t kFlagIce = 0x01;
inline constexpr std::uint8_t kFlagLetterSpacingMask = 0x06, kFlag8Dots = 0x02, kFlag9Dots = 0x04;
inline constexpr std::uint8_t kFlagAspectMask = 0x18, kFlagLegacyAspect = 0x08;

struct SauceSplit {
  std::optional<Sauce> sauce;
  Bytes data;  // the file's own bytes: before the comment block and record, without their EOF
};

// Finds the record at the end of `file`; a file without one is all data.
SauceSplit SplitSauce(Bytes file);

// The height in scan lines of the ROM font a SAUCE font name names (IBM VGA 16, VGA50 8, EGA 14,
// VGA25G 19, the Amiga fonts as their doubled 16), 16 for a name we do not know.
int RomFontHeight(const std::string& name);

// Sets the picture's iCE, letter spacing, aspect and font name from the record's flags and name.
void ApplySauceFlags(const Sauce& sauce, Picture& picture);

// `record` as it is stored at the end of a file: the EOF byte, its comment block when it has
// comments (up to 255 lines of 64 characters), and the 128-byte record. Text fields are space
// padded, the font name NUL padded, each cut to its field's width.
std::vector<std::uint8_t> EncodeSauce(const Sauce& record);

// A SAUCE record describing `picture` as binary text (TInfo1 the width, TInfo2 the height, its
// iCE flag, letter spacing and font name), its title, author, group and date kept, preceded by
// the EOF byte.
std::vector<std::uint8_t> BinaryTextSauce(const Picture& picture, std::uint32_t data_bytes);

}  // namespace tarn::formats
