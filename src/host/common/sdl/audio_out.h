// The host's sound output through SDL's audio subsystem: the default device at 48000 Hz,
// feeding the module player. It is opened before the PC is built (the player needs the rate)
// and closed before the PC goes, since the callback reads the PC's player. Starting SDL's audio
// and finding a device take a while (sound servers tried, ALSA probing absent cards), so both
// happen on a helper thread while the window is made. SDL's own start-up is not safe to run on
// two threads at once: call BeginOpen only once SDL_Init has returned.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <future>

#include "platform/extender/module_player.h"

namespace tarn::host {

class AudioOut {
 public:
  AudioOut() = default;
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;
  ~AudioOut() { Close(); }

  // Starts SDL's audio and opening the default device, paused, on a helper thread.
  void BeginOpen();
  // The rate obtained, 0 when there is no output.
  std::uint32_t FinishOpen();
  void Start(platform::ModulePlayer* player);
  // The output's loudness, 0 (silent, the music still played) to 100 (as the player mixes it).
  void SetVolume(int percent) { volume_percent_.store(percent); }
  // Mixed samples made `percent` as loud; 100 leaves them as they are.
  static void ApplyVolume(std::int16_t* samples, std::size_t count, int percent);
  // Takes the player away, waiting for a running callback, so its machine may go; Start gives
  // the next one.
  void Stop();
  // Closing waits for a running callback, so the player is free of it afterwards.
  void Close();
  // With no device, lets SDL's audio go, on a helper thread: it would otherwise keep a thread
  // waking ten times a second to look for a device, and stopping that thread takes up to a
  // tenth of a second itself.
  void CloseUnused();

 private:
  std::uint32_t OpenDevice();
  static void SDLCALL Callback(void* self, Uint8* stream, int length);

  std::future<std::uint32_t> opening_;
  std::future<void> closing_;
  SDL_AudioDeviceID device_ = 0;  // written by the opening thread before its result is ready
  bool subsystem_ = false;        // written by the opening thread too
  std::atomic<platform::ModulePlayer*> player_{nullptr};
  std::uint32_t rate_hz_ = 0;
  std::atomic<int> volume_percent_{100};
  bool silence_said_ = false;
};

// Closes the audio before the PC it reads is destroyed, on every way out of a run.
struct CloseAudioFirst {
  AudioOut& audio;
  ~CloseAudioFirst() { audio.Close(); }
};

}  // namespace tarn::host
