#include "platform/machine.h"

#include "platform/vga/timing.h"

namespace tarn::platform {
Machine::Machine(HostLink& host, const MachineOptions& options)
    : vga(clock),
      video(clock, vga),
      keyboard(clock, host),
      mouse(clock, vga, host, options.mouse_present),
      dos(clock, keyboard),
      environment(options.environment),
      files(options.current_dir, options.read_fallback_dirs, options.write_fallback_dir),
      dos_files(clock),
      host_(host),
      encode_picture_(options.encode_picture) {
  if (options.drive) dos_files.Mount(options.drive);
  player.SetHostOutputRate(options.audio_rate_hz);
  files.ChargeReadsTo(&clock);
  // The PC was left in text mode 3 by DOS when the program starts.
  video.SetMode3();
  start_mode_ = video.mode();
  clock.SetEvents(this, vga_timing::RetraceStartNs(0));
}

void Machine::OnClockEvent(std::uint64_t due_ns) {
  const bool changed = vga.FinishFrame(due_ns);
  ++frame_count_;
  // A host may run platform calls from its frame callback; those must not present again.
  if (in_frame_) return;
  in_frame_ = true;
  const ScopeExit leave([this] { in_frame_ = false; });  // a host's stop may throw out of it
  host_.OnFrame(vga.picture(), changed);
}

std::uint64_t Machine::NextEventNs() const {
  return vga_timing::RetraceStartNs(frame_count_);
}

void Machine::Exit(std::uint8_t code) {
  clock.Spend(cost::kServiceCall_ns);
  player.PlayerStop();
  player.PlayerFree();
  if (video.mode() != start_mode_) video.SetMode3();
  throw ProcessExit{code};
}

void Machine::RequestQuit() {
  if (quit_handler_) quit_handler_();
  Exit(0);
}

bool Machine::WriteWholeFile(const char* name, const std::uint8_t* data, std::uint32_t count) {
  clock.Spend(cost::kServiceCall_ns);
  const std::optional<std::filesystem::path> written = files.WriteWholeFileTo(name, data, count);
  // A file in the current directory is named as the program named it, one elsewhere in full.
  const bool here = written && written->parent_path() == files.base_dir();
  host_.OnFileWritten(written && !here ? written->string() : (name != nullptr ? name : ""),
                      written.has_value());
  return written.has_value();
}

bool Machine::WritePicture(const char* name, std::span<const std::uint32_t> pixels, int width,
                           int height) {
  std::vector<std::uint8_t> file;
  if (!encode_picture_ || !encode_picture_(pixels, width, height, file) ||
      file.size() > 0xFFFFFFFFu) {
    clock.Spend(cost::kServiceCall_ns);
    host_.OnFileWritten(name != nullptr ? name : "", false);
    return false;
  }
  return WriteWholeFile(name, file.data(), static_cast<std::uint32_t>(file.size()));
}

SoundCard Machine::PlayerInit(std::uint16_t bx, std::uint16_t cx) {
  clock.Spend(cost::kServiceCall_ns);
  return player.PlayerInit(bx, cx, environment,
                           [this](std::string_view text) { video.Teletype(text); });
}

bool Machine::PlayerLoad(std::uint8_t flags, std::uint32_t rate_hz, const char* name) {
  clock.Spend(cost::kServiceCall_ns);
  return player.PlayerLoad(flags, rate_hz, name, files);
}

bool Machine::PlayerLoadTune(std::uint32_t rate_hz, std::vector<std::uint8_t> bytes) {
  clock.Spend(cost::kServiceCall_ns);
  return player.LoadTune(std::move(bytes), rate_hz);
}

void Machine::PlayerStart() {
  clock.Spend(cost::kServiceCall_ns);
  player.PlayerStart();
}

void Machine::PlayerStop() {
  clock.Spend(cost::kServiceCall_ns);
  player.PlayerStop();
}

void Machine::PlayerFree() {
  clock.Spend(cost::kServiceCall_ns);
  player.PlayerFree();
}

}  // namespace tarn::platform
