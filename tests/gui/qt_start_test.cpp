// The menu's start on Qt: what runs on other threads before the application
// object exists must leave Qt's main thread to main(). Qt takes the first
// thread that creates a QObject for its main thread; the application created
// later on main() then runs on a thread Qt does not own ("QApplication was
// not created in the main() thread"), and its event loop and timers with it.
// A program of its own: the other window tests create their application first.
#include <QApplication>
#include <QString>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/qt_toolkit.h"

namespace {

std::mutex messagesMutex;
std::vector<std::string> messages;

void Collect(QtMsgType, const QMessageLogContext&, const QString& text) {
  const std::lock_guard<std::mutex> lock(messagesMutex);
  messages.push_back(text.toStdString());
}

TEST(QtStart, PictureDecodedBeforeTheApplicationLeavesMainThreadToMain) {
  qInstallMessageHandler(Collect);
  // As main() does: claimed, then decoded on the font thread, which is still
  // there when main() creates the application (as it is while the font
  // configuration loads).
  veridon::qt::ClaimBackgroundPicture();
  std::mutex mutex;
  std::condition_variable changed;
  bool decoded = false;
  bool created = false;
  std::thread decoder([&] {
    veridon::qt::DecodeBackgroundPicture();
    std::unique_lock<std::mutex> lock(mutex);
    decoded = true;
    changed.notify_all();
    changed.wait(lock, [&] { return created; });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return decoded; });
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "test_gui_start";
  char* argv[] = {name, nullptr};
  {
    QApplication application(argc, argv);
    {
      const std::lock_guard<std::mutex> lock(mutex);
      created = true;
    }
    changed.notify_all();
    decoder.join();
  }
  qInstallMessageHandler(nullptr);
  const std::lock_guard<std::mutex> lock(messagesMutex);
  for (const std::string& message : messages) EXPECT_EQ(message.find("main() thread"), std::string::npos) << message;
}

}  // namespace
