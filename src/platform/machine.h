// The emulated PC: one clock, the VGA, the BIOS, the mouse driver, DOS and the kit's services,
// wired together. A host builds one, feeds it input and receives its frames.
//
// "The kit" is the DOS extender's run-time kit the program was built with: its own exit
// handling, and services on interrupt 61h (a whole-file write and the module player). Each of
// its calls, like a BIOS, mouse or DOS call, costs one service call (cost::kServiceCall_ns).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/bios/keyboard_bios.h"
#include "platform/bios/video_bios.h"
#include "platform/clock.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/drive.h"
#include "platform/extender/dos_environment.h"
#include "platform/extender/file_service.h"
#include "platform/extender/module_player.h"
#include "platform/host_link.h"
#include "platform/mouse/mouse_driver.h"
#include "platform/vga/vga.h"

namespace tarn::platform {

struct MachineOptions {
  bool mouse_present = true;
  // The program's current directory: where tunes are read and logos saved.
  std::filesystem::path current_dir = ".";
  // Looked in, in order, by reads of names the current directory lacks; never written.
  std::vector<std::filesystem::path> read_fallback_dirs;
  // The drive DOS's file functions read (a pack the host mounted); none for the built-in pack.
  std::shared_ptr<const Drive> drive;
  // Where a write goes that the current directory refuses; asked only then. Empty: nowhere.
  std::function<std::filesystem::path()> write_fallback_dir;
  // The host's audio output rate; 0 when it has none (the player then finds no card).
  std::uint32_t audio_rate_hz = 0;
  DosEnvironment environment;
  // Encodes 0x00RRGGBB pixels, row by row, as an image file (the host's PNG writer); none: a
  // picture cannot be saved.
  std::function<bool(std::span<const std::uint32_t>, int, int, std::vector<std::uint8_t>&)>
      encode_picture;
};

class Machine final : private ClockEvents {
 public:
  Machine(HostLink& host, const MachineOptions& options);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // DOS function 4Ch: the kit's exit handling (the module stopped and freed, the start's video
  // mode restored if it differs), then the end of the process with `code`.
  [[noreturn]] void Exit(std::uint8_t code);

  // The kit's services, each charged one service call, and a file read also its
  // transfer time (cost::FileReadNs). True means success (carry clear); the program never looks.
  bool WriteWholeFile(const char* name, const std::uint8_t* data, std::uint32_t count);
  // A picture of `width` x `height` pixels written as `name` in the host's image format, as a
  // whole-file write; false when the host cannot encode it or the write fails.
  bool WritePicture(const char* name, std::span<const std::uint32_t> pixels, int width, int height);
  SoundCard PlayerInit(std::uint16_t bx, std::uint16_t cx);
  bool PlayerLoad(std::uint8_t flags, std::uint32_t rate_hz, const char* name);
  // A tune already read (from the mounted drive), of any format the player reads.
  bool PlayerLoadTune(std::uint32_t rate_hz, std::vector<std::uint8_t> bytes);
  void PlayerStart();
  void PlayerStop();
  void PlayerFree();

  // A host's request to end the run (window closed, SIGINT, SIGTERM): the program's own way
  // out when it has registered one, otherwise the end of the process with code 0. Does not
  // return.
  [[noreturn]] void RequestQuit();
  void SetQuitHandler(std::function<void()> handler) { quit_handler_ = std::move(handler); }

  std::uint64_t frame_count() const { return frame_count_; }
  HostLink& host() { return host_; }

  Clock clock;
  Vga vga;
  VideoBios video;
  KeyboardBios keyboard;
  MouseDriver mouse;
  DosConsole dos;
  DosEnvironment environment;
  FileService files;
  // DOS's find, open and read over the mounted drive.
  DosFiles dos_files;
  // The volume bytes musicVolume and sampleVolume live in the player, written directly.
  ModulePlayer player;

 private:
  void OnClockEvent(std::uint64_t due_ns) override;
  std::uint64_t NextEventNs() const override;

  HostLink& host_;
  std::function<void()> quit_handler_;
  decltype(MachineOptions::encode_picture) encode_picture_;
  std::uint8_t start_mode_ = 3;
  std::uint64_t frame_count_ = 0;
  bool in_frame_ = false;
};

}  // namespace tarn::platform
