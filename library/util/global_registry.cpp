#include "library/util/global_registry.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/gui/event_pump.h"
#include "platform/runtime/object.h"

namespace tessaral {
namespace {

using Entry = std::pair<Symbol, Value>;
using Registry = std::vector<Entry>;

// Absent until the first call other than a release-all.
std::optional<Registry>& TheRegistry() {
  static std::optional<Registry> registry;
  return registry;
}

bool IsPlatformKind(const Value& value) {
  if (!value.IsObject()) return false;
  auto object = value.AsObject();
  if (!object) return false;
  const Symbol own = object->ClassName();
  return own == Symbol("FONT") || own == Symbol("BRUSH") || own == Symbol("DRAWOBJECT") ||
         own == Symbol("HELPDISPLAY");
}

// Frees the window-system resource of a platform object.
void Destroy(const Value& value) {
  auto object = value.AsObject();
  if (object && object->hasMethod("DESTROY")) object->send("DESTROY");
}

std::optional<std::size_t> Find(const Registry& registry, Symbol key) {
  for (std::size_t i = 0; i < registry.size(); ++i)
    if (registry[i].first == key) return i;
  return std::nullopt;
}

Value ReleaseAll() {
  auto& registry = TheRegistry();
  // The table is taken out before anything is destroyed, so that a DESTROY
  // that reaches back into the registry cannot shift the entries under the
  // walk: every value of a platform kind is destroyed once, in entry order.
  std::optional<Registry> released = std::move(registry);
  registry.reset();
  if (released) {
    for (Entry& entry : *released) {
      if (!IsPlatformKind(entry.second)) continue;
      Destroy(entry.second);
      entry.second = Value();
    }
  }
  // Dropping the table releases its references; a table begun by a DESTROY
  // meanwhile goes too.
  released.reset();
  registry.reset();
  platform::gui::ProcessPendingEvents();
  return Value();
}

}  // namespace

Value FunGlobal(Symbol key, const Value& value, Symbol action) {
  if (action == Symbol("AXIT")) return ReleaseAll();

  auto& registry = TheRegistry();
  if (!registry) registry.emplace();
  const auto index = Find(*registry, key);
  Value result = index ? (*registry)[*index].second : Value();
  const bool store = action == Symbol("ADD") || action == Symbol("SET");

  if (!index) {
    if (store) {
      registry->emplace_back(key, value);
      result = value;
    }
  } else if (action == Symbol("KILL")) {
    if (IsPlatformKind(result)) Destroy(result);
    // The destroyed object may have changed the registry meanwhile.
    if (registry) {
      if (auto again = Find(*registry, key)) registry->erase(registry->begin() + static_cast<long>(*again));
    }
  } else if (store) {
    (*registry)[*index].second = value;
  }
  return result;
}

Value GetGlobal(Symbol key) { return FunGlobal(key, Value(), "GET"); }
Value SetGlobal(Symbol key, const Value& value) { return FunGlobal(key, value, "SET"); }
Value AddGlobal(Symbol key, const Value& value) { return FunGlobal(key, value, "ADD"); }
Value KillGlobal(Symbol key) { return FunGlobal(key, Value(), "KILL"); }
Value AxitGlobal() { return FunGlobal(Symbol(), Value(), "AXIT"); }

bool IsInstanceInList(const Value& object, const Value& classNames) {
  if (!classNames.IsArray()) return false;
  auto target = object.AsObject();
  if (!target) return false;
  const Symbol own = target->ClassName();
  for (const Value& name : *classNames.AsArray()) {
    if (name.IsSymbol() && name.AsSymbol() == own) return true;
  }
  return false;
}

}  // namespace tessaral
