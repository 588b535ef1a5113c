#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_text.h"
#include "support/event_loop.h"

namespace veridon {
namespace {

using namespace std::chrono_literals;

constexpr int kDeadlineMs = 10000;

// Runs the application's event loop until a Terminate ends it (or the
// watchdog does, returning 1).
int RunLoopUntilTerminated() { return test::RunEventLoop(kDeadlineMs); }

TEST(QtApplication, RunsOnTheMainThreadAndWaits) {
  QtApplication app;
  const auto mainId = std::this_thread::get_id();
  std::atomic<int> done{0};
  std::vector<std::thread::id> ranOn;
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) {
      int value = 0;
      app.RunOnMainThread([&] {
        ranOn.push_back(std::this_thread::get_id());
        value = i + 1;
      });
      // The call returns only after the operation has run.
      EXPECT_EQ(value, i + 1);
    }
    done = 1;
  });
  EXPECT_TRUE(test::RunLoopUntil([&] { return done.load() == 1; }, kDeadlineMs));
  worker.join();
  ASSERT_EQ(ranOn.size(), 20u);
  for (const auto& id : ranOn) EXPECT_EQ(id, mainId);
}

TEST(QtApplication, DirectOnTheMainThread) {
  QtApplication app;
  bool ran = false;
  app.RunOnMainThread([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(QtApplication, ExceptionReachesTheCallingThread) {
  QtApplication app;
  std::atomic<bool> caught{false};
  std::thread worker([&] {
    try {
      app.RunOnMainThread([] { throw std::runtime_error("in the main thread"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
  });
  EXPECT_TRUE(test::RunLoopUntil([&] { return caught.load(); }, kDeadlineMs));
  worker.join();
}

TEST(QtApplication, AfterTerminateCallsReturnAtOnceAndDoNothing) {
  QtApplication app;
  app.Terminate();
  EXPECT_TRUE(app.Terminated());
  std::atomic<bool> ran{false};
  // Nobody serves the queue here: a call that waited would never return.
  auto result = std::async(std::launch::async, [&] { app.RunOnMainThread([&] { ran = true; }); });
  EXPECT_EQ(result.wait_for(10s), std::future_status::ready);
  app.RunOnMainThread([&] { ran = true; });
  EXPECT_EQ(RunLoopUntilTerminated(), 0);
  EXPECT_FALSE(ran);
}

TEST(QtApplication, AWaitingCallIsReleasedWhenTheProgramEnds) {
  QtApplication app;
  std::atomic<bool> ran{false};
  std::atomic<bool> calling{false};
  auto result = std::async(std::launch::async, [&] {
    calling = true;
    app.RunOnMainThread([&] { ran = true; });
  });
  while (!calling) std::this_thread::yield();
  // The main thread does not serve its queue (as after its loop has ended);
  // ending the program lets the worker go whether or not its call was queued.
  app.Terminate();
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  // The loop runs after all: a call that was queued is not run late.
  EXPECT_EQ(RunLoopUntilTerminated(), 0);
  EXPECT_FALSE(ran);
}

TEST(QtApplication, AnOperationThatEndsTheProgramIsWaitedFor) {
  QtApplication app;
  std::atomic<bool> returned{false};
  int value = 0;
  std::thread worker([&] {
    app.RunOnMainThread([&] {
      app.Terminate();
      value = 42;  // still within the operation: the worker must wait for it
    });
    EXPECT_EQ(value, 42);
    returned = true;
  });
  EXPECT_EQ(RunLoopUntilTerminated(), 0);
  worker.join();
  EXPECT_TRUE(returned);
}

TEST(QtApplication, TerminateEndsTheEventLoop) {
  {
    // Asked for before the loop runs: takes effect once it does.
    QtApplication app;
    app.Terminate();
    EXPECT_EQ(RunLoopUntilTerminated(), 0);
  }
  {
    // Asked for from within a nested (modal) loop: every loop ends.
    QtApplication app;
    bool nestedEnded = false;
    QTimer::singleShot(0, [&] {
      QEventLoop modal;
      QTimer::singleShot(0, [&] { app.Terminate(); });
      modal.exec();
      nestedEnded = true;
    });
    EXPECT_EQ(RunLoopUntilTerminated(), 0);
    EXPECT_TRUE(nestedEnded);
  }
}

TEST(QtDialogs, OneOkButtonWithIconTitleAndText) {
  struct Case {
    const char* kind;
    QMessageBox::Icon icon;
    QString title;
  } cases[] = {{"error", QMessageBox::Critical, QStringLiteral("Veridon")},
               {"information", QMessageBox::Information, QStringLiteral("Veridon")},
               {"report", QMessageBox::Critical, QStringLiteral("Veridon title")}};
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Veridon title"));
  QtDialogs dialogs;
  for (const Case& c : cases) {
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      seen = true;
      EXPECT_EQ(box->icon(), c.icon) << c.kind;
      EXPECT_EQ(box->text(), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e 0182")) << c.kind;
      EXPECT_EQ(box->windowTitle(), c.title) << c.kind;
      EXPECT_EQ(box->buttons().size(), 1) << c.kind;
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok) << c.kind;
      box->accept();
    });
    poll.start(10);
    const std::string text = "Gr\xFC\xDF" "e 0182";
    if (std::string_view(c.kind) == "error") dialogs.ErrorBox("Veridon", text);
    if (std::string_view(c.kind) == "information") dialogs.InformationBox("Veridon", text);
    if (std::string_view(c.kind) == "report") dialogs.ErrorReport(text);
    EXPECT_TRUE(seen) << c.kind;
  }
}

// Shows an error box with text and returns what it showed: its text without
// the invisible break opportunities, and the width it asked for.
struct ShownBox {
  std::string text;
  int width = 0;
};
ShownBox ShowErrorBox(const std::string& text) {
  QtDialogs dialogs;
  std::optional<ShownBox> shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    QString boxText = box->text();
    boxText.remove(QChar(0x200B));
    shown = ShownBox{boxText.toStdString(), box->sizeHint().width()};
    box->accept();
  });
  poll.start(10);
  dialogs.ErrorBox("Error", text);
  EXPECT_TRUE(shown.has_value());
  return shown.value_or(ShownBox{});
}

TEST(QtDialogs, AVeryLongTypedNumberWrapsInsteadOfWideningTheBox) {
  const std::string number(300, '7');
  const std::string text = "The revelation numbered " + number + " doesn't exist or is untranslated.";
  const ShownBox shown = ShowErrorBox(text);
  EXPECT_EQ(shown.text, text);
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_LT(shown.width, screen->availableGeometry().width() / 2);
}

TEST(QtDialogs, TheMessageTablesLineBreakIsOneBreak) {
  EXPECT_EQ(ShowErrorBox("The selected revelation \n\rcouldn't be read from your CD.").text,
            "The selected revelation \ncouldn't be read from your CD.");
}

TEST(QtText, AnsiRoundTrip) {
  EXPECT_EQ(AnsiToQString("\x80 \xC4"), QString::fromUtf8("\xE2\x82\xAC \xC3\x84"));
  EXPECT_EQ(QStringToAnsi(QString::fromUtf8("\xE2\x82\xAC \xC3\x84")), "\x80 \xC4");
}

}  // namespace
}  // namespace veridon
