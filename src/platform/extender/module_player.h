// The extender's module player: one loaded tune, played in the background on the detected card.
//
// Threads: the program calls the Player* operations and writes the two volume bytes from its
// one thread; the host calls Mix from its audio thread (window) or in step with machine time
// (headless). A module is decoded outside the lock and only swapped in or out under it, so
// the mixer never waits for a decode.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/extender/dos_environment.h"
#include "platform/extender/file_service.h"
#include "platform/extender/sound_card.h"

namespace tarn::platform {

enum class PlayerState { kNone, kLoaded, kPlaying };

// A thread joined when it goes (std::jthread, which not every standard library we build with has).
class JoiningThread {
 public:
  JoiningThread() = default;
  explicit JoiningThread(std::thread thread) : thread_(std::move(thread)) {}
  JoiningThread(JoiningThread&&) = default;
  JoiningThread& operator=(JoiningThread&&) = delete;
  ~JoiningThread() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// Builds the tables every decoded module shares (about 15 ms of work, done once a process) on a
// thread of its own, so that the first tune loaded finds them ready or nearly so. The thread is
// joined when the returned object goes; a load meanwhile simply waits for the tables. Where no
// thread can be made (a browser without threads), the first load builds them.
JoiningThread PrepareModuleDecoder();

// The largest tune we read: a 32-channel module with 128 patterns and 31 full samples is
// about 5 MiB. Anything bigger is treated as running out of memory.
inline constexpr std::size_t kMaxModuleFileBytes = 8u << 20;

class ModulePlayer {
 public:
  ModulePlayer();
  ~ModulePlayer();
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  // --- host side ---

  // The host's output rate; 0 when the host has no audio output, in which case PlayerInit
  // finds no card. Set before the program starts.
  void SetHostOutputRate(std::uint32_t rate_hz);
  // Fills `frames` stereo frames at the host rate; silence unless a module is playing.
  void Mix(std::int16_t* interleaved_stereo, std::size_t frames);

  // Mixing on a thread of the player's own, for a host that needs the samples only later (the
  // headless one, which writes them to a file): call before the program starts. Each
  // MixInBackground is then what a Mix at that moment would give, in the same order, with the
  // state and volume of that moment; a tune's interpolation tables are built there too. Kept
  // samples wait for TakeMixed; others are dropped.
  void UseBackgroundMixing(bool keep_samples);
  void MixInBackground(std::size_t frames);
  // Appends the samples mixed in the background so far to `out`; returns how many frames.
  std::size_t TakeMixed(std::vector<std::int16_t>& out);
  // Waits until everything queued so far is mixed.
  void WaitMixed() const;
  // Waits until at least `frames` mixed frames wait for TakeMixed, or everything queued so far
  // is mixed; true in the first case. A host that takes the samples as they come writes them
  // alongside the mixing instead of after it.
  bool WaitMixedFrames(std::size_t frames) const;
  // What played_seconds() gives at this moment, known once the mixing has caught up with it.
  std::shared_future<double> PlayedSecondsLater();

  // --- program side (the Machine charges the service call and forwards) ---

  // BX 0: Ultrasound through ULTRASND first, then Sound Blaster through BLASTER (other BX
  // values search the same way). CX != 0: prints the result line, CR LF included.
  SoundCard PlayerInit(std::uint16_t bx, std::uint16_t cx, const DosEnvironment& env,
                       const std::function<void(std::string_view)>& print);
  // Reads the whole file and prepares the module; false (carry) when the file cannot be read
  // or is too big, the header is refused, decoding fails, or a module is already loaded.
  // Prints nothing whatever the flags. Without a card a good module still loads (the state
  // machine is the same) and stays silent.
  bool PlayerLoad(std::uint8_t flags, std::uint32_t rate_hz, const char* name,
                  const FileService& files);
  // Loaded: plays from the module's beginning, repeating forever. Otherwise nothing.
  void PlayerStart();
  // Playing: stops; the module stays loaded. Otherwise nothing.
  void PlayerStop();
  // Stops if playing and releases the module.
  void PlayerFree();

  // The same as PlayerLoad from bytes already in memory (used by PlayerLoad and the fuzzer).
  bool LoadModule(std::vector<std::uint8_t> bytes, std::uint32_t rate_hz);
  // A tune of any format the decoder reads (S3M, XM, IT, MTM, 669, MED, ...), for programs that
  // play a pack's own music; a file with a MOD signature is held to the MOD header check.
  bool LoadTune(std::vector<std::uint8_t> bytes, std::uint32_t rate_hz);

  // Written by the program as single bytes, 64 at start; taken up at the next tick.
  std::atomic<std::uint8_t> musicVolume{64};
  // The kit's sample-trigger channels, which nothing uses; kept for the program to write.
  std::atomic<std::uint8_t> sampleVolume{64};

  // --- inspection ---
  PlayerState state() const;
  SoundCard card() const;
  // The card-side mixing rate of the loaded module (0 when none is loaded).
  std::uint32_t mixing_rate_hz() const;
  // Seconds of the module played since its start (it keeps running at volume 0).
  double played_seconds() const;
  // Seconds of one pass through the loaded module's song (0 when none is loaded).
  double duration_seconds() const;

 private:
  struct Stream;
  bool Load(std::vector<std::uint8_t> bytes, std::uint32_t rate_hz, bool mod_only);
  std::shared_ptr<Stream> MakeStream(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes,
                                     std::uint32_t rate_hz) const;
  void MixerThread();
  void ResamplerThread();
  struct MixJob;
  struct DecodedChunks;
  void Queue(MixJob job);
  static void RunMixJob(MixJob& job, bool keep_samples, std::vector<std::int16_t>& samples,
                        DecodedChunks* decoded);
  bool AllMixed() const;                         // under mix_mutex_
  std::shared_ptr<DecodedChunks> SpareChunks();  // emptied, from the resampler's used ones

  mutable std::mutex mutex_;
  std::shared_ptr<Stream> stream_;  // under mutex_; the background mixer may hold it too
  PlayerState state_ = PlayerState::kNone;
  SoundCard card_;
  std::atomic<std::uint32_t> host_rate_hz_{0};

  // Background mixing.
  struct MixJob {
    std::shared_ptr<Stream> stream;  // none: silence
    std::size_t frames = 0;
    std::uint32_t host_rate_hz = 0;
    std::uint8_t music_volume = 0;
    // Asked for the played seconds of this tune (none: 0) once the frames before are mixed.
    std::shared_ptr<std::promise<double>> played_seconds;
    std::shared_ptr<Stream> played_seconds_of;
  };
  // Kept samples are made in two steps on two threads: the mixer decodes, the resampler turns
  // the card frames into host frames, so a run with sound waits for little beside the decoder.
  struct ResampleJob {
    std::shared_ptr<Stream> stream;  // none: silence
    std::size_t frames = 0;
    std::uint32_t host_rate_hz = 0;
    std::shared_ptr<DecodedChunks> chunks;  // what the decoder gave while it moved these on
  };
  bool background_ = false;
  bool keep_mixed_ = false;
  bool two_steps_ = false;  // the resampler thread runs
  mutable std::mutex mix_mutex_;
  mutable std::condition_variable mix_changed_;
  std::condition_variable resample_due_;
  std::deque<MixJob> mix_jobs_;            // under mix_mutex_
  bool mixing_job_ = false;                // under mix_mutex_: the thread is at a job
  bool stop_mixer_ = false;                // under mix_mutex_
  std::deque<ResampleJob> resample_jobs_;  // under mix_mutex_
  bool resampling_job_ = false;            // under mix_mutex_
  bool stop_resampler_ = false;            // under mix_mutex_
  std::vector<std::shared_ptr<DecodedChunks>> spare_chunks_;  // under mix_mutex_
  std::vector<std::int16_t> mixed_;                           // under mix_mutex_
  mutable std::size_t samples_awaited_ = 0;  // under mix_mutex_: by a WaitMixedFrames; 0: none
  std::thread mixer_;
  std::thread resampler_;
};

}  // namespace tarn::platform
