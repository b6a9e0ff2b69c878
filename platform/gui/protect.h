#pragma once
// The one wrapper around every entry from the Qt event loop: event filters,
// slots and timers run their body through Protect. A Break ends the body
// quietly (its message was already shown), a RuntimeError goes to the
// default error handler (retry runs the body again, ignore ends it, quit
// ends the program), and any other exception is treated as a RuntimeError.
// No exception ever crosses into Qt.

#include <functional>
#include <type_traits>
#include <utility>

#include <QObject>

namespace platform::gui {

// Runs the body; true when it ran to its end.
bool Protect(const std::function<void()>& body) noexcept;

// Connects a signal to a handler that runs through Protect. The handler
// takes the signal's arguments, or none.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection ConnectProtected(Sender* sender, Signal signal, const QObject* context,
                                         Handler handler) {
  return QObject::connect(sender, signal, context, [handler = std::move(handler)](auto&&... args) {
    Protect([&] {
      if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>) {
        handler(args...);
      } else {
        handler();
      }
    });
  });
}

}  // namespace platform::gui
