#include "host/terminal/key_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::host {
namespace {

using platform::Key;

constexpr std::int64_t kLater = TerminalInputParser::kEscTimeout_ns + 1;

struct Mods {
  bool shift = false, ctrl = false, alt = false;
};

KeyEvent K(Key key, Mods m = {}) {
  KeyEvent e;
  e.key = key;
  e.mods.shift = m.shift;
  e.mods.ctrl = m.ctrl;
  e.mods.alt = m.alt;
  return e;
}

std::string Describe(const InputEvent& e) {
  if (const auto* k = std::get_if<KeyEvent>(&e)) {
    return std::string(platform::KeyName(k->key)) + (k->mods.shift ? "+S" : "") +
           (k->mods.ctrl ? "+C" : "") + (k->mods.alt ? "+A" : "");
  }
  const auto& m = std::get<MouseEvent>(e);
  static constexpr const char* kKinds[] = {"move", "press", "release", "wheel up", "wheel down"};
  return std::string(kKinds[static_cast<int>(m.kind)]) + " b" + std::to_string(m.button) + " " +
         std::to_string(m.column) + "," + std::to_string(m.row);
}

std::string Describe(const std::vector<InputEvent>& events) {
  std::string s;
  for (const auto& e : events) s += (s.empty() ? "" : " ") + Describe(e);
  return s;
}

// Everything the bytes stand for, a lone ESC at the end included (its timeout passed).
std::vector<InputEvent> ParseAll(std::string_view bytes) {
  TerminalInputParser p;
  std::vector<InputEvent> out;
  p.Feed(bytes, 0, out);
  p.Poll(kLater, out);
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<InputEvent> want;
};

TEST(TerminalKeys, ByteSequencesGiveKeysAndModifiers) {
  const std::vector<Case> cases = {
      // Printable characters through the US layout.
      {"small letter", "s", {K(Key::kS)}},
      {"capital", "S", {K(Key::kS, {.shift = true})}},
      {"digit", "7", {K(Key::k7)}},
      {"shifted digit", "!", {K(Key::k1, {.shift = true})}},
      {"symbols",
       "-_[{'\"",
       {K(Key::kMinus), K(Key::kMinus, {.shift = true}), K(Key::kLeftBracket),
        K(Key::kLeftBracket, {.shift = true}), K(Key::kApostrophe),
        K(Key::kApostrophe, {.shift = true})}},
      {"more symbols",
       "`~\\|/?",
       {K(Key::kGrave), K(Key::kGrave, {.shift = true}), K(Key::kBackslash),
        K(Key::kBackslash, {.shift = true}), K(Key::kSlash), K(Key::kSlash, {.shift = true})}},
      {"space", " ", {K(Key::kSpace)}},
      // Control bytes.
      {"enter", "\r", {K(Key::kEnter)}},
      {"tab", "\t", {K(Key::kTab)}},
      {"backspace DEL", "\x7f", {K(Key::kBackspace)}},
      {"backspace BS", "\b", {K(Key::kBackspace)}},
      {"ctrl+c stays a key", "\x03", {K(Key::kC, {.ctrl = true})}},
      {"ctrl+a and ctrl+z", "\x01\x1a", {K(Key::kA, {.ctrl = true}), K(Key::kZ, {.ctrl = true})}},
      {"ctrl+j", "\n", {K(Key::kJ, {.ctrl = true})}},
      {"ctrl+backslash", "\x1c", {K(Key::kBackslash, {.ctrl = true})}},
      // Esc alone and doubled.
      {"lone esc", "\x1b", {K(Key::kEsc)}},
      {"esc twice", "\x1b\x1b", {K(Key::kEsc), K(Key::kEsc)}},
      {"esc then up", "\x1b\x1b[A", {K(Key::kEsc), K(Key::kUp)}},
      // Alt as an ESC prefix.
      {"alt+x", "\x1bx", {K(Key::kX, {.alt = true})}},
      {"alt+X", "\x1bX", {K(Key::kX, {.shift = true, .alt = true})}},
      {"alt+enter", "\x1b\r", {K(Key::kEnter, {.alt = true})}},
      {"ctrl+alt+d", "\x1b\x04", {K(Key::kD, {.ctrl = true, .alt = true})}},
      {"alt+[ alone", "\x1b[", {K(Key::kLeftBracket, {.alt = true})}},
      // Cursor keys, normal and application mode, with modifiers.
      {"arrows",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {K(Key::kUp), K(Key::kDown), K(Key::kRight), K(Key::kLeft)}},
      {"application arrows", "\x1bOA\x1bOD", {K(Key::kUp), K(Key::kLeft)}},
      {"ctrl+up", "\x1b[1;5A", {K(Key::kUp, {.ctrl = true})}},
      {"shift+alt+down", "\x1b[1;4B", {K(Key::kDown, {.shift = true, .alt = true})}},
      {"meta counts as alt", "\x1b[1;9C", {K(Key::kRight, {.alt = true})}},
      {"rxvt shift+up", "\x1b[a", {K(Key::kUp, {.shift = true})}},
      {"home end xterm", "\x1b[H\x1b[F", {K(Key::kHome), K(Key::kEnd)}},
      {"home end ss3", "\x1bOH\x1bOF", {K(Key::kHome), K(Key::kEnd)}},
      {"home end vt220", "\x1b[1~\x1b[4~", {K(Key::kHome), K(Key::kEnd)}},
      {"home end rxvt", "\x1b[7~\x1b[8~", {K(Key::kHome), K(Key::kEnd)}},
      {"ins del pgup pgdn",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {K(Key::kInsert), K(Key::kDelete), K(Key::kPageUp), K(Key::kPageDown)}},
      {"ctrl+pgdn", "\x1b[6;5~", {K(Key::kPageDown, {.ctrl = true})}},
      {"rxvt ctrl+del", "\x1b[3^", {K(Key::kDelete, {.ctrl = true})}},
      {"rxvt shift+ins", "\x1b[2$", {K(Key::kInsert, {.shift = true})}},
      {"shift+tab", "\x1b[Z", {K(Key::kTab, {.shift = true})}},
      // Function keys: xterm, VT220 and the linux console.
      {"F1-F4 ss3",
       "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {K(Key::kF1), K(Key::kF2), K(Key::kF3), K(Key::kF4)}},
      {"F1-F4 vt220",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
       {K(Key::kF1), K(Key::kF2), K(Key::kF3), K(Key::kF4)}},
      {"F1-F5 linux",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {K(Key::kF1), K(Key::kF2), K(Key::kF3), K(Key::kF4), K(Key::kF5)}},
      {"F5-F12",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {K(Key::kF5), K(Key::kF6), K(Key::kF7), K(Key::kF8), K(Key::kF9), K(Key::kF10), K(Key::kF11),
        K(Key::kF12)}},
      {"ctrl+F1 xterm", "\x1b[1;5P", {K(Key::kF1, {.ctrl = true})}},
      {"shift+F12", "\x1b[24;2~", {K(Key::kF12, {.shift = true})}},
      // Other encodings of modified keys.
      {"kitty ctrl+c", "\x1b[99;5u", {K(Key::kC, {.ctrl = true})}},
      {"kitty esc", "\x1b[27u", {K(Key::kEsc)}},
      {"modifyOtherKeys ctrl+enter", "\x1b[27;5;13~", {K(Key::kEnter, {.ctrl = true})}},
      // Things that are no key: unknown sequences, focus reports, characters a US board lacks.
      {"unknown sequence", "\x1b[200~x", {K(Key::kX)}},
      {"focus in", "\x1b[I", {}},
      {"polish letter", "\xc4\x85q", {K(Key::kQ)}},
      {"a control byte cuts an ss3 sequence short",
       "\x1bO\x1b[A\x1bO5\r",
       {K(Key::kUp), K(Key::kEnter)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(ParseAll(c.bytes)), Describe(c.want)) << c.name;
  }
}

TEST(TerminalKeys, MouseReportsGiveCellsAndDriverButtons) {
  auto move = [](int col, int row) { return MouseEvent{MouseEvent::Kind::kMove, -1, col, row}; };
  auto press = [](int b, int col, int row) {
    return MouseEvent{MouseEvent::Kind::kPress, b, col, row};
  };
  auto release = [](int b, int col, int row) {
    return MouseEvent{MouseEvent::Kind::kRelease, b, col, row};
  };
  const std::vector<Case> cases = {
      {"sgr left click", "\x1b[<0;75;23M\x1b[<0;75;23m", {press(0, 74, 22), release(0, 74, 22)}},
      {"sgr right is driver 1, middle 2",
       "\x1b[<2;1;1M\x1b[<1;2;1M",
       {press(1, 0, 0), press(2, 1, 0)}},
      {"sgr motion with and without a button",
       "\x1b[<35;10;5M\x1b[<32;11;5M",
       {move(9, 4), move(10, 4)}},
      {"sgr with ctrl held", "\x1b[<16;3;4M", {press(0, 2, 3)}},
      {"the wheel's notches, up and down; sideways and wheel releases dropped",
       "\x1b[<64;3;4M\x1b[<65;3;4M\x1b[<66;3;4M\x1b[<67;3;4M\x1b[<64;3;4m\x1b[M\x60\x23\x24",
       {MouseEvent{MouseEvent::Kind::kWheelUp, -1, 2, 3},
        MouseEvent{MouseEvent::Kind::kWheelDown, -1, 2, 3},
        MouseEvent{MouseEvent::Kind::kWheelUp, -1, 2, 3}}},
      {"x10 press and release",
       "\x1b[M\x20\x2a\x25\x1b[M\x23\x2a\x25",
       {press(0, 9, 4), release(0, 9, 4)}},
      {"urxvt", "\x1b[32;10;5M", {press(0, 9, 4)}},
      {"cells below 1 are the nearest cell",
       std::string("\x1b[M\x20\x20\x00\x1b[<0;0;0m", 15),
       {press(0, 0, 0), release(0, 0, 0)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(ParseAll(c.bytes)), Describe(c.want)) << c.name;
  }
}

TEST(TerminalKeys, SequencesSplitAcrossReadsAreJoined) {
  // Every split point of a stream with escape sequences, UTF-8 and a mouse report.
  const std::string stream =
      "\x1b[1;5A"
      "a"
      "\x1b[<0;5;6M"
      "\xc5\x82"
      "\x1bOP"
      "\x1b[6~";
  const std::string want = Describe(ParseAll(stream));
  EXPECT_EQ(want, "Up+C A press b0 4,5 F1 PgDn");
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    TerminalInputParser p;
    std::vector<InputEvent> out;
    p.Feed(std::string_view(stream).substr(0, cut), 0, out);
    p.Feed(std::string_view(stream).substr(cut), 1000, out);
    EXPECT_EQ(Describe(out), want) << "cut at " << cut;
    EXPECT_FALSE(p.pending());
  }
}

TEST(TerminalKeys, LoneEscWaitsForItsTimeout) {
  TerminalInputParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1b", 1'000'000, out);
  p.Poll(1'000'000 + TerminalInputParser::kEscTimeout_ns - 1, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(p.pending());
  p.Poll(1'000'000 + TerminalInputParser::kEscTimeout_ns, out);
  EXPECT_EQ(Describe(out), "Esc");
  EXPECT_FALSE(p.pending());

  // A torn sequence is dropped once its time is up, and what follows parses normally.
  out.clear();
  p.Feed("\x1b[1;", 0, out);
  p.Poll(kLater, out);
  p.Feed("x", kLater, out);
  EXPECT_EQ(Describe(out), "X");
}

TEST(TerminalKeys, GarbageNeverGrowsWithoutBound) {
  for (const char* introducer : {"\x1b[", "\x1bO"}) {
    TerminalInputParser p;
    std::vector<InputEvent> out;
    p.Feed(introducer + std::string(1000, '1'), 0, out);
    EXPECT_FALSE(p.pending()) << introducer + 1;
    p.Feed("q", 0, out);
    EXPECT_EQ(Describe(out), "Q") << introducer + 1;
  }
}

TEST(TerminalKeys, AnOverlongSequenceIsDroppedTheSameWayHoweverItIsSplit) {
  // Its bytes go up to the one that ends it, which counts on its own; then parsing goes on.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x1b[" + std::string(100, '1') + "~q", "`+S Q"},
      {"\x1b[" + std::string(63, ';') + "Aq", "A+S Q"},
      {"\x1bO" + std::string(100, '5') + "Pq", "P+S Q"},
      // "$" ends an rxvt key, so it ends the dropping too.
      {"\x1b[" + std::string(100, '2') + "$q", "4+S Q"},
  };
  for (const auto& [stream, want] : cases) {
    EXPECT_EQ(Describe(ParseAll(stream)), want);
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
      TerminalInputParser p;
      std::vector<InputEvent> out;
      p.Feed(std::string_view(stream).substr(0, cut), 0, out);
      p.Feed(std::string_view(stream).substr(cut), 0, out);
      p.Poll(kLater, out);
      ASSERT_EQ(Describe(out), want) << "cut at " << cut;
    }
  }
}

TEST(TerminalKeys, APauseEndsTheDroppingOfAnOverlongSequence) {
  TerminalInputParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1b[" + std::string(100, '1'), 0, out);
  p.Poll(kLater, out);
  p.Feed("12q", kLater, out);
  EXPECT_EQ(Describe(out), "1 2 Q");
}

// The terminal's answers to queries (device attributes, cursor position, modes) come on the same
// stream as keys; none of them is a key. A modified F3 (CSI 1;m R) still is.
TEST(TerminalKeys, AnswersOfTheTerminalAreNoKeys) {
  const std::vector<Case> cases = {
      {"primary device attributes", "\x1b[?62;22cq", {K(Key::kQ)}},
      {"secondary device attributes", "\x1b[>41;380;0cq", {K(Key::kQ)}},
      {"tertiary marker", "\x1b[=1;2cq", {K(Key::kQ)}},
      {"attributes without a marker", "\x1b[62;22c", {}},
      {"cursor position", "\x1b[30;100Rq", {K(Key::kQ)}},
      {"cursor position, one number", "\x1b[7R", {}},
      {"private mode report", "\x1b[?1049;1$y", {}},
      {"private cursor position", "\x1b[?30;100;1R", {}},
      {"shift+F3 is a key", "\x1b[1;2R", {K(Key::kF3, {.shift = true})}},
      {"rxvt shift+right is a key", "\x1b[c", {K(Key::kRight, {.shift = true})}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(ParseAll(c.bytes)), Describe(c.want)) << c.name;
  }
}

}  // namespace
}  // namespace tarn::host
