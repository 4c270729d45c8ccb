#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "host/headless/headless_host.h"

namespace tarn::host {
namespace {

TEST(TimeLimit, PositiveSecondsAndNothingElse) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> ns;
  } cases[] = {
      {"20", 20'000'000'000ull},
      {"0.5", 500'000'000ull},
      {"1e-12", 0ull},
      // Past what the clock counts: no limit, never a wrapped or undefined one.
      {"1e300", UINT64_MAX},
      {"inf", UINT64_MAX},
      {"0", std::nullopt},
      {"-3", std::nullopt},
      {"-inf", std::nullopt},
      {"nan", std::nullopt},
      {"", std::nullopt},
      {"5s", std::nullopt},
      {"ten", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseTimeLimit(c.text), c.ns) << c.text;
}

}  // namespace
}  // namespace tarn::host
