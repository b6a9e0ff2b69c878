#pragma once
// The single-instance channel. A running program listens on a local socket
// of its user and answers two fixed requests: the title of its shell window
// (so that a second start can apply its title test) and a request to come to
// the front. The socket lies in the user's runtime folder (mode 0700), and
// both ends check that the peer runs as the same user. Anything but the two
// requests closes the connection unanswered.
//
// Protocol, one request per connection, each line ending in "\n":
//   "QVTITLE"  -> the title in Windows-1252, without line breaks
//   "QVRAISE"  -> "OK" once the raise handler has run

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLocalServer;

namespace platform::gui {

// The channel of the current user: "quorvell.instance" in
// $XDG_RUNTIME_DIR (or Qt's private runtime folder of the user). A file
// system path in UTF-8.
std::string DefaultInstanceChannel();

class InstanceServer {
 public:
  struct Handlers {
    std::function<std::string()> title;  // the shell's current title
    std::function<void()> raise;         // bring the shell to the front
  };

  explicit InstanceServer(Handlers handlers);
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // Starts answering on the channel. False when another instance answers
  // there already or the socket cannot be made; a socket left behind by a
  // program that ended is replaced.
  bool Listen(const std::string& channel = DefaultInstanceChannel());
  bool IsListening() const;
  void Close();

 private:
  void Accept();

  Handlers handlers_;
  std::unique_ptr<QLocalServer> server_;
  std::string channel_;
};

// The title that a running instance reports; nullopt when none answers
// within the timeout. Blocks the calling thread (a second start asks before
// it has any window).
std::optional<std::string> QueryRunningTitle(const std::string& channel = DefaultInstanceChannel(),
                                             int timeoutMs = 2000);

// True while an InstanceServer of the calling thread listens on the channel
// (a thread must not ask itself: the answer needs the event loop it blocks).
bool IsServedHere(const std::string& channel);

// Asks the running instance to come to the front; true once it confirmed.
bool RequestRaise(const std::string& channel = DefaultInstanceChannel(), int timeoutMs = 2000);

}  // namespace platform::gui
