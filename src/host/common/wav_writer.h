// Streams 16-bit stereo PCM into a WAV file. The header's sizes are brought up to date after
// every second of audio and on closing, so a file cut short by a crash or a kill still plays.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace tarn::host {

class WavWriter {
 public:
  // The most sample bytes the 32-bit sizes of a WAV header can count, in whole frames.
  static constexpr std::uint64_t kMaxDataBytes = (0xFFFFFFFFull - 36) / 4 * 4;

  explicit WavWriter(std::uint64_t max_data_bytes = kMaxDataBytes)
      : max_data_bytes_(max_data_bytes / 4 * 4) {}
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  bool Open(const std::filesystem::path& path, std::uint32_t rate_hz, std::string& error);
  // Interleaved stereo frames. A failed write, or audio past what the format can hold (which is
  // left out), is remembered and reported by Close.
  void Write(std::span<const std::int16_t> samples);
  bool Close(std::string& error);
  bool is_open() const { return file_ != nullptr; }

 private:
  bool WriteHeader();

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::uint64_t max_data_bytes_;
  std::uint64_t data_bytes_ = 0;
  std::uint64_t header_due_bytes_ = 0;  // the header is brought up to date from here on
  bool failed_ = false;
  bool too_long_ = false;
  std::uint32_t rate_ = 0;
};

}  // namespace tarn::host
