/*
 * Builds the short messages a host shows its user, and prints the one about written files.
 */
#include "host/common/notices.h"

#include <cstdio>

namespace tarn::host {

std::string FileWrittenNotice(std::string_view name, bool ok) {
  return (ok ? "saved " : "could not save ") + std::string(name);
}

std::string ReportFileWritten(std::string_view name, bool ok) {
  std::string notice = FileWrittenNotice(name, ok);
  // The name is passed as an argument, never as the format, so a '%' in it prints as it is.
  std::fprintf(stderr, "tarn: %s\n", notice.c_str());
  return notice;
}

std::string TooSmallNotice(int columns, int rows) {
  return "make the terminal at least 80 x 25 (now " + std::to_string(columns) + " x " +
         std::to_string(rows) + ")";
}

}  // namespace tarn::host
