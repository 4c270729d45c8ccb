#include "app/program.h"

namespace tarn::program {

MenuState menuState;
CellImage SaveBuffer{};

void BindProgram(platform::Machine& pc) {
  BindView(pc);
  menuState = MenuState{};
  SaveBuffer = CellImage{};
}

std::string RecordsJson() {
  const MenuState& m = menuState;
  const ViewState& v = viewState;
  auto field = [](const char* name, long long value, bool last = false) {
    return "\"" + std::string(name) + "\": " + std::to_string(value) + (last ? "" : ", ");
  };
  return "  \"menuState\": {" + field("item", m.item) + field("column", m.column) +
         field("firstRow", m.firstRow) + field("lastRow", m.lastRow) +
         field("lastRowOfColumn4", m.lastRowOfColumn4) + field("listOffset", m.listOffset) +
         field("labelAttribute", m.labelAttribute) + field("clicked", m.clicked) +
         field("escape", m.escape, true) + "},\n  \"viewState\": {" + field("top", v.top) +
         field("videoOffset", v.videoOffset) + field("rowScan", v.rowScan) +
         field("displayStart", v.displayStart) + field("first", v.first) + field("last", v.last) +
         field("saveName", v.saveName) + field("logoMode", v.logoMode) +
         field("smoothScroll", v.smoothScroll, true) + "}";
}

}  // namespace tarn::program
