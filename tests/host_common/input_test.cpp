#include "host/common/input.h"

#include <gtest/gtest.h>

#include "platform/machine.h"

namespace tarn::host {
namespace {

struct IdleLink final : platform::HostLink {
  void OnFrame(const platform::Picture&, bool) override {}
  void OnInputWait() override {}
};

// F1 clicks HELP! where the pointer can reach it and puts the pointer back; where a box holds
// the pointer, or no pointer is shown, it stays a key.
TEST(SideButtonKeys, ClickWhereTheButtonIsReachableAndPutThePointerBack) {
  IdleLink link;
  platform::Machine pc(link, {});
  pc.mouse.Reset();
  pc.mouse.HostMoveTo(100, 50);

  PressHostKey(platform::Key::kF1, {}, pc);  // pointer hidden: a key
  EXPECT_EQ(pc.mouse.PressInfo(0).count, 0);
  EXPECT_TRUE(pc.keyboard.CheckKey());
  pc.keyboard.ReadKey();

  pc.mouse.ShowPointer();
  PressHostKey(platform::Key::kF1, {}, pc);
  const platform::MouseButtonInfo press = pc.mouse.PressInfo(0);
  EXPECT_EQ(press.count, 1);
  EXPECT_EQ(press.x / 8, kHelpButtonCell.column);
  EXPECT_EQ(press.y / 8, kHelpButtonCell.row);
  EXPECT_EQ(pc.mouse.ReleaseInfo(0).count, 1);
  EXPECT_EQ(pc.mouse.x(), 96);  // back where the host had it, to the cell
  EXPECT_EQ(pc.mouse.y(), 48);
  EXPECT_FALSE(pc.keyboard.CheckKey());

  pc.mouse.SetHorizontalRange(1, 1);  // as a box holds it
  pc.mouse.SetVerticalRange(1, 1);
  PressHostKey(platform::Key::kF1, {}, pc);
  EXPECT_EQ(pc.mouse.PressInfo(0).count, 0);
  EXPECT_TRUE(pc.keyboard.CheckKey());
}

}  // namespace
}  // namespace tarn::host
