// The headless host on the long tour (bench/tours/long.txt, five minutes of machine time): with
// no sound card, with the tune moved on but its samples dropped, and with the audio written to a
// WAV file. `x_real_time` is machine time over wall time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/driver.h"
#include "app/program.h"
#include "host/headless/headless_host.h"

namespace {

namespace fs = std::filesystem;
using namespace tarn;

enum class Sound { kNone, kDropped, kWritten };

std::string ReadAll(const fs::path& file) {
  std::ostringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  return text.str();
}

void BM_LongTour(benchmark::State& state) {
  const auto sound = static_cast<Sound>(state.range(0));
  std::string dir_name = (fs::temp_directory_path() / "tarn-bench-XXXXXX").string();
  if (mkdtemp(dir_name.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path dir = dir_name;
  for (const char* tune : {"tarn!_1.dat", "tarn!_2.dat"}) {
    fs::copy_file(fs::path(TARN_BINARY_DIR) / tune, dir / tune);
  }
  const std::string tour = ReadAll(fs::path(TARN_SOURCE_DIR) / "bench/tours/long.txt");
  std::ofstream(dir / "tour.txt") << (sound == Sound::kNone ? "nosound\n" : "") << tour;
  const fs::path was = fs::current_path();
  fs::current_path(dir);  // the program reads its tunes here

  host::HeadlessOptions options;
  options.script = dir / "tour.txt";
  options.out_dir = dir / "out";
  if (sound == Sound::kWritten) options.audio_wav = dir / "tour.wav";
  double machine_seconds = 0;
  for (auto _ : state) {
    const int code = host::RunHeadless(options, [](platform::Machine& pc) {
      program::BindProgram(pc);
      program::ProgramDriver();
    });
    if (code != 0) {
      state.SkipWithError("the tour did not end with code 0");
      break;
    }
    const std::string json = ReadAll(dir / "out/end.json");
    const auto at = json.find("\"machine_time_ns\": ");
    if (at == std::string::npos) {
      state.SkipWithError("no machine time in end.json");
      break;
    }
    machine_seconds = std::stod(json.substr(at + 19)) / 1e9;
  }
  fs::current_path(was);
  fs::remove_all(dir);
  state.counters["x_real_time"] =
      benchmark::Counter(machine_seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LongTour)
    ->ArgName("sound")
    ->Arg(static_cast<int>(Sound::kNone))
    ->Arg(static_cast<int>(Sound::kDropped))
    ->Arg(static_cast<int>(Sound::kWritten))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
