// The machine's clock events and its ways out.
#include <gtest/gtest.h>

#include "pc_fixture.h"
#include "platform/wrappers.h"
#include "platform_extender/test_modules.h"

namespace tarn::testing {
namespace {

class MachineTest : public PcTest {};

TEST_F(MachineTest, AFrameCallbackThatSpendsTimeIsNotEnteredAgain) {
  int depth = 0;
  int deepest = 0;
  struct Host final : platform::HostLink {
    std::function<void()> on_frame;
    void OnFrame(const platform::Picture&, bool) override { on_frame(); }
    void OnInputWait() override {}
  } h;
  platform::Machine machine(h, {});
  h.on_frame = [&] {
    deepest = std::max(deepest, ++depth);
    machine.mouse.ShowPointer();  // platform calls from a host's frame callback spend time too
    --depth;
  };
  for (int i = 0; i < 5; ++i) platform::WaitFrame(machine);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(machine.frame_count(), 5u);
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

}  // namespace
}  // namespace tarn::testing
