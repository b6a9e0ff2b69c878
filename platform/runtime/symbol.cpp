#include "platform/runtime/symbol.h"

#include <unordered_set>

#include "platform/runtime/strings.h"

namespace platform::runtime {
namespace {

const std::string* Intern(std::string_view name) {
  // Node-based: element addresses stay valid for the whole run.
  static std::unordered_set<std::string> table;
  return &*table.insert(Upper(name)).first;
}

}  // namespace

Symbol::Symbol() : name_(Intern("")) {}
Symbol::Symbol(std::string_view name) : name_(Intern(name)) {}

}  // namespace platform::runtime
