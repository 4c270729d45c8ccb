// A host that only counts the frames that changed, for benchmarks of the emulated PC alone.
#pragma once

#include "platform/host_link.h"
#include "platform/vga/picture.h"

namespace tarn::bench {

class NullHost final : public platform::HostLink {
 public:
  void OnFrame(const platform::Picture&, bool changed) override {
    changed_frames += changed ? 1 : 0;
  }
  void OnInputWait() override {}
  long changed_frames = 0;
};

}  // namespace tarn::bench
