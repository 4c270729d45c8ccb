// The machine's clock events and its ways out.
#include <gtest/gtest.h>

#include <utility>

#include "pc_fixture.h"
#include "platform_extender/test_modules.h"

namespace tarn::testing {
namespace {

class MachineTest : public PcTest {};

TEST_F(MachineTest, AFrameCallbackThatSpendsTimeIsNotEnteredAgain) {
  int depth = 0;
  int deepest = 0;
  TestHost h;
  platform::Machine machine(h, {});
  h.on_frame = [&] {
    deepest = std::max(deepest, ++depth);
    machine.mouse.ShowPointer();  // platform calls from a host's frame callback spend time too
    --depth;
  };
  machine.clock.Spend(platform::vga_timing::RetraceStartNs(4));  // five retraces
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(machine.frame_count(), 5u);
}

// A headless host ends a run by throwing its stop from OnFrame; a machine that is used again
// after one must still have its next retrace due and present it.
TEST_F(MachineTest, AStopThrownFromTheFrameCallbackLeavesTheFramesComing) {
  struct Stop {};
  struct Host final : platform::HostLink {
    int frames = 0;
    bool stop = false;
    void OnFrame(const platform::Picture&, bool) override {
      ++frames;
      if (std::exchange(stop, false)) throw Stop{};
    }
    void OnInputWait() override {}
  } h;
  platform::Machine machine(h, {});
  h.stop = true;
  EXPECT_THROW(machine.clock.Spend(platform::vga_timing::RetraceStartNs(0)), Stop);
  machine.clock.Spend(platform::vga_timing::RetraceStartNs(2) - machine.clock.now_ns());
  EXPECT_EQ(machine.frame_count(), 3u);
  EXPECT_EQ(h.frames, 3);
}

TEST_F(MachineTest, QuitRunsTheProgramsWayOutThenEndsWithCodeZero) {
  bool ran = false;
  pc.SetQuitHandler([&] { ran = true; });
  try {
    pc.RequestQuit();
  } catch (const platform::ProcessExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_TRUE(ran);
}

TEST_F(MachineTest, ExitFreesTheTunePlayingOrNotAndKeepsModeThree) {
  for (bool playing : {true, false}) {
    platform::Machine machine(host, {});
    ASSERT_TRUE(machine.player.LoadModule(platform::testing::BuildModule({}), 44000));
    if (playing) machine.player.PlayerStart();
    machine.vga.memory()[0] = 'E';
    int code = -1;
    try {
      machine.Exit(5);
    } catch (const platform::ProcessExit& exit) {
      code = exit.code;
    }
    EXPECT_EQ(code, 5);
    // The run started in mode 3 and is still in it: the screen is left as it is.
    EXPECT_EQ(machine.vga.memory()[0], 'E');
    EXPECT_EQ(machine.player.state(), platform::PlayerState::kNone) << playing;
  }
}

// Many equal costs spent in one step must run the clock's events at the same moments, and stop
// after the same operation, as spending them one by one would.
TEST(Clock, SpendRepeatedStopsWhereOneByOneSpendingMeetsTheEvent) {
  struct Recorder final : platform::ClockEvents {
    void OnClockEvent(std::uint64_t due_ns) override {
      ran_at.push_back({due_ns, clock->now_ns()});
      clock->Spend(in_event_ns);
    }
    std::uint64_t NextEventNs() const override { return UINT64_MAX; }
    platform::Clock* clock = nullptr;
    std::uint64_t in_event_ns = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ran_at;  // due, now
  };
  struct Case {
    std::uint64_t start_ns, cost_ns, count, due_ns, in_event_ns, spent;
  };
  const Case cases[] = {
      {0, 1'000, 10, 10'000, 0, 10},    // due just as the last one ends
      {0, 1'000, 10, 10'001, 0, 10},    // due just after
      {0, 1'000, 10, 500, 2'000, 1},    // due within the first
      {0, 1'000, 10, 3'000, 2'000, 3},  // due as the third ends
      {0, 1'000, 10, 3'001, 2'000, 4},  // due within the fourth
      {7, 1'000, 10, 1'006, 0, 1},      // due within the first, off the grid
      {7, 1'000, 10, 1'008, 0, 2},     {0, 1'000, 0, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.start_ns << " due " << c.due_ns);
    platform::Clock at_once, one_by_one;
    Recorder at_once_events, one_by_one_events;
    for (auto [clock, events] :
         {std::pair{&at_once, &at_once_events}, std::pair{&one_by_one, &one_by_one_events}}) {
      clock->Spend(c.start_ns);
      events->clock = clock;
      events->in_event_ns = c.in_event_ns;
      clock->SetEvents(events, c.due_ns);
    }
    EXPECT_EQ(at_once.SpendRepeated(c.cost_ns, c.count), c.spent);
    for (std::uint64_t i = 0; i < c.spent; ++i) one_by_one.Spend(c.cost_ns);
    EXPECT_EQ(at_once.now_ns(), one_by_one.now_ns());
    EXPECT_EQ(at_once_events.ran_at, one_by_one_events.ran_at);
    EXPECT_EQ(at_once_events.ran_at.size(), c.due_ns <= c.start_ns + c.cost_ns * c.count ? 1u : 0u);
  }
}

// A host that types only from its frames lets the BIOS pass a key wait to the next frame in one
// step; the key must still be read at the very moment polling for it would read it.
TEST(Clock, AKeyWaitPassedFrameByFrameEndsWhereOnePollAtATimeDoes) {
  struct KeyAtFrame final : platform::HostLink {
    void OnFrame(const platform::Picture&, bool) override {
      if (++frames == key_frame) pc->keyboard.PressKey(platform::Key::kEsc, {});
    }
    void OnInputWait() override {}
    bool InputBeforeNextFrame() const override { return !frames_only; }
    platform::Machine* pc = nullptr;
    bool frames_only = false;
    int frames = 0;
    int key_frame = 0;
  };
  for (const std::uint64_t start_ns : {0u, 7u, 14'268'000u}) {
    for (const int key_frame : {1, 3}) {
      std::uint64_t read_at[2] = {};
      for (const bool frames_only : {false, true}) {
        KeyAtFrame h;
        platform::Machine machine(h, {});
        h.pc = &machine;
        h.frames_only = frames_only;
        h.key_frame = key_frame;
        machine.clock.Spend(start_ns);
        EXPECT_EQ(machine.keyboard.ReadKeyExtended(), 0x011B);
        read_at[frames_only] = machine.clock.now_ns();
        EXPECT_EQ(machine.frame_count(), static_cast<std::uint64_t>(key_frame));
      }
      EXPECT_EQ(read_at[1], read_at[0]) << "start " << start_ns << " key at frame " << key_frame;
    }
  }
  platform::Clock no_events;
  no_events.SpendUntilNextEvent(20'000);
  EXPECT_EQ(no_events.now_ns(), 20'000u);
}

}  // namespace
}  // namespace tarn::testing
