#include "platform/extender/module_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <future>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <new>
#include <numeric>
#include <sstream>
#include <system_error>

#include "platform/extender/module_header.h"

namespace tarn::platform {
namespace {

// Players of the period panned the module's hard left/right channels part way to the centre;
// fully hard panning is tiring on headphones.
constexpr std::int32_t kStereoSeparationPercent = 60;
// The separation is ours to apply, on the way to 16 bits, where it costs next to nothing; the
// decoder would spend a pass over its buffers on it. Its measure, whole 128ths of the side
// signal, is kept, so the sound is the same.
constexpr float kSideGain = static_cast<float>(kStereoSeparationPercent * 128 / 100) / 256.0f;
// Cubic interpolation: close to what a card's own interpolating mixer gave, without the
// ringing of long filters on our short single-cycle samples.
constexpr std::int32_t kInterpolationTaps = 4;
constexpr std::size_t kChunkFrames = 2048;
// Card frames kept from one chunk to the next: the interpolator reads one before and two after.
constexpr std::size_t kHistoryFrames = 3;
// Host frames worked out together: enough for the vector loops, few enough for the stack.
constexpr std::size_t kBlockFrames = 256;
// The longest pattern of host frame positions kept (it repeats every host rate / gcd of the two
// rates frames: 12 from 44000 Hz to 48000, 441 to 44100); rates that make a longer one work
// the positions out frame by frame.
constexpr std::uint32_t kMaxPeriodFrames = 4096;

// The step from one host frame to the next, in units of 1/host_hz of a card frame.
struct Resampling {
  std::uint32_t host_hz;
  std::uint32_t step;  // the card rate
};

// On x86-64 the loops are also built for AVX2 (its gathers); the program loader picks the build
// the processor can run. Clang takes clones only on a function's first declaration and the
// sanitizers none; their builds go without.
#if defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#define TARN_MIX_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TARN_MIX_CLONES
#endif

// Host frame k lies `t[k]` of the way from card frame base + at[k] + 1 to the next.
TARN_MIX_CLONES
void Hermite(const float* __restrict card, std::int32_t base, const std::int32_t* __restrict at,
             const float* __restrict t, std::size_t frames, float* __restrict out) {
  for (std::size_t k = 0; k < frames; ++k) {
    const std::int32_t i = base + at[k];
    const float y0 = card[i], y1 = card[i + 1], y2 = card[i + 2], y3 = card[i + 3];
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    out[k] = ((c3 * t[k] + c2) * t[k] + c1) * t[k] + y1;
  }
}

// The two sides drawn together by `side_gain` (0 mono, 0.5 as they are), then full scale to 16
// bits, clipped, rounded to nearest even as lrint does: adding and taking away 1.5 * 2^23 leaves
// a float of this range rounded to a whole number, in a form that vectorises.
TARN_MIX_CLONES
void ConvertFrames(const float* __restrict left, const float* __restrict right, std::size_t frames,
                   float side_gain, std::int16_t* __restrict out) {
  constexpr float kRound = 12582912.0f;
  const auto sample = [](float v) {
    v *= 32767.0f;
    v = v < -32768.0f ? -32768.0f : v;
    v = v > 32767.0f ? 32767.0f : v;
    return static_cast<std::int16_t>(static_cast<std::int32_t>((v + kRound) - kRound));
  };
  for (std::size_t k = 0; k < frames; ++k) {
    const float mid = 0.5f * (left[k] + right[k]);
    const float side = side_gain * (left[k] - right[k]);
    out[2 * k] = sample(mid + side);
    out[2 * k + 1] = sample(mid - side);
  }
}

// The kit's player goes on with the first order after the last and ignores byte 951; the
// decoder takes a byte below the song length as the order to go back to. FFh is past any song
// length and leaves the decoder's other readings of the byte (zero or not, 7Fh or not) as they
// were, save for a 7Fh in a song of 128 orders, the one length at which 7Fh names an order.
void LoopToTheFirstOrder(std::vector<std::uint8_t>& module) {
  std::uint8_t& restart = module[951];
  if (restart != 0 && restart < module[950]) restart = 0xFF;
}

}  // namespace

// Card frames the decoder gave, chunk by chunk, handed from the mixer to the resampler.
struct ModulePlayer::DecodedChunks {
  std::vector<float> left, right;
  std::vector<std::size_t> sizes;
  std::size_t next_chunk = 0, next_frame = 0;  // taken so far by the resampler
};

// One decoded module and everything needed to turn it into host-rate frames.
struct ModulePlayer::Stream {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // kept to rebuild on restart
  // The decoder writes its warnings here for as long as the module lives, so it is declared
  // first and goes last. They have nowhere to go on a DOS screen.
  std::ostringstream log;
  std::unique_ptr<openmpt::module_ext> module;
  openmpt::ext::interactive* interactive = nullptr;
  std::uint32_t card_rate_hz = 0;
  double duration_seconds = 0;
  std::atomic<bool> started{false};  // has rendered (or been queued to) since it was built
  // The interpolation filter is set at once for a host that mixes as it goes, and on the mixing
  // thread, before the first chunk, for one that mixes in the background (building its tables
  // takes milliseconds).
  bool filter_pending = false;

  void SetFilter() {
    module->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH,
                             kInterpolationTaps);
    filter_pending = false;
  }

  // Card frames, one buffer a side: the interpolator's history (the last frames of the chunk
  // before), then the chunk rendered last.
  std::vector<float> left = std::vector<float>(kHistoryFrames + kChunkFrames);
  std::vector<float> right = std::vector<float>(kHistoryFrames + kChunkFrames);
  std::size_t card_frames = kHistoryFrames;  // of them held; silence before the first chunk
  // The next host frame lies between card frames first + 1 and first + 2, `fraction` host-rate
  // units of a card frame past the first: whole numbers, so the position never drifts.
  std::size_t first = 0;
  std::uint32_t fraction = 0;
  double played_frames = 0.0;
  float side_gain = 0.5f;  // see ConvertFrames

  // Where the host frames of one period of the pattern lie, card frames on from the period's
  // start and the way to the next, worked out once a host rate; a block's worth more, so that a
  // block never wraps. `phase`: the next host frame's place in the period.
  struct Phases {
    std::uint32_t host_hz = 0;
    std::size_t period = 0;  // 0: too long to keep
    std::vector<std::int32_t> at;
    std::vector<float> t;
  } phases;
  std::size_t phase = 0;

  // Where the decoder puts each chunk it renders as well, while it only moves the tune on; and
  // on the resampler's side, a stream with no decoder that takes its chunks from there instead.
  DecodedChunks* decoded = nullptr;
  DecodedChunks* feed = nullptr;
  std::unique_ptr<Stream> resampled;  // the resampler's own, made at its first job

  void KeepPhases(const Resampling& rs) {
    phases.host_hz = rs.host_hz;
    const std::uint32_t period = rs.host_hz / std::gcd(rs.host_hz, rs.step);
    phases.period = period <= kMaxPeriodFrames ? period : 0;
    phases.at.resize(phases.period == 0 ? 0 : phases.period + kBlockFrames);
    phases.t.resize(phases.at.size());
    const double per_unit = 1.0 / rs.host_hz;
    for (std::size_t i = 0; i < phases.at.size(); ++i) {
      const std::uint64_t units = i * std::uint64_t{rs.step};
      phases.at[i] = static_cast<std::int32_t>(units / rs.host_hz);
      phases.t[i] = static_cast<float>(static_cast<double>(units % rs.host_hz) * per_unit);
    }
    // The place in the period of a position already under way.
    phase = 0;
    while (phase < phases.period && (phase * std::uint64_t{rs.step}) % rs.host_hz != fraction) {
      ++phase;
    }
    if (phase == phases.period) phases.period = 0;
  }

  void RenderChunk(std::uint8_t music_volume) {
    // Keep the frames the interpolator still reads; the chunk goes after them.
    const std::size_t kept = card_frames - kHistoryFrames;
    std::copy(left.begin() + kept, left.begin() + card_frames, left.begin());
    std::copy(right.begin() + kept, right.begin() + card_frames, right.begin());
    first -= kept;
    float* l = left.data() + kHistoryFrames;
    float* r = right.data() + kHistoryFrames;
    const std::size_t frames =
        feed != nullptr ? TakeDecodedChunk(l, r) : DecodeChunk(music_volume, l, r);
    card_frames = kHistoryFrames + frames;
    played_frames += static_cast<double>(frames);
    started = true;
  }

  std::size_t DecodeChunk(std::uint8_t music_volume, float* l, float* r) {
    if (filter_pending) SetFilter();
    // At most one tick at a time, so a volume change lands on the next tick.
    const std::int32_t tempo = std::max<std::int32_t>(module->get_current_tempo(), 32);
    const std::size_t tick_frames =
        std::max<std::size_t>(1, static_cast<std::size_t>(card_rate_hz * 2.5 / tempo));
    const std::size_t frames = std::min(tick_frames, kChunkFrames);
    // 63 and 64 both give the module's own level (a channel's output is capped at 63), lower
    // values scale it down, 0 is silence while the module runs on.
    interactive->set_global_volume(std::min<int>(music_volume, 63) / 63.0);
    const std::size_t got = module->read(static_cast<std::int32_t>(card_rate_hz), frames, l, r);
    if (got < frames) {
      std::fill(l + got, l + frames, 0.0f);
      std::fill(r + got, r + frames, 0.0f);
    }
    if (decoded != nullptr) {
      decoded->left.insert(decoded->left.end(), l, l + frames);
      decoded->right.insert(decoded->right.end(), r, r + frames);
      decoded->sizes.push_back(frames);
    }
    return frames;
  }

  // The resampler moves on exactly as the decoder did, so it asks for exactly the chunks the
  // decoder rendered, in order; should it ever ask for more, they are silence.
  std::size_t TakeDecodedChunk(float* l, float* r) {
    if (feed->next_chunk >= feed->sizes.size()) {
      std::fill(l, l + kChunkFrames, 0.0f);
      std::fill(r, r + kChunkFrames, 0.0f);
      return kChunkFrames;
    }
    const std::size_t frames = feed->sizes[feed->next_chunk++];
    const std::size_t at = feed->next_frame;
    std::copy_n(feed->left.begin() + static_cast<std::ptrdiff_t>(at), frames, l);
    std::copy_n(feed->right.begin() + static_cast<std::ptrdiff_t>(at), frames, r);
    feed->next_frame += frames;
    return frames;
  }

  // The resampler's half of a job whose chunks the decoder rendered into `chunks`.
  void ResampleDecoded(std::int16_t* out, std::size_t frames, std::uint32_t host_rate_hz,
                       DecodedChunks& chunks) {
    if (!resampled) {
      resampled = std::make_unique<Stream>();
      resampled->card_rate_hz = card_rate_hz;
      resampled->side_gain = side_gain;
    }
    resampled->feed = &chunks;
    resampled->Render(out, frames, host_rate_hz, [] { return std::uint8_t{0}; });
    resampled->feed = nullptr;
  }

  // Host frames from `first` on that the frames held reach: each needs card frames first to
  // first + 3.
  std::size_t FramesWithinChunk(const Resampling& rs) const {
    if (first + 3 >= card_frames) return 0;
    const std::uint64_t room = card_frames - 3 - first;  // card frames first may move on
    const std::uint64_t units = room * rs.host_hz - fraction;
    return static_cast<std::size_t>((units + rs.step - 1) / rs.step);
  }

  void Advance(const Resampling& rs, std::size_t frames) {
    const std::uint64_t units = fraction + static_cast<std::uint64_t>(frames) * rs.step;
    first += static_cast<std::size_t>(units / rs.host_hz);
    fraction = static_cast<std::uint32_t>(units % rs.host_hz);
    if (phases.period != 0) phase = (phase + frames) % phases.period;
  }

  // Four-point Hermite resampling from the card rate to the host rate, block by block;
  // `out` null only moves the tune on. `music_volume()` gives the volume at each tick.
  template <typename Volume>
  void Render(std::int16_t* out, std::size_t frames, std::uint32_t host_rate_hz,
              const Volume& music_volume) {
    const Resampling rs{host_rate_hz, card_rate_hz};
    if (phases.host_hz != host_rate_hz) KeepPhases(rs);
    while (frames > 0) {
      const std::size_t n = std::min({frames, FramesWithinChunk(rs), kBlockFrames});
      if (n == 0) {
        RenderChunk(music_volume());
        continue;
      }
      if (out != nullptr) {
        if (rs.step == rs.host_hz && fraction == 0) {  // the card's own rate: no interpolation
          ConvertFrames(left.data() + first + 1, right.data() + first + 1, n, side_gain, out);
        } else {
          ResampleBlock(rs, n, out);
        }
        out += 2 * n;
      }
      Advance(rs, n);
      frames -= n;
    }
  }

  void ResampleBlock(const Resampling& rs, std::size_t n, std::int16_t* out) const {
    std::array<float, kBlockFrames> l, r;
    if (phases.period != 0) {
      const std::int32_t base = static_cast<std::int32_t>(first) - phases.at[phase];
      Hermite(left.data(), base, phases.at.data() + phase, phases.t.data() + phase, n, l.data());
      Hermite(right.data(), base, phases.at.data() + phase, phases.t.data() + phase, n, r.data());
      ConvertFrames(l.data(), r.data(), n, side_gain, out);
      return;
    }
    // A pattern too long to keep: one add and compare a frame, the rest in vector loops.
    std::array<std::int32_t, kBlockFrames> at, part;
    {
      std::uint32_t f = fraction;
      std::int32_t i = static_cast<std::int32_t>(first);
      const std::int32_t whole = static_cast<std::int32_t>(rs.step / rs.host_hz);
      const std::uint32_t rest = rs.step % rs.host_hz;
      for (std::size_t k = 0; k < n; ++k) {
        at[k] = i;
        part[k] = static_cast<std::int32_t>(f);
        f += rest;
        const bool carry = f >= rs.host_hz;
        f -= carry ? rs.host_hz : 0;
        i += whole + (carry ? 1 : 0);
      }
    }
    std::array<float, kBlockFrames> t;
    const double per_unit = 1.0 / rs.host_hz;
    for (std::size_t k = 0; k < n; ++k) {
      t[k] = static_cast<float>(static_cast<double>(part[k]) * per_unit);
    }
    Hermite(left.data(), 0, at.data(), t.data(), n, l.data());
    Hermite(right.data(), 0, at.data(), t.data(), n, r.data());
    ConvertFrames(l.data(), r.data(), n, side_gain, out);
  }
};

JoiningThread PrepareModuleDecoder() {
  try {
    return JoiningThread(std::thread([] {
      // The decoder builds the shared tables before it looks at the data, so bytes it refuses do.
      try {
        std::ostringstream quiet;
        const std::vector<std::uint8_t> nothing(4);
        openmpt::module refused(nothing, quiet);
      } catch (...) {  // openmpt::exception: refused, as meant; anything else: the load builds them
      }
    }));
  } catch (const std::system_error&) {  // no thread: the first load builds them
    return {};
  }
}

ModulePlayer::ModulePlayer() = default;

ModulePlayer::~ModulePlayer() {
  if (mixer_.joinable()) {
    {
      std::lock_guard lock(mix_mutex_);
      stop_mixer_ = true;
    }
    mix_changed_.notify_all();
    mixer_.join();
  }
  // After the mixer, which may still hand it jobs.
  if (resampler_.joinable()) {
    {
      std::lock_guard lock(mix_mutex_);
      stop_resampler_ = true;
    }
    resample_due_.notify_all();
    resampler_.join();
  }
}

void ModulePlayer::UseBackgroundMixing(bool keep_samples) {
  std::lock_guard lock(mutex_);
  if (background_) return;
  keep_mixed_ = keep_samples;
  background_ = true;
  if (keep_samples) {
    try {
      resampler_ = std::thread([this] { ResamplerThread(); });
      two_steps_ = true;
    } catch (const std::system_error&) {  // no second thread: the mixer does both steps
    }
  }
  try {
    mixer_ = std::thread([this] { MixerThread(); });
  } catch (const std::system_error&) {  // no thread: each job is mixed as it is queued
  }
}

void ModulePlayer::Queue(MixJob job) {
  if (!mixer_.joinable()) {
    std::vector<std::int16_t> samples;
    RunMixJob(job, keep_mixed_, samples, nullptr);
    std::lock_guard lock(mix_mutex_);
    if (keep_mixed_) mixed_.insert(mixed_.end(), samples.begin(), samples.end());
    return;
  }
  {
    std::lock_guard lock(mix_mutex_);
    // A host queues a frame's worth at a time; while they wait, pieces that mix alike (the same
    // tune, volume and rate, no question in between) go as one, as mixing them in a row would.
    constexpr std::size_t kMostJoinedFrames = 16384;
    if (!mix_jobs_.empty()) {
      MixJob& last = mix_jobs_.back();
      if (last.stream == job.stream && last.host_rate_hz == job.host_rate_hz &&
          last.music_volume == job.music_volume && !last.played_seconds && !job.played_seconds &&
          last.frames + job.frames <= kMostJoinedFrames) {
        last.frames += job.frames;
        return;
      }
    }
    mix_jobs_.push_back(std::move(job));
  }
  mix_changed_.notify_all();
}

void ModulePlayer::RunMixJob(MixJob& job, bool keep_samples, std::vector<std::int16_t>& samples,
                             DecodedChunks* decoded) {
  // Samples nobody keeps are not made: the tune only moves on (its chunks kept in `decoded`).
  samples.assign(keep_samples ? 2 * job.frames : 0, 0);
  if (job.stream) {
    const std::uint8_t volume = job.music_volume;
    job.stream->decoded = decoded;
    job.stream->Render(keep_samples ? samples.data() : nullptr, job.frames, job.host_rate_hz,
                       [volume] { return volume; });
    job.stream->decoded = nullptr;
  }
  if (job.played_seconds) {
    const auto& of = job.played_seconds_of;
    job.played_seconds->set_value(of ? of->played_frames / of->card_rate_hz : 0.0);
  }
  // The last hold on a freed tune may go here, outside the locks.
  if (decoded == nullptr) job.stream.reset();
  job.played_seconds_of.reset();
}

std::shared_future<double> ModulePlayer::PlayedSecondsLater() {
  if (!background_) {
    std::promise<double> now;
    now.set_value(played_seconds());
    return now.get_future().share();
  }
  MixJob job;
  job.played_seconds = std::make_shared<std::promise<double>>();
  std::shared_future<double> seconds = job.played_seconds->get_future().share();
  {
    std::lock_guard lock(mutex_);
    job.played_seconds_of = stream_;
  }
  Queue(std::move(job));
  return seconds;
}

void ModulePlayer::MixInBackground(std::size_t frames) {
  MixJob job;
  job.frames = frames;
  job.host_rate_hz = host_rate_hz_.load();
  {
    std::lock_guard lock(mutex_);
    if (state_ == PlayerState::kPlaying && stream_ && job.host_rate_hz != 0 &&
        card_.kind != CardKind::kNone) {
      job.stream = stream_;
      job.music_volume = musicVolume.load();
      if (frames > 0) stream_->started = true;
    }
  }
  Queue(std::move(job));
}

std::size_t ModulePlayer::TakeMixed(std::vector<std::int16_t>& out) {
  std::lock_guard lock(mix_mutex_);
  out.insert(out.end(), mixed_.begin(), mixed_.end());
  const std::size_t frames = mixed_.size() / 2;
  mixed_.clear();
  return frames;
}

bool ModulePlayer::AllMixed() const {
  return mix_jobs_.empty() && !mixing_job_ && resample_jobs_.empty() && !resampling_job_;
}

void ModulePlayer::WaitMixed() const {
  std::unique_lock lock(mix_mutex_);
  mix_changed_.wait(lock, [&] { return AllMixed(); });
}

bool ModulePlayer::WaitMixedFrames(std::size_t frames) const {
  std::unique_lock lock(mix_mutex_);
  const std::size_t samples = std::max<std::size_t>(2 * frames, 1);
  samples_awaited_ = samples;
  mix_changed_.wait(lock, [&] { return mixed_.size() >= samples || AllMixed(); });
  samples_awaited_ = 0;
  return mixed_.size() >= samples;
}

std::shared_ptr<ModulePlayer::DecodedChunks> ModulePlayer::SpareChunks() {
  std::shared_ptr<DecodedChunks> chunks;
  {
    std::lock_guard lock(mix_mutex_);
    if (!spare_chunks_.empty()) {
      chunks = std::move(spare_chunks_.back());
      spare_chunks_.pop_back();
    }
  }
  if (!chunks) return std::make_shared<DecodedChunks>();
  // Their buffers are kept for the next job: a job's chunks need no allocation once a few ran.
  chunks->left.clear();
  chunks->right.clear();
  chunks->sizes.clear();
  chunks->next_chunk = chunks->next_frame = 0;
  return chunks;
}

void ModulePlayer::MixerThread() {
  // The resampler is woken for several jobs at a time, or when the mixer has none left.
  constexpr std::size_t kResampleBatch = 16;
  std::vector<std::int16_t> samples;
  std::unique_lock lock(mix_mutex_);
  for (;;) {
    mix_changed_.wait(lock, [&] { return stop_mixer_ || !mix_jobs_.empty(); });
    if (mix_jobs_.empty()) return;
    MixJob job = std::move(mix_jobs_.front());
    mix_jobs_.pop_front();
    mixing_job_ = true;
    lock.unlock();
    std::shared_ptr<DecodedChunks> decoded;
    if (two_steps_ && job.frames > 0) decoded = SpareChunks();
    RunMixJob(job, keep_mixed_ && !two_steps_, samples, decoded.get());
    lock.lock();
    if (decoded) {
      resample_jobs_.push_back(
          {std::move(job.stream), job.frames, job.host_rate_hz, std::move(decoded)});
      if (resample_jobs_.size() >= kResampleBatch) resample_due_.notify_one();
    } else if (keep_mixed_) {
      mixed_.insert(mixed_.end(), samples.begin(), samples.end());
    }
    mixing_job_ = false;
    if (mix_jobs_.empty()) {
      if (two_steps_) resample_due_.notify_one();
      mix_changed_.notify_all();
    } else if (samples_awaited_ != 0 && mixed_.size() >= samples_awaited_) {
      mix_changed_.notify_all();
    }
  }
}

void ModulePlayer::ResamplerThread() {
  std::vector<std::int16_t> samples;
  std::unique_lock lock(mix_mutex_);
  for (;;) {
    resample_due_.wait(lock, [&] { return stop_resampler_ || !resample_jobs_.empty(); });
    if (resample_jobs_.empty()) return;
    ResampleJob job = std::move(resample_jobs_.front());
    resample_jobs_.pop_front();
    resampling_job_ = true;
    lock.unlock();
    samples.assign(2 * job.frames, 0);
    if (job.stream) {
      job.stream->ResampleDecoded(samples.data(), job.frames, job.host_rate_hz, *job.chunks);
    }
    job.stream.reset();  // the last hold on a freed tune may go here, outside the lock
    lock.lock();
    spare_chunks_.push_back(std::move(job.chunks));
    mixed_.insert(mixed_.end(), samples.begin(), samples.end());
    resampling_job_ = false;
    if (AllMixed() || (samples_awaited_ != 0 && mixed_.size() >= samples_awaited_)) {
      mix_changed_.notify_all();
    }
  }
}

void ModulePlayer::SetHostOutputRate(std::uint32_t rate_hz) {
  host_rate_hz_.store(rate_hz);
}

void ModulePlayer::Mix(std::int16_t* interleaved_stereo, std::size_t frames) {
  const std::uint32_t host_rate = host_rate_hz_.load();
  std::lock_guard lock(mutex_);
  if (state_ != PlayerState::kPlaying || !stream_ || host_rate == 0 ||
      card_.kind == CardKind::kNone) {
    std::fill(interleaved_stereo, interleaved_stereo + 2 * frames, std::int16_t{0});
    return;
  }
  stream_->Render(interleaved_stereo, frames, host_rate,
                  [&] { return musicVolume.load(std::memory_order_relaxed); });
}

SoundCard ModulePlayer::PlayerInit(std::uint16_t /*bx*/, std::uint16_t cx,
                                   const DosEnvironment& env,
                                   const std::function<void(std::string_view)>& print) {
  SoundCard card = host_rate_hz_.load() == 0 ? SoundCard{} : DetectSoundCard(env);
  {
    std::lock_guard lock(mutex_);
    card_ = card;
  }
  if (cx != 0 && print) print(CardResultLine(card));
  return card;
}

std::shared_ptr<ModulePlayer::Stream> ModulePlayer::MakeStream(
    const std::shared_ptr<const std::vector<std::uint8_t>>& bytes, std::uint32_t rate_hz) const {
  auto stream = std::make_shared<Stream>();
  stream->bytes = bytes;
  stream->module = std::make_unique<openmpt::module_ext>(*bytes, stream->log);
  stream->interactive = static_cast<openmpt::ext::interactive*>(
      stream->module->get_interface(openmpt::ext::interactive_id));
  if (stream->interactive == nullptr) return nullptr;
  stream->module->set_repeat_count(-1);
  stream->duration_seconds = stream->module->get_duration_seconds();
  if (!background_) {
    stream->SetFilter();
  } else {
    // Mixed only to keep the tune's place and its played seconds, which the filter does not
    // touch, when the samples are dropped: then the cheapest does.
    stream->filter_pending = keep_mixed_;
    if (!keep_mixed_) {
      stream->module->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    }
  }
  // A plain Sound Blaster is a mono card.
  const bool mono = card_.kind == CardKind::kSoundBlaster;
  stream->module->set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, 100);
  stream->side_gain = mono ? 0.0f : kSideGain;
  const RateLimits limits = CardRateLimits(card_.kind);
  stream->card_rate_hz = std::clamp(rate_hz, limits.min_hz, limits.max_hz);
  return stream;
}

bool ModulePlayer::LoadModule(std::vector<std::uint8_t> bytes, std::uint32_t rate_hz) {
  return Load(std::move(bytes), rate_hz, true);
}

bool ModulePlayer::LoadTune(std::vector<std::uint8_t> bytes, std::uint32_t rate_hz) {
  return Load(std::move(bytes), rate_hz, false);
}

bool ModulePlayer::Load(std::vector<std::uint8_t> bytes, std::uint32_t rate_hz, bool mod_only) {
  if (state() != PlayerState::kNone) return false;
  const bool mod = bytes.size() >= 1084 && ModuleSignatureChannels(bytes.data() + 1080) != 0;
  if (mod_only || mod) {
    if (ModuleHeaderProblem(bytes)) return false;
    LoopToTheFirstOrder(bytes);
  }
  std::shared_ptr<Stream> stream;
  try {
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    stream = MakeStream(shared, rate_hz);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::exception&) {  // openmpt::exception: the decoder refused it
    return false;
  }
  if (!stream) return false;
  std::lock_guard lock(mutex_);
  stream_ = std::move(stream);
  state_ = PlayerState::kLoaded;
  return true;
}

bool ModulePlayer::PlayerLoad(std::uint8_t /*flags*/, std::uint32_t rate_hz, const char* name,
                              const FileService& files) {
  if (state() != PlayerState::kNone) return false;
  auto bytes = files.ReadWholeFile(name, kMaxModuleFileBytes);
  if (!bytes) return false;
  return LoadModule(std::move(*bytes), rate_hz);
}

void ModulePlayer::PlayerStart() {
  std::shared_ptr<Stream> fresh;
  {
    std::lock_guard lock(mutex_);
    if (state_ != PlayerState::kLoaded) return;
    if (!stream_->started) {
      state_ = PlayerState::kPlaying;
      return;
    }
  }
  // It has played before: start again from a freshly decoded module, so nothing of the old
  // run (ringing notes, effect memory, tempo) carries over. It decoded once, so it does again.
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::uint32_t rate;
  {
    std::lock_guard lock(mutex_);
    bytes = stream_->bytes;
    rate = stream_->card_rate_hz;
  }
  try {
    fresh = MakeStream(bytes, rate);
  } catch (const std::exception&) {
    return;
  }
  if (!fresh) return;
  std::shared_ptr<Stream> old;
  {
    std::lock_guard lock(mutex_);
    old = std::move(stream_);
    stream_ = std::move(fresh);
    state_ = PlayerState::kPlaying;
  }
}

void ModulePlayer::PlayerStop() {
  std::lock_guard lock(mutex_);
  if (state_ == PlayerState::kPlaying) state_ = PlayerState::kLoaded;
}

void ModulePlayer::PlayerFree() {
  std::shared_ptr<Stream> old;  // destroyed after the lock is let go
  std::lock_guard lock(mutex_);
  old = std::move(stream_);
  state_ = PlayerState::kNone;
}

PlayerState ModulePlayer::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

SoundCard ModulePlayer::card() const {
  std::lock_guard lock(mutex_);
  return card_;
}

std::uint32_t ModulePlayer::mixing_rate_hz() const {
  std::lock_guard lock(mutex_);
  return stream_ ? stream_->card_rate_hz : 0;
}

double ModulePlayer::duration_seconds() const {
  std::lock_guard lock(mutex_);
  return stream_ ? stream_->duration_seconds : 0.0;
}

double ModulePlayer::played_seconds() const {
  if (background_) WaitMixed();  // the count grows as the frames are mixed
  std::lock_guard lock(mutex_);
  return stream_ ? stream_->played_frames / stream_->card_rate_hz : 0.0;
}

}  // namespace tarn::platform
