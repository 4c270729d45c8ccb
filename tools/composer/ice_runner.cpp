// "Ice Runner": a staccato octave bass cut short by note cuts, off-beat chord stabs, a brassy
// lead that slides and dives, chip arpeggios in the break, a rock beat with rolls and toms.
// Intro, A, B, a two-pattern break that builds back up, A', B again, turnaround.
#include <cmath>
#include <numbers>

#include "song.h"
#include "synth.h"
#include "tunes.h"

namespace composer {

Module IceRunner() {
  enum Pat { kIntro1, kIntro2, kA1, kA2, kB1, kB2, kBreak1, kBreak2, kA3, kA4, kTurn, kCount };
  Song song("Ice Runner", kCount);
  std::vector<double> saw, pulse, soft_pulse, square;
  for (int h = 1; h <= 12; ++h) saw.push_back(1.0 / h * std::exp(-0.05 * h));
  for (int h = 1; h <= 7; ++h) square.push_back(h % 2 == 1 ? 1.0 / h : 0.0);
  for (int h = 1; h <= 12; ++h) {
    pulse.push_back(std::sin(std::numbers::pi * h * 0.2) / h);
    soft_pulse.push_back(std::sin(std::numbers::pi * h * 0.3) / h * std::exp(-0.25 * h));
  }
  const int bass = song.AddSample(SingleCycle("saw bass", 64, saw, 52));
  const int lead = song.AddSample(AttackTone("brass lead", 32, 32, pulse, soft_pulse, 0.0, 34));
  // Short enough to be played an octave up, so the arpeggios' top notes stay in the table.
  const int arp = song.AddSample(SingleCycle("square arp", 16, square, 24));
  const std::vector<double> stab_tone = {1, .55, .4, .3, .22, .16, .1};
  song.SetChordSample("",
                      song.AddSample(ChordLoop("stab major", 256, {4, 5, 6, 8}, stab_tone, 30)));
  song.SetChordSample(
      "m", song.AddSample(ChordLoop("stab minor", 640, {10, 12, 15, 20}, stab_tone, 30)));
  song.SetChordSample("7",
                      song.AddSample(ChordLoop("stab seventh", 256, {4, 5, 6, 7}, stab_tone, 30)));

  // Wir's kit: hard and bright, a clicking kick and a ringing snare.
  DrumShape kick{.seconds = 0.36,
                 .body = 1.0,
                 .body_hz = 48,
                 .body_sweep_hz = 190,
                 .sweep_s = 0.022,
                 .body_decay_s = 0.13,
                 .noise = 0.1,
                 .noise_decay_s = 0.01,
                 .click = 0.45,
                 .seed = 21};
  DrumShape snare{.seconds = 0.3,
                  .body = 0.6,
                  .body_hz = 228,
                  .body_sweep_hz = 60,
                  .sweep_s = 0.01,
                  .body_decay_s = 0.05,
                  .noise = 0.95,
                  .noise_decay_s = 0.085,
                  .noise_lowpass = 0.7,
                  .click = 0.2,
                  .seed = 22};
  DrumShape hat{.seconds = 0.08,
                .noise = 0.5,
                .noise_decay_s = 0.02,
                .noise_highpass = true,
                .metal = 0.7,
                .metal_hz = 3300,
                .metal_decay_s = 0.018,
                .seed = 23};
  DrumShape open_hat{.seconds = 0.4,
                     .noise = 0.5,
                     .noise_decay_s = 0.13,
                     .noise_highpass = true,
                     .metal = 0.7,
                     .metal_hz = 3300,
                     .metal_decay_s = 0.14,
                     .seed = 24};
  DrumShape crash{.seconds = 1.5,
                  .noise = 0.7,
                  .noise_decay_s = 0.5,
                  .noise_highpass = true,
                  .metal = 0.55,
                  .metal_hz = 520,
                  .metal_decay_s = 0.55,
                  .seed = 25};
  DrumShape tom{.seconds = 0.4,
                .body = 1.0,
                .body_hz = 105,
                .body_sweep_hz = 70,
                .sweep_s = 0.06,
                .body_decay_s = 0.16,
                .noise = 0.15,
                .noise_decay_s = 0.02,
                .seed = 26};
  song.SetDrum('k', song.AddSample(MakeDrum("kick", kick, 64)));
  song.SetDrum('s', song.AddSample(MakeDrum("snare", snare, 46)));
  song.SetDrum('h', song.AddSample(MakeDrum("hat", hat, 24)));
  song.SetDrum('o', song.AddSample(MakeDrum("open hat", open_hat, 22)));
  const int crash_sample = song.AddSample(MakeDrum("crash", crash, 32));
  song.SetDrum('c', crash_sample);
  song.SetDrum('t', song.AddSample(MakeDrum("tom", tom, 48)));
  song.AddSample({"Ice Runner", {}, 0, false});
  song.AddSample({"by Wir/VRL 1996", {}, 0, false});

  constexpr int kBass = 0, kDrums = 1, kStab = 2, kLead = 3;  // L R R L
  Voice bass_voice{bass, 3, 40};
  Voice lead_voice{lead, 4, 0, 0x04, 0x52, 6};
  Voice arp_voice{arp, 5};
  Voice stab_voice{0, 3, 55, 0x02};

  const std::vector<std::string> run = {"Em", "C", "G", "D"};
  const std::vector<std::string> run_to_five = {"Em", "C", "Am", "B7"};
  const std::vector<std::string> lift = {"C", "D", "Em", "Em"};
  const std::vector<std::string> lift_to_five = {"C", "D", "B7", "B7"};
  const std::vector<std::string> thaw = {"Am", "C", "Em", "D"};
  const std::vector<std::string> thaw_to_five = {"Am", "C", "D", "B7"};
  const std::vector<std::string> turn = {"Em", "C", "D", "B7"};

  // Staccato by note cuts (ECx) rather than by volume; the gallop's last note dives (2xx).
  const std::string drive = "R/EC4 . O/EC4 . R/EC4 . O/EC4 . R/EC4 . O/EC4 . R/EC4 . O/EC4 .";
  const std::string drive_kick = "R/EC4 . O/EC4 . R/EC4 . O/EC4 . R/EC4 . R/EC4 O/EC4 . R/EC4 5 x";
  const std::string gallop = "R/EC4 . R/EC4 O/EC4 . R/EC4 O/EC4 . R/EC4 . R/EC4 O/EC4 . R/EC4 5 x";
  const std::string dive = "R/EC4 . R/EC4 O/EC4 . R/EC4 O/EC4 . R/EC4 . R/EC4 O/EC4 . O ./208 x";
  const std::string held = "R . . . . . . . . . . . . . . .";
  const std::string rise = "R . . . . . . . . . ./102 ./102 ./102 ./102 ./102 x";
  const std::string off = ". . S/EC4 . . . S/EC4 . . . S/EC4 . . . S/EC4 .";
  const std::string push = "S/EC4 . . S/EC4 . . S/EC4 . . . S/EC4 . S/EC4 . . .";

  const std::vector<std::string> beat = {
      "c . h . s . h . k . k . s . h .", "k . h k s . h . k . h k s . o .",
      "k . h . s . h . k . k . s . h/ED3 .", "k . h . s . s/901 . k . s s/E93 s t ./201 t"};
  const std::vector<std::string> beat_on = {
      "k . h . s . h . k . k . s . h .", "k . h k s . h . k . h k s . o .",
      "k . h . s . h . k . k . s . h/ED3 .", "k . h k s . h . k . h k s . s/E93 s/901"};

  // Intro: the first bar (bass and hats) plays twice by a pattern loop, and the pattern breaks
  // after its third written bar, so it still lasts 64 rows.
  const std::vector<std::string> intro = {"Em", "C", "D"};
  song.Track(kIntro1, kBass, bass_voice, {drive, drive, drive_kick}, intro);
  song.DrumTrack(kIntro1, kDrums,
                 {"h . h . h . h . h . h . h . h ./E61", "h . h . h . h . h . h . h h/E92 h/E93 h",
                  "k . h . k . h . k . h . k . s/E93 s/E92"});
  song.Effect(kIntro1, 0, kDrums, 0xE, 0x60);
  song.Global(kIntro1, 47, 0xD00);
  song.Track(kIntro2, kBass, bass_voice, {drive, drive, drive, drive_kick}, run);
  song.Track(kIntro2, kStab, stab_voice, {off, off, off, push}, run);
  song.DrumTrack(kIntro2, kDrums, beat);

  // A: the theme, a repeated call that climbs to B and turns to the dominant. The lead slides
  // up to its high notes (3xx), slurs start past its attack (9xx), and phrase ends dive (2xx).
  song.Track(kA1, kBass, bass_voice, {drive, drive, drive, drive_kick}, run);
  song.Track(kA1, kStab, stab_voice, {off, off, off, push}, run);
  song.DrumTrack(kA1, kDrums, beat_on);
  song.Track(kA1, kLead, lead_voice,
             {"E5 . . x E5 x G5 . . x B5/340 . A5/902 . G5/902 .",
              "E5 . . x E5 x G5 . A5 . . . G5/902 . E5/902 .",
              "D5 . . x D5 x G5 . . x B5/340 . A5/902 . G5/902 .",
              "F#5 . . . . . . . A5/340 . . . F#5/902 . D5 ./204"});
  song.Track(kA2, kBass, bass_voice, {drive, drive, drive, gallop}, run_to_five);
  song.Track(kA2, kStab, stab_voice, {off, off, off, push}, run_to_five);
  song.DrumTrack(kA2, kDrums, beat);
  song.Track(kA2, kLead, lead_voice,
             {"E5 . . x E5 x G5 . . x B5/340 . A5/902 . G5/902 .",
              "G5 . . . E5/902 . . . C5 . E5/902 . G5/902 . A5/902 .",
              "A5 . . . . . G5/902 . E5 . . . C5 . E5/902 .",
              "D#5 . . . . . . . F#5/330 . . . B4 . ./204 x"});

  // B: long notes over a rising bass, the stabs pushing against the beat; the held notes
  // bend up a touch and back (fine slides) before they move on.
  song.Track(kB1, kBass, bass_voice, {gallop, gallop, drive, drive_kick}, lift);
  song.Track(kB1, kStab, stab_voice, {push, push, off, push}, lift);
  song.DrumTrack(kB1, kDrums, beat_on);
  song.Track(kB1, kLead, lead_voice,
             {"G5 . ./E12 ./E12 ./E22 ./E22 E5 . G5/902 . A5/330 . . . G5/902 .",
              "F#5 . ./E12 ./E12 ./E22 ./E22 D5 . F#5/902 . A5/330 . . . F#5/902 .",
              "G5 . F#5/902 . E5/902 . B4 . E5/330 . F#5/902 . G5/902 . A5/902 .",
              "B5 . . . . . . . . . A5/902 . G5/902 . F#5/902 ."});
  song.Track(kB2, kBass, bass_voice, {gallop, gallop, drive, dive}, lift_to_five);
  song.Track(kB2, kStab, stab_voice, {push, push, off, push}, lift_to_five);
  song.DrumTrack(kB2, kDrums, beat);
  song.Track(kB2, kLead, lead_voice,
             {"G5 . ./E12 ./E12 ./E22 ./E22 E5 . G5/902 . A5/330 . . . B5/330 .",
              "A5 . ./E12 ./E12 ./E22 ./E22 F#5 . A5/902 . B5/330 . . . A5/902 .",
              "F#5 . D#5/902 . B4/902 . D#5/902 . F#5/902 . A5/340 . . . F#5/902 .",
              "B5 . . . A5/902 . . . F#5/902 . . . D#5 ./108 ./108 x"});

  // Break: no kick, held chords that swell, and the chords run as arpeggios (0xy) that climb
  // through their inversions; the second half builds back up to a retriggered snare roll.
  const Song::Breath swell{12, 0xA30, 2, 0xA02, 8};
  song.PadBars(kBreak1, kStab, stab_voice, thaw, swell);
  song.Track(kBreak1, kBass, bass_voice, {held, held, held, held}, thaw);
  song.DrumTrack(kBreak1, kDrums,
                 {"c . . . o . . . h . . . o . . .", "h . . . o . . . h . . . o . . .",
                  "h . . . o . . . h . . . o . . .", "h . . . o . . . h . h . o/ED3 . t t/E93"});
  const std::vector<std::string> am_c = {
      "A4/037 ./037 ./037 ./037 C5/049 ./049 ./049 ./049 E5/058 ./058 ./058 ./058 A5/037 ./037 "
      "./037 ./037",
      "G4/059 ./059 ./059 ./059 C5/047 ./047 ./047 ./047 E5/038 ./038 ./038 ./038 G5/059 ./059 "
      "./059 ./059"};
  const std::string em =
      "G4/049 ./049 ./049 ./049 B4/058 ./058 ./058 ./058 E5/037 ./037 ./037 ./037 G5/049 ./049 "
      "./049 ./049";
  const std::string d =
      "F#4/038 ./038 ./038 ./038 A4/059 ./059 ./059 ./059 D5/047 ./047 ./047 ./047 F#5/038 ./038 "
      "./038 ./038";
  const std::string b7 =
      "B4/047 ./047 ./047 ./047 D#5/036 ./036 ./036 ./036 F#5/035 ./035 ./035 ./035 D#5/036 ./036 "
      "./036 x";
  song.Track(kBreak1, kLead, arp_voice, {am_c[0], am_c[1], em, d});
  song.PadBars(kBreak2, kStab, stab_voice, thaw_to_five, swell);
  song.Track(kBreak2, kBass, bass_voice, {held, rise, drive, gallop}, thaw_to_five);
  song.DrumTrack(kBreak2, kDrums,
                 {"h . . . o . . . h . . . o . . .", "h . . . o . . . h . h . o . t ./202",
                  "k . h . k . h . k . h . k . h .",
                  "s:24 . s:28 . s:32 . s:36 . s:40 s:44 s:48 s:52 s/E93 s/E93 s/E92 s/E92"});
  song.Track(kBreak2, kLead, arp_voice, {am_c[0], am_c[1], d, b7});

  // A': the theme with its answer moved up and a busier rhythm.
  song.Track(kA3, kBass, bass_voice, {drive, gallop, drive, gallop}, run);
  song.Track(kA3, kStab, stab_voice, {off, push, off, push}, run);
  song.DrumTrack(kA3, kDrums, beat_on);
  song.Track(kA3, kLead, lead_voice,
             {"E5 . G5/902 . B5/340 . . x B5 . A5/902 . G5/902 . E5/902 .",
              "E5 . . x C5 x E5 . G5/330 . . . A5/902 . G5/902 .",
              "D5 . G5/902 . B5/340 . . x B5 . A5/902 . G5/902 . D5/902 .",
              "F#5 . . . A5/330 . . . B5/902 . A5/902 . F#5/902 . D5 ./204"});
  song.Track(kA4, kBass, bass_voice, {drive, gallop, drive, dive}, run_to_five);
  song.Track(kA4, kStab, stab_voice, {off, push, off, push}, run_to_five);
  song.DrumTrack(kA4, kDrums, beat);
  song.Track(kA4, kLead, lead_voice,
             {"E5 . G5/902 . B5/340 . . x B5 . A5/902 . G5/902 . E5/902 .",
              "G5 . . . A5/330 . . . B5/330 . . . A5/902 . G5/902 .",
              "A5 . . . E5/902 . . . C5 . E5/902 . A5/340 . G5/902 .",
              "F#5 . . . D#5/902 . . . B4 . . . ./E12 ./E12 ./E12 x"});

  // Turnaround: the melody climbs an arpeggio per chord and stops on B7; the toms and a roll
  // lead back to the intro, and by the last row every channel is silent.
  song.Track(kTurn, kBass, bass_voice, {drive, drive, drive, dive}, turn);
  song.Track(kTurn, kStab, stab_voice, {off, off, off, push}, turn);
  song.DrumTrack(kTurn, kDrums,
                 {"c . h . s . h . k . k . s . h .", "k . h k s . h . k . h k s . o .",
                  "k . h . s . h . k . k . s . h/ED3 .",
                  "k . h . s . s/901 . t ./201 t ./201 s/E93 s/E92 s ./C00"});
  song.Track(
      kTurn, kLead, lead_voice,
      {"B4 . . . E5/902 . . . G5/902 . . . B5/902 . . .",
       "A5 . . . G5/902 . . . E5/902 . . . C5/902 . . .",
       "D5 . . . F#5/902 . . . A5/902 . . . F#5/902 . . .", "D#5 . . . . . . . . . _ _ _ x . ."});
  song.Global(kTurn, 63, 0xB00);

  song.Tempo(kIntro1, 0, 6, 140);
  song.Order({kIntro1, kIntro2, kA1, kA2, kB1, kB2, kBreak1, kBreak2, kA3, kA4, kB1, kB2, kTurn});
  // The file keeps its size: its read is timed on the machine clock.
  song.FitFileSize(59366, crash_sample);
  return song.module();
}

}  // namespace composer
