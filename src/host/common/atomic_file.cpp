#include "host/common/atomic_file.h"

#include <cstdint>

#include "platform/extender/file_service.h"

namespace tarn::host {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  return platform::ReplaceFile(path, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               bytes.size());
}

}  // namespace tarn::host
