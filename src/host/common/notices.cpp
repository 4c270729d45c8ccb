#include "host/common/notices.h"

#include <cstdio>

namespace tarn::host {

std::string FileWrittenNotice(std::string_view name, bool ok) {
  return (ok ? "saved " : "could not save ") + std::string(name);
}

std::string ReportFileWritten(std::string_view name, bool ok) {
  std::string notice = FileWrittenNotice(name, ok);
  std::fprintf(stderr, "tarn: %s\n", notice.c_str());
  return notice;
}

}  // namespace tarn::host
