#include "app/screen.h"

#include <algorithm>

#include "app/program.h"

namespace tarn::program {

void CopyScreenToDisplay(content::ByteView image) {
  const std::size_t count = std::min(image.size(), kScreenBytes);
  std::copy_n(image.begin(), count, DisplayMemory());
  Pc().clock.Spend(platform::cost::kScreenCopy_ns);
}

void CopyScreenFromDisplay(CellImage& image) {
  std::copy_n(DisplayMemory(), kScreenBytes, image.begin());
  Pc().clock.Spend(platform::cost::kScreenCopy_ns);
}

void ShowMenuScreen() {
  CopyScreenToDisplay(Content().MenuScreen());
}

void SetRowAttribute(int row, int column, int cells, std::uint8_t attribute) {
  if (row < 0 || row >= 25) return;
  std::uint8_t* cell = DisplayMemory() + CellPlace(row, column);
  for (int i = 0; i < cells; ++i) cell[i * 2 + 1] = attribute;
}

void SetBarColour() {
  auto& vga = Pc().vga;
  vga.Out8(platform::vga_port::kDacWriteIndex, 2);
  vga.Out8(platform::vga_port::kDacData, 0);
  vga.Out8(platform::vga_port::kDacData, 63);
  vga.Out8(platform::vga_port::kDacData, 0);
}

}  // namespace tarn::program
