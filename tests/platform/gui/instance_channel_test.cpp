// The single-instance channel, inside one process (the asking side on a
// thread of its own) and between two processes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/gui/instance_channel.h"
#include "platform/runtime/text.h"

namespace gui = platform::gui;

namespace {

constexpr char kChildChannel[] = "QV_INSTANCE_CHANNEL";

// Runs the event loop while the asking side, which blocks, works on a thread.
template <class T>
T WhileServing(std::function<T()> ask) {
  auto result = std::async(std::launch::async, std::move(ask));
  QElapsedTimer guard;
  guard.start();
  while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && guard.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return result.get();
}

// Sends raw bytes and returns what comes back before the server closes.
QByteArray Raw(const std::string& channel, const QByteArray& bytes) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(channel));
  if (!socket.waitForConnected(2000)) return "no connection";
  socket.write(bytes);
  socket.waitForBytesWritten(2000);
  QByteArray answer;
  while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(3000)) answer += socket.readAll();
  answer += socket.readAll();
  return answer;
}

class InstanceChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    channel = dir.filePath("instance").toStdString();
  }
  QTemporaryDir dir;
  std::string channel;
  int raises = 0;
  std::string title = "Hauptfenster von Quorvell – Akte"_a;
  gui::InstanceServer server{{[this] { return title; }, [this] { ++raises; }}};
};

}  // namespace

TEST_F(InstanceChannelTest, AnswersTheTitleAndTheRaiseRequest) {
  EXPECT_EQ(gui::QueryRunningTitle(channel, 200), std::nullopt);  // nobody runs yet
  ASSERT_TRUE(server.Listen(channel));
  const std::string ch = channel;
  EXPECT_EQ(WhileServing<std::optional<std::string>>([ch] { return gui::QueryRunningTitle(ch); }), title);
  EXPECT_TRUE(WhileServing<bool>([ch] { return gui::RequestRaise(ch); }));
  EXPECT_EQ(raises, 1);

  // Line breaks in a title cannot break the answer into two.
  title = "Haupt\r\nfenster";
  EXPECT_EQ(WhileServing<std::optional<std::string>>([ch] { return gui::QueryRunningTitle(ch); }),
            "Haupt  fenster");

  // A second instance cannot take the channel while this one answers.
  gui::InstanceServer second({[] { return std::string("x"); }, [] {}});
  EXPECT_FALSE(second.Listen(channel));
}

TEST_F(InstanceChannelTest, OnlyTheFixedRequestsAreAnswered) {
  ASSERT_TRUE(server.Listen(channel));
  const std::string ch = channel;
  for (const QByteArray& request : {QByteArray("QVRAISEX\n"), QByteArray("qvtitle\n"), QByteArray("HELLO\n"),
                                    QByteArray(64, 'A'), QByteArray("QVTITLE QVRAISE\n")}) {
    EXPECT_EQ(WhileServing<QByteArray>([ch, request] { return Raw(ch, request); }), QByteArray()) << request.data();
  }
  EXPECT_EQ(raises, 0);
  EXPECT_EQ(WhileServing<QByteArray>([ch] { return Raw(ch, "QVRAISE\n"); }), QByteArray("OK\n"));
  EXPECT_EQ(raises, 1);
}

TEST_F(InstanceChannelTest, ASocketLeftBehindIsReplaced) {
  {
    gui::InstanceServer gone({[] { return std::string("alt"); }, [] {}});
    ASSERT_TRUE(gone.Listen(channel));
  }
  // Simulates a crash: a socket file that nobody listens on.
  QFile stale(QString::fromStdString(channel));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  EXPECT_TRUE(server.Listen(channel));
  const std::string ch = channel;
  EXPECT_EQ(WhileServing<std::optional<std::string>>([ch] { return gui::QueryRunningTitle(ch); }), title);
  server.Close();
  EXPECT_FALSE(server.IsListening());
  EXPECT_EQ(gui::QueryRunningTitle(channel, 200), std::nullopt);
}

TEST_F(InstanceChannelTest, ASecondProcessReachesTheFirst) {
  ASSERT_TRUE(server.Listen(channel));
  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildChannel, QString::fromStdString(channel));
  second.setProcessEnvironment(env);
  second.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=InstanceChannelSecondStart.*"});
  ASSERT_TRUE(second.waitForStarted(10000));
  QElapsedTimer guard;
  guard.start();
  while (second.state() != QProcess::NotRunning && guard.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(second.state(), QProcess::NotRunning) << "the second process did not end";
  const QString output = QString::fromLocal8Bit(second.readAllStandardOutput());
  EXPECT_EQ(second.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  EXPECT_EQ(raises, 1);
}

// The second start, run by the test above in a process of its own.
TEST(InstanceChannelSecondStart, AsksTheTitleAndTheRaise) {
  const char* channel = std::getenv(kChildChannel);
  if (channel == nullptr) GTEST_SKIP() << "runs as the second process of ASecondProcessReachesTheFirst";
  const auto title = gui::QueryRunningTitle(channel);
  ASSERT_TRUE(title.has_value());
  // The title test of the start: the running shell's title begins with it.
  EXPECT_EQ(title->rfind("Hauptfenster von Quorvell", 0), 0u);
  EXPECT_TRUE(gui::RequestRaise(channel));
}
