/*
 * Collects the paths of the drive's tunes and loads them into the player one at a time.
 * StartPackMusic has to come first: it sets up the player and fills musicState.tunes, which
 * PlayTune, MusicTick and MusicBox then index. Going on to the next tune depends on polling: loops
 * that wait for input call MusicTick, and one that did not would leave the list standing at its
 * current tune. Play is the only way a tune starts, and it keeps `playing` and `ours` in step with
 * what the player holds, with -1 for nothing.
 */
#include "packs/pack_music.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "packs/pack_records.h"
#include "packs/piece_viewer.h"
#include "view/wrappers.h"

namespace tarn::packs {

MusicState musicState;

namespace {

using platform::DosFiles;

constexpr std::uint32_t kMixRate_hz = 44000;
constexpr std::uint8_t kVolume = 63;
// A broken pack cannot make the walk for tunes go on for ever.
constexpr int kMaxDepth = 8;
// Tested in FindTunes' loop against the shared list, so the limit is for the whole pack, not for
// each folder.
constexpr std::size_t kMaxTunes = 1000;
constexpr std::size_t kMaxTuneBytes = 16u << 20;

void FindTunes(const std::string& folder, int depth) {
  auto& files = Pc().dos_files;
  DosFiles::FindData found;
  // Subfolders are noted here and entered only after the loop, so one folder's search has ended
  // before the next begins. It also puts a folder's own tunes ahead of those below it.
  std::vector<std::string> folders;
  const std::string spec = folder.empty() ? "*.*" : folder + "\\*.*";
  for (auto error = files.FindFirst(spec, DosFiles::kDirectory, found);
       error == DosFiles::Error::kNone && musicState.tunes.size() < kMaxTunes;
       error = files.FindNext(found)) {
    if (found.name == "." || found.name == "..") continue;
    // Must be spelt as the browser joins its paths, because PlayTune compares the strings exactly.
    const std::string path = folder.empty() ? found.name : folder + "\\" + found.name;
    if ((found.attributes & DosFiles::kDirectory) != 0) {
      folders.push_back(path);
    } else if (IsTuneName(found.name)) {
      musicState.tunes.push_back(path);
    }
  }
  // The top is depth 0, so folders up to eight levels down are still searched.
  if (depth >= kMaxDepth) return;
  for (const std::string& sub : folders) FindTunes(sub, depth + 1);
}

bool ReadTune(const std::string& path, std::vector<std::uint8_t>& bytes) {
  auto& files = Pc().dos_files;
  std::uint16_t handle = 0;
  if (files.Open(path, handle) != DosFiles::Error::kNone) return false;
  std::uint32_t end = 0, start = 0, read = 0;
  // Seeking to the end gives the file's size, which is checked before any memory is taken for it.
  files.Seek(handle, 0, 2, end);
  bool ok = end <= kMaxTuneBytes && files.Seek(handle, 0, 0, start) == DosFiles::Error::kNone;
  if (ok) {
    bytes.resize(end);
    // A short read counts as failure, so the player is not handed part of a tune.
    ok = files.Read(handle, bytes.data(), end, read) == DosFiles::Error::kNone && read == end;
  }
  files.Close(handle);
  return ok;
}

// Plays tune `index` of the pack's, or of ours; false when it would not load.
bool Play(int index, bool ours) {
  auto& pc = Pc();
  pc.PlayerStop();
  pc.PlayerFree();
  // The old tune is gone from here on. If the new one fails to load, `playing` stays -1 and there
  // is silence, not the former tune.
  musicState.playing = -1;
  bool loaded = false;
  if (ours) {
    loaded = pc.PlayerLoad(0, kMixRate_hz, program::Content().TuneFileName(index));
  } else {
    std::vector<std::uint8_t> bytes;
    loaded = ReadTune(musicState.tunes[static_cast<std::size_t>(index)], bytes) &&
             pc.PlayerLoadTune(kMixRate_hz, std::move(bytes));
  }
  if (!loaded) return false;
  pc.PlayerStart();
  pc.player.musicVolume = kVolume;
  musicState.playing = index;
  musicState.ours = ours;
  return true;
}

// The pack's tunes from `from` on, round, until one plays.
void PlayFrom(int from) {
  // With three tunes and `from` 2 the order is 2, 0, 1; `from` may equal the count, as the
  // remainder wraps it. An empty list skips the loop, so there is no division by zero.
  const int count = static_cast<int>(musicState.tunes.size());
  for (int k = 0; k < count; ++k) {
    if (Play((from + k) % count, false)) return;
  }
}

std::string TuneName(const std::string& path) {
  const auto slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsTuneName(std::string_view name) {
  static const char* const kEndings[] = {".mod", ".s3m", ".xm",  ".it",  ".mtm", ".669",
                                         ".med", ".stm", ".ult", ".far", ".okt", ".mptm"};
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::any_of(std::begin(kEndings), std::end(kEndings), [&](const char* e) {
    const std::string ending = e;
    // Strictly longer, so a file named just ".mod" is no tune. Only the name is judged, not the
    // contents.
    return lower.size() > ending.size() &&
           lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
  });
}

void StartPackMusic() {
  Pc().PlayerInit(0, 0);
  FindTunes("", 0);
  PlayFrom(0);
}

bool PlayTune(const std::string& path) {
  const auto at = std::find(musicState.tunes.begin(), musicState.tunes.end(), path);
  if (at == musicState.tunes.end()) return false;
  return Play(static_cast<int>(at - musicState.tunes.begin()), false);
}

void MusicTick() {
  // Our own tunes and a pack's single tune are not moved on from here.
  if (musicState.playing < 0 || musicState.ours || musicState.tunes.size() < 2) return;
  auto& player = Pc().player;
  const double length = player.duration_seconds();
  // A length of 0 gives no end to wait for, so such a tune stays until another is picked.
  if (length > 0 && player.played_seconds() >= length) PlayFrom(musicState.playing + 1);
}

std::string MusicJson() {
  char text[128];
  std::snprintf(text, sizeof text,
                "\"music\": {\"tunes\": %zu, \"playing\": %d, \"ours\": %s, \"seconds\": %.3f}",
                musicState.tunes.size(), musicState.playing, musicState.ours ? "true" : "false",
                Pc().player.duration_seconds());
  return text;
}

std::uint16_t AwaitKeyOrClick() {
  auto& pc = Pc();
  for (;;) {
    MusicTick();
    if (pc.mouse.PressInfo(0).count != 0) return kEscKey;
    if (pc.keyboard.CheckKey()) return pc.keyboard.ReadKey();
    program::WaitFrame(pc);
  }
}

void MusicBox() {
  const bool ours = musicState.tunes.empty();
  std::vector<std::string> names;
  if (ours) {
    names = {"our first tune", "our second tune"};
  } else {
    for (const std::string& tune : musicState.tunes) names.push_back(ShownName(TuneName(tune)));
  }
  names.emplace_back("no music");
  const int count = static_cast<int>(names.size());
  // Opens on the tune now playing if it belongs to the list shown, otherwise on the first line.
  int item = musicState.playing >= 0 && musicState.ours == ours ? musicState.playing : 0;
  constexpr int kShown = 18;
  for (;;) {
    // Keeps the marker near the middle of 18 lines: item 30 of 40 gives first = 21, showing 21 to
    // 38. The max holds the upper bound at 0 or more for short lists, as std::clamp needs bounds
    // in order.
    const int first = std::clamp(item - kShown / 2, 0, std::max(0, count - kShown));
    std::vector<std::string> lines = {ours ? "The pack has no music; ours:" : "The pack's music:",
                                      ""};
    for (int k = first; k < std::min(count, first + kShown); ++k) {
      lines.push_back((k == item ? "> " : "  ") + names[static_cast<std::size_t>(k)] +
                      (k == musicState.playing && musicState.ours == ours ? "  (playing)" : ""));
    }
    lines.emplace_back("");
    lines.emplace_back("Up/Down, Enter plays, Esc closes");
    const std::uint16_t key = ShowBox(lines);
    const auto ch = static_cast<std::uint8_t>(key);
    const auto scan = static_cast<std::uint8_t>(key >> 8);
    if (ch == 0x1B) return;
    if (ch == 0x0D) {
      // "no music" was added last, so its index is count - 1 and never reaches Play.
      if (item == count - 1) {
        Pc().PlayerStop();
        Pc().PlayerFree();
        musicState.playing = -1;
      } else if (ours) {
        Play(item, true);
      } else {
        // PlayFrom rather than Play, so a picked tune that will not load gives way to the next
        // that does.
        PlayFrom(item);
      }
      return;
    }
    if (ch == 0 || ch == 0xE0) {
      if (scan == 0x48) item = std::max(0, item - 1);
      if (scan == 0x50) item = std::min(count - 1, item + 1);
    }
  }
}

}  // namespace tarn::packs
