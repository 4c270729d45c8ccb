// The video BIOS, keyboard BIOS, DOS input and mouse driver as the program relies on them.
#include <gtest/gtest.h>

#include "pc_fixture.h"
#include "platform/bios/builtin_font.h"
#include "platform/bios/keys.h"

namespace tarn::testing {
namespace {

using platform::Key;
using platform::KeyModifiers;
using platform::Keystroke;
namespace crtc = platform::crtc;

TEST(BuiltinFont, OnlyNulSpaceAndFFAreBlank) {
  auto font = platform::BuiltinFont();
  for (int c = 0; c < 256; ++c) {
    bool blank = true;
    for (int s = 0; s < 16; ++s) blank = blank && font[c * 16 + s] == 0;
    EXPECT_EQ(blank, c == 0x00 || c == 0x20 || c == 0xFF) << "glyph " << c;
  }
}

class BiosTest : public PcTest {};

TEST_F(BiosTest, ModeSetRestoresEverythingTheProgramChanged) {
  auto mem = pc.vga.memory();
  mem[5000] = 0x78;
  pc.vga.SetCrtcRegister(crtc::kStartHigh, 0x07);
  pc.vga.SetCrtcRegister(crtc::kPresetRowScan, 4);
  pc.vga.SetCrtcRegister(crtc::kLineCompare, 0x8F);
  pc.vga.Out8(platform::vga_port::kDacWriteIndex, 2);
  for (int v : {0, 63, 0}) pc.vga.Out8(platform::vga_port::kDacData, static_cast<std::uint8_t>(v));
  std::vector<std::uint8_t> font(4096, 0x55);
  pc.video.LoadUserFont(font, 256, 0, 0, 16);
  pc.video.SetCursorShape(0x20, 0);

  pc.video.SetMode3();
  for (std::size_t i = 0; i < mem.size(); i += 2) {
    ASSERT_EQ(mem[i], 0x20);
    ASSERT_EQ(mem[i + 1], 0x07);
  }
  EXPECT_EQ(pc.vga.start_address(), 0);
  EXPECT_EQ(pc.vga.crtc(crtc::kPresetRowScan), 0);
  EXPECT_EQ(pc.vga.line_compare(), 0x3FF);
  EXPECT_EQ(pc.vga.dac(2), (platform::Vga::Rgb6{0, 42, 0}));
  EXPECT_TRUE(
      std::equal(pc.vga.font().begin(), pc.vga.font().end(), platform::BuiltinFont().begin()));
  EXPECT_EQ(pc.vga.crtc(crtc::kCursorStart), 0x0D);  // the cursor shows again
  EXPECT_EQ(pc.vga.crtc(crtc::kCursorEnd), 0x0E);
}

TEST_F(BiosTest, CursorShapeBitFiveHidesTheCursor) {
  pc.video.SetCursorShape(0x20, 0x00);
  EXPECT_TRUE(pc.vga.crtc(crtc::kCursorStart) & 0x20);
}

TEST_F(BiosTest, UserFontTakesEffectAtOnceAndKeepsTheScreen) {
  pc.vga.memory()[0] = 'A';
  std::vector<std::uint8_t> font(platform::BuiltinFont().begin(), platform::BuiltinFont().end());
  for (int s = 0; s < 16; ++s) font['A' * 16 + s] = 0xFF;
  pc.video.LoadUserFont(font, 256, 0, 0, 16);
  EXPECT_EQ(pc.vga.memory()[0], 'A');
  EXPECT_EQ(pc.vga.font()['A' * 16 + 3], 0xFF);
  NextRetrace();
  NextRetrace();
  EXPECT_EQ(pc.vga.picture().pixels[7], 0xAAAAAAu);
}

TEST_F(BiosTest, TeletypeWritesAtTheCursorAndKeepsAttributes) {
  pc.video.Teletype("ab\r\nc");
  auto mem = pc.vga.memory();
  EXPECT_EQ(mem[0], 'a');
  EXPECT_EQ(mem[2], 'b');
  EXPECT_EQ(mem[160], 'c');
  EXPECT_EQ(mem[161], 0x07);
  EXPECT_EQ(pc.video.cursor_row(), 1);
  EXPECT_EQ(pc.video.cursor_column(), 1);
}

struct KeyCase {
  Key key;
  KeyModifiers mods;
  std::optional<std::uint16_t> standard;  // what function 00h returns; nullopt: discarded
  std::uint16_t extended;                 // what function 10h returns
};

KeyModifiers Shift() {
  return {.shift = true};
}
KeyModifiers Ctrl() {
  return {.ctrl = true};
}
KeyModifiers Alt() {
  return {.alt = true};
}
KeyModifiers NumLock() {
  return {.num_lock = true};
}
KeyModifiers Caps() {
  return {.caps_lock = true};
}

TEST(KeyTranslation, FollowsTheBiosTable) {
  const KeyCase cases[] = {
      {Key::kEsc, {}, 0x011B, 0x011B},
      {Key::kEsc, Alt(), std::nullopt, 0x0100},
      {Key::k2, Ctrl(), 0x0300, 0x0300},
      {Key::k6, Ctrl(), 0x071E, 0x071E},
      {Key::k1, Alt(), 0x7800, 0x7800},
      {Key::kBackspace, Ctrl(), 0x0E7F, 0x0E7F},
      {Key::kTab, Shift(), 0x0F00, 0x0F00},
      {Key::kTab, Ctrl(), std::nullopt, 0x9400},
      {Key::kEnter, {}, 0x1C0D, 0x1C0D},
      {Key::kEnter, Ctrl(), 0x1C0A, 0x1C0A},
      {Key::kLeftBracket, Ctrl(), 0x1A1B, 0x1A1B},
      {Key::kSpace, Alt(), 0x3920, 0x3920},
      {Key::kS, {}, 0x1F73, 0x1F73},
      {Key::kS, Shift(), 0x1F53, 0x1F53},
      {Key::kS, Caps(), 0x1F53, 0x1F53},
      {Key::kS, {.shift = true, .caps_lock = true}, 0x1F73, 0x1F73},
      {Key::kM, Ctrl(), 0x320D, 0x320D},
      {Key::kH, Ctrl(), 0x2308, 0x2308},
      {Key::kX, Alt(), 0x2D00, 0x2D00},
      {Key::kF1, {}, 0x3B00, 0x3B00},
      {Key::kF10, Shift(), 0x5D00, 0x5D00},
      {Key::kF3, Ctrl(), 0x6000, 0x6000},
      {Key::kF10, Alt(), 0x7100, 0x7100},
      {Key::kF11, {}, std::nullopt, 0x8500},
      {Key::kF12, Alt(), std::nullopt, 0x8C00},
      {Key::kKp8, {}, 0x4800, 0x4800},
      {Key::kKp8, NumLock(), 0x4838, 0x4838},
      {Key::kKp8, {.shift = true, .num_lock = true}, 0x4800, 0x4800},
      {Key::kKp2, Shift(), 0x5032, 0x5032},
      {Key::kKp5, {}, std::nullopt, 0x4C00},
      {Key::kKp8, Ctrl(), std::nullopt, 0x8D00},
      {Key::kKp9, Ctrl(), 0x8400, 0x8400},
      {Key::kKpPeriod, {}, 0x5300, 0x5300},
      {Key::kKpPlus, {}, 0x4E2B, 0x4E2B},
      {Key::kKpMinus, Ctrl(), std::nullopt, 0x8E00},
      {Key::kKpEnter, {}, 0x1C0D, 0xE00D},
      {Key::kKpDivide, {}, 0x352F, 0xE02F},
      {Key::kKpEnter, Alt(), std::nullopt, 0xA600},
      {Key::kUp, {}, 0x4800, 0x48E0},
      {Key::kUp, NumLock(), 0x4800, 0x48E0},
      {Key::kPageDown, Shift(), 0x5100, 0x51E0},
      {Key::kHome, Ctrl(), 0x7700, 0x77E0},
      {Key::kDown, Ctrl(), std::nullopt, 0x91E0},
      {Key::kDelete, Alt(), std::nullopt, 0xA300},
  };
  for (const auto& c : cases) {
    auto k = platform::TranslateKey(c.key, c.mods);
    ASSERT_TRUE(k.has_value()) << platform::KeyName(c.key);
    EXPECT_EQ(k->standard, c.standard) << platform::KeyName(c.key);
    EXPECT_EQ(k->extended, c.extended) << platform::KeyName(c.key);
  }
  EXPECT_FALSE(platform::TranslateKey(Key::k1, Ctrl()).has_value());
}

class KeyboardTest : public PcTest {};

TEST_F(KeyboardTest, BufferHoldsFifteenKeystrokesAndDropsTheRest) {
  for (int i = 0; i < 16; ++i) pc.keyboard.PressKey(Key::kA, {});
  EXPECT_EQ(pc.keyboard.contents().size(), 15u);
}

TEST_F(KeyboardTest, CheckAndReadSkipExtendedOnlyKeystrokes) {
  pc.keyboard.PressKey(Key::kF11, {});
  pc.keyboard.PressKey(Key::kDown, {});
  EXPECT_EQ(pc.keyboard.CheckKey(), 0x5000);
  EXPECT_EQ(pc.keyboard.contents().size(), 1u);  // F11 went
  EXPECT_EQ(pc.keyboard.ReadKey(), 0x5000);
  EXPECT_FALSE(pc.keyboard.CheckKey().has_value());
}

TEST_F(KeyboardTest, DosInputGivesExtendedKeysAsZeroThenScanCode) {
  pc.keyboard.PressKey(Key::kUp, {});
  pc.keyboard.PressKey(Key::kF11, {});
  pc.keyboard.PressKey(Key::kKpEnter, {});
  pc.keyboard.PressKey(Key::kS, Shift());
  // Every answer is in the buffer already: a read that has to wait lost a key or a scan code.
  host.max_input_waits = 0;
  const std::uint8_t expected[] = {0x00, 0x48, 0x00, 0x85, 0x0D, 'S'};
  for (std::uint8_t e : expected) EXPECT_EQ(pc.dos.ReadCharNoEcho(), e);
  // Nothing is left over: the next call waits for a new key.
  EXPECT_THROW(pc.dos.ReadCharNoEcho(), OutOfInput);
}

TEST_F(KeyboardTest, AltWithKeypadDigitsTypesACharacterCode) {
  pc.keyboard.PressKey(Key::kKp2, Alt());
  pc.keyboard.PressKey(Key::kKp5, Alt());
  pc.keyboard.PressKey(Key::kKp4, Alt());
  EXPECT_TRUE(pc.keyboard.empty());
  pc.keyboard.ReleaseAlt();
  EXPECT_EQ(pc.keyboard.ReadKey(), 0x00FE);
}

class MouseTest : public PcTest {};

TEST_F(MouseTest, CountsPressesAndReleasesUntilQueried) {
  EXPECT_TRUE(pc.mouse.Reset());
  EXPECT_EQ(pc.mouse.x(), 320);
  EXPECT_EQ(pc.mouse.y(), 100);
  EXPECT_FALSE(pc.mouse.pointer_shown());
  pc.mouse.HostMoveTo(21 * 8 + 5, 9 * 8 + 7);  // inside cell (21, 9)
  pc.mouse.HostButton(0, true);
  pc.mouse.HostButton(0, false);
  pc.mouse.HostButton(0, true);
  auto press = pc.mouse.PressInfo(0);
  EXPECT_EQ(press.count, 2);
  EXPECT_EQ(press.x, 168);
  EXPECT_EQ(press.y, 72);
  EXPECT_EQ(pc.mouse.PressInfo(0).count, 0);
  EXPECT_EQ(pc.mouse.ReleaseInfo(0).count, 1);
  EXPECT_EQ(pc.mouse.ReleaseInfo(0).count, 0);
}

TEST_F(MouseTest, ShowCountAndRanges) {
  pc.mouse.Reset();
  pc.mouse.ShowPointer();
  EXPECT_TRUE(pc.mouse.pointer_shown());
  pc.mouse.ShowPointer();  // never above 0
  pc.mouse.HidePointer();
  EXPECT_FALSE(pc.mouse.pointer_shown());
  pc.mouse.ShowPointer();
  pc.mouse.SetHorizontalRange(1, 1);
  pc.mouse.SetVerticalRange(1, 1);
  pc.mouse.HostMoveTo(600, 180);
  EXPECT_EQ(pc.mouse.x(), 1);
  EXPECT_EQ(pc.mouse.y(), 1);
  pc.mouse.HostButton(0, true);
  EXPECT_EQ(pc.mouse.PressInfo(0).x, 1);
  pc.mouse.SetHorizontalRange(632, 1);  // either order
  pc.mouse.SetVerticalRange(1, 192);
  pc.mouse.HostMoveTo(639, 199);
  EXPECT_EQ(pc.mouse.x(), 632);
  EXPECT_EQ(pc.mouse.y(), 192);
}

TEST_F(MouseTest, ResetClearsTheCountsAndGivesTheWholeGridBack) {
  pc.mouse.Reset();
  pc.mouse.ShowPointer();
  pc.mouse.HostMoveTo(80, 40);
  pc.mouse.HostButton(0, true);
  pc.mouse.HostButton(0, false);
  pc.mouse.HostButton(0, true);
  pc.mouse.SetHorizontalRange(1, 1);
  pc.mouse.SetVerticalRange(1, 1);

  pc.mouse.Reset();
  EXPECT_EQ(pc.mouse.PressInfo(0).count, 0);
  EXPECT_EQ(pc.mouse.ReleaseInfo(0).count, 0);
  EXPECT_EQ(pc.mouse.x(), 320);
  EXPECT_EQ(pc.mouse.y(), 100);
  EXPECT_FALSE(pc.mouse.pointer_shown());
  // Both corners of the grid are reachable again.
  pc.mouse.HostMoveTo(0, 0);
  EXPECT_EQ(pc.mouse.x(), 0);
  EXPECT_EQ(pc.mouse.y(), 0);
  pc.mouse.HostMoveTo(639, 199);
  EXPECT_EQ(pc.mouse.x(), 632);
  EXPECT_EQ(pc.mouse.y(), 192);
}

class NoMouseTest : public PcTest {
 protected:
  NoMouseTest() : PcTest(false) {}
};

TEST_F(NoMouseTest, EveryFunctionDoesNothing) {
  EXPECT_FALSE(pc.mouse.Reset());
  pc.mouse.ShowPointer();
  pc.mouse.HostMoveTo(10, 10);
  pc.mouse.HostButton(0, true);
  EXPECT_EQ(pc.mouse.PressInfo(0).count, 0);
  EXPECT_EQ(pc.mouse.ReleaseInfo(0).count, 0);
  EXPECT_FALSE(pc.vga.pointer_visible());
}

}  // namespace
}  // namespace tarn::testing
