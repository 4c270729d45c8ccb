// A fresh PC per test with the program bound to it, the scripted host feeding keys whenever the
// program waits for input, and helpers that place the viewer on a document or a logo.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "view/context.h"

namespace tarn::testing {

struct Press {
  platform::Key key;
  platform::KeyModifiers mods{};
};

inline Press Shift(platform::Key key) {
  platform::KeyModifiers mods;
  mods.shift = true;
  return {key, mods};
}

class ViewTest : public ::testing::Test {
 protected:
  ViewTest() : dir_("view"), pc(host, Options(dir_)) {
    host.pc = &pc;
    program::BindView(pc);
  }

  static std::int32_t OffsetOf(content::ByteView item) {
    return static_cast<std::int32_t>(item.data() - program::ContentBase());
  }

  // As the driver hands over document `menu_item`, with the view `row` rows in.
  void OpenDocument(int menu_item, int row = 0) {
    const content::PageEntry* page = program::Content().FindPage(menu_item);
    ASSERT_NE(page, nullptr);
    auto& v = program::viewState;
    v.first = OffsetOf(program::Content().PageBlock()) + static_cast<std::int32_t>(page->firstByte);
    v.last = v.first + 80 * page->scrollLimit;
    v.top = v.first + 80 * row;
    v.logoMode = 0;
    v.smoothScroll = 1;
  }

  // As the driver hands over logo `index` of the LogoStore.
  void OpenLogo(int index) {
    auto& v = program::viewState;
    v.first = OffsetOf(program::Content().LogoStore());
    v.last = v.first + 218000;
    v.top = v.first + 2000 * index;
    v.saveName =
        static_cast<std::uint32_t>(OffsetOf(program::Content().SaveNameTable()) + 16 * index);
    v.logoMode = 1;
    v.smoothScroll = 0;
  }

  int TopRow() const { return (program::viewState.top - program::viewState.first) / 80; }

  // Runs `action` with `keys` as the script, each key typed once the one before is read; false
  // when it waited for more keys than that.
  bool RunWithKeys(std::vector<Press> keys, const std::function<void()>& action) {
    host.steps.clear();
    keys_fed = 0;
    feed_frames.clear();
    for (const Press& p : keys) {
      host.steps.push_back([this, p] {
        feed_frames.push_back(host.frames);
        pc.keyboard.PressKey(p.key, p.mods);
        ++keys_fed;
      });
    }
    try {
      action();
    } catch (const OutOfInput&) {
      return false;
    }
    return true;
  }

  // Whether the 26 rows at `offset` hold the content from `top` as the viewer draws it.
  ::testing::AssertionResult AreaShows(std::uint32_t offset, std::int32_t top) const {
    const std::uint8_t* memory = pc.vga.memory().data() + offset;
    const std::uint8_t* source = program::ContentBase() + top;
    for (int i = 0; i < 2080; ++i) {
      std::uint8_t ch = source[i];
      if (ch == 0x0A || ch == 0x0D) ch = 0x20;
      if (memory[2 * i] != ch || memory[2 * i + 1] != 0x07) {
        return ::testing::AssertionFailure()
               << "cell " << i << " holds " << int{memory[2 * i]} << "/" << int{memory[2 * i + 1]}
               << ", want " << int{ch} << "/7";
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Row `row` of the screen at `offset` as text: blanks (NUL) as spaces, trailing blanks cut.
  std::string RowText(std::uint32_t offset, int row) const {
    std::string text;
    for (int c = 0; c < 80; ++c) {
      const std::uint8_t ch =
          pc.vga
              .memory()[offset + 160u * static_cast<unsigned>(row) + 2u * static_cast<unsigned>(c)];
      text += ch == 0 ? ' ' : static_cast<char>(ch);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  std::filesystem::path dir() const { return dir_.path(); }

  std::size_t keys_fed = 0;      // keys fed so far
  std::vector<int> feed_frames;  // the frame count when each key was fed

 private:
  static platform::MachineOptions Options(const std::filesystem::path& dir) {
    platform::MachineOptions o;
    o.current_dir = dir;
    return o;
  }

  TempDir dir_;

 protected:
  ScriptedHost host;
  platform::Machine pc;
};

}  // namespace tarn::testing
