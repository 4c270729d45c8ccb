#include "view/context.h"

namespace tarn::program {

ViewState viewState;

namespace {
platform::Machine* bound_machine = nullptr;
const content::ContentStore content_store;
}  // namespace

void BindView(platform::Machine& pc) {
  bound_machine = &pc;
  viewState = ViewState{};
}

platform::Machine& Pc() {
  return *bound_machine;
}
const content::ContentStore& Content() {
  return content_store;
}

}  // namespace tarn::program
