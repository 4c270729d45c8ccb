// Runs a clean-up when its scope ends, however it ends: the steps a throw must not skip.
#pragma once

#include <utility>

namespace tarn::platform {

template <typename Fn>
class ScopeExit {
 public:
  explicit ScopeExit(Fn fn) : fn_(std::move(fn)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { fn_(); }

 private:
  Fn fn_;
};

}  // namespace tarn::platform
