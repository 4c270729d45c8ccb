// The narrow interface through which the emulated PC reaches its host (window, terminal or
// headless runner). The host feeds input through the Machine's keyboard and mouse.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarn::platform {

struct Picture;  // vga/picture.h

class HostLink {
 public:
  virtual ~HostLink() = default;

  // At the start of every vertical retrace: the frame just drawn. `changed` is false when it
  // is the same picture as the frame before, so a host may skip presenting it. A real-time host
  // sleeps here until wall time catches up with machine time.
  virtual void OnFrame(const Picture& picture, bool changed) = 0;

  // The program waits for input (a keyboard or mouse poll, DOS input) and none is pending.
  // Called very often; a host answers cheaply or feeds the next input.
  virtual void OnInputWait() = 0;

  // Whether OnInputWait may give input before the next frame. A host that gives input only from
  // its frames may say no: the BIOS's wait for a key then passes the time to the next frame in
  // one step instead of poll by poll.
  virtual bool InputBeforeNextFrame() const { return true; }

  // The program wrote (or failed to write) a whole file through the extender, e.g. a saved
  // logo. The program shows nothing; a host may.
  virtual void OnFileWritten(std::string_view /*name*/, bool /*ok*/) {}
};

}  // namespace tarn::platform
