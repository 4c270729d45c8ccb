#include "host/headless/headless_host.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "host/common/wav_writer.h"
#include "host/headless/script.h"
#include "host/headless/shot.h"

namespace tarn::host {
namespace {

constexpr std::uint32_t kAudioRate_hz = 48000;

// Why the host stopped a run that the program had not ended.
enum class StopReason { kNone, kScriptEnded, kTimeLimit, kShotFailed };

class HeadlessLink final : public platform::HostLink {
 public:
  HeadlessLink(const HeadlessOptions& options, const Script& script)
      : options_(options), script_(script) {}

  void Attach(platform::Machine& pc, WavWriter* wav, std::uint32_t rate_hz) {
    pc_ = &pc;
    wav_ = wav;
    rate_hz_ = rate_hz;
  }

  // The sound card's output up to the current machine time, in step with it.
  // Mixed even with no file to write, so the tune advances with machine time as it would.
  void MixAudio() {
    if (rate_hz_ == 0) return;
    const std::uint64_t now = pc_->clock.now_ns();
    const std::uint64_t due =
        now / 1'000'000'000 * rate_hz_ + now % 1'000'000'000 * rate_hz_ / 1'000'000'000;
    while (mixed_frames_ < due) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(due - mixed_frames_, 4096));
      buffer_.resize(n * 2);
      pc_->player.Mix(buffer_.data(), n);
      if (wav_ != nullptr) wav_->Write(buffer_);
      mixed_frames_ += n;
    }
  }
  StopReason stop_reason() const { return stop_; }
  const std::string& message() const { return message_; }

  void OnFrame(const platform::Picture&, bool) override {
    MixAudio();
    if (pending_shot_ && --shot_frames_ == 0) TakeShot();
    if (frames_to_wait_ > 0 && --frames_to_wait_ == 0) {
      // The action after "frames" follows at once, so it can catch a transition midway.
      after_frames_ = true;
      RunNextAction();
      after_frames_ = false;
    }
    if (pc_->clock.now_ns() >= options_.time_limit_ns) {
      Stop(StopReason::kTimeLimit, "tarn: the machine time limit of " +
                                       std::to_string(options_.time_limit_ns / 1'000'000'000) +
                                       " s passed while the program was still running");
    }
  }

  void OnInputWait() override {
    if (frames_to_wait_ > 0 || pending_shot_) return;
    // Input already given and not yet read: the program has not really waited yet.
    if (!pc_->keyboard.empty() || pc_->dos.has_pending_scan()) return;
    RunNextAction();
  }

 private:
  void RunNextAction() {
    if (next_ >= script_.actions.size()) {
      if (after_frames_) return;  // the program may still end by itself before it waits
      Stop(StopReason::kScriptEnded, "tarn: the script ended while the program was still running");
    }
    const std::size_t index = next_++;
    std::visit([&](const auto& a) { Do(a, script_.lines[index]); }, script_.actions[index]);
    // "frames" after an input counts from that input, so a script can look into the transition
    // the input starts.
    if (GivesInput(script_.actions[index]) && next_ < script_.actions.size() &&
        std::holds_alternative<action::Frames>(script_.actions[next_])) {
      RunNextAction();
    }
  }

  static bool GivesInput(const Action& a) {
    return !std::holds_alternative<action::Frames>(a) && !std::holds_alternative<action::Idle>(a) &&
           !std::holds_alternative<action::Shot>(a);
  }

 public:
  // Once the program has ended the screen stays as it left it: the frames and shots left in the
  // script still run, so a script can look at the end screen. Input has nowhere to go by then.
  void RunAfterExit() {
    try {
      while (next_ < script_.actions.size() || frames_to_wait_ > 0 || pending_shot_) {
        if (frames_to_wait_ == 0 && !pending_shot_) {
          const std::size_t index = next_++;
          if (!GivesInput(script_.actions[index])) {
            std::visit([&](const auto& a) { Do(a, script_.lines[index]); }, script_.actions[index]);
          }
          continue;
        }
        pc_->clock.Spend(1'000'000);
      }
    } catch (const platform::ProcessExit&) {
      // The time limit or a failed shot; the message says which.
    }
  }

 private:
  [[noreturn]] void Stop(StopReason reason, std::string message) {
    stop_ = reason;
    message_ = std::move(message);
    throw platform::ProcessExit{reason == StopReason::kTimeLimit ? kExitTimeLimit
                                                                 : kExitScriptEnded};
  }

  void Press(const KeyPress& p) {
    pc_->keyboard.PressKey(p.key, p.mods);
    if (p.mods.alt) pc_->keyboard.ReleaseAlt();
  }
  void PointAt(int column, int row) { pc_->mouse.HostMoveTo(column * 8, row * 8); }

  void Do(const action::Keys& a, int) {
    for (const auto& p : a.presses) Press(p);
  }
  void Do(const action::Text& a, int) {
    for (char c : a.utf8) {
      if (auto p = KeyPressForChar(c)) Press(*p);
    }
  }
  void Do(const action::Click& a, int) {
    PointAt(a.column, a.row);
    pc_->mouse.HostButton(0, true);
    pc_->mouse.HostButton(0, false);
  }
  void Do(const action::Press& a, int) {
    PointAt(a.column, a.row);
    pc_->mouse.HostButton(0, true);
  }
  void Do(const action::Release&, int) { pc_->mouse.HostButton(0, false); }
  void Do(const action::Move& a, int) { PointAt(a.column, a.row); }
  void Do(const action::Frames& a, int) { frames_to_wait_ = a.count; }
  void Do(const action::Idle&, int) {}
  // Right after "frames" a shot shows the frame just finished. Otherwise the program is waiting
  // for input, and the shot waits for a frame drawn wholly after everything done before it.
  void Do(const action::Shot& a, int line) {
    pending_shot_ = a;
    pending_shot_line_ = line;
    shot_frames_ = 2;
    if (after_frames_) TakeShot();
  }
  void TakeShot() {
    const action::Shot a = *pending_shot_;
    pending_shot_.reset();
    const bool mazovia = !options_.mazovia_font.empty() &&
                         std::equal(options_.mazovia_font.begin(), options_.mazovia_font.end(),
                                    pc_->vga.font().begin(), pc_->vga.font().end());
    std::string error;
    if (!WriteShot(*pc_, options_.out_dir, a.name, mazovia, options_.program_state, error)) {
      stop_ = StopReason::kShotFailed;
      message_ = "tarn: script line " + std::to_string(pending_shot_line_) + ": " + error;
      throw platform::ProcessExit{1};
    }
  }

  const HeadlessOptions& options_;
  const Script& script_;
  platform::Machine* pc_ = nullptr;
  WavWriter* wav_ = nullptr;
  std::uint32_t rate_hz_ = 0;
  std::uint64_t mixed_frames_ = 0;
  std::vector<std::int16_t> buffer_;
  std::size_t next_ = 0;
  std::uint64_t frames_to_wait_ = 0;
  bool after_frames_ = false;
  std::optional<action::Shot> pending_shot_;
  int shot_frames_ = 0;
  int pending_shot_line_ = 0;
  StopReason stop_ = StopReason::kNone;
  std::string message_;
};

}  // namespace

std::optional<std::uint64_t> ParseTimeLimit(const char* text) {
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(seconds > 0)) return std::nullopt;
  // 2^64 ns is about 584 years; converting a double beyond it (or inf) is undefined.
  const double ns = seconds * 1e9;
  if (ns >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(ns);
}

int RunHeadless(const HeadlessOptions& options, const ProgramEntry& program) {
  std::ifstream in(options.script, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tarn: cannot read the script %s\n", options.script.c_str());
    return kExitUsage;
  }
  std::stringstream text;
  text << in.rdbuf();
  Script script;
  std::string error;
  if (!ParseScript(text.str(), script, error)) {
    std::fprintf(stderr, "tarn: %s: %s\n", options.script.c_str(), error.c_str());
    return kExitUsage;
  }
  std::error_code ec;
  std::filesystem::create_directories(options.out_dir, ec);
  if (ec) {
    std::fprintf(stderr, "tarn: cannot make the output folder %s: %s\n", options.out_dir.c_str(),
                 ec.message().c_str());
    return kExitUsage;
  }

  WavWriter wav;
  if (options.audio_wav && !wav.Open(*options.audio_wav, kAudioRate_hz, error)) {
    std::fprintf(stderr, "tarn: %s\n", error.c_str());
    return kExitUsage;
  }

  HeadlessLink link(options, script);
  platform::MachineOptions machine_options;
  machine_options.mouse_present = !script.no_mouse;
  machine_options.audio_rate_hz = script.no_sound ? 0 : kAudioRate_hz;
  machine_options.environment = platform::MakeDosEnvironment(
      std::getenv("ULTRASND"), std::getenv("BLASTER"), !script.no_sound, std::getenv("ULTRA16"));
  platform::Machine pc(link, machine_options);
  link.Attach(pc, wav.is_open() ? &wav : nullptr, machine_options.audio_rate_hz);
  int code = 0;
  try {
    program(pc);
    // A program that returns instead of exiting through DOS ends as DOS would end it.
    pc.Exit(0);
  } catch (const platform::ProcessExit& exit) {
    code = exit.code;
  }
  if (link.stop_reason() == StopReason::kNone) link.RunAfterExit();
  if (link.stop_reason() == StopReason::kShotFailed) code = 1;
  link.MixAudio();
  if (link.stop_reason() != StopReason::kNone) std::fprintf(stderr, "%s\n", link.message().c_str());
  if (!wav.Close(error)) {
    std::fprintf(stderr, "tarn: %s\n", error.c_str());
    if (code == 0) code = 1;
  }
  return code;
}

}  // namespace tarn::host
