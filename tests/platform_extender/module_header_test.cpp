/*
 * Builds module files in memory from a TestModule description and checks which of them
 * ModuleHeaderProblem accepts, expecting nullopt for a good file and a fixed reason text for a bad
 * one. Most cases change a field before BuildModule runs; the others cut or patch the finished
 * bytes, so they depend on the layout: order table from byte 952, signature at 1080, patterns from
 * 1084.
 */
#include "platform/extender/module_header.h"

#include <gtest/gtest.h>

#include "platform_extender/test_modules.h"

namespace tarn::platform {
namespace {

using testing::BuildModule;
using testing::TestModule;

struct Accepted {
  const char* signature;
  int channels;
};

class AcceptedSignature : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedSignature, PassesWithItsChannelCount) {
  TestModule m;
  m.signature = GetParam().signature;
  m.channels = GetParam().channels;
  const auto file = BuildModule(m);
  // The order table's 128 entries start at 952, so the four signature bytes begin at 952 + 128 =
  // 1080.
  EXPECT_EQ(ModuleSignatureChannels(file.data() + 1080), GetParam().channels);
  EXPECT_EQ(ModuleHeaderProblem(file), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Signatures, AcceptedSignature,
                         ::testing::Values(Accepted{"M.K.", 4}, Accepted{"M!K!", 4},
                                           Accepted{"FLT4", 4}, Accepted{"FLT8", 8},
                                           Accepted{"1CHN", 1}, Accepted{"6CHN", 6},
                                           Accepted{"10CH", 10}, Accepted{"32CH", 32}));

struct Refused {
  const char* what;
  std::vector<std::uint8_t> file;
  const char* reason;
};

std::vector<Refused> RefusedFiles() {
  std::vector<Refused> cases;
  auto with = [](auto change) {
    TestModule m;
    change(m);
    return BuildModule(m);
  };
  auto good = BuildModule({});
  cases.push_back({"empty file", {}, "file shorter than a module header"});
  // The header ends at 1080 + 4 = 1084, so this is one byte short.
  cases.push_back({"header cut at 1083 bytes",
                   std::vector<std::uint8_t>(good.begin(), good.begin() + 1083),
                   "file shorter than a module header"});
  cases.push_back({"unknown signature", with([](TestModule& m) { m.signature = "M&K!"; }),
                   "unknown module signature"});
  // The explicit length keeps the four NUL bytes; built from the literal alone, the string would
  // be empty.
  cases.push_back({"15-sample module (no signature)",
                   with([](TestModule& m) { m.signature = std::string("\0\0\0\0", 4); }),
                   "unknown module signature"});
  // The shape is that of "6CHN", but a zero count is reported as an unknown signature, not as a
  // channel limit.
  cases.push_back({"zero channels", with([](TestModule& m) { m.signature = "0CHN"; }),
                   "unknown module signature"});
  cases.push_back({"33 channels", with([](TestModule& m) {
                     m.signature = "33CH";
                     m.channels = 33;
                   }),
                   "more than 32 channels"});
  cases.push_back({"song length 0", with([](TestModule& m) { m.song_length = 0; }),
                   "song length outside 1..128"});
  cases.push_back({"song length 129", with([](TestModule& m) { m.song_length = 129; }),
                   "song length outside 1..128"});
  auto high_order = good;
  high_order[952] = 200;
  cases.push_back({"order entry 200", high_order, "order table names a pattern above 127"});
  // A 4-channel pattern takes 64 rows * 4 channels * 4 bytes = 1024 bytes, so its last byte is
  // missing.
  cases.push_back({"pattern cut short",
                   std::vector<std::uint8_t>(good.begin(), good.begin() + 1084 + 1023),
                   "patterns cut short"});
  // The order table asks for pattern 2, but only patterns 0 and 1 are in the file.
  auto missing = with([](TestModule& m) { m.orders = {0, 1}; });
  // Byte 953 is the second order entry. Raising it from 1 to 2 makes the table call for three
  // patterns, 3072 bytes.
  missing[953] = 2;
  cases.push_back({"pattern named by the order table missing", missing, "patterns cut short"});
  return cases;
}

TEST(ModuleHeaderProblem, RefusesEachBadFileWithItsReason) {
  for (const Refused& c : RefusedFiles()) {
    // The whole text is compared, so rewording a reason in the checker means changing it here too.
    EXPECT_EQ(ModuleHeaderProblem(c.file), std::optional<std::string>(c.reason)) << c.what;
  }
}

TEST(ModuleHeaderProblem, SampleDataMayEndEarly) {
  // Period modules are often a few bytes short at the end; they still play.
  auto file = BuildModule({});
  // The cut has to stay within the sample data; reaching into the patterns would get the file
  // refused.
  file.resize(file.size() - 20);
  EXPECT_EQ(ModuleHeaderProblem(file), std::nullopt);
}

TEST(ModuleHeaderProblem, PatternsBeyondTheSongLengthMustStillBePresent) {
  // Unused order entries still decide where the sample data starts.
  TestModule m;
  m.orders = {0, 1};
  m.song_length = 1;
  auto file = BuildModule(m);
  EXPECT_EQ(ModuleHeaderProblem(file), std::nullopt);
  // Keeps pattern 0 and half of pattern 1, which only the order entry past the song length names.
  file.resize(1084 + 1024 + 512);
  EXPECT_EQ(ModuleHeaderProblem(file), std::optional<std::string>("patterns cut short"));
}

TEST(ModuleHeaderProblem, CountsFlt8PatternsInFourChannelHalves) {
  // FLT8 order entries number 4-channel halves, two to an 8-channel pattern, and the decoder
  // reads the halves up to the highest entry and the one after it.
  struct Case {
    std::vector<std::uint8_t> orders;
    std::size_t pattern_bytes;
  };
  // A half takes 1024 bytes, so the need is (highest entry + 2) * 1024: {4, 0, 2} gives 6 * 1024 =
  // 6144, though 4 comes first, and {0, 1} gives 3072, one and a half 8-channel patterns.
  for (const Case& c :
       {Case{{0}, 2048}, Case{{0, 2}, 4096}, Case{{4, 0, 2}, 6144}, Case{{0, 1}, 3072}}) {
    TestModule m;
    m.signature = "FLT8";
    m.channels = 8;
    m.orders = c.orders;
    m.song_length = static_cast<int>(c.orders.size());
    m.with_tone = false;
    auto file = BuildModule(m);
    // Ends the file exactly where the needed halves end, so that dropping one more byte must turn
    // acceptance into refusal.
    file.resize(1084 + c.pattern_bytes);
    EXPECT_EQ(ModuleHeaderProblem(file), std::nullopt) << c.pattern_bytes;
    file.pop_back();
    EXPECT_EQ(ModuleHeaderProblem(file), std::optional<std::string>("patterns cut short"))
        << c.pattern_bytes;
  }
}

}  // namespace
}  // namespace tarn::platform
