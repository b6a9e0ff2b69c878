#include "platform/gui/instance_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include "platform/gui/protect.h"

namespace platform::gui {
namespace {

constexpr char kTitleRequest[] = "QVTITLE";
constexpr char kRaiseRequest[] = "QVRAISE";
constexpr char kRaiseDone[] = "OK";
// A request is one of the two words; a line longer than this is refused.
constexpr qsizetype kMaxRequest = 16;
// Titles are window captions; anything longer is cut.
constexpr qsizetype kMaxTitle = 1024;
// A connection that has not sent its request by then is dropped.
constexpr int kRequestTimeoutMs = 2000;

// True when the process at the other end of the socket runs as this user.
bool PeerIsThisUser(const QLocalSocket& socket) {
  const qintptr fd = socket.socketDescriptor();
  if (fd < 0) return false;
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == getuid();
}

QByteArray Clean(QByteArray title) {
  title.replace('\r', ' ').replace('\n', ' ').replace('\0', ' ');
  return title.left(kMaxTitle);
}

// Sends one request and reads the one-line answer; nullopt on any failure.
std::optional<QByteArray> Ask(const std::string& channel, const char* request, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(channel));
  if (!socket.waitForConnected(timeoutMs) || !PeerIsThisUser(socket)) return std::nullopt;
  socket.write(QByteArray(request) + '\n');
  if (!socket.waitForBytesWritten(timeoutMs)) return std::nullopt;
  QByteArray answer;
  while (!answer.contains('\n')) {
    if (answer.size() > kMaxTitle + 1) return std::nullopt;
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs)) return std::nullopt;
    answer += socket.read(kMaxTitle + 2 - answer.size());
  }
  return answer.left(answer.indexOf('\n'));
}

std::mutex& ServedMutex() {
  static std::mutex mutex;
  return mutex;
}

// The channels listened on, each with the thread whose event loop answers.
std::multiset<std::pair<std::string, std::thread::id>>& Served() {
  static std::multiset<std::pair<std::string, std::thread::id>> served;
  return served;
}

}  // namespace

bool IsServedHere(const std::string& channel) {
  std::lock_guard lock(ServedMutex());
  return Served().count({channel, std::this_thread::get_id()}) != 0;
}

std::string DefaultInstanceChannel() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return QDir(folder).filePath(QStringLiteral("quorvell.instance")).toStdString();
}

InstanceServer::InstanceServer(Handlers handlers) : handlers_(std::move(handlers)) {}

InstanceServer::~InstanceServer() { Close(); }

bool InstanceServer::Listen(const std::string& channel) {
  Close();
  const QString name = QString::fromStdString(channel);
  // Someone answers there: another instance runs. Nobody: a socket file
  // left behind by an instance that ended goes.
  {
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(200)) return false;
  }
  QLocalServer::removeServer(name);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    server_.reset();
    return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { Protect([this] { Accept(); }); });
  channel_ = channel;
  {
    std::lock_guard lock(ServedMutex());
    Served().insert({channel_, std::this_thread::get_id()});
  }
  return true;
}

bool InstanceServer::IsListening() const { return server_ && server_->isListening(); }

void InstanceServer::Close() {
  if (!server_) return;
  server_->close();
  server_.reset();
  std::lock_guard lock(ServedMutex());
  if (auto it = Served().find({channel_, std::this_thread::get_id()}); it != Served().end()) Served().erase(it);
  channel_.clear();
}

void InstanceServer::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsThisUser(*socket)) {
      socket->abort();
      continue;
    }
    QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
    QPointer<QLocalSocket> guard(socket);
    auto serve = [this, guard] {
      Protect([&] {
        if (!guard) return;
        QLocalSocket* s = guard;
        if (!s->canReadLine()) {
          if (s->bytesAvailable() > kMaxRequest) s->abort();
          return;
        }
        const QByteArray line = s->readLine(kMaxRequest + 1).trimmed();
        if (line == kTitleRequest && handlers_.title) {
          s->write(Clean(QByteArray::fromStdString(handlers_.title())) + '\n');
        } else if (line == kRaiseRequest && handlers_.raise) {
          handlers_.raise();
          s->write(QByteArray(kRaiseDone) + '\n');
        } else {
          s->abort();
          return;
        }
        s->disconnectFromServer();
      });
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, serve);
    // A request that came with the connection is already waiting.
    if (socket->bytesAvailable() > 0) QMetaObject::invokeMethod(socket, serve, Qt::QueuedConnection);
  }
}

std::optional<std::string> QueryRunningTitle(const std::string& channel, int timeoutMs) {
  auto answer = Ask(channel, kTitleRequest, timeoutMs);
  if (!answer) return std::nullopt;
  return answer->toStdString();
}

bool RequestRaise(const std::string& channel, int timeoutMs) {
  auto answer = Ask(channel, kRaiseRequest, timeoutMs);
  return answer && *answer == kRaiseDone;
}

}  // namespace platform::gui
