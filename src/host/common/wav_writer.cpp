#include "host/common/wav_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace tarn::host {
namespace {

constexpr std::uint32_t kFrameBytes = 4;  // 16-bit stereo

void Put16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

void Header(unsigned char* h, std::uint32_t rate_hz, std::uint32_t data_bytes) {
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);  // stereo
  Put32(h + 24, rate_hz);
  Put32(h + 28, rate_hz * kFrameBytes);
  Put16(h + 32, kFrameBytes);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data_bytes);
}

// After a failed write (a full disk) the file holds fewer samples than were handed over, and
// perhaps part of a frame: cut it to the whole frames that made it and let the header count
// exactly those. Rewriting the header takes no new space.
void MatchHeaderToFile(int fd, std::uint32_t rate_hz, std::uint64_t most_data_bytes) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t data =
      std::min(size > 44 ? (size - 44) / kFrameBytes * kFrameBytes : 0, most_data_bytes);
  if (size > 44 + data && ::ftruncate(fd, static_cast<off_t>(44 + data)) != 0) return;
  unsigned char header[44];
  Header(header, rate_hz, static_cast<std::uint32_t>(data));
  (void)!::pwrite(fd, header, sizeof header, 0);
}

}  // namespace

WavWriter::~WavWriter() {
  std::string ignored;
  Close(ignored);
}

bool WavWriter::Open(const std::filesystem::path& path, std::uint32_t rate_hz, std::string& error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  rate_ = rate_hz;
  data_bytes_ = 0;
  header_due_bytes_ = std::uint64_t{rate_hz} * kFrameBytes;
  failed_ = !WriteHeader();
  too_long_ = false;
  return true;
}

// Writes the header for the samples so far and leaves the file positioned at its end, with
// everything handed to the system.
bool WavWriter::WriteHeader() {
  unsigned char header[44];
  Header(header, rate_, static_cast<std::uint32_t>(data_bytes_));
  return std::fseek(file_, 0, SEEK_SET) == 0 &&
         std::fwrite(header, 1, sizeof header, file_) == sizeof header &&
         std::fseek(file_, 0, SEEK_END) == 0 && std::fflush(file_) == 0;
}

void WavWriter::Write(std::span<const std::int16_t> samples) {
  if (file_ == nullptr || failed_ || too_long_) return;
  static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");
  std::uint64_t bytes = samples.size() * sizeof(std::int16_t);
  if (bytes > max_data_bytes_ - data_bytes_) {
    bytes = max_data_bytes_ - data_bytes_;
    too_long_ = true;
  }
  if (std::fwrite(samples.data(), 1, bytes, file_) != bytes) failed_ = true;
  data_bytes_ += bytes;
  if (!failed_ && (data_bytes_ >= header_due_bytes_ || too_long_)) {
    failed_ = !WriteHeader();
    header_due_bytes_ = data_bytes_ + std::uint64_t{rate_} * kFrameBytes;
  }
}

bool WavWriter::Close(std::string& error) {
  if (file_ == nullptr) return true;
  if (!failed_) failed_ = !WriteHeader();
  const int fd = ::dup(::fileno(file_));  // to mend the header once the stream is closed
  failed_ = (std::fclose(file_) != 0) || failed_;
  file_ = nullptr;
  if (fd >= 0) {
    if (failed_) MatchHeaderToFile(fd, rate_, data_bytes_);
    ::close(fd);
  }
  if (failed_) {
    error = "cannot write " + path_.string() + " (is the disk full?)";
    return false;
  }
  if (too_long_) {
    const std::uint64_t seconds = data_bytes_ / (std::uint64_t{std::max(rate_, 1u)} * kFrameBytes);
    error = "the audio outgrew what a WAV file can hold: " + path_.string() + " ends after " +
            std::to_string(seconds) + " s";
    return false;
  }
  return true;
}

}  // namespace tarn::host
