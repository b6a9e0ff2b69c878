/*
 * Implements lookup and dispatch by name over class tables, plus the registry that creates objects
 * from class names. Each ClassInfo lookup walks from the class up its base_ chain and returns the
 * first match, so an entry in a derived class shadows a base entry of the same name. Object::send
 * finds the class that declares the method, holds a strong reference to the object, pushes a
 * thread-local activation name for the length of the call and invokes the stored function. get and
 * set fall back to the Undeclared hooks when no class in the chain declares the name.
 */
#include "platform/runtime/object.h"

#include "platform/runtime/recovery.h"

#include <string>
#include <vector>

namespace platform::runtime {

bool ClassInfo::IsA(Symbol name) const {
  for (const ClassInfo* c = this; c; c = c->base_)
    if (c->name_ == name) return true;
  return false;
}

// Adding a name a second time replaces this class's earlier function. A base entry of the same
// name stays in place but is hidden for this class and the classes below it.
ClassInfo& ClassInfo::AddMethod(Symbol name, MethodFn fn) {
  methods_[name] = std::move(fn);
  return *this;
}

ClassInfo& ClassInfo::AddAccess(Symbol name, GetterFn fn) {
  access_[name] = std::move(fn);
  return *this;
}

ClassInfo& ClassInfo::AddAssign(Symbol name, SetterFn fn) {
  assign_[name] = std::move(fn);
  return *this;
}

const MethodFn* ClassInfo::FindMethod(Symbol name) const {
  for (const ClassInfo* c = this; c; c = c->base_)
    if (auto it = c->methods_.find(name); it != c->methods_.end()) return &it->second;
  return nullptr;
}

// send uses this so that the activation carries the name of the declaring class. For a method
// inherited from a base, the activation shows the base's name, not the receiver's.
const ClassInfo* ClassInfo::FindMethodClass(Symbol name) const {
  for (const ClassInfo* c = this; c; c = c->base_)
    if (c->methods_.count(name) != 0) return c;
  return nullptr;
}

const GetterFn* ClassInfo::FindAccess(Symbol name) const {
  for (const ClassInfo* c = this; c; c = c->base_)
    if (auto it = c->access_.find(name); it != c->access_.end()) return &it->second;
  return nullptr;
}

const SetterFn* ClassInfo::FindAssign(Symbol name) const {
  for (const ClassInfo* c = this; c; c = c->base_)
    if (auto it = c->assign_.find(name); it != c->assign_.end()) return &it->second;
  return nullptr;
}

// This ClassInfo has no base, so every walk up a chain ends here. As a function-local static it is
// built on first use, whatever the order in which other modules initialise.
ClassInfo& Object::StaticClass() {
  static ClassInfo info("OBJECT");
  return info;
}

namespace {

// Each thread has its own stack of activations. Activation pushes in its constructor and pops in
// its destructor, so the stack stays balanced while a RuntimeError or Break unwinds through a
// method.
std::vector<std::string>& Activations() {
  thread_local std::vector<std::string> activations;
  return activations;
}

}  // namespace

Activation::Activation(Symbol className, Symbol method) {
  Activations().push_back(className.Name() + ":" + method.Name());
}

Activation::~Activation() { Activations().pop_back(); }

std::string Activation::Current() { return Activations().empty() ? std::string() : Activations().back(); }

Value Object::send(Symbol name, Args args) {
  const ClassInfo* declaring = Class().FindMethodClass(name);
  if (!declaring) throw RuntimeError("No exported method: " + ClassName().Name() + ":" + name.Name());
  // FindMethod started from the declaring class finds the entry in that class's own map, so fn
  // cannot be null here.
  const MethodFn* fn = declaring->FindMethod(name);
  // A method may drop the last reference to its own object (a window that
  // closes itself); the object lives on until the method has returned.
  const std::shared_ptr<Object> alive = weak_from_this().lock();
  // The activation opens only after the missing-method check, so a failed send leaves the stack
  // untouched. It is declared after `alive`, so it pops before the object's reference is released.
  Activation activation(declaring->Name(), name);
  return (*fn)(*this, args);
}

std::optional<Value> Object::get(Symbol name) {
  const GetterFn* fn = Class().FindAccess(name);
  if (!fn) return UndeclaredGet(name);
  return (*fn)(*this);
}

bool Object::set(Symbol name, const Value& value) {
  const SetterFn* fn = Class().FindAssign(name);
  if (!fn) return UndeclaredSet(name, value);
  (*fn)(*this, value);
  return true;
}

namespace {

// The map is a function-local static, so modules that register at start-up find it already built.
std::unordered_map<Symbol, ClassRegistry::Factory>& Factories() {
  static std::unordered_map<Symbol, ClassRegistry::Factory> factories;
  return factories;
}

}  // namespace

void ClassRegistry::Register(Symbol className, Factory factory) { Factories()[className] = std::move(factory); }

bool ClassRegistry::Has(Symbol className) { return Factories().count(className) != 0; }

std::shared_ptr<Object> ClassRegistry::Create(Symbol className, Args args) {
  auto it = Factories().find(className);
  return it == Factories().end() ? nullptr : it->second(args);
}

Value Object::Self() {
  // weak_from_this is empty until a shared pointer owns the object, so that case gives nil instead
  // of throwing bad_weak_ptr.
  auto shared = weak_from_this().lock();
  return shared ? Value(shared) : Value();
}

}  // namespace platform::runtime
