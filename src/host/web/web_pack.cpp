#include "host/web/web_pack.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "host/common/memory_drive.h"

namespace tarn::host {
namespace {

std::vector<MemoryPackFile> g_arriving;
std::shared_ptr<const platform::Drive> g_waiting;
std::string g_title;
std::string g_listing;

// Every entry of the drive, a line each ('\'-joined path, a '/' after a folder's), for the page.
void ListAll(const platform::Drive& drive, const std::string& folder, std::string& out) {
  const auto entries = drive.List(folder, nullptr);
  if (!entries) return;
  for (const platform::DriveEntry& entry : *entries) {
    const std::string path = folder.empty() ? entry.name : folder + "\\" + entry.name;
    out += path + (entry.is_folder ? "/\n" : "\n");
    if (entry.is_folder) ListAll(drive, path, out);
  }
}

}  // namespace

bool WebPackWaiting() {
  return g_waiting != nullptr;
}

std::shared_ptr<const platform::Drive> TakeWebPack(std::string* title) {
  *title = g_title;
  return std::exchange(g_waiting, nullptr);
}

}  // namespace tarn::host

// The page's script calls these: begin, a file at a time (its path inside the pack as the pack
// spells it, its bytes, its time in Unix seconds), then open.
extern "C" EMSCRIPTEN_KEEPALIVE void tarn_pack_begin() {
  tarn::host::g_arriving.clear();
}

extern "C" EMSCRIPTEN_KEEPALIVE void tarn_pack_add(const char* path, int path_size,
                                                   const std::uint8_t* bytes, int size,
                                                   double mtime) {
  tarn::host::MemoryPackFile file;
  file.path.assign(path, static_cast<std::size_t>(path_size));
  file.bytes.assign(bytes, bytes + size);
  file.mtime = static_cast<std::int64_t>(mtime);
  tarn::host::g_arriving.push_back(std::move(file));
}

// Mounts what arrived and returns its entries, a line each; nothing (an empty string) when the
// pack holds nothing, and then nothing is opened.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tarn_pack_open(const char* title) {
  using namespace tarn::host;
  auto drive = std::make_shared<MemoryDrive>(std::exchange(g_arriving, {}));
  g_listing.clear();
  ListAll(*drive, "", g_listing);
  if (!g_listing.empty()) {
    g_waiting = std::move(drive);
    g_title = title;
  }
  return g_listing.c_str();
}
