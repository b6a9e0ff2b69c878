#include "program/calc/calc_progress.h"

namespace quorvell {

namespace {

// No box: every update goes on.
class NoProgress : public CalcProgress {
 public:
  void SetIcon(const platform::runtime::Value&) override {}
  void SetCaption(const std::string&) override {}
  void SetCount(std::uint32_t) override {}
  void SetPointer(int) override {}
  void EnableCancel(bool) override {}
  void Show() override {}
  bool Update(std::uint32_t, const std::string&) override { return false; }
  void EndDialog() override {}
};

CalcProgressFactory& Factory() {
  static CalcProgressFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<CalcProgress> MakeCalcProgress() {
  if (Factory()) {
    if (std::unique_ptr<CalcProgress> progress = Factory()()) return progress;
  }
  return std::make_unique<NoProgress>();
}

CalcProgressFactory SetCalcProgressFactory(CalcProgressFactory factory) {
  CalcProgressFactory previous = std::move(Factory());
  Factory() = std::move(factory);
  return previous;
}

}  // namespace quorvell
