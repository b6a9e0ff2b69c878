#pragma once
// Texts as the text tests build and compare them: a text of one byte by
// its code, and the texts of an array's elements in order.

#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace utiltest {

inline std::string Byte(int code) { return std::string(1, static_cast<char>(code)); }

inline std::vector<std::string> Texts(const platform::runtime::ArrayRef& array) {
  std::vector<std::string> texts;
  for (const platform::runtime::Value& value : *array) texts.push_back(value.AsString());
  return texts;
}

}  // namespace utiltest
