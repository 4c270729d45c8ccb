// Machine time: one integer clock, advanced only by the costs of platform operations.
// Every wait of the program is a poll, every poll costs time, so every busy loop ends.
#pragma once

#include <cstdint>

#include "platform/scope_exit.h"

namespace tarn::platform {

// What each kind of operation costs in machine time, tuned to a period PC with an ISA VGA.
namespace cost {
inline constexpr std::uint64_t kPortAccess_ns = 1'000;    // one VGA port read or write
inline constexpr std::uint64_t kServiceCall_ns = 20'000;  // one BIOS, mouse, DOS or kit call
inline constexpr std::uint64_t kScreenCopy_ns = 40'000;   // one 4000-byte copy into display memory
inline constexpr std::uint64_t kFontLoad_ns = 200'000;    // video BIOS loading 4096 font bytes

// A hard disk of the time, through DOS, read about 300 KB a second: a 57 KB tune takes 190 ms,
// some 13 frames, on top of the service call that asked for it.
inline constexpr std::uint64_t kDiskRead_bytes_per_s = 300'000;
constexpr std::uint64_t FileReadNs(std::uint64_t bytes) {
  return bytes * 1'000'000'000 / kDiskRead_bytes_per_s;  // exact for any file below 18 GB
}
}  // namespace cost

// Something that must happen at a given machine time (the start of a vertical retrace).
class ClockEvents {
 public:
  virtual ~ClockEvents() = default;
  // Called once the clock has reached `due_ns`. May throw (a host's stop from its frame).
  virtual void OnClockEvent(std::uint64_t due_ns) = 0;
  // The time of the next event, asked after each one, also after one that threw.
  virtual std::uint64_t NextEventNs() const = 0;
};

class Clock {
 public:
  std::uint64_t now_ns() const { return now_ns_; }

  // Moves time on by `cost_ns`, running every event that falls due on the way. Every platform
  // operation comes here, many millions of times a run: the events stay out of line.
  void Spend(std::uint64_t cost_ns) {
    now_ns_ += cost_ns;
    if (now_ns_ >= next_event_ns_) RunDueEvents();
  }

  // `count` operations of `cost_ns` each, as `count` calls of Spend(cost_ns) would go, but in
  // one step up to the first event that falls due on the way. Returns how many were spent: all
  // of them, or those up to and including the one during which the event ran (whose handler may
  // have moved time on, so the caller decides afresh what follows).
  std::uint64_t SpendRepeated(std::uint64_t cost_ns, std::uint64_t count) {
    if (count == 0) return 0;
    const std::uint64_t end_ns = now_ns_ + cost_ns * count;
    if (events_ == nullptr || end_ns < next_event_ns_) {
      now_ns_ = end_ns;
      return count;
    }
    const std::uint64_t to_event = (next_event_ns_ - now_ns_ + cost_ns - 1) / cost_ns;
    Spend(cost_ns * to_event);
    return to_event;
  }

  // Operations of `cost_ns` each, as many as a loop of Spend(cost_ns) calls would make for the
  // next event to fall due, and that event: a wait in which nothing else can happen passes in
  // one step. With no event due (also inside an event's handler) just one.
  void SpendUntilNextEvent(std::uint64_t cost_ns) {
    if (next_event_ns_ == UINT64_MAX || now_ns_ >= next_event_ns_ || cost_ns == 0) {
      Spend(cost_ns);
      return;
    }
    Spend(cost_ns * ((next_event_ns_ - now_ns_ + cost_ns - 1) / cost_ns));
  }

  void SetEvents(ClockEvents* events, std::uint64_t first_due_ns) {
    events_ = events;
    next_event_ns_ = events != nullptr ? first_due_ns : UINT64_MAX;
  }

 private:
  [[gnu::noinline]] void RunDueEvents() {
    while (events_ != nullptr && now_ns_ >= next_event_ns_) {
      // Time spent inside the event itself must not run it again; the next one is due however
      // the event ends, so a clock that an event threw out of keeps running.
      const std::uint64_t due_ns = next_event_ns_;
      next_event_ns_ = UINT64_MAX;
      const ScopeExit reschedule([this] {
        if (events_ != nullptr) next_event_ns_ = events_->NextEventNs();
      });
      events_->OnClockEvent(due_ns);
    }
  }

  std::uint64_t now_ns_ = 0;
  std::uint64_t next_event_ns_ = UINT64_MAX;
  ClockEvents* events_ = nullptr;
};

}  // namespace tarn::platform
