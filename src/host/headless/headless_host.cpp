#include "host/headless/headless_host.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "host/common/input.h"
#include "host/common/stop_signals.h"
#include "host/common/wav_writer.h"
#include "host/headless/script.h"
#include "host/headless/shot.h"
#include "host/headless/shot_writer.h"

namespace tarn::host {
namespace {

constexpr std::uint32_t kAudioRate_hz = 48000;

// Why the host stopped a run that the program had not ended.
enum class StopReason { kNone, kScriptEnded, kTimeLimit, kShotFailed, kScriptStuck, kSignal };

// Whether writing `written` (replacing whatever name is there, never through a link) would
// replace the file `kept` names, spelt however it is.
bool WouldReplace(const std::filesystem::path& written, const std::filesystem::path& kept) {
  struct stat w {};
  struct stat k {};
  if (::lstat(written.c_str(), &w) == 0 && ::stat(kept.c_str(), &k) == 0) {
    return w.st_dev == k.st_dev && w.st_ino == k.st_ino;
  }
  std::error_code ec_w, ec_k;
  const auto a = std::filesystem::weakly_canonical(written, ec_w);
  const auto b = std::filesystem::weakly_canonical(kept, ec_k);
  return !ec_w && !ec_k && a == b;
}

// A shot whose files would replace the run's own script or audio file, named in `error`.
bool ShotsSpareTheRunsFiles(const HeadlessOptions& options, const Script& script,
                            std::string& error) {
  for (std::size_t i = 0; i < script.actions.size(); ++i) {
    const auto* shot = std::get_if<action::Shot>(&script.actions[i]);
    if (shot == nullptr) continue;
    for (const char* extension : {".png", ".txt", ".json"}) {
      const std::filesystem::path file = options.out_dir / (shot->name + extension);
      const bool script_file = WouldReplace(file, options.script);
      if (script_file || (options.audio_wav && WouldReplace(file, *options.audio_wav))) {
        error = "script line " + std::to_string(script.lines[i]) + ": the shot would replace " +
                (script_file ? "the script " : "the audio file ") + file.string();
        return false;
      }
    }
  }
  return true;
}

class HeadlessLink final : public platform::HostLink {
 public:
  HeadlessLink(const HeadlessOptions& options, const Script& script)
      : options_(options),
        script_(script),
        shots_(options.out_dir, std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1) {}

  void Attach(platform::Machine& pc, WavWriter* wav, std::uint32_t rate_hz) {
    pc_ = &pc;
    wav_ = wav;
    rate_hz_ = rate_hz;
    UpdateDrawing();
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
      pc_->player.MixInBackground(n);
      mixed_frames_ += n;
    }
    WriteAudio();
  }
  StopReason stop_reason() const { return stop_; }
  const std::string& message() const { return message_; }

  // Waits for the shots still being made. A shot that could not be written ends the run as it
  // would have had it been written at once: with its message and code, and the audio file
  // ending at the moment of that shot.
  void FinishShots(int& code) {
    // The mixing may still be well behind the machine: what it has yet to mix goes to the file
    // as it comes, a second at a time, alongside the mixing.
    if (wav_ != nullptr) {
      while (pc_->player.WaitMixedFrames(rate_hz_)) WriteAudio();
    }
    pc_->player.WaitMixed();
    shots_.Finish();
    if (auto failure = shots_.failure()) {
      stop_ = StopReason::kShotFailed;
      message_ = "tarn: " + *failure;
      code = kExitOutputFailed;
    }
    WriteAudio();
  }

  void OnFrame(const platform::Picture&, bool) override {
    MixAudio();
    CheckShots();
    if (pending_shot_ && --shot_frames_ == 0) TakeShot();
    if (frames_to_wait_ > 0 && --frames_to_wait_ == 0) {
      // The action after "frames" follows at once, so it can catch a transition midway.
      after_frames_ = true;
      RunNextAction();
      after_frames_ = false;
    }
    UpdateDrawing();
    if (pc_->clock.now_ns() >= options_.time_limit_ns) {
      Stop(StopReason::kTimeLimit, kExitTimeLimit,
           "tarn: the machine time limit of " +
               std::to_string(options_.time_limit_ns / 1'000'000'000) +
               " s passed while the program was still running");
    }
    CheckStopSignal();
  }

  void OnInputWait() override {
    CheckStopSignal();
    CheckShots();
    if (frames_to_wait_ > 0 || pending_shot_) return;
    GiveQueuedKeys();
    if (!pc_->keyboard.empty() || pc_->dos.has_pending_scan()) {
      // Keys given and not yet read: the program has not really waited yet, unless it waits on
      // the mouse alone (a button to be let go). Then the mouse lines and the lines that only
      // watch go on, but more keys would wait forever behind the unread ones.
      if (!WaitsOnMouseAlone()) return;
      if (next_ < script_.actions.size() && TypesKeys(script_.actions[next_])) {
        Stop(StopReason::kScriptStuck, kExitScriptStuck,
             "tarn: script line " + std::to_string(script_.lines[next_]) +
                 ": the program waits for the mouse and has not read the keys typed before, so "
                 "this line can never be carried out");
      }
    }
    RunNextAction();
  }

  // While it counts frames or waits to take a shot the script gives nothing.
  bool InputBeforeNextFrame() const override { return frames_to_wait_ == 0 && !pending_shot_; }

 private:
  void RunNextAction() {
    // What the program waits on is judged afresh after every action: a release or a click may
    // end its wait on the mouse.
    unread_mark_ = kNoMark;
    if (next_ >= script_.actions.size()) {
      if (after_frames_) return;  // the program may still end by itself before it waits
      Stop(StopReason::kScriptEnded, kExitScriptEnded,
           "tarn: the script ended while the program was still running");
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

  // Two input waits in a row with the same keys unread: the program polled something other than
  // the keyboard in between (a loop that reads keys takes one at its next pass).
  bool WaitsOnMouseAlone() {
    const std::pair<std::size_t, std::uint64_t> mark{pc_->keyboard.contents().size(), typed_};
    if (mark == unread_mark_) return true;
    unread_mark_ = mark;
    return false;
  }

  static bool TypesKeys(const Action& a) {
    return std::holds_alternative<action::Keys>(a) || std::holds_alternative<action::Text>(a);
  }

  static bool GivesInput(const Action& a) {
    return !std::holds_alternative<action::Frames>(a) && !std::holds_alternative<action::Idle>(a) &&
           !std::holds_alternative<action::Shot>(a);
  }

 public:
  // Once the program has ended the screen stays as it left it: the frames and shots left in the
  // script still run, so a script can look at the end screen. Input has nowhere to go by then.
  // Returns the exit code of a stop on the way (the time limit, a failed shot, a signal).
  std::optional<int> RunAfterExit() {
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
    } catch (const platform::ProcessExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }

 private:
  [[noreturn]] void Stop(StopReason reason, int code, std::string message) {
    stop_ = reason;
    message_ = std::move(message);
    throw platform::ProcessExit{code};
  }

  // A shot written in the background failed: the run stops as soon as the host hears of it.
  void CheckShots() {
    if (!shots_.failed()) return;
    Stop(StopReason::kShotFailed, kExitOutputFailed, "tarn: " + shots_.failure().value_or(""));
  }

  // Hands the audio to the file up to the moment of the oldest shot not yet written: should that
  // shot fail, the file ends there, as the run does.
  void WriteAudio() {
    if (wav_ == nullptr) return;
    taken_frames_ += pc_->player.TakeMixed(held_audio_);
    const std::size_t written = shots_.written();
    while (shots_known_written_ < written) {
      shot_marks_.pop_front();
      ++shots_known_written_;
    }
    const std::uint64_t held_from = taken_frames_ - held_audio_.size() / 2;
    const std::uint64_t until =
        shot_marks_.empty() ? taken_frames_ : std::min(taken_frames_, shot_marks_.front());
    if (until <= held_from) return;
    const auto samples = static_cast<std::ptrdiff_t>(2 * (until - held_from));
    wav_->Write(
        std::span<const std::int16_t>(held_audio_.data(), static_cast<std::size_t>(samples)));
    held_audio_.erase(held_audio_.begin(), held_audio_.begin() + samples);
  }

  // The files a run writes are closed properly on the way out.
  void CheckStopSignal() {
    const int number = StopSignals::received();
    if (number == 0) return;
    Stop(StopReason::kSignal, kExitSignalBase + number,
         std::string("tarn: stopped by ") + StopSignalName(number));
  }

  void Press(const KeyPress& p) {
    ++typed_;
    PressHostKey(p.key, p.mods, *pc_);
    if (p.mods.alt) pc_->keyboard.ReleaseAlt();
  }
  // The BIOS holds 15 keys: the rest of a line's keys wait here and go in as the program reads
  // the ones before, so a long line types what lines of their own would.
  void Queue(const KeyPress& p) {
    queued_keys_.push_back(p);
    GiveQueuedKeys();
  }
  void GiveQueuedKeys() {
    while (!queued_keys_.empty() &&
           pc_->keyboard.contents().size() < platform::KeyboardBios::kCapacity) {
      Press(queued_keys_.front());
      queued_keys_.pop_front();
    }
  }
  void PointAt(int column, int row) { pc_->mouse.HostMoveTo(column * 8, row * 8); }

  void Do(const action::Keys& a, int) {
    for (const auto& p : a.presses) Queue(p);
  }
  void Do(const action::Text& a, int) {
    for (char c : a.utf8) {
      if (auto p = KeyPressForChar(c)) Queue(*p);
    }
  }
  void Do(const action::Click& a, int) {
    PointAt(a.column, a.row);
    PressHostButton(0, true, *pc_);
    PressHostButton(0, false, *pc_);
  }
  void Do(const action::Press& a, int) {
    PointAt(a.column, a.row);
    PressHostButton(0, true, *pc_);
  }
  void Do(const action::Release&, int) { PressHostButton(0, false, *pc_); }
  void Do(const action::RightClick&, int) {
    PressHostButton(1, true, *pc_);
    PressHostButton(1, false, *pc_);
  }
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

  // Drawing pictures is most of what a run costs, and only shots look at them: the machine
  // draws just the frames a shot may take, decided as each frame begins. A shot on its own takes
  // the second frame to end after it is asked for, so drawing from the next frame on is in time.
  // One right after "frames" takes the frame that ends the wait, which must be drawn from its
  // start: from two frames before the wait ends, and for a short wait from the start of every
  // frame in which the actions up to it may run.
  void UpdateDrawing() {
    pc_->vga.set_drawing(options_.draw_every_frame || ShotMayTakeNextFrame());
  }
  bool ShotMayTakeNextFrame() const {
    if (pending_shot_) return true;
    const auto& actions = script_.actions;
    auto shot_at = [&](std::size_t i) {
      return i < actions.size() && std::holds_alternative<action::Shot>(actions[i]);
    };
    if (frames_to_wait_ > 0) return frames_to_wait_ <= 2 && shot_at(next_);
    for (std::size_t i = next_; i < actions.size(); ++i) {
      if (std::holds_alternative<action::Shot>(actions[i])) return false;
      if (const auto* frames = std::get_if<action::Frames>(&actions[i])) {
        return frames->count <= 2 && shot_at(i + 1);
      }
    }
    return false;
  }
  void TakeShot() {
    const action::Shot a = *pending_shot_;
    pending_shot_.reset();
    const bool mazovia = !options_.mazovia_font.empty() &&
                         std::equal(options_.mazovia_font.begin(), options_.mazovia_font.end(),
                                    pc_->vga.font().begin(), pc_->vga.font().end());
    MixAudio();
    ShotContent shot = shots_.Blank();
    CaptureShot(*pc_, mazovia, options_.program_state, shot);
    if (wav_ != nullptr) shot_marks_.push_back(mixed_frames_);
    shots_.Submit(a.name, pending_shot_line_, std::move(shot));
  }

  const HeadlessOptions& options_;
  const Script& script_;
  platform::Machine* pc_ = nullptr;
  WavWriter* wav_ = nullptr;
  std::uint32_t rate_hz_ = 0;
  std::uint64_t mixed_frames_ = 0;
  std::uint64_t taken_frames_ = 0;  // mixed in the background and taken from the player
  ShotWriter shots_;
  // Audio mixed (in the player's background) but held back until the shots taken before it are
  // written; the audio frame at which each shot not yet known written was taken, oldest first.
  std::vector<std::int16_t> held_audio_;
  std::deque<std::uint64_t> shot_marks_;
  std::size_t shots_known_written_ = 0;
  std::size_t next_ = 0;
  std::uint64_t typed_ = 0;  // keystrokes given so far
  // The unread key count and keystrokes given at the last input wait that found keys unread,
  // since the last action.
  static constexpr std::pair<std::size_t, std::uint64_t> kNoMark{0, ~std::uint64_t{0}};
  std::pair<std::size_t, std::uint64_t> unread_mark_ = kNoMark;
  std::deque<KeyPress> queued_keys_;  // typed by the script, not yet in the BIOS buffer
  std::uint64_t frames_to_wait_ = 0;
  bool after_frames_ = false;
  std::optional<action::Shot> pending_shot_;
  int shot_frames_ = 0;
  int pending_shot_line_ = 0;
  StopReason stop_ = StopReason::kNone;
  std::string message_;
};

}  // namespace

int RunHeadless(const HeadlessOptions& options, const ProgramEntry& program) {
  IgnoreWriteSignals();
  std::string error;
  Script script;
  if (!ReadScript(options.script, script, error)) {
    std::fprintf(stderr, "tarn: %s\n", error.c_str());
    return kExitUsage;
  }
  std::error_code ec;
  std::filesystem::create_directories(options.out_dir, ec);
  if (ec) {
    std::fprintf(stderr, "tarn: cannot make the output folder %s: %s\n", options.out_dir.c_str(),
                 ec.message().c_str());
    return kExitUsage;
  }
  if (!ShotsSpareTheRunsFiles(options, script, error)) {
    std::fprintf(stderr, "tarn: %s\n", error.c_str());
    return kExitUsage;
  }

  WavWriter wav(options.audio_max_bytes);
  if (options.audio_wav && !wav.Open(*options.audio_wav, kAudioRate_hz, error)) {
    std::fprintf(stderr, "tarn: %s\n", error.c_str());
    return kExitUsage;
  }

  // The shots' writer threads must not see their writes cut short by a stop.
  const StopSignals stop_signals(/*interrupt_calls=*/false);
  HeadlessLink link(options, script);
  platform::MachineOptions machine_options =
      HostMachineOptions(options.host, script.no_sound ? 0 : kAudioRate_hz);
  machine_options.mouse_present = !script.no_mouse;
  platform::Machine pc(link, machine_options);
  pc.player.UseBackgroundMixing(wav.is_open());
  link.Attach(pc, wav.is_open() ? &wav : nullptr, machine_options.audio_rate_hz);
  int code = RunToExit(pc, program);
  if (link.stop_reason() == StopReason::kNone) {
    if (auto stopped = link.RunAfterExit()) code = *stopped;
  }
  link.MixAudio();
  link.FinishShots(code);
  if (link.stop_reason() != StopReason::kNone) std::fprintf(stderr, "%s\n", link.message().c_str());
  if (!wav.Close(error)) {
    std::fprintf(stderr, "tarn: %s\n", error.c_str());
    // Output cut short matters more than how the run ended, unless a signal stopped it.
    if (link.stop_reason() != StopReason::kSignal) code = kExitOutputFailed;
  }
  return code;
}

}  // namespace tarn::host
