#include "library/dialogs/brw_standard.h"

namespace tessaral {

namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

int Number(rt::Args a, std::size_t i) { return static_cast<int>(rt::Arg(a, i).AsInteger()); }

}  // namespace

rt::ClassInfo& brwStandard::StaticClass() {
  using B = brwStandard;
  static rt::ClassInfo info =
      rt::ClassInfo("BRWSTANDARD", &DATABROWSER::StaticClass())
          .Def<B>("GETWIDTH",
                  [](B& b, rt::Args a) {
                    return rt::Value(rt::Arg(a, 0).IsNumeric() ? b.GetWidth(Number(a, 0)) : b.GetWidth());
                  })
          .Def<B>("GETXPOS", [](B& b, rt::Args a) { return rt::Value(b.GetXPos(Number(a, 0))); })
          .Def<B>("GETCOLORIGIN",
                  [](B& b, rt::Args a) {
                    const gui::Point p = b.GetColOrigin(Number(a, 0));
                    return rt::Value(rt::Array{rt::Value(p.x), rt::Value(p.y)});
                  })
          .Def<B>("GETCOLSIZE",
                  [](B& b, rt::Args a) {
                    const gui::Dimension d = b.GetColSize(Number(a, 0));
                    return rt::Value(rt::Array{rt::Value(d.width), rt::Value(d.height)});
                  })
          .Prop<B>("POLDBROWPROC", [](B& b) { return rt::Value(static_cast<long long>(b.pOldBrowProc)); },
                   [](B& b, const rt::Value& v) { b.pOldBrowProc = static_cast<std::uintptr_t>(v.AsInteger()); });
  return info;
}

bool brwStandard::AddColumn(std::shared_ptr<gui::DATACOLUMN> column) {
  if (!std::dynamic_pointer_cast<colStandard>(column)) return false;
  return DATABROWSER::AddColumn(std::move(column));
}

colStandard* brwStandard::Col(int column) const { return dynamic_cast<colStandard*>(GetColumn(column).get()); }

int brwStandard::GetWidth(int column) const {
  const colStandard* col = Col(column);
  return col != nullptr ? col->PxlWidth() : 0;
}

int brwStandard::GetWidth() const {
  const int last = ColumnCount();
  return last == 0 ? 0 : GetXPos(last) + GetWidth(last);
}

int brwStandard::GetXPos(int column) const {
  int x = 0;
  for (int i = 1; i < column && i <= ColumnCount(); ++i) x += GetWidth(i);
  return x;
}

gui::Point brwStandard::GetColOrigin(int column) const {
  const gui::Window* owner = OwnerWindow();
  return {(owner != nullptr ? owner->Origin().x : 0) + GetXPos(column), 0};
}

gui::Dimension brwStandard::GetColSize(int column) const { return {GetWidth(column), 20}; }

}  // namespace tessaral
