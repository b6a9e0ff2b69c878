#pragma once
// Interned, case-insensitive names: method and class names, aliases, keys
// of the global registry. A symbol is its upper-case Windows-1252 text.

#include <functional>
#include <string>
#include <string_view>

namespace platform::runtime {

class Symbol {
 public:
  Symbol();  // the empty symbol
  Symbol(std::string_view name);  // NOLINT: symbols are written as texts
  Symbol(const char* name) : Symbol(std::string_view(name)) {}  // NOLINT

  const std::string& Name() const { return *name_; }
  bool IsEmpty() const { return name_->empty(); }

  // Interned: one address per name, so comparison is by pointer.
  friend bool operator==(Symbol a, Symbol b) { return a.name_ == b.name_; }
  friend bool operator<(Symbol a, Symbol b) { return *a.name_ < *b.name_; }

 private:
  const std::string* name_;
};

}  // namespace platform::runtime

template <>
struct std::hash<platform::runtime::Symbol> {
  std::size_t operator()(platform::runtime::Symbol s) const noexcept {
    return std::hash<const void*>()(&s.Name());
  }
};
