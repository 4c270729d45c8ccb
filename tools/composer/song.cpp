#include "song.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace composer {
namespace {

std::vector<std::string> Tokens(const std::string& bar) {
  std::istringstream in(bar);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  if (tokens.size() != 16)
    throw std::runtime_error("bar of " + std::to_string(tokens.size()) + " rows: \"" + bar + "\"");
  return tokens;
}

int PitchClass(char letter) {
  switch (letter) {
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    case 'B':
      return 11;
  }
  throw std::runtime_error(std::string("not a note letter: ") + letter);
}

// "C#5" -> MIDI 73; returns false when the text is not a pitch.
bool ParsePitch(std::string_view text, int& midi) {
  if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return false;
  int pc = PitchClass(text[0]);
  std::size_t i = 1;
  if (text[i] == '#')
    ++pc, ++i;
  else if (text[i] == 'b')
    --pc, ++i;
  if (i + 1 != text.size() || text[i] < '0' || text[i] > '9') return false;
  midi = (text[i] - '0' + 1) * 12 + pc;
  return true;
}

// Splits "A4:40" into "A4" and 40 (-1 when no volume is given).
std::string_view SplitVolume(std::string_view token, int& volume) {
  volume = -1;
  std::size_t colon = token.find(':');
  if (colon == std::string_view::npos) return token;
  volume = std::stoi(std::string(token.substr(colon + 1)));
  if (volume < 0 || volume > 64) throw std::runtime_error("volume outside 0..64");
  return token.substr(0, colon);
}

// A row of a track: the note or letter, and its effect column (a ":vol" is a Cxx).
struct Token {
  std::string_view head;
  int effect = -1;  // -1: the column is empty
  std::uint8_t param = 0;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::runtime_error(std::string("not an upper-case hex digit: ") + c);
}

// "A4:40", "./E93", "C5/340".
Token ParseToken(std::string_view text) {
  Token token;
  const std::size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view column = text.substr(slash + 1);
    if (column.size() != 3)
      throw std::runtime_error("effect column of three digits: " + std::string(text));
    token.effect = HexDigit(column[0]);
    token.param = static_cast<std::uint8_t>(HexDigit(column[1]) * 16 + HexDigit(column[2]));
    text = text.substr(0, slash);
  }
  int volume;
  token.head = SplitVolume(text, volume);
  if (volume >= 0) {
    if (token.effect >= 0)
      throw std::runtime_error("a volume and an effect in one cell: " + std::string(text));
    token.effect = 0xC;
    token.param = static_cast<std::uint8_t>(volume);
  }
  return token;
}

// Puts the token's effect column into the cell; false when it has none.
bool WriteColumn(Song& song, int p, int row, int channel, const Token& token) {
  if (token.effect < 0) return false;
  song.Effect(p, row, channel, static_cast<std::uint8_t>(token.effect), token.param);
  return true;
}

}  // namespace

Chord ParseChord(std::string_view symbol) {
  Chord chord;
  chord.root = PitchClass(symbol.at(0));
  std::size_t i = 1;
  if (i < symbol.size() && symbol[i] == '#')
    chord.root += 1, ++i;
  else if (i < symbol.size() && symbol[i] == 'b')
    chord.root += 11, ++i;
  chord.root %= 12;
  chord.quality = std::string(symbol.substr(i));
  return chord;
}

Song::Song(std::string title, int patterns) {
  module_.title = std::move(title);
  module_.patterns.resize(static_cast<std::size_t>(patterns));
}

int Song::AddSample(Sample sample) {
  module_.samples.push_back(std::move(sample));
  if (module_.samples.size() > 31) throw std::runtime_error("more than 31 samples");
  return static_cast<int>(module_.samples.size());
}

Cell& Song::At(int p, int row, int channel) {
  return module_.patterns.at(static_cast<std::size_t>(p))
      .at(static_cast<std::size_t>(row))
      .at(static_cast<std::size_t>(channel));
}

void Song::Effect(int p, int row, int channel, std::uint8_t effect, std::uint8_t param) {
  Cell& cell = At(p, row, channel);
  if (cell.has_effect) throw std::runtime_error("two effects in one cell");
  cell.effect = effect;
  cell.param = param;
  cell.has_effect = true;
}

int Song::NoteIndex(const Voice& voice, int midi) const {
  // MOD C-2 (index 12) sounds at C of the voice's base octave.
  const int index = midi - (voice.base_octave + 1) * 12 + 12;
  if (index < 0 || index >= 36) {
    throw std::runtime_error("pitch " + std::to_string(midi) + " outside the voice's range");
  }
  return index;
}

int Song::ChordMidi(const Voice& voice, const Chord& chord, char degree) const {
  int root = voice.low_midi + ((chord.root - voice.low_midi) % 12 + 12) % 12;
  const bool minor = chord.quality == "m" || chord.quality == "m7";
  switch (degree) {
    case 'R':
    case 'S':
      return root;
    case '3':
      return root + (minor ? 3 : 4);
    case '5':
      return root + 7;
    case '7':
      return root + (chord.quality == "maj7" ? 11 : 10);
    case 'O':
      return root + 12;
    case 'F':
      return root - 5;
    case 'L':
      return root - 2;
  }
  throw std::runtime_error(std::string("unknown degree ") + degree);
}

void Song::Track(int p, int channel, const Voice& voice, const std::vector<std::string>& bars,
                 const std::vector<std::string>& chords, int first_bar) {
  int rows_held = -1;  // rows since the last note, -1 when nothing sounds
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const std::vector<std::string> tokens = Tokens(bars[b]);
    for (int r = 0; r < 16; ++r) {
      const int row = (first_bar + static_cast<int>(b)) * 16 + r;
      const Token token = ParseToken(tokens[static_cast<std::size_t>(r)]);
      const std::string_view head = token.head;
      Cell& cell = At(p, row, channel);
      int midi = 0;
      int sample = voice.sample;
      if (head == ".") {
        if (rows_held >= 0) ++rows_held;
        if (!WriteColumn(*this, p, row, channel, token) && rows_held >= voice.vibrato_delay &&
            voice.vibrato != 0) {
          Effect(p, row, channel, 0x4, voice.vibrato);
        }
        continue;
      }
      if (head == "x" || head == "_") {
        if (token.effect >= 0)
          throw std::runtime_error("a cut or a fade takes no effect of its own");
        if (head == "x") {
          Effect(p, row, channel, 0xC, 0);
          rows_held = -1;
        } else {
          Effect(p, row, channel, 0xA, voice.fade);
        }
        continue;
      }
      if (!ParsePitch(head, midi)) {
        if (head.size() != 1 || chords.empty())
          throw std::runtime_error("bad token " + std::string(head));
        const Chord chord = ParseChord(chords.at(b));
        midi = ChordMidi(voice, chord, head[0]);
        if (head[0] == 'S') {
          auto it = chord_samples_.find(chord.quality);
          if (it == chord_samples_.end())
            throw std::runtime_error("no sample for " + chord.quality);
          sample = it->second;
        }
      }
      cell.sample = static_cast<std::uint8_t>(sample);
      cell.period = NotePeriod(NoteIndex(voice, midi));
      WriteColumn(*this, p, row, channel, token);
      rows_held = 0;
    }
  }
}

void Song::DrumTrack(int p, int channel, const std::vector<std::string>& bars, int first_bar) {
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const std::vector<std::string> tokens = Tokens(bars[b]);
    for (int r = 0; r < 16; ++r) {
      const int row = (first_bar + static_cast<int>(b)) * 16 + r;
      const Token token = ParseToken(tokens[static_cast<std::size_t>(r)]);
      if (token.head != ".") {
        auto it = drums_.find(token.head.size() == 1 ? token.head[0] : '?');
        if (it == drums_.end()) throw std::runtime_error("unknown drum " + std::string(token.head));
        Cell& cell = At(p, row, channel);
        cell.sample = static_cast<std::uint8_t>(it->second);
        cell.period = NotePeriod(24);  // C-3: the rate the drums were made at
      }
      WriteColumn(*this, p, row, channel, token);
    }
  }
}

void Song::PadBars(int p, int channel, const Voice& voice, const std::vector<std::string>& chords,
                   const Breath& breath) {
  auto column = [&](int row, std::uint16_t effect) {
    Effect(p, row, channel, static_cast<std::uint8_t>(effect >> 8),
           static_cast<std::uint8_t>(effect & 0xFF));
  };
  for (std::size_t b = 0; b < chords.size(); ++b) {
    const int row = static_cast<int>(b) * 16;
    if (chords[b] == "-") continue;
    const Chord chord = ParseChord(chords[b]);
    auto it = chord_samples_.find(chord.quality);
    if (it == chord_samples_.end()) throw std::runtime_error("no sample for " + chord.quality);
    Cell& cell = At(p, row, channel);
    cell.sample = static_cast<std::uint8_t>(it->second);
    cell.period = NotePeriod(NoteIndex(voice, ChordMidi(voice, chord, 'S')));
    Effect(p, row, channel, 0xC, breath.start_volume);
    for (int r = 1; r <= breath.rise; ++r) column(row + r, breath.swell);
    for (int r = breath.fall_from; r < 16; r += 2) column(row + r, breath.fall);
  }
}

void Song::FitFileSize(std::size_t bytes, int sample) {
  const std::size_t now = WriteModule(module_).size();
  Sample& fitted = module_.samples.at(static_cast<std::size_t>(sample - 1));
  if (fitted.looped || (bytes - now) % 2 != 0 || now - fitted.data.size() + 64 > bytes)
    throw std::runtime_error("cannot fit the file to " + std::to_string(bytes) + " bytes");
  const std::size_t length = fitted.data.size() + bytes - now;
  const std::size_t kept = std::min(length, fitted.data.size());
  fitted.data.resize(length, 0);
  // A cut one-shot still dies away rather than stopping on its tail.
  const int fade = static_cast<int>(std::min<std::size_t>(kept, 2048));
  for (int i = 0; i < fade; ++i) {
    auto& v = fitted.data[kept - 1 - static_cast<std::size_t>(i)];
    v = static_cast<std::int8_t>(v * i / fade);
  }
}

void Song::Tempo(int p, int row, int speed, int bpm) {
  Global(p, row, static_cast<std::uint16_t>(0xF00 | speed));
  Global(p, row, static_cast<std::uint16_t>(0xF00 | bpm));
}

void Song::Global(int p, int row, std::uint16_t column) {
  for (int c = 0; c < kChannels; ++c) {
    if (At(p, row, c).has_effect) continue;
    Effect(p, row, c, static_cast<std::uint8_t>(column >> 8),
           static_cast<std::uint8_t>(column & 0xFF));
    return;
  }
  throw std::runtime_error("no free channel for a song effect");
}

}  // namespace composer
