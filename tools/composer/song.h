// Writing a module the way a tracker musician thinks: bars of 16 rows, one token a row.
//
// Tokens: "." nothing new (a held note goes on), "x" cut (volume 0), "_" fade a step,
// a pitch such as "A4" or "C#5" (optionally ":vol" 0..64), chord degrees for the bass
// ("R" root, "3", "5", "7", "O" octave above, "F" fifth below, "L" a whole tone below to
// slide up from), "S" the bar's chord on a
// chord track, and drum letters on a drum track. Any of them but "x" and "_" may end in an
// effect column as a tracker shows it, "/" and three hex digits: "A4/340" slides to A4,
// "./037" arpeggiates the held note, "s/E93" retriggers the snare.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "mod_writer.h"

namespace composer {

struct Chord {
  int root = 0;         // pitch class, C = 0
  std::string quality;  // "", "m", "7", "maj7", "m7"
};
Chord ParseChord(std::string_view symbol);

// A tonal instrument: its sample and the musical octave that its C-2 sounds in.
struct Voice {
  int sample = 0;
  int base_octave = 4;
  int low_midi = 0;          // chord-relative notes are placed from here up (bass, chords)
  std::uint8_t fade = 0x03;  // volume slide of "_"
  std::uint8_t vibrato = 0;  // 4xy on held notes, 0 none
  int vibrato_delay = 3;     // rows into a note before vibrato starts
};

class Song {
 public:
  Song(std::string title, int patterns);

  int AddSample(Sample sample);  // its number, 1..31
  void SetChordSample(const std::string& quality, int sample) { chord_samples_[quality] = sample; }
  void SetDrum(char letter, int sample) { drums_[letter] = sample; }

  // `bars` strings of 16 tokens from bar `first_bar` of pattern `p`; chords per bar.
  void Track(int p, int channel, const Voice& voice, const std::vector<std::string>& bars,
             const std::vector<std::string>& chords = {}, int first_bar = 0);
  void DrumTrack(int p, int channel, const std::vector<std::string>& bars, int first_bar = 0);
  // How a held chord breathes in a bar: it starts at `start_volume`, swells by the effect
  // `swell` (an effect column such as 0xEA4) on rows 1..rise and falls by `fall` on every
  // second row from `fall_from`.
  struct Breath {
    std::uint8_t start_volume = 16;
    std::uint16_t swell = 0xA10;
    int rise = 2;
    std::uint16_t fall = 0xA01;
    int fall_from = 10;
  };
  // A chord a bar ("-": the one before goes on).
  void PadBars(int p, int channel, const Voice& voice, const std::vector<std::string>& chords,
               const Breath& breath);
  void Effect(int p, int row, int channel, std::uint8_t effect, std::uint8_t param);
  // Speed and BPM on the first free channels of a row.
  void Tempo(int p, int row, int speed, int bpm);
  // An effect of the whole song (a break, a jump) on the first free channel of a row.
  void Global(int p, int row, std::uint16_t column);

  void Order(std::vector<std::uint8_t> orders) { module_.orders = std::move(orders); }
  // Lengthens (with silence) or shortens the one-shot `sample` so that the file is `bytes` long.
  void FitFileSize(std::size_t bytes, int sample);
  const Module& module() const { return module_; }

 private:
  Cell& At(int p, int row, int channel);
  int NoteIndex(const Voice& voice, int midi) const;
  int ChordMidi(const Voice& voice, const Chord& chord, char degree) const;

  Module module_;
  std::map<std::string, int> chord_samples_;
  std::map<char, int> drums_;
};

}  // namespace composer
