// Real-time pacing: machine time follows wall time at a fixed offset. At each vertical retrace
// the host sleeps until the wall clock reaches the machine time of that retrace. When the host
// falls far behind (a stalled process, a suspended machine), the offset moves up instead of the
// machine racing to catch up.
#pragma once

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/machine.h"
#include "platform/vga/timing.h"

namespace tarn::host {

// The monotonic wall clock in nanoseconds.
inline std::int64_t WallNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Sleeps until the monotonic clock reads `wall_ns`; a signal for which `stop()` is true cuts
// the sleep short.
template <typename StopFn>
void SleepUntil(std::int64_t wall_ns, StopFn stop) {
  timespec due{};
  due.tv_sec = static_cast<time_t>(wall_ns / 1'000'000'000);
  due.tv_nsec = static_cast<long>(wall_ns % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    if (stop()) return;
  }
}

class Pacer {
 public:
  // How far wall time may run ahead of machine time before the clocks are put in step again.
  static constexpr std::int64_t kMaxLag_ns = 100'000'000;

  // Both clocks at the same moment.
  void Start(std::uint64_t machine_ns, std::int64_t wall_ns) {
    offset_ns_ = wall_ns - static_cast<std::int64_t>(machine_ns);
  }

  // The wall time at which machine time `machine_ns` is due, given the wall time now. A time at
  // or before `wall_now_ns` means no sleep.
  std::int64_t Due(std::uint64_t machine_ns, std::int64_t wall_now_ns) {
    std::int64_t due = static_cast<std::int64_t>(machine_ns) + offset_ns_;
    if (wall_now_ns - due > kMaxLag_ns) {
      offset_ns_ = wall_now_ns - static_cast<std::int64_t>(machine_ns);
      due = wall_now_ns;
      ++resyncs_;
    }
    return due;
  }

  // The wall time at which the frame `pc` has just finished is due: at its own retrace, which a
  // long step of the clock (a tune read from disk) may have passed already; the clock's time
  // now would hold its picture back.
  std::int64_t FrameDue(const platform::Machine& pc, std::int64_t wall_now_ns) {
    return Due(FrameRetraceNs(pc), wall_now_ns);
  }
  static std::uint64_t FrameRetraceNs(const platform::Machine& pc) {
    const std::uint64_t frame = pc.frame_count() > 0 ? pc.frame_count() - 1 : 0;
    return platform::vga_timing::RetraceStartNs(frame);
  }

  // Pacing from the machine's start: its first retrace is due now, since nothing is gained by
  // waiting a frame for the first picture.
  void Start(const platform::Machine& pc, std::int64_t wall_ns) {
    Start(std::max(pc.clock.now_ns(), platform::vga_timing::RetraceStartNs(0)), wall_ns);
  }

  std::int64_t offset_ns() const { return offset_ns_; }
  std::uint64_t resyncs() const { return resyncs_; }

 private:
  std::int64_t offset_ns_ = 0;
  std::uint64_t resyncs_ = 0;
};

// On a screen that has not changed for a while, the host need not wake for every frame: it
// sleeps through several and then runs them one after another. The machine falls behind wall
// time by those frames (never ahead of it); input still wakes the host at once and reaches the
// program at the next frame the machine comes to, which then catches up at once; a frame whose
// picture changed is shown when due; only a change in one of the frames slept through shows up to
// a few frames late.
class QuietFrames {
 public:
  // A second without a changed picture or input before the host sleeps longer.
  static constexpr int kQuietAfter = 70;
  // Frames run for each wake-up once quiet; the lag they make stays well inside the pacer's.
  static constexpr int kFramesPerWake = 6;

  void Frame(bool changed) { quiet_ = changed ? 0 : quiet_ + 1; }
  void Input() { quiet_ = 0; }
  bool quiet() const { return quiet_ >= kQuietAfter; }

  // Until when to sleep at a frame due at `due_ns` (wall time `now_ns`), given when the last of
  // the frames one wake-up runs is due: that late when quiet and input can wake the host
  // (`wakes`), unless the frame is overdue already (the machine is catching up a wake-up's
  // frames).
  std::int64_t SleepUntilNs(bool wakes, std::int64_t now_ns, std::int64_t due_ns,
                            std::int64_t last_of_wake_ns) const {
    return quiet() && wakes && now_ns < due_ns ? last_of_wake_ns : due_ns;
  }

 private:
  int quiet_ = 0;
};

}  // namespace tarn::host
