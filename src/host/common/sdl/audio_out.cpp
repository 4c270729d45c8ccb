#include "host/common/sdl/audio_out.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace tarn::host {
namespace {

// ALSA's library prints "ALSA lib ..." lines on stderr for every device it probes and does
// not find; with no sound card the player says so itself, in one line.
extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  // The library SDL itself loads, if the system has it; it is not a dependency of ours.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(IgnoreAlsaError);
  }
  // Kept loaded: the handler must stay in place for as long as SDL uses the library.
}

}  // namespace

void AudioOut::BeginOpen() {
  opening_ = std::async(std::launch::async, [this]() -> std::uint32_t {
    QuietAlsa();
    std::uint32_t rate_hz = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      subsystem_ = true;
      rate_hz = OpenDevice();
    }
    // SDL keeps its error text per thread and frees it only for threads of its own.
    SDL_TLSCleanup();
    return rate_hz;
  });
}

std::uint32_t AudioOut::FinishOpen() {
  if (opening_.valid()) {
    rate_hz_ = opening_.get();
    // The program only shows a card line for a moment; the user is told once, plainly.
    if (rate_hz_ == 0 && !silence_said_) {
      silence_said_ = true;
      std::fputs("tarn: no audio output: running silent\n", stderr);
    }
  }
  return rate_hz_;
}

void AudioOut::Start(platform::ModulePlayer* player) {
  player_.store(player);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void AudioOut::Stop() {
  if (device_ != 0) SDL_LockAudioDevice(device_);
  player_.store(nullptr);
  if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

void AudioOut::CloseUnused() {
  FinishOpen();
  if (device_ != 0 || !subsystem_) return;
  subsystem_ = false;
  closing_ = std::async(std::launch::async, [] {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_TLSCleanup();
  });
}

void AudioOut::Close() {
  FinishOpen();
  if (closing_.valid()) closing_.get();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  rate_hz_ = 0;
  player_.store(nullptr);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

std::uint32_t AudioOut::OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOut::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) return 0;
  if (have.freq <= 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    return 0;
  }
  return static_cast<std::uint32_t>(have.freq);
}

void AudioOut::ApplyVolume(std::int16_t* samples, std::size_t count, int percent) {
  if (percent >= 100) return;
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<std::int16_t>(samples[i] * percent / 100);
  }
}

void SDLCALL AudioOut::Callback(void* self, Uint8* stream, int length) {
  auto* player = static_cast<AudioOut*>(self)->player_.load(std::memory_order_acquire);
  if (player == nullptr) {
    std::memset(stream, 0, static_cast<std::size_t>(length));
    return;
  }
  auto* samples = reinterpret_cast<std::int16_t*>(stream);
  const std::size_t frames = static_cast<std::size_t>(length) / (2 * sizeof(std::int16_t));
  player->Mix(samples, frames);
  ApplyVolume(samples, frames * 2,
              static_cast<AudioOut*>(self)->volume_percent_.load(std::memory_order_relaxed));
}

}  // namespace tarn::host
