#include "platform/extender/module_player.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <new>
#include <sstream>
#include <system_error>

#include "platform/extender/module_header.h"

namespace tarn::platform {
namespace {

// Players of the period panned the module's hard left/right channels part way to the centre;
// fully hard panning is tiring on headphones.
constexpr std::int32_t kStereoSeparationPercent = 60;
// Cubic interpolation: close to what a card's own interpolating mixer gave, without the
// ringing of long filters on our short single-cycle samples.
constexpr std::int32_t kInterpolationTaps = 4;
constexpr std::size_t kChunkFrames = 2048;

// The kit's player goes on with the first order after the last and ignores byte 951; the
// decoder takes a byte below the song length as the order to go back to. FFh is past any song
// length and leaves the decoder's other readings of the byte (zero or not, 7Fh or not) as they
// were, save for a 7Fh in a song of 128 orders, the one length at which 7Fh names an order.
void LoopToTheFirstOrder(std::vector<std::uint8_t>& module) {
  std::uint8_t& restart = module[951];
  if (restart != 0 && restart < module[950]) restart = 0xFF;
}

}  // namespace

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

  // Card-rate frames rendered but not yet consumed by the resampler.
  std::vector<float> chunk = std::vector<float>(kChunkFrames * 2);
  std::size_t chunk_pos = 0, chunk_len = 0;
  // The four card frames around the resampler's position, oldest first.
  float history[4][2] = {};
  double phase = 0.0;  // position between history[1] and history[2], 0..1
  double played_frames = 0.0;

  void RenderChunk(std::uint8_t music_volume) {
    if (filter_pending) SetFilter();
    // At most one tick at a time, so a volume change lands on the next tick.
    const std::int32_t tempo = std::max<std::int32_t>(module->get_current_tempo(), 32);
    const std::size_t tick_frames =
        std::max<std::size_t>(1, static_cast<std::size_t>(card_rate_hz * 2.5 / tempo));
    const std::size_t frames = std::min(tick_frames, kChunkFrames);
    // 63 and 64 both give the module's own level (a channel's output is capped at 63), lower
    // values scale it down, 0 is silence while the module runs on.
    interactive->set_global_volume(std::min<int>(music_volume, 63) / 63.0);
    std::size_t got = module->read_interleaved_stereo(static_cast<std::int32_t>(card_rate_hz),
                                                      frames, chunk.data());
    if (got < frames) std::fill(chunk.begin() + 2 * got, chunk.begin() + 2 * frames, 0.0f);
    chunk_pos = 0;
    chunk_len = frames;
    played_frames += static_cast<double>(frames);
    started = true;
  }

  void PullCardFrame(std::uint8_t music_volume) {
    if (chunk_pos == chunk_len) RenderChunk(music_volume);
    for (int i = 0; i < 3; ++i) {
      history[i][0] = history[i + 1][0];
      history[i][1] = history[i + 1][1];
    }
    history[3][0] = chunk[2 * chunk_pos];
    history[3][1] = chunk[2 * chunk_pos + 1];
    ++chunk_pos;
  }

  // Four-point Hermite resampling from the card rate to the host rate. `music_volume()` gives
  // the volume at each tick.
  template <typename Volume>
  void Render(std::int16_t* out, std::size_t frames, std::uint32_t host_rate_hz,
              const Volume& music_volume) {
    const double step = static_cast<double>(card_rate_hz) / host_rate_hz;
    for (std::size_t f = 0; f < frames; ++f) {
      while (phase >= 1.0) {
        PullCardFrame(music_volume());
        phase -= 1.0;
      }
      const float t = static_cast<float>(phase);
      for (int c = 0; c < 2; ++c) {
        const float y0 = history[0][c], y1 = history[1][c], y2 = history[2][c], y3 = history[3][c];
        const float c1 = 0.5f * (y2 - y0);
        const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
        const float v = ((c3 * t + c2) * t + c1) * t + y1;
        const float scaled = std::clamp(v * 32767.0f, -32768.0f, 32767.0f);
        out[2 * f + c] = static_cast<std::int16_t>(std::lrint(scaled));
      }
      phase += step;
    }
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
  if (!mixer_.joinable()) return;
  {
    std::lock_guard lock(mix_mutex_);
    stop_mixer_ = true;
  }
  mix_changed_.notify_all();
  mixer_.join();
}

void ModulePlayer::UseBackgroundMixing(bool keep_samples) {
  std::lock_guard lock(mutex_);
  if (background_) return;
  keep_mixed_ = keep_samples;
  background_ = true;
  try {
    mixer_ = std::thread([this] { MixerThread(); });
  } catch (const std::system_error&) {  // no thread: each job is mixed as it is queued
  }
}

void ModulePlayer::Queue(MixJob job) {
  if (!mixer_.joinable()) {
    std::vector<std::int16_t> samples;
    RunMixJob(job, samples);
    std::lock_guard lock(mix_mutex_);
    if (keep_mixed_) mixed_.insert(mixed_.end(), samples.begin(), samples.end());
    return;
  }
  {
    std::lock_guard lock(mix_mutex_);
    mix_jobs_.push_back(std::move(job));
  }
  mix_changed_.notify_all();
}

void ModulePlayer::RunMixJob(MixJob& job, std::vector<std::int16_t>& samples) {
  samples.assign(2 * job.frames, 0);
  if (job.stream) {
    const std::uint8_t volume = job.music_volume;
    job.stream->Render(samples.data(), job.frames, job.host_rate_hz, [volume] { return volume; });
  }
  if (job.played_seconds) {
    const auto& of = job.played_seconds_of;
    job.played_seconds->set_value(of ? of->played_frames / of->card_rate_hz : 0.0);
  }
  // The last hold on a freed tune may go here, outside the locks.
  job.stream.reset();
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

void ModulePlayer::WaitMixed() const {
  std::unique_lock lock(mix_mutex_);
  mix_changed_.wait(lock, [&] { return mix_jobs_.empty() && !mixing_job_; });
}

void ModulePlayer::MixerThread() {
  std::vector<std::int16_t> samples;
  std::unique_lock lock(mix_mutex_);
  for (;;) {
    mix_changed_.wait(lock, [&] { return stop_mixer_ || !mix_jobs_.empty(); });
    if (mix_jobs_.empty()) return;
    MixJob job = std::move(mix_jobs_.front());
    mix_jobs_.pop_front();
    mixing_job_ = true;
    lock.unlock();
    RunMixJob(job, samples);
    lock.lock();
    if (keep_mixed_) mixed_.insert(mixed_.end(), samples.begin(), samples.end());
    mixing_job_ = false;
    if (mix_jobs_.empty()) mix_changed_.notify_all();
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
    // touch, when the samples are dropped: then it needs none.
    stream->filter_pending = keep_mixed_;
  }
  // A plain Sound Blaster is a mono card.
  const bool mono = card_.kind == CardKind::kSoundBlaster;
  stream->module->set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT,
                                   mono ? 0 : kStereoSeparationPercent);
  const RateLimits limits = CardRateLimits(card_.kind);
  stream->card_rate_hz = std::clamp(rate_hz, limits.min_hz, limits.max_hz);
  stream->phase = 1.0;  // pull the first card frame at once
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
