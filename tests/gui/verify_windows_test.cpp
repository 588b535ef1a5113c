/*
 * Checks the progress window, its meter and the defective-CD window as live Qt widgets, from
 * geometry and fonts down to painted pixels. A test environment first puts a do-nothing function
 * in the place of the verification starter, for the whole run. The tests of the defective-CD
 * window then install a recording shell and a recording application, click the real buttons, and
 * read from the recordings what would have been opened or ended. Those recordings, like the
 * failure flag, are process-wide, so the fixture sets them up before a test builds its window.
 */
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "app/autorun_resource.h"
#include "app/kwtools.h"
#include "app/state.h"
#include "platform/ansi.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/qt/qt_text.h"
#include "platform/shell.h"
#include "support/recording_application.h"
#include "verify/autorun_check.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace veridon {
namespace {

// Creating a main window in these tests must not start a verification of
// whatever folder the test runs in: it would set InstallationFailed under the
// other tests. The tests of the thread start their runs themselves.
void NoVerification() {}

// GoogleTest runs an environment's SetUp before the first test, which is earlier than any fixture
// or window of this file.
class NoVerificationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { SetVerificationStarter(NoVerification); }
};

// The initializer runs before main, in time for the test run; the constant itself is only there to
// hold the call's result. GoogleTest takes ownership of the environment, so it must not be deleted
// here.
const auto* const kNoVerification = ::testing::AddGlobalTestEnvironment(new NoVerificationEnvironment);

// Resource strings are in the ANSI code page, so they are converted before they are compared with
// a widget's text.
QString Res(int id) { return AnsiToQString(LoadResString(id)); }

TEST(StatusDialogTest, ShownAtCreationInTheWorkAreasBottomLeftCorner) {
  // No show() follows: the constructor itself must bring the window up.
  TfrmStatusDialog dialog;
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect outer = dialog.frameGeometry();
  EXPECT_EQ(outer.left(), 16);
  // The lower edge is taken as top plus height, because QRect::bottom() is one less than that. On
  // a work area with top 0 and height 1080 the window has to end at 1064.
  EXPECT_EQ(outer.top() + outer.height(), work.top() + work.height() - 16);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Checking for genuine CD...."));
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  // 192/255 is about 0.753. One step of 1/255 is about 0.004, so the tolerance allows for rounding
  // of the stored opacity but not for a visibly different value.
  EXPECT_NEAR(dialog.windowOpacity(), 192.0 / 255.0, 0.01);
  EXPECT_EQ(dialog.font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(dialog.font().pixelSize(), 11);
  // The client area inside the inner border, and the controls in it.
  EXPECT_EQ(dialog.size(), QSize(312 + 4, 61 + 4));
  EXPECT_EQ(dialog.Hinweis->geometry(), QRect(8, 8, 300, 33));
  EXPECT_EQ(dialog.Fortschritt->geometry(), QRect(8, 48, 300, 8));
  // The label sits at (8, 8) in its parent but at (10, 10) in the dialog, so the client area
  // starts 2 pixels in. The same 2 pixels on both sides make up the 4 added to the size above.
  EXPECT_EQ(dialog.Hinweis->mapTo(&dialog, QPoint(0, 0)), QPoint(10, 10));
  EXPECT_TRUE(dialog.Hinweis->text().isEmpty());
  EXPECT_EQ(dialog.Fortschritt->Value(), 0);
  EXPECT_TRUE(dialog.Hinweis->wordWrap());
}

TEST(StatusDialogTest, UpdateAndHide) {
  TfrmStatusDialog dialog;
  dialog.UpdateStatus(u"Verifying installation....", 73);
  EXPECT_EQ(dialog.Hinweis->text(), QStringLiteral("Verifying installation...."));
  EXPECT_EQ(dialog.Fortschritt->Value(), 73);
  // The window has been visible since its creation, so hiding it is a real change of state.
  dialog.HideStatusDialog();
  EXPECT_FALSE(dialog.isVisible());
}

// A value given to the meter and the share of the inner width, in percent, that it must fill.
struct MeterCase {
  int value;
  int filledPercent;
  // GoogleTest finds this by argument-dependent lookup and prints the value in failure messages
  // instead of the raw bytes of the struct.
  friend void PrintTo(const MeterCase& c, std::ostream* os) { *os << "value " << c.value; }
};

class MeterTest : public ::testing::TestWithParam<MeterCase> {};

TEST_P(MeterTest, FillsTheClampedShareInLime) {
  TOvcMeter meter;
  meter.resize(300, 8);
  meter.SetValue(GetParam().value);
  EXPECT_EQ(meter.Value(), GetParam().value);  // stored as given
  const int inner = 300 - 2 * TOvcMeter::kBorder;
  // Integer division rounds down, and the meter has to round the same way. With a border of 1, for
  // example, the inner width is 298 and 55 percent gives 16390 / 100 = 163 pixels.
  const int filled = inner * GetParam().filledPercent / 100;
  EXPECT_EQ(meter.FilledWidth(), filled);
  // grab() renders the widget into a pixmap without its having to be shown.
  const QImage image = meter.grab().toImage();
  const QColor lime(0, 255, 0);
  // The middle row of the 8 pixels, clear of the upper and lower border.
  const int y = 4;
  // The first and last filled pixels are probed. With nothing filled, the second probe would land
  // in the left border, hence the condition.
  if (filled > 0) {
    EXPECT_EQ(image.pixelColor(TOvcMeter::kBorder, y), lime);
    EXPECT_EQ(image.pixelColor(TOvcMeter::kBorder + filled - 1, y), lime);
  }
  // The pixel just after the filled part must be background. On a full meter that position is
  // already the right border, so it is not probed.
  if (filled < inner) {
    EXPECT_EQ(image.pixelColor(TOvcMeter::kBorder + filled, y), meter.palette().color(QPalette::Base));
  }
}

// -5 and 105 lie outside the range and check the clamping at both ends; 105 is also the last value
// that a successful verification reports.
INSTANTIATE_TEST_SUITE_P(Values, MeterTest,
                         ::testing::Values(MeterCase{-5, 0}, MeterCase{0, 0}, MeterCase{1, 1}, MeterCase{55, 55},
                                           MeterCase{100, 100}, MeterCase{105, 100}));

using test::RecordingApplication;

// The fixture keeps plain pointers to the recorders, while SetShell and SetApplication take over
// their ownership. The pointers are therefore fetched before the move and serve only to read the
// recordings.
class ErrorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto shell = std::make_unique<RecordingShell>();
    shell_ = shell.get();
    SetShell(std::move(shell));
    auto app = std::make_unique<RecordingApplication>();
    app_ = app.get();
    SetApplication(std::move(app));
  }
  void TearDown() override {
    SetApplication(MakeHeadlessApplication());
    // One test sets this process-wide flag, and later tests must not start with it.
    InstallationFailed.store(false);
  }
  RecordingShell* shell_ = nullptr;
  RecordingApplication* app_ = nullptr;
};

TEST_F(ErrorWindowTest, CreatedHiddenWithItsLayoutAndTexts) {
  TfrmError window;
  EXPECT_FALSE(window.isVisible());
  // Window types share bits: Qt::Tool contains those of Qt::Dialog and Qt::Popup. The type is
  // therefore masked out and compared as a whole, since testing single bits would also accept
  // other types.
  EXPECT_TRUE((window.windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window.size(), QSize(775, 446));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("CD defective"));
  EXPECT_EQ(window.palette().color(QPalette::Window), QColor(250, 239, 216));
  EXPECT_EQ(window.font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(window.font().pixelSize(), 11);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // A width of 775 is odd and cannot be split evenly, so the centres may differ by one pixel.
  EXPECT_LE(std::abs(window.geometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(window.geometry().center().y() - screen.center().y()), 1);

  struct Control {
    QWidget* widget;
    QRect place;
  };
  for (const auto& [widget, place] : {Control{window.TntLabel1, {0, 4, 775, 36}}, Control{window.Image1, {16, 48, 241, 297}},
                                       Control{window.Information, {272, 48, 489, 305}},
                                       Control{window.txtProblems, {16, 352, 241, 41}},
                                       Control{window.btnAcrobat, {64, 400, 153, 28}},
                                       Control{window.btnPrint, {448, 400, 153, 28}},
                                       Control{window.btnClose, {608, 400, 153, 28}}}) {
    // The object name tells which control of the table is misplaced.
    EXPECT_EQ(widget->geometry(), place) << widget->objectName().toStdString();
  }
  EXPECT_EQ(window.TntLabel1->text(), QStringLiteral("This CD is defective!"));
  EXPECT_EQ(window.TntLabel1->font().pixelSize(), 32);
  EXPECT_EQ(window.txtProblems->text(), Res(resNeedAdobeReader));
  EXPECT_TRUE(window.Information->text().startsWith("This CD is defective or has been tampered with."));
  EXPECT_EQ(window.Information->font().pixelSize(), 16);
  EXPECT_TRUE(window.Information->font().bold());
  EXPECT_EQ(window.btnAcrobat->text(), QStringLiteral("Install Adobe Reader"));
  EXPECT_EQ(window.btnPrint->text(), QStringLiteral("Print Order Form"));
  EXPECT_EQ(window.btnClose->text(), QStringLiteral("Close Window"));
  for (QPushButton* b : {window.btnAcrobat, window.btnPrint, window.btnClose}) {
    EXPECT_EQ(b->iconSize(), QSize(16, 16));
    EXPECT_FALSE(b->icon().isNull());
  }
  // The picture is drawn unscaled: its own size, larger than the box that clips it.
  EXPECT_EQ(window.Image1->pixmap().size(), QSize(248, 369));
  EXPECT_FALSE(window.Image1->hasScaledContents());
}

TEST_F(ErrorWindowTest, TabOrderRunsCloseThenPrintThenAcrobat) {
  TfrmError window;
  // nextInFocusChain() gives the direct neighbour, so no other widget may come between these
  // buttons in the chain.
  EXPECT_EQ(window.btnClose->nextInFocusChain(), window.btnPrint);
  EXPECT_EQ(window.btnPrint->nextInFocusChain(), window.btnAcrobat);
}

TEST_F(ErrorWindowTest, PrintAndAcrobatOpenTheirFilesEvenAfterAFailedVerification) {
  // The flag is set before the window exists, so both clicks happen in the failed state.
  SetInstallationFailed();
  TfrmError window;
  window.show();
  QTest::mouseClick(window.btnPrint, Qt::LeftButton);
  QTest::mouseClick(window.btnAcrobat, Qt::LeftButton);
  const std::string root = AddBackslash(GetCurrentDir());
  ASSERT_EQ(shell_->requests.size(), 2u);
  // The file name and its folder are passed separately, the folder as an absolute path with a
  // closing backslash.
  EXPECT_EQ(shell_->requests[0], (RecordingShell::Request{"open", "OrderFormLetter.en.pdf", root + "02_Contents\\"}));
  EXPECT_EQ(shell_->requests[1], (RecordingShell::Request{"open", "AdbeRdr709_en_US.exe", root + "01_Readme\\"}));
  EXPECT_EQ(app_->terminations, 0);
  EXPECT_TRUE(window.isVisible());  // both leave the window open
}

TEST_F(ErrorWindowTest, CloseWindowEndsTheProgram) {
  TfrmError window;
  window.show();
  QTest::mouseClick(window.btnClose, Qt::LeftButton);
  // The recording application only counts the request, so the test process lives on to check it.
  EXPECT_EQ(app_->terminations, 1);
  EXPECT_TRUE(shell_->requests.empty());
}

TEST_F(ErrorWindowTest, ClosingTheWindowOnlyHidesIt) {
  // The window is on the heap so that a deletion on closing would be possible and would show:
  // QPointer turns null when its object is destroyed.
  auto* window = new TfrmError;
  QPointer<TfrmError> alive(window);
  window->show();
  EXPECT_TRUE(window->close());
  // Events still pending are delivered first, so that their effect on the window is seen by the
  // checks below.
  QCoreApplication::processEvents();
  ASSERT_FALSE(alive.isNull());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(app_->terminations, 0);
  delete window;
}

}  // namespace
}  // namespace veridon
