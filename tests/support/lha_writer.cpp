// LHA archives for the tests, which libarchive can read but not write: level-0 headers, every
// entry stored (-lh0-), as DOS archivers of the time wrote them.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/archive_writer.h"

namespace tarn::testing {
namespace {

// CRC-16 as LHA checks its data with: polynomial 8005h, bits reflected, starting at 0.
std::uint16_t Crc16(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out += static_cast<char>(value >> (8 * k) & 0xFF);
}

}  // namespace

std::string MakeLha(const std::vector<std::pair<std::string, std::string>>& entries) {
  // 1996-01-01 00:00 as DOS writes it: the time in the low word, the date in the high one.
  constexpr std::uint32_t kDosDateTime = ((16u << 9) | (1u << 5) | 1u) << 16;
  std::string out;
  for (const auto& [name, data] : entries) {
    if (name.back() == '/') continue;  // level 0 has no folder entries: paths make them
    std::string path = name;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    if (path.size() > 255 - 22) throw std::invalid_argument("an LHA name of 233 bytes at most");
    // From the method on: what the header's size and checksum count.
    std::string header = "-lh0-";
    PutLe(header, static_cast<std::uint32_t>(data.size()), 4);  // stored: packed = original
    PutLe(header, static_cast<std::uint32_t>(data.size()), 4);
    PutLe(header, kDosDateTime, 4);
    header += '\x20';  // the archive attribute
    header += '\0';    // level 0
    header += static_cast<char>(path.size());
    header += path;
    PutLe(header, Crc16(data), 2);
    std::uint8_t sum = 0;
    for (const char c : header) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    out += static_cast<char>(header.size());
    out += static_cast<char>(sum);
    out += header;
    out += data;
  }
  out += '\0';  // the end of the archive
  return out;
}

}  // namespace tarn::testing
