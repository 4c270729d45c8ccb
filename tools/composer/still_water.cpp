// "Still Water": pads that breathe once a bar, a fretless bass that glides, a breathy flute,
// glass arpeggios, brushes. Intro, A, B, A', B', turnaround; every chord change on a bar line.
#include "song.h"
#include "synth.h"
#include "tunes.h"

namespace composer {

Module StillWater() {
  enum Pat { kIntro1, kIntro2, kA1, kA2, kB1, kB2, kA3, kA4, kB3, kB4, kTurn, kCount };
  Song song("Still Water", kCount);
  const int bass = song.AddSample(SingleCycle("fretless", 128, {1, .5, .16, .1, .03}, 48));
  const int lead = song.AddSample(
      AttackTone("flute", 32, 32, {1, .55, .35, .25, .12, .06}, {1, .2, .09, .03}, 0.55, 40));
  const int glass = song.AddSample(SingleCycle("glass", 32, {1, 0, .18, .32, 0, 0, .1}, 20));
  const std::vector<double> pad_tone = {1, .28, .1, .05, .02};
  song.SetChordSample("", song.AddSample(ChordLoop("pad major", 256, {4, 5, 6}, pad_tone, 40)));
  song.SetChordSample("m", song.AddSample(ChordLoop("pad minor", 640, {10, 12, 15}, pad_tone, 40)));
  song.SetChordSample("maj7",
                      song.AddSample(ChordLoop("pad major 7", 512, {8, 10, 12, 15}, pad_tone, 40)));
  song.SetChordSample(
      "m7", song.AddSample(ChordLoop("pad minor 7", 640, {10, 12, 15, 18}, pad_tone, 40)));

  // Kruk's kit: soft and dry, brushes rather than sticks.
  DrumShape kick{.seconds = 0.42,
                 .body = 1.0,
                 .body_hz = 52,
                 .body_sweep_hz = 70,
                 .sweep_s = 0.05,
                 .body_decay_s = 0.17,
                 .noise = 0.06,
                 .noise_decay_s = 0.008,
                 .noise_lowpass = 0.2,
                 .seed = 11};
  DrumShape rim{.seconds = 0.09,
                .body = 0.7,
                .body_hz = 1180,
                .body_decay_s = 0.011,
                .noise = 0.35,
                .noise_decay_s = 0.006,
                .noise_highpass = true,
                .seed = 12};
  DrumShape shaker{.seconds = 0.11,
                   .noise = 1.0,
                   .noise_decay_s = 0.03,
                   .noise_lowpass = 0.45,
                   .noise_highpass = true,
                   .noise_rise_s = 0.014,
                   .seed = 13};
  DrumShape brush{.seconds = 0.34,
                  .body = 0.22,
                  .body_hz = 205,
                  .body_decay_s = 0.03,
                  .noise = 1.0,
                  .noise_decay_s = 0.11,
                  .noise_lowpass = 0.38,
                  .noise_rise_s = 0.005,
                  .seed = 14};
  DrumShape hat{.seconds = 0.07,
                .noise = 0.8,
                .noise_decay_s = 0.02,
                .noise_highpass = true,
                .metal = 0.25,
                .metal_hz = 2900,
                .metal_decay_s = 0.015,
                .seed = 15};
  DrumShape ride{.seconds = 1.4,
                 .noise = 0.4,
                 .noise_decay_s = 0.4,
                 .noise_highpass = true,
                 .metal = 0.6,
                 .metal_hz = 610,
                 .metal_decay_s = 0.45,
                 .seed = 16};
  song.SetDrum('k', song.AddSample(MakeDrum("soft kick", kick, 52)));
  song.SetDrum('r', song.AddSample(MakeDrum("rim", rim, 28)));
  song.SetDrum('z', song.AddSample(MakeDrum("shaker", shaker, 30)));
  song.SetDrum('h', song.AddSample(MakeDrum("hat", hat, 20)));
  const int ride_sample = song.AddSample(MakeDrum("ride", ride, 24));
  song.SetDrum('c', ride_sample);
  song.SetDrum('s', song.AddSample(MakeDrum("brush snare", brush, 32)));
  song.AddSample({"Still Water", {}, 0, false});
  song.AddSample({"by Kruk/VRL 1996", {}, 0, false});

  constexpr int kBass = 0, kLead = 1, kPad = 2, kDrums = 3;  // L R R L
  Voice bass_voice{bass, 2, 33};
  Voice lead_voice{lead, 4, 0, 0x03, 0x61, 4};
  Voice glass_voice{glass, 4};
  Voice pad_voice{0, 3, 52};
  // Fine slides: the pads swell and sink a step a row, never in jumps.
  const Song::Breath breath{16, 0xEA4, 5, 0xEB2, 10};

  const std::vector<std::string> home = {"Dm7", "Bbmaj7", "Fmaj7", "C"};
  const std::vector<std::string> home_to_five = {"Dm7", "Bbmaj7", "Gm7", "A"};
  const std::vector<std::string> away = {"Gm7", "C", "Fmaj7", "Dm7"};
  const std::vector<std::string> away_to_five = {"Gm7", "C", "Bbmaj7", "A"};
  auto pads = [&](int p, const std::vector<std::string>& chords) {
    song.PadBars(p, kPad, pad_voice, chords, breath);
  };

  const std::string whole = "R . . . . . . . . . . . . . . .";
  const std::string rock = "R . . . . . . . . . 5 . O . . .";
  const std::string flow = "R . . . . . R . 5 . . . O . 5 .";
  // The fretless slides up into the bar's root from a whole tone below.
  const std::string glide = "L R/310 . . . . R . 5 . . . O . 5 .";
  const std::string slide_rock = "L R/310 . . . . . . . . 5 . O . . .";

  // Intro: the first bar plays twice (a pattern loop) and the pattern breaks after its third
  // written bar, so it still lasts 64 rows. Pads, bass and glass alone, then the shaker.
  const std::vector<std::string> intro = {"Dm7", "Bbmaj7", "C"};
  pads(kIntro1, intro);
  song.Track(kIntro1, kBass, bass_voice, {whole, slide_rock, slide_rock}, intro);
  song.Track(kIntro1, kLead, glass_voice,
             {"D5 ./037 ./037 ./037 ./037 ./037 ./037 ./037 A4/037 ./037 ./037 ./037 ./037 "
              "./037 ./037 ./037",
              "Bb4/047 ./047 ./047 ./047 ./047 ./047 ./047 ./047 D5/037 ./037 ./037 ./037 ./037 "
              "./037 ./037 x",
              "C5/047 ./047 ./047 ./047 ./047 ./047 ./047 ./047 G4/059 ./059 ./059 ./059 x . . ."});
  song.DrumTrack(kIntro1, kDrums,
                 {"./E60 . . . . . . . . . . . . . . ./E61", "z . . . z . . . z . . . z . . .",
                  "z . . . z . . . z . z . z/E93 . z/E92 ."});
  song.Global(kIntro1, 47, 0xD00);

  pads(kIntro2, home);
  song.Track(kIntro2, kBass, bass_voice, {slide_rock, rock, whole, rock}, home);
  song.DrumTrack(kIntro2, kDrums,
                 {"k . . . z . z . r . . . z . z .", "k . . . z . z . r . . . z . k z",
                  "k . . . z . z . r . . . z . z .", "k . . . z . z . r . . r/ED3 . r r:14 ."});
  song.Track(kIntro2, kLead, glass_voice,
             {"D5 ./037 ./037 ./037 ./037 ./037 ./037 ./037 A4/037 ./037 ./037 ./037 x . . ."});
  song.Track(kIntro2, kLead, lead_voice,
             {". . . . . . . . A4 . . . C5/330 . D5/902 .", "E5 . . . . . . . . . _ _ _ x . ."}, {},
             2);

  const std::vector<std::string> groove = {
      "c . z . z . z . r . z . z . k z", "k . z . z . k . r . z . z . z .",
      "k . z . z . z . r . z . z . k z", "k . z . r . z . r . r/ED2 . r z/E93 z/E92 r"};
  const std::vector<std::string> groove_open = {
      "k . z . z . z . r . z . z . k z", "k . z . z . k . r . z . z . z/ED3 .",
      "k . z . z . z . r . z . z . k z", "k . z . z . k . r . z . z . z/E93 ."};
  // Brushes: ghost strokes start into the swish (9xx), the drag is a delayed second hit.
  const std::vector<std::string> brushes = {
      "c . h . s/902 . h . s . h . s/902 . k h", "k . h . s/902 . k . s . h . h . s/ED3 .",
      "k . h . s/902 . h . s . h . s/902 . k h", "k . h . s . h . s . s/902 . s/E93 . s/E92 s"};
  const std::vector<std::string> brushes_open = {
      "k . h . s/902 . h . s . h . h . k h", "k . h . h . k . s . h . s/902 . h .",
      "k . h . s/902 . h . s . h . h . k h", "k . h . h . k . s . h . s/ED3 . z ."};

  // A: the theme, a question that stops on G and an answer that leans on A major. Slurred
  // notes glide (3xx) or start past the breath (9xx); held ones get vibrato.
  pads(kA1, home);
  song.Track(kA1, kBass, bass_voice, {rock, rock, rock, rock}, home);
  song.DrumTrack(kA1, kDrums, groove_open);
  song.Track(
      kA1, kLead, lead_voice,
      {"A4 . . . . . C5 . D5/330 . . . C5/902 . A4/902 .",
       "D5 . . . C5/902 . A4/902 . F4 . . . . . _ _",
       "E5 . . . . . D5/902 . C5/902 . . . A4 . C5/902 .", "G4 . . . . . . . . . _ _ _ x . ."});
  pads(kA2, home_to_five);
  song.Track(kA2, kBass, bass_voice, {rock, rock, slide_rock, slide_rock}, home_to_five);
  song.DrumTrack(kA2, kDrums, groove);
  song.Track(kA2, kLead, lead_voice,
             {"A4 . . . . . C5/902 . D5/902 . . . E5/902 . F5/320 .",
              "F5 . . . E5/902 . D5/902 . . . . . C5 . D5/902 .",
              "Bb4 . . . . . A4/902 . G4/902 . . . F4 . G4/902 .",
              "E5 . . . C#5/320 . . . A4 . . . _ _ _ x"});

  // B: away to G minor, the line climbs, the bass glides and the brushes take over.
  pads(kB1, away);
  song.Track(kB1, kBass, bass_voice, {flow, glide, flow, glide}, away);
  song.DrumTrack(kB1, kDrums, brushes_open);
  song.Track(kB1, kLead, lead_voice,
             {"D5 . . . F5/902 . . . G5/330 . . . F5/902 . D5/902 .",
              "E5 . . . . . . . G5/320 . . . E5/902 . C5/902 .",
              "A5 . . . . . G5/902 . F5/902 . . . E5/902 . . .",
              "F5 . . . E5/902 . D5/902 . . . _ _ x . A4 ."});
  pads(kB2, away_to_five);
  song.Track(kB2, kBass, bass_voice, {flow, glide, flow, glide}, away_to_five);
  song.DrumTrack(kB2, kDrums, brushes);
  song.Track(kB2, kLead, lead_voice,
             {"Bb4 . D5/902 . G5/340 . . . . . F5/902 . G5/902 . A5/320 .",
              "G5 . . . E5/902 . . . C5/902 . . . D5/902 . E5/902 .",
              "F5 . . . . . E5/902 . D5/902 . . . A4 . . .", "C#5 . . . . . . . . . _ _ _ _ x ."});

  // A': the theme again, ornamented (a quick trill, 0xy), reaching up to A5.
  pads(kA3, home);
  song.Track(kA3, kBass, bass_voice, {rock, glide, rock, glide}, home);
  song.DrumTrack(kA3, kDrums, groove_open);
  song.Track(kA3, kLead, lead_voice,
             {"A4 . . . . . C5/902 . D5 ./002 . . E5/902 . F5/902 .",
              "D5 . . . . . . . A4/320 . C5/902 . D5/902 . . .",
              "E5 . . . G5/330 ./002 . . E5/902 . D5/902 . C5/902 . D5/902 .",
              "G4 . . . . . . . . . . . _ _ x ."});
  pads(kA4, home_to_five);
  song.Track(kA4, kBass, bass_voice, {rock, glide, slide_rock, glide}, home_to_five);
  song.DrumTrack(kA4, kDrums, groove);
  song.Track(kA4, kLead, lead_voice,
             {"A4 . . . . . C5/902 . D5/902 . . . E5/902 . F5/902 .",
              "A5/330 . . . G5/902 . F5/902 . . . . . E5 . F5/902 .",
              "D5 . . . . . C5/902 . Bb4/902 . . . A4/902 . G4/902 .",
              "A4 . . . . . . . . . _ _ _ x . ."});

  // B': higher still, then down to the dominant.
  pads(kB3, away);
  song.Track(kB3, kBass, bass_voice, {glide, glide, flow, glide}, away);
  song.DrumTrack(kB3, kDrums, brushes_open);
  song.Track(
      kB3, kLead, lead_voice,
      {"G5 . . . . . F5/902 . D5/902 . . . F5/902 . G5/902 .",
       "A5 . ./002 . G5/902 . . . E5/902 . . . C5/902 . E5/902 .",
       "F5 . . . . . . . C5/320 . . . A4/902 . C5/902 .", "D5 . . . . . . . . . _ _ x . . ."});
  pads(kB4, away_to_five);
  song.Track(kB4, kBass, bass_voice, {flow, glide, flow, glide}, away_to_five);
  song.DrumTrack(kB4, kDrums, brushes);
  song.Track(kB4, kLead, lead_voice,
             {"Bb4 . . . D5/902 . . . G5/330 . . . F5/902 . E5/902 .",
              "E5 . . . . . G5/902 . . . E5/902 . C5/902 . D5/902 .",
              "D5 . . . F5/902 . . . A5/330 . . . G5/902 . F5/902 .",
              "E5 . . . . . . . C#5/320 . . . . . . ."});

  // Turnaround: everything thins out on A major, which falls back into the intro's D minor;
  // the flute sinks as it fades (fine slides), the bass slides down, and by the last row
  // nothing sounds, so the loop back to the top is clean.
  pads(kTurn, {"Bbmaj7", "Gm7", "A", "-"});
  song.Track(kTurn, kPad, pad_voice,
             {". ./EB3 . ./EB3 . ./EB3 . ./EB3 . ./EB3 . ./EB3 . ./EB3 . x"}, {}, 3);
  song.Track(kTurn, kBass, bass_voice,
             {whole, whole, whole, "R . . . . . . . 5 . . . ./201 ./201 _ x"},
             {"Bbmaj7", "Gm7", "A", "A"});
  song.DrumTrack(kTurn, kDrums,
                 {"c . . . z . . . r . . . z . . .", "k . . . z . . . r . . . z . . .",
                  "k . . . z . . . r . . . z . . .", "k . . . z . . . z . . . z/E93 . . ./C00"});
  song.Track(
      kTurn, kLead, lead_voice,
      {"D5 . . . . . . . C5/902 . . . . . . .", "Bb4 . . . . . . . A4/320 . . . G4/902 . . .",
       "A4 . . . . . . . . . . . . . . .", "./E21 _ ./E21 _ ./E21 _ ./E21 _ _ _ _ _ x . . ."});
  song.Global(kTurn, 63, 0xB00);

  song.Tempo(kIntro1, 0, 6, 88);
  song.Order({kIntro1, kIntro2, kA1, kA2, kB1, kB2, kA3, kA4, kB3, kB4, kTurn});
  // The file keeps its size: its read is timed on the machine clock.
  song.FitFileSize(57310, ride_sample);
  return song.module();
}

}  // namespace composer
