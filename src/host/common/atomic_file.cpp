#include "host/common/atomic_file.h"

#include <cstdint>

#include "platform/extender/file_service.h"

namespace tarn::host {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  // Shots and exports come by the hundred and are cheap to make again: the rename alone keeps
  // each whole, without waiting for the disk after every one.
  return platform::ReplaceFile(path, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               bytes.size(), /*flush_to_disk=*/false);
}

}  // namespace tarn::host
