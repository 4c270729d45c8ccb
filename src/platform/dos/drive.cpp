#include "platform/dos/drive.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace tarn::platform {

std::size_t MemoryFile::Read(std::uint8_t* out, std::size_t count, std::string* /*error*/) {
  if (position_ >= bytes_.size()) return 0;
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - position_));
  std::memcpy(out, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

void ToDosDateTime(std::int64_t unix_seconds, std::uint16_t& date, std::uint16_t& time) {
  constexpr std::int64_t k1980 = 315'532'800;  // 1980-01-01 00:00:00 UTC
  // DOS counts years to 1980 + 127.
  constexpr std::int64_t kLast = 4'354'819'199;  // 2107-12-31 23:59:59 UTC
  const std::time_t t = static_cast<std::time_t>(std::clamp(unix_seconds, k1980, kLast));
  std::tm utc{};
  gmtime_r(&t, &utc);
  date = static_cast<std::uint16_t>((utc.tm_year - 80) << 9 | (utc.tm_mon + 1) << 5 | utc.tm_mday);
  time = static_cast<std::uint16_t>(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2);
}

std::optional<std::vector<std::string>> SplitDrivePath(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find_first_of("\\/", at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    const bool first = at == 0, last = end == path.size();
    if (part.empty()) {
      // A leading separator is the root; a trailing one ends a folder's name; two in a row
      // are a mistake.
      if (!first && !last) return std::nullopt;
    } else if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (part != ".") {
      parts.emplace_back(part);
    }
    at = end + 1;
  }
  return parts;
}

}  // namespace tarn::platform
