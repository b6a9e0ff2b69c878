#pragma once
// Objects reached by name. Code that knows a type calls its C++ methods
// directly; where the system calls by name (a menu item naming a method, the
// library reading the application object's properties, a window created
// from a class name) the class lists those members in its class table.
//
// A class declares its table once, a line per member bound by its C++
// signature (binding.h, which also tells how arguments are read):
//   static ClassInfo& StaticClass() {
//     static ClassInfo info = ClassTable("MYAPP", &Base::StaticClass())
//         .Def<&MyApp::ERRORMSG>("ERRORMSG")
//         .Prop<&MyApp::proName, &MyApp::proName>("PRONAME");
//     return info;
//   }
//   ClassInfo& Class() const override { return StaticClass(); }
// Another module may add members to any class's table at start-up.

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/runtime/symbol.h"
#include "platform/runtime/value.h"

namespace platform::runtime {

class Object;

using MethodFn = std::function<Value(Object& self, Args args)>;
using GetterFn = std::function<Value(Object& self)>;
using SetterFn = std::function<void(Object& self, const Value& value)>;

class ClassInfo {
 public:
  explicit ClassInfo(Symbol name, ClassInfo* base = nullptr) : name_(name), base_(base) {}

  Symbol Name() const { return name_; }
  const ClassInfo* Base() const { return base_; }
  // True for this class and every class it derives from.
  bool IsA(Symbol name) const;

  ClassInfo& AddMethod(Symbol name, MethodFn fn);
  ClassInfo& AddAccess(Symbol name, GetterFn fn);
  ClassInfo& AddAssign(Symbol name, SetterFn fn);

  template <class T, class F>
  ClassInfo& Def(Symbol name, F fn) {
    return AddMethod(name, [fn](Object& self, Args args) -> Value {
      return fn(static_cast<T&>(self), args);
    });
  }
  template <class T, class G>
  ClassInfo& Prop(Symbol name, G getter) {
    return AddAccess(name, [getter](Object& self) -> Value { return getter(static_cast<T&>(self)); });
  }
  template <class T, class G, class S>
  ClassInfo& Prop(Symbol name, G getter, S setter) {
    Prop<T>(name, getter);
    return AddAssign(name, [setter](Object& self, const Value& v) { setter(static_cast<T&>(self), v); });
  }

  // Lookups walk from this class to its bases; nullptr when absent.
  const MethodFn* FindMethod(Symbol name) const;
  // The class that declares the method this class answers for the name.
  const ClassInfo* FindMethodClass(Symbol name) const;
  const GetterFn* FindAccess(Symbol name) const;
  const SetterFn* FindAssign(Symbol name) const;

 private:
  Symbol name_;
  ClassInfo* base_;
  std::unordered_map<Symbol, MethodFn> methods_;
  std::unordered_map<Symbol, GetterFn> access_;
  std::unordered_map<Symbol, SetterFn> assign_;
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  static ClassInfo& StaticClass();
  virtual ClassInfo& Class() const { return StaticClass(); }

  Symbol ClassName() const { return Class().Name(); }
  bool IsInstanceOf(Symbol className) const { return Class().IsA(className); }

  // The object as a value, for methods that answer their own object: held
  // strongly, or nil while no shared pointer owns it (in its constructor).
  Value Self();

  bool hasMethod(Symbol name) const { return Class().FindMethod(name) != nullptr; }
  // Calls a method by name; a missing method is a RuntimeError.
  Value send(Symbol name, Args args = {});
  Value send(Symbol name, std::initializer_list<Value> args) {
    return send(name, Args(args.begin(), args.size()));
  }

  bool hasAccess(Symbol name) const { return Class().FindAccess(name) != nullptr; }
  // Reads a property by name; nullopt when the object has no such property.
  // A name the class table does not declare goes to UndeclaredGet.
  std::optional<Value> get(Symbol name);
  // Writes a property by name; false when the object has no such property.
  // A name the class table does not declare goes to UndeclaredSet.
  bool set(Symbol name, const Value& value);

 protected:
  // The late binding's last resort for property names the class does not
  // declare (a data server answers its table's fields this way). By
  // default there is no such property.
  virtual std::optional<Value> UndeclaredGet(Symbol) { return std::nullopt; }
  virtual bool UndeclaredSet(Symbol, const Value&) { return false; }
};

// The activations of the methods running now that were called by name,
// innermost last, each named as the run time names it: the declaring
// class, a colon and the method ("DLGWINDOW:CENTER"). Object::send opens
// one for the method it calls; code that stands for a method may open its
// own.
class Activation {
 public:
  Activation(Symbol className, Symbol method);
  ~Activation();
  Activation(const Activation&) = delete;
  Activation& operator=(const Activation&) = delete;

  // The innermost activation's name; empty when none runs.
  static std::string Current();
};

// Creates objects from a class symbol (windows, servers and pages named in
// menus, ini files and tab lists).
class ClassRegistry {
 public:
  using Factory = std::function<std::shared_ptr<Object>(Args args)>;

  static void Register(Symbol className, Factory factory);
  static bool Has(Symbol className);
  // nullptr when no class of that name is registered.
  static std::shared_ptr<Object> Create(Symbol className, Args args = {});
};

}  // namespace platform::runtime
