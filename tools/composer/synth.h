// The instruments, made from nothing but arithmetic: single cycles, just-tuned chord loops,
// tones with an attack before their loop, and one-shot drums.
#pragma once

#include <cstdint>
#include <vector>

#include "mod_writer.h"

namespace composer {

// The rate a drum plays at when triggered on C-3 (period 214).
inline constexpr double kDrumRate_hz = 3546895.0 / 214.0;

// One cycle of `length` samples (a power of two) from harmonic amplitudes (index 0 = the
// fundamental).
Sample SingleCycle(const char* name, int length, const std::vector<double>& harmonics,
                   std::uint8_t volume);

// A chord looped whole: voice k completes cycles[k] periods in `length` samples, each with
// the given harmonic amplitudes. Whole-number cycles keep the loop seamless and the
// intervals pure.
Sample ChordLoop(const char* name, int length, const std::vector<int>& cycles,
                 const std::vector<double>& harmonics, std::uint8_t volume);

// A tone that starts bright (and breathy with `breath` > 0) and settles over `cycles` periods
// of `length` samples into `settled`, whose last period is looped. Sample offsets (9xx) of
// one 256-byte step or more skip the attack for slurred notes.
Sample AttackTone(const char* name, int length, int cycles, const std::vector<double>& attack,
                  const std::vector<double>& settled, double breath, std::uint8_t volume);

// A one-shot drum: a swept sine body, filtered noise and a cluster of square "metal" partials,
// each with its own decay. Every kit sets its own, and its own noise seed.
struct DrumShape {
  double seconds = 0.3;
  double body = 0.0;  // the swept sine
  double body_hz = 50.0, body_sweep_hz = 0.0, sweep_s = 0.03, body_decay_s = 0.15;
  double noise = 0.0;
  double noise_decay_s = 0.05;
  double noise_lowpass = 1.0;  // one-pole coefficient: 1 leaves the noise white
  bool noise_highpass = false;
  double noise_rise_s = 0.0;  // a shaker's soft onset
  double metal = 0.0, metal_hz = 400.0, metal_decay_s = 0.05;
  double click = 0.0;  // a 2 ms transient on top
  std::uint32_t seed = 1;
};
Sample MakeDrum(const char* name, const DrumShape& shape, std::uint8_t volume);

}  // namespace composer
