#pragma once
// The process-wide registry of global objects: a table from symbol to value
// for what many windows share (the edit font, the background brushes).
// Values of the platform kinds FONT, BRUSH, DRAWOBJECT and HELPDISPLAY (by
// their own class, not a subclass) are destroyed when their entry is killed
// or the registry is released; every other value is merely dropped.

#include <memory>

#include "platform/runtime/value.h"

namespace tessaral {

using platform::runtime::Symbol;
using platform::runtime::Value;

// The one worker: action GET, SET, ADD, KILL or AXIT (any other symbol acts
// as GET). Returns the previous value of the key, the new value when SET or
// ADD added the key, nil for AXIT.
Value FunGlobal(Symbol key, const Value& value, Symbol action);

// The value under the key, nil when there is none.
Value GetGlobal(Symbol key);
// The object under the key as a T (e.g. the BRUSH of "BRUSHWINDOW"); null
// when there is none or it is no T.
template <class T>
std::shared_ptr<T> GetGlobalAs(Symbol key) {
  return std::dynamic_pointer_cast<T>(GetGlobal(key).AsObject());
}
// Stores the value; returns the previous value, or the new one when the key
// was new. A replaced value is not destroyed.
Value SetGlobal(Symbol key, const Value& value);
Value AddGlobal(Symbol key, const Value& value);
// Removes the entry (destroying a value of a platform kind) and returns the
// value it held; nil when the key was absent.
Value KillGlobal(Symbol key);
// Destroys every value of a platform kind, drops the whole registry and
// lets pending window events run. Harmless when repeated.
Value AxitGlobal();

// True when the symbol of the object's own class is one of the array's
// elements; false for an empty array or a value that is no array.
bool IsInstanceInList(const Value& object, const Value& classNames);

}  // namespace tessaral
