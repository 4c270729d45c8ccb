#include "synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace composer {
namespace {

constexpr double kPeak = 96.0;  // leaves headroom when four channels meet
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The ratios of the square partials of a cymbal or hat: inharmonic, so they ring metallic.
constexpr double kMetalRatios[6] = {1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523};

std::vector<std::int8_t> Normalise(std::vector<double> wave) {
  double mean = 0.0;
  for (double v : wave) mean += v;
  mean /= static_cast<double>(wave.size());
  double peak = 1e-9;
  for (double& v : wave) {
    v -= mean;
    peak = std::max(peak, std::abs(v));
  }
  std::vector<std::int8_t> out(wave.size());
  for (std::size_t i = 0; i < wave.size(); ++i) {
    out[i] = static_cast<std::int8_t>(std::lround(wave[i] / peak * kPeak));
  }
  return out;
}

// Deterministic white noise in -1..1, the same on every build.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(0x1234567u ^ (seed * 0x9E3779B9u)) {}
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

double Harmonics(const std::vector<double>& amplitudes, double turns) {
  double v = 0.0;
  for (std::size_t h = 0; h < amplitudes.size(); ++h) {
    v += amplitudes[h] * std::sin(kTwoPi * static_cast<double>(h + 1) * turns);
  }
  return v;
}

}  // namespace

Sample SingleCycle(const char* name, int length, const std::vector<double>& harmonics,
                   std::uint8_t volume) {
  if (static_cast<int>(harmonics.size()) >= length / 2) throw std::runtime_error("aliasing");
  std::vector<double> wave(static_cast<std::size_t>(length), 0.0);
  for (int i = 0; i < length; ++i) wave[i] = Harmonics(harmonics, double(i) / length);
  return {name, Normalise(std::move(wave)), volume, true};
}

Sample ChordLoop(const char* name, int length, const std::vector<int>& cycles,
                 const std::vector<double>& harmonics, std::uint8_t volume) {
  std::vector<double> wave(static_cast<std::size_t>(length), 0.0);
  for (std::size_t k = 0; k < cycles.size(); ++k) {
    const double phase0 = 0.37 * static_cast<double>(k);  // voices out of step: smoother peak
    for (std::size_t h = 0; h < harmonics.size(); ++h) {
      const double turns = static_cast<double>(cycles[k]) * static_cast<double>(h + 1);
      if (turns * 2 >= length) break;
      for (int i = 0; i < length; ++i) {
        wave[i] += harmonics[h] *
                   std::sin(kTwoPi * turns * i / length + phase0 * static_cast<double>(h + 1));
      }
    }
  }
  return {name, Normalise(std::move(wave)), volume, true};
}

Sample AttackTone(const char* name, int length, int cycles, const std::vector<double>& attack,
                  const std::vector<double>& settled, double breath, std::uint8_t volume) {
  if (static_cast<int>(std::max(attack.size(), settled.size())) >= length / 2) {
    throw std::runtime_error("aliasing");
  }
  Noise noise(static_cast<std::uint32_t>(length * 31 + cycles));
  const int n = length * cycles;
  std::vector<double> wave(static_cast<std::size_t>(n), 0.0);
  double lp = 0.0;
  for (int i = 0; i < n; ++i) {
    const double at = double(i) / double(n - length);  // 0..1 over all but the looped period
    const double bright = at >= 1.0 ? 0.0 : std::exp(-4.0 * at) * (1.0 - at);
    const double turns = double(i % length) / length;
    wave[i] = bright * Harmonics(attack, turns) + (1.0 - bright) * Harmonics(settled, turns);
    lp += 0.3 * (noise.Next() - lp);
    wave[i] += breath * lp * bright;
  }
  // Levelled on the loop, which is what a held note sounds like; the brighter attack may
  // peak above it and is bent softly into the last steps of the range instead.
  double loop_peak = 1e-9;
  for (int i = n - length; i < n; ++i) loop_peak = std::max(loop_peak, std::abs(wave[i]));
  Sample sample{name, std::vector<std::int8_t>(static_cast<std::size_t>(n)), volume, true};
  for (int i = 0; i < n; ++i) {
    const double rise = std::min(1.0, i / 4.0);  // a note starts from silence, not a step
    const double v = wave[i] / loop_peak * kPeak * rise;
    const double over = std::abs(v) - kPeak;
    const double bent = over <= 0 ? v : std::copysign(kPeak + 31.0 * std::tanh(over / 31.0), v);
    sample.data[i] = static_cast<std::int8_t>(std::lround(bent));
  }
  sample.loop_start = n - length;
  return sample;
}

Sample MakeDrum(const char* name, const DrumShape& shape, std::uint8_t volume) {
  const double rate = kDrumRate_hz;
  const int n = static_cast<int>(shape.seconds * rate) & ~1;
  std::vector<double> wave(static_cast<std::size_t>(n), 0.0);
  Noise noise(shape.seed);
  double phase = 0.0, lp = 0.0, prev = 0.0;
  double metal_phase[6] = {};
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    const double attack = std::min(1.0, t / 0.0015);  // no click at the start
    double v = 0.0;
    if (shape.body != 0.0) {
      phase += kTwoPi * (shape.body_hz + shape.body_sweep_hz * std::exp(-t / shape.sweep_s)) / rate;
      v += shape.body * std::sin(phase) * std::exp(-t / shape.body_decay_s);
    }
    const double white = noise.Next();
    if (shape.noise != 0.0) {
      double colour = white;
      if (shape.noise_highpass) {
        colour = white - prev;  // first difference: a gentle high-pass
      }
      prev = white;
      lp += shape.noise_lowpass * (colour - lp);
      const double rise = shape.noise_rise_s > 0 ? std::min(1.0, t / shape.noise_rise_s) : 1.0;
      v += shape.noise * lp * rise * std::exp(-t / shape.noise_decay_s);
    }
    if (shape.metal != 0.0) {
      double m = 0.0;
      for (int k = 0; k < 6; ++k) {
        metal_phase[k] += shape.metal_hz * kMetalRatios[k] / rate;
        m += metal_phase[k] - std::floor(metal_phase[k]) < 0.5 ? 1.0 : -1.0;
      }
      v += shape.metal / 6.0 * m * std::exp(-t / shape.metal_decay_s);
    }
    if (shape.click != 0.0) v += shape.click * white * std::exp(-t / 0.002);
    wave[i] = v * attack;
  }
  Sample sample{name, Normalise(std::move(wave)), volume, false};
  sample.data[0] = sample.data[1] = 0;  // one-shots start on two zero bytes
  // Fade the last few milliseconds so a one-shot never ends on a step.
  const int fade = std::min(n, 64);
  for (int i = 0; i < fade; ++i) {
    auto& v = sample.data[static_cast<std::size_t>(n - 1 - i)];
    v = static_cast<std::int8_t>(v * i / fade);
  }
  return sample;
}

}  // namespace composer
