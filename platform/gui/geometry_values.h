#pragma once
// Points and sizes as calls by name pass them: an array {x, y} or
// {width, height}. Class tables read and answer them through these
// conversions; an array of fewer than two numbers is no point (it reads
// as {0, 0}, and as none where the parameter is optional).

#include "platform/gui/geometry.h"
#include "platform/runtime/binding.h"

namespace platform::runtime {

template <>
struct Convert<gui::Point> {
  static bool Accepts(const Value& v) {
    const ArrayRef a = v.AsArray();
    return a && a->size() >= 2;
  }
  static gui::Point From(const Value& v) {
    if (!Accepts(v)) return {};
    const Array& a = *v.AsArray();
    return {static_cast<int>(a[0].AsInteger()), static_cast<int>(a[1].AsInteger())};
  }
  static Value To(gui::Point p) { return Value(Array{Value(p.x), Value(p.y)}); }
};

template <>
struct Convert<gui::Dimension> {
  static bool Accepts(const Value& v) { return Convert<gui::Point>::Accepts(v); }
  static gui::Dimension From(const Value& v) {
    const gui::Point p = Convert<gui::Point>::From(v);
    return {p.x, p.y};
  }
  static Value To(gui::Dimension d) { return Value(Array{Value(d.width), Value(d.height)}); }
};

}  // namespace platform::runtime
