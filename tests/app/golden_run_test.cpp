// One fixed tour of the whole program under the headless host, recorded once: the machine time
// and frame count of every shot, hashes of its text, state and decoded pixels, and of the audio.
// Work that is meant to leave the timing alone (a faster renderer, cheaper waits) must leave
// every figure as it was. After a change that is meant to move them, record anew with
// TARN_RECORD_GOLDEN=1 and say why in the commit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/driver.h"
#include "app/program.h"
#include "content/content_store.h"
#include "host/headless/headless_host.h"
#include "host_common/png_reader.h"
#include "support/temp_dir.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;

// Title, menu, a document with the wipe and a smooth scroll, the chooser with a scroll, a logo
// paged and saved, both boxes, the second tune, and out by EXIT!.
constexpr const char* kTour = R"(shot title
key Space
idle
shot menu
key Enter
frames 30
shot wipe
idle
shot document
key Down Down Down
frames 3
shot scrolling
idle
key PgDn
idle
shot paged
key Esc
idle
key Down Down Enter
idle
shot chooser
key Right
idle
key Down Down Enter
frames 40
shot logo-wipe
idle
shot logo
key PgDn
idle
key PgDn
idle
shot logo-paged
key S
idle
key Esc
idle
click 74 18
idle
shot help
key Space
idle
click 74 14
idle
shot music
key Down Enter
idle
shot second-tune
click 74 22
frames 5
shot end
)";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Hash(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The picture's pixels, not its file: other compressed bytes of the same picture (a new zlib)
// move nothing.
std::string PixelsHash(const fs::path& png) {
  const host::DecodedPng picture = host::DecodePng(ReadAll(png));
  const auto* pixels = reinterpret_cast<const char*>(picture.pixels.data());
  return Hash(std::to_string(picture.width) + "x" + std::to_string(picture.height) + ":" +
              std::string(pixels, picture.pixels.size() * sizeof picture.pixels[0]));
}

// "machine_time_ns": N, "frame_count": N from a shot's state.
std::string Field(const std::string& json, const std::string& name) {
  const auto at = json.find("\"" + name + "\": ");
  if (at == std::string::npos) return "?";
  const auto from = at + name.size() + 4;
  return json.substr(from, json.find_first_of(",}\n", from) - from);
}

TEST(GoldenRun, TheTourKeepsItsTimingPicturesAndSound) {
  const TempDir dir("golden");
  fs::create_directories(dir / "out");
  for (const char* tune : {"tarn!_1.dat", "tarn!_2.dat"}) {
    fs::copy_file(fs::path(TARN_BINARY_DIR) / tune, dir / tune);
  }
  std::ofstream(dir / "tour.txt") << kTour;

  const fs::path was = fs::current_path();
  fs::current_path(dir);  // the program reads its tunes and saves its logo here
  const content::ContentStore content;
  host::HeadlessOptions options;
  options.script = dir / "tour.txt";
  options.out_dir = dir / "out";
  options.audio_wav = dir / "tour.wav";
  options.time_limit_ns = 120ull * 1'000'000'000;
  options.mazovia_font = content.TextFont();
  options.program_state = program::RecordsJson;
  const int code = host::RunHeadless(options, [](platform::Machine& pc) {
    program::BindProgram(pc);
    program::ProgramDriver();
  });
  fs::current_path(was);
  ASSERT_EQ(code, 0);

  std::ostringstream got;
  std::istringstream script(kTour);
  for (std::string line; std::getline(script, line);) {
    if (line.rfind("shot ", 0) != 0) continue;
    const std::string name = line.substr(5);
    const std::string json = ReadAll(dir / "out" / (name + ".json"));
    got << name << " time_ns=" << Field(json, "machine_time_ns")
        << " frames=" << Field(json, "frame_count")
        << " text=" << Hash(ReadAll(dir / "out" / (name + ".txt"))) << " state=" << Hash(json)
        << " pixels=" << PixelsHash(dir / "out" / (name + ".png")) << "\n";
  }
  got << "audio " << Hash(ReadAll(dir / "tour.wav")) << "\n";

  const fs::path golden = fs::path(TARN_SOURCE_DIR) / "tests/app/golden/tour.txt";
  if (std::getenv("TARN_RECORD_GOLDEN") != nullptr) {
    std::ofstream(golden) << got.str();
    GTEST_SKIP() << "recorded " << golden;
  }
  EXPECT_EQ(got.str(), ReadAll(golden));
}

}  // namespace
}  // namespace tarn::testing
