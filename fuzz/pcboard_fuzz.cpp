// libFuzzer target: any bytes as a file of PCBoard (ANSI with @X colour codes), SAUCE record and
// all. They give a picture within the limits or a message; never a crash, a hang or unbounded
// memory.
#include <cstddef>
#include <cstdint>

#include "picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarn::formats::Bytes bytes(data, size);
  fuzz_formats::CheckPicture(tarn::formats::ReadPcBoard(bytes));
  return 0;
}
