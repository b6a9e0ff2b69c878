#pragma once
// Members of a class table bound by their C++ signature. A call by name
// hands over untyped arguments; the binding reads each one as the type of
// the member's parameter and turns the member's result back into a Value
// (a member without a result answers its own object). A class table is then
// a line per member:
//   static ClassInfo info = ClassTable("MYAPP", &Base::StaticClass())
//       .Def<&MyApp::ERRORMSG>("ERRORMSG")
//       .Def<&MyApp::Show>("SHOW", SW_SHOW)          // a default for the last parameter
//       .Prop<&MyApp::Caption, &MyApp::SetCaption>("CAPTION")
//       .Prop<&MyApp::proName, &MyApp::proName>("PRONAME");  // a data member, read and written
//
// An argument is read with the reader of its parameter type (AsInteger for
// integers, AsNumber for floating point, AsString, AsSymbol, AsLogical,
// AsDate, AsArray, an object cast to the parameter's class; a Value
// parameter takes the argument as it is). An argument of another kind reads
// as that type's empty value, as the readers answer; a parameter given a
// default takes it instead, and also when the argument is missing.
// std::optional<T> holds the argument only when it is of T's kind.
//
// The bound member is a pointer to a member function or a plain function
// taking the object first (an adapter for a member whose by-name form
// differs from its C++ signature); a property may also read and assign a
// data member.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runtime/date.h"
#include "platform/runtime/object.h"
#include "platform/runtime/symbol.h"
#include "platform/runtime/value.h"

namespace platform::runtime {

// How a type is read from a Value (Accepts: the value is of the type's kind;
// From: the value read as the type) and written into one (To). Other
// layers may add their own types.
template <class T, class = void>
struct Convert {
  static Value To(const T& v) { return Value(v); }
};

template <>
struct Convert<Value> {
  static bool Accepts(const Value&) { return true; }
  static const Value& From(const Value& v) { return v; }
  static const Value& To(const Value& v) { return v; }
};

template <>
struct Convert<bool> {
  static bool Accepts(const Value& v) { return v.IsLogical(); }
  static bool From(const Value& v) { return v.AsLogical(); }
  static Value To(bool v) { return Value(v); }
};

// An unsigned parameter (a record number, a count) reads a negative number as 0.
template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool Accepts(const Value& v) { return v.IsNumeric(); }
  static T From(const Value& v) {
    const std::int64_t n = v.AsInteger();
    if constexpr (std::is_unsigned_v<T>) return static_cast<T>(n < 0 ? 0 : n);
    return static_cast<T>(n);
  }
  static Value To(T v) { return Value(static_cast<long long>(v)); }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_enum_v<T>>> {
  static bool Accepts(const Value& v) { return v.IsNumeric(); }
  static T From(const Value& v) { return static_cast<T>(v.AsInteger()); }
  static Value To(T v) { return Value(static_cast<long long>(v)); }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Accepts(const Value& v) { return v.IsNumeric(); }
  static T From(const Value& v) { return static_cast<T>(v.AsNumber()); }
  static Value To(T v) { return Value(static_cast<double>(v)); }
};

template <>
struct Convert<std::string> {
  static bool Accepts(const Value& v) { return v.IsString(); }
  static const std::string& From(const Value& v) { return v.AsString(); }
  static Value To(const std::string& v) { return Value(v); }
};

template <>
struct Convert<std::string_view> {
  static bool Accepts(const Value& v) { return v.IsString(); }
  static std::string_view From(const Value& v) { return v.AsString(); }
  static Value To(std::string_view v) { return Value(v); }
};

template <>
struct Convert<Symbol> {
  static bool Accepts(const Value& v) { return v.IsSymbol(); }
  static Symbol From(const Value& v) { return v.AsSymbol(); }
  static Value To(Symbol v) { return Value(v); }
};

template <>
struct Convert<Date> {
  static bool Accepts(const Value& v) { return v.IsDate(); }
  static Date From(const Value& v) { return v.AsDate(); }
  static Value To(Date v) { return Value(v); }
};

template <>
struct Convert<ArrayRef> {
  static bool Accepts(const Value& v) { return v.IsArray(); }
  static ArrayRef From(const Value& v) { return v.AsArray(); }
  static Value To(const ArrayRef& v) { return Value(v); }
};

// Objects: an argument of another class reads as none.
template <class T>
struct Convert<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static bool Accepts(const Value& v) { return From(v) != nullptr; }
  static std::shared_ptr<T> From(const Value& v) { return std::dynamic_pointer_cast<T>(v.AsObject()); }
  static Value To(const std::shared_ptr<T>& v) { return Value(v); }
};

// A plain pointer is valid while the call runs: the arguments hold the object.
template <class T>
struct Convert<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static bool Accepts(const Value& v) { return From(v) != nullptr; }
  static T* From(const Value& v) { return dynamic_cast<T*>(v.AsObject().get()); }
  static Value To(T* v) { return v ? v->Self() : Value(); }
};

// A list is answered as an array.
template <class T>
struct Convert<std::vector<T>> {
  static Value To(const std::vector<T>& items) {
    Array array;
    array.reserve(items.size());
    for (const T& item : items) array.push_back(Convert<T>::To(item));
    return Value(std::move(array));
  }
};

template <class T>
struct Convert<std::optional<T>> {
  static bool Accepts(const Value&) { return true; }
  static std::optional<T> From(const Value& v) {
    if (!Convert<T>::Accepts(v)) return std::nullopt;
    return T(Convert<T>::From(v));
  }
  static Value To(const std::optional<T>& v) { return v ? Convert<T>::To(*v) : Value(); }
};

namespace binding {

template <class T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

// The class, result and parameters of a bindable callable.
template <class F>
struct Signature;
template <class C, class R, class... P>
struct Signature<R (C::*)(P...)> {
  using Class = C;
  using Result = R;
  using Params = std::tuple<P...>;
};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) const> : Signature<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) noexcept> : Signature<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) const noexcept> : Signature<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct Signature<R (*)(C&, P...)> {
  using Class = std::remove_const_t<C>;
  using Result = R;
  using Params = std::tuple<P...>;
};
template <class C, class R, class... P>
struct Signature<R (*)(C&, P...) noexcept> : Signature<R (*)(C&, P...)> {};

// Reads argument I for parameter P; parameters from First on have defaults.
template <class P, std::size_t I, std::size_t First, class Defaults>
decltype(auto) ReadArg(Args args, const Defaults& defaults) {
  using C = Convert<Plain<P>>;
  if constexpr (I >= First) {
    if (I >= args.size() || !C::Accepts(args[I])) return Plain<P>(std::get<I - First>(defaults));
    return Plain<P>(C::From(args[I]));
  } else {
    return C::From(Arg(args, I));
  }
}

template <auto Fn, class T, class... P, std::size_t... I, class Defaults>
Value Call(T& self, Args args, const Defaults& defaults, std::tuple<P...>*, std::index_sequence<I...>) {
  constexpr std::size_t first = sizeof...(P) - std::tuple_size_v<Defaults>;
  using R = typename Signature<decltype(Fn)>::Result;
  if constexpr (std::is_void_v<R>) {
    std::invoke(Fn, self, ReadArg<P, I, first>(args, defaults)...);
    return self.Self();
  } else {
    return Convert<Plain<R>>::To(std::invoke(Fn, self, ReadArg<P, I, first>(args, defaults)...));
  }
}

// Calls Fn with the arguments read for its parameters.
template <auto Fn, class... D>
Value Invoke(Object& self, Args args, const std::tuple<D...>& defaults) {
  using S = Signature<decltype(Fn)>;
  constexpr std::size_t count = std::tuple_size_v<typename S::Params>;
  static_assert(sizeof...(D) <= count, "more defaults than parameters");
  return Call<Fn>(static_cast<typename S::Class&>(self), args, defaults, static_cast<typename S::Params*>(nullptr),
                  std::make_index_sequence<count>());
}

// Assigns a property through a setter of one parameter.
template <auto Fn>
void Assign(Object& self, const Value& v) {
  using S = Signature<decltype(Fn)>;
  static_assert(std::tuple_size_v<typename S::Params> == 1, "a setter takes one value");
  using P = Plain<std::tuple_element_t<0, typename S::Params>>;
  std::invoke(Fn, static_cast<typename S::Class&>(self), Convert<P>::From(v));
}

// The class and type of a data member.
template <class M>
struct DataMember;
template <class C, class T>
struct DataMember<T C::*> {
  using Class = C;
  using Type = T;
};

// Calls Fn, drops its result and answers nil or the object.
template <auto Fn, bool Self, class C, class Params>
struct FixedAnswer;
template <auto Fn, bool Self, class C, class... P>
struct FixedAnswer<Fn, Self, C, std::tuple<P...>> {
  static Value Call(C& self, P... p) {
    std::invoke(Fn, self, std::forward<P>(p)...);
    if constexpr (Self) return self.Self();
    return Value();
  }
};

// Calls a setter only with a value of its parameter's kind.
template <auto Fn, class C, class P>
void AssignAccepted(C& self, const Value& v) {
  if (Convert<P>::Accepts(v)) std::invoke(Fn, self, Convert<P>::From(v));
}

template <auto Fn, bool Self>
inline constexpr auto Fixed = &FixedAnswer<Fn, Self, typename Signature<decltype(Fn)>::Class,
                                           typename Signature<decltype(Fn)>::Params>::Call;

}  // namespace binding

// A member that answers nil by name, whatever it returns.
template <auto Fn>
inline constexpr auto AnswersNil = binding::Fixed<Fn, false>;

// A member that answers its object by name, whatever it returns.
template <auto Fn>
inline constexpr auto AnswersSelf = binding::Fixed<Fn, true>;

// A setter that ignores a value of another kind (the property keeps its value).
template <auto Fn>
inline constexpr auto OnlyOfKind =
    &binding::AssignAccepted<Fn, typename binding::Signature<decltype(Fn)>::Class,
                             binding::Plain<std::tuple_element_t<0, typename binding::Signature<decltype(Fn)>::Params>>>;

// Builds a class table: members bound by signature (binding above), and as
// ClassInfo takes them (a lambda of (T&, Args) for a member that reads its
// arguments itself).
class ClassTable {
 public:
  explicit ClassTable(Symbol name, ClassInfo* base = nullptr) : info_(name, base) {}
  operator const ClassInfo&() const { return info_; }  // NOLINT: the table is a ClassInfo

  // A member function, or an adapter function taking the object first;
  // defaults stand for the last parameters.
  template <auto Fn, class... D>
  ClassTable& Def(Symbol name, D... defaults) {
    info_.AddMethod(name, [defaults = std::tuple<D...>(std::move(defaults)...)](Object& self, Args args) {
      return binding::Invoke<Fn>(self, args, defaults);
    });
    return *this;
  }
  template <class T, class F>
  ClassTable& Def(Symbol name, F fn) {
    info_.Def<T>(name, std::move(fn));
    return *this;
  }

  // A property read through Get: a getter or a data member.
  template <auto Get>
  ClassTable& Prop(Symbol name) {
    if constexpr (std::is_member_object_pointer_v<decltype(Get)>) {
      using M = binding::DataMember<decltype(Get)>;
      using C = typename M::Class;
      info_.AddAccess(name, [](Object& self) { return Convert<typename M::Type>::To(static_cast<C&>(self).*Get); });
    } else {
      info_.AddAccess(name, [](Object& self) { return binding::Invoke<Get>(self, Args(), std::tuple<>()); });
    }
    return *this;
  }
  // A property read through Get and assigned through Set (a setter or a
  // data member: Prop<&T::x, &T::x> reads and writes x).
  template <auto Get, auto Set>
  ClassTable& Prop(Symbol name) {
    Prop<Get>(name);
    return Assign<Set>(name);
  }
  // A property that is only assigned, through Set.
  template <auto Set>
  ClassTable& Assign(Symbol name) {
    if constexpr (std::is_member_object_pointer_v<decltype(Set)>) {
      using M = binding::DataMember<decltype(Set)>;
      using C = typename M::Class;
      info_.AddAssign(name, [](Object& self, const Value& v) {
        static_cast<C&>(self).*Set = Convert<typename M::Type>::From(v);
      });
    } else {
      info_.AddAssign(name, &binding::Assign<Set>);
    }
    return *this;
  }

  // A query read as a property and also sent as a method.
  template <auto Get>
  ClassTable& Query(Symbol name) {
    Prop<Get>(name);
    return Def<Get>(name);
  }

 private:
  ClassInfo info_;
};

}  // namespace platform::runtime
