/*
 * Tests the main window against a temporary CD tree, with shell requests and dialogs recorded so
 * that the tests can inspect them. A test first writes the files it needs, then creates the window
 * and, where focus or activation matters, shows it. From there it clicks, types or calls handlers
 * and examines the widgets, the recorded requests, the temporary folder and the application state.
 * The groups cover appearance, install buttons, document commands, search fields, closing and the
 * booklet menu.
 */
#include "app/autorun_main.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/booklets.h"
#include "app/edition.h"
#include "app/kwtools.h"
#include "app/state.h"
#include "app/widgets/ActionList.h"
#include "app/widgets/JpegImage.h"
#include "app/widgets/TOvcURL.h"
#include "platform/ansi.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/qt/qt_application.h"
#include "platform/zip.h"
#include "support/cd_tree.h"
#include "support/event_loop.h"

namespace veridon {
namespace {

constexpr const char* kInstaller = "01_Readme\\AdbeRdr709_en_US.exe";

class MainWindowTest : public ::testing::Test {
 protected:
  // Each test installs a new application object, so a termination requested in one test does not
  // stay set on the object used by the next.
  MainWindowTest() { SetApplication(std::make_unique<QtApplication>()); }

  // A complete CD: both installers, the documents and the booklets.
  void WriteFullCd() {
    cd_.Write("setup.exe");
    cd_.Write(kInstaller);
    WriteArchive();
    for (const edition::BookletRow& row : edition::Booklets()) {
      cd_.Write("05_Veridon\\Theme Booklets\\" + std::string(row.fileName));
    }
  }
  // The archive has a single entry, which is why the print tests work with number 0182. The folder
  // is created first because the zip is written directly into it.
  void WriteArchive() {
    std::filesystem::create_directories(cd_.Root() / "05_Veridon");
    TZipWriter zip((cd_.Root() / "05_Veridon" / "data.zip").string());
    zip.Add("0182", "%PDF 0182");
    zip.Close();
  }
  // The CD files must be in place before this call: the arrangement of the install buttons and the
  // report of a missing archive are already settled when it returns.
  TfrmMain& MakeWindow() {
    BuildBookletCatalogue();
    window_ = std::make_unique<TfrmMain>();
    return *window_;
  }
  // Uses the window a test has already made, or makes one. Waiting for activation matters because
  // focus and the filling of the booklet menu depend on it. The check is an EXPECT because an
  // ASSERT cannot be used in a function that returns a value.
  TfrmMain& ShowWindow() {
    TfrmMain& w = window_ ? *window_ : MakeWindow();
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
  }
  std::string Cd() const { return GetCurrentDir(); }

  // Declared before the window, so it is destroyed after it and the CD tree still exists while the
  // window is taken down.
  test::CdTree cd_;
  std::unique_ptr<TfrmMain> window_;
};

// ---- the window as it looks -------------------------------------------------

struct ControlCase {
  const char* name;
  int left, top, width, height;  // width 0: sized by its text
  const char* text;
};

// The window is never shown here; positions, sizes and texts must be right as soon as it is
// constructed. The full CD is needed because the place of the Adobe Reader button depends on
// setup.exe.
TEST_F(MainWindowTest, EveryControlAtItsPlaceWithItsText) {
  WriteFullCd();
  TfrmMain& w = MakeWindow();
  EXPECT_EQ(w.size(), QSize(579, 433));
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w.windowTitle(), "Veridon");
  EXPECT_EQ(w.palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(w.font().family(), "MS Sans Serif");
  EXPECT_EQ(w.font().pixelSize(), 11);
  EXPECT_EQ(w.Panel1->geometry(), QRect(0, 0, 579, 433));

  const ControlCase controls[] = {
      {"imgBackground", 8, 8, 353, 417, ""},
      {"Label1", 392, 19, 0, 0, "Contents"},
      {"Label2", 511, 56, 0, 0, "June 2009"},
      {"btnInstallAcrobat", 384, 89, 177, 25, "Install Adobe Reader"},
      {"btnInstallSoftware", 384, 113, 177, 25, "Install CD on Hard Disk"},
      {"btnContent", 384, 143, 177, 25, "CD Contents"},
      {"btnIntroduction", 384, 167, 177, 25, "Introduction"},
      {"btnBestellformular", 384, 191, 177, 25, "Print Order Form"},
      {"lblKundgaben", 376, 224, 0, 0, "Proclamations of Kalvenor"},
      {"btnHefte", 384, 244, 177, 25, "All Translated Proclamations"},
      {"Label4", 376, 279, 0, 0, "Theme Booklets"},
      {"btnThemenhefteUebersicht", 384, 301, 177, 25, "Index of Theme Booklets"},
      {"btnThemenSeite", 384, 325, 177, 25, "Theme Booklets"},
      {"btnClose", 423, 379, 97, 25, "Close"},
      {"Label5", 16, 324, 0, 0, "Search Theme Booklets"},
      {"SucheThemen", 157, 322, 111, 21, "Enter search word(s)"},
      {"btnSearchThemes", 267, 321, 70, 22, "Search"},
      {"Label6", 16, 352, 0, 0, "Search Full Text:"},
      {"SucheVolltext", 157, 347, 111, 21, "Enter search word(s)"},
      {"btnSearchFulltext", 267, 346, 70, 22, "Search"},
      {"Label3", 17, 376, 0, 0, "Open Proclamation"},
      {"SucheKundgabe", 157, 372, 47, 21, "0182"},
      {"btnSearchRevelation", 202, 371, 65, 22, "Search"},
      {"btnPrintRevelation", 266, 371, 71, 22, "Print"},
      {"OvcURL1", 31, 401, 0, 0, "Help"},
  };
  for (const ControlCase& c : controls) {
    SCOPED_TRACE(c.name);
    // The search by name also goes into nested children, so the parent is checked separately;
    // positions are relative to the parent and would mean nothing under another one.
    auto* control = w.Panel1->findChild<QWidget*>(c.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), w.Panel1);
    EXPECT_EQ(control->pos(), QPoint(c.left, c.top));
    if (c.width > 0) {
      EXPECT_EQ(control->size(), QSize(c.width, c.height));
    }
    // Stays empty for a control that is neither label, button nor edit field, which then fails
    // against any expected text.
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      text = button->text();
      EXPECT_FALSE(button->icon().isNull()) << "every button has a glyph";
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      text = edit->text();
      // The fields use the button colour of the scroll bar palette as background, whatever the
      // current style makes of it.
      EXPECT_EQ(edit->palette().color(QPalette::Base), QApplication::palette("QScrollBar").color(QPalette::Button));
    }
    EXPECT_EQ(text.toStdString(), c.text);
  }

  const QFont heading = w.Label1->font();
  EXPECT_EQ(heading.family(), "Arial");
  EXPECT_EQ(heading.pixelSize(), 29);
  EXPECT_TRUE(heading.bold() && heading.italic() && heading.underline());
  for (QLabel* label : {w.lblKundgaben, w.Label4}) EXPECT_TRUE(label->font().bold() && label->font().underline());
}

TEST_F(MainWindowTest, BackgroundIsTheJpegPictureDecodedWithLibjpeg) {
  TfrmMain& w = MakeWindow();
  const QPixmap picture = w.imgBackground->pixmap();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(353, 417));
  EXPECT_TRUE(DecodeJpeg(QByteArray("not a picture")).isNull());
  // This input begins with genuine JPEG markers, so it would pass a test of the signature alone;
  // the decoder has to fail later and still return a null picture.
  EXPECT_TRUE(DecodeJpeg(QByteArray("\xFF\xD8\xFF\xE0 broken", 12)).isNull());
}

TEST_F(MainWindowTest, ImageListHasThePicturesTheCommandsUse) {
  TfrmMain& w = MakeWindow();
  for (int index : {0, 2, 4, 6, 7, 8, 10}) {
    // Stops before the access below could go beyond the end of the list.
    ASSERT_LT(index, w.ImageList().size());
    EXPECT_FALSE(w.ImageList().at(index).isNull()) << index;
  }
  EXPECT_FALSE(w.cmdContent->icon().isNull());
  // The action has no icon, although the Close button does show a glyph, so that glyph is not
  // taken from the action.
  EXPECT_TRUE(w.cmdClose->icon().isNull());
}

// Walks once round the whole tab chain. The installer has to be on the CD, because a hidden Adobe
// Reader button could not take the focus at the start.
TEST_F(MainWindowTest, TabOrderFollowsTheLayoutAndFocusStartsInTheProclamationField) {
  WriteFullCd();
  TfrmMain& w = ShowWindow();
  EXPECT_EQ(QApplication::focusWidget(), w.SucheKundgabe);
  EXPECT_EQ(w.SucheKundgabe->selectedText(), "0182");

  const QWidget* expected[] = {w.btnInstallAcrobat, w.btnContent,        w.btnIntroduction,  w.btnBestellformular,
                               w.btnHefte,          w.btnThemenhefteUebersicht, w.btnThemenSeite, w.btnClose,
                               w.SucheThemen,       w.btnSearchThemes,   w.SucheVolltext,    w.btnSearchFulltext,
                               w.SucheKundgabe,     w.btnSearchRevelation, w.btnPrintRevelation};
  // btnInstallSoftware (tab 1) is disabled, so tabbing passes over it.
  w.btnInstallAcrobat->setFocus(Qt::OtherFocusReason);
  // Focus is checked before each Tab, so the key pressed on the last of the 15 controls leads back
  // to the first, which is checked after the loop.
  for (const QWidget* next : expected) {
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(QApplication::focusWidget(), w.btnInstallAcrobat);
}

TEST_F(MainWindowTest, HelpLinkIsNavyUnderlinedWithAHandAndRedWhileHovered) {
  TfrmMain& w = MakeWindow();
  TOvcURL& link = *w.OvcURL1;
  EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
  EXPECT_TRUE(link.font().underline());
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
  // Enter and leave are sent directly to the link, so the result does not depend on where the real
  // mouse pointer is.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(&link, &enter);
  EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&link, &leave);
  EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
}

// ---- the install buttons ----------------------------------------------------

struct InstallCase {
  // The first two fields say what is on the CD, the others what the window should make of it.
  bool setup;
  bool installer;
  bool acrobatShown;
  int acrobatTop;
  bool softwareShown;
};

class InstallButtonsTest : public MainWindowTest, public ::testing::WithParamInterface<InstallCase> {};

// With setup.exe both buttons have their own row, at 89 and 113. Without it the software button is
// hidden and the Adobe Reader button moves down to 113. The position follows setup.exe alone: in
// the last case the button is at 89 even though it is hidden.
TEST_P(InstallButtonsTest, ArrangedByWhatTheCdHolds) {
  const InstallCase& c = GetParam();
  if (c.setup) cd_.Write("setup.exe");
  if (c.installer) cd_.Write(kInstaller);
  TfrmMain& w = MakeWindow();
  // isHidden tells whether the control itself was hidden. isVisible would be false for every
  // control here, because the window is not shown.
  EXPECT_EQ(!w.btnInstallAcrobat->isHidden(), c.acrobatShown);
  EXPECT_EQ(w.btnInstallAcrobat->y(), c.acrobatTop);
  EXPECT_EQ(!w.btnInstallSoftware->isHidden(), c.softwareShown);
  // Holds in all four cases: the software button is visible when setup.exe exists, but it can
  // never be used.
  EXPECT_FALSE(w.btnInstallSoftware->isEnabled());
  EXPECT_FALSE(w.cmdInstallSoftware->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cds, InstallButtonsTest,
                         ::testing::Values(InstallCase{true, true, true, 89, true},
                                           InstallCase{false, true, true, 113, false},
                                           InstallCase{false, false, false, 113, false},
                                           InstallCase{true, false, false, 89, true}));

// The window is not told about the change on disk. Its update handler has to notice the missing
// file when the event queue is empty, and likewise its return, and the action and its button must
// change together.
TEST_F(MainWindowTest, InstallAdobeReaderFollowsTheInstallerWheneverTheQueueRunsDry) {
  WriteFullCd();
  TfrmMain& w = MakeWindow();
  QApplication::processEvents();
  EXPECT_TRUE(w.btnInstallAcrobat->isEnabled());
  std::filesystem::remove(cd_.Root() / "01_Readme" / "AdbeRdr709_en_US.exe");
  EXPECT_TRUE(test::RunLoopUntil([&] { return !w.btnInstallAcrobat->isEnabled(); }));
  EXPECT_FALSE(w.cmdInstallAcrobat->isEnabled());
  cd_.Write(kInstaller);
  EXPECT_TRUE(test::RunLoopUntil([&] { return w.btnInstallAcrobat->isEnabled(); }));
}

// ---- commands -----------------------------------------------------------------

struct CommandCase {
  // The object name of the control to click, which is looked up at run time because one of the
  // cases is a link and not a button.
  const char* control;
  const char* name;
  const char* folder;  // below the CD root, with its trailing "\" ("" for the root)
};

class DocumentCommandTest : public MainWindowTest, public ::testing::WithParamInterface<CommandCase> {};

// The request must carry the verb, the bare file name and the folder separately, with the folder
// made absolute from the current directory.
TEST_P(DocumentCommandTest, AsksTheShellToOpenItsDocument) {
  const CommandCase& c = GetParam();
  WriteFullCd();
  TfrmMain& w = ShowWindow();
  auto* control = w.Panel1->findChild<QWidget*>(c.control);
  ASSERT_NE(control, nullptr);
  // A point near the upper left corner lies inside every control of the table, including the link,
  // which is sized by its text.
  QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0], (RecordingShell::Request{"open", c.name, Cd() + "\\" + c.folder}));
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, DocumentCommandTest,
    ::testing::Values(CommandCase{"btnInstallAcrobat", "AdbeRdr709_en_US.exe", "01_Readme\\"},
                      CommandCase{"btnContent", "Content.pdf", "02_Contents\\"},
                      CommandCase{"btnIntroduction", "Introduction.pdf", "02_Contents\\"},
                      CommandCase{"btnBestellformular", "OrderFormLetter.en.pdf", "02_Contents\\"},
                      CommandCase{"btnHefte", "All Proclamations.pdf", "05_Veridon\\"},
                      CommandCase{"btnThemenhefteUebersicht", "themes_overview.html", "07_HTML\\"},
                      CommandCase{"OvcURL1", "index.html", "09_data\\"}));

// Search opens the HTML page on the CD, while print takes the document from the archive, writes it
// to the temporary folder under a kw name and asks the shell to print that copy.
TEST_F(MainWindowTest, SearchAndPrintOfTheProclamationRow) {
  WriteFullCd();
  cd_.Write("07_HTML\\0\\0182.html");
  TfrmMain& w = ShowWindow();
  QTest::mouseClick(w.btnSearchRevelation, Qt::LeftButton);
  QTest::mouseClick(w.btnPrintRevelation, Qt::LeftButton);
  ASSERT_EQ(cd_.Shell().requests.size(), 2u);
  EXPECT_EQ(cd_.Shell().requests[0], (RecordingShell::Request{"open", "0182.html", Cd() + "\\07_HTML\\0\\"}));
  // The folder is the temporary one and not the CD, since the printed file was unpacked there.
  EXPECT_EQ(cd_.Shell().requests[1], (RecordingShell::Request{"print", GetTempDir() + "kw0182.pdf", GetTempDir()}));
  EXPECT_TRUE(std::filesystem::exists(cd_.TempDir() / "kw0182.pdf"));

  // There is no page with this number, so the user gets a message in place of a shell request.
  w.SucheKundgabe->setText("77");
  QTest::mouseClick(w.btnSearchRevelation, Qt::LeftButton);
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_NE(cd_.Dialogs().boxes[0].text.find("numbered 77 doesn't"), std::string::npos);
}

// The error appears while the window is being made, but must not stop the rest of the setup.
// Position 113 is the one expected without setup.exe.
TEST_F(MainWindowTest, MissingDataArchiveIsReportedAndTheWindowStillSetsUp) {
  cd_.Write(kInstaller);
  TfrmMain& w = MakeWindow();
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].title, "Veridon");
  EXPECT_FALSE(cd_.Dialogs().boxes[0].text.empty());
  EXPECT_EQ(w.btnInstallAcrobat->y(), 113);
  // With no archive there is nothing to unpack, so printing must not reach the shell.
  QTest::mouseClick(w.btnPrintRevelation, Qt::LeftButton);
  EXPECT_TRUE(cd_.Shell().requests.empty());
}

// ---- the search fields --------------------------------------------------------

TEST_F(MainWindowTest, TabbingInSelectsTheTextAndTheFirstClickSelectsItOnceMore) {
  TfrmMain& w = ShowWindow();
  // Close comes just before the booklet search field in the tab order, so one Tab enters that
  // field.
  w.btnClose->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(w.btnClose, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), w.SucheThemen);
  EXPECT_EQ(w.SucheThemen->selectedText(), "Enter search word(s)");

  // A click normally drops a selection. The first one after entering by keyboard must select
  // everything again, and only the second one places the cursor.
  QTest::mouseClick(w.SucheThemen, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(w.SucheThemen->selectedText(), "Enter search word(s)");
  QTest::mouseClick(w.SucheThemen, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_FALSE(w.SucheThemen->hasSelectedText());
}

// Here one click both enters the field and selects its text, so the selection is used up at once:
// FieldSelected is set and SelectOnNextClick is already cleared, and the next click behaves
// normally.
TEST_F(MainWindowTest, ClickingIntoAnUnfocusedFieldSelectsItsTextOnce) {
  TfrmMain& w = ShowWindow();
  QTest::mouseClick(w.SucheVolltext, Qt::LeftButton, {}, QPoint(20, 10));
  ASSERT_EQ(QApplication::focusWidget(), w.SucheVolltext);
  EXPECT_EQ(w.SucheVolltext->selectedText(), "Enter search word(s)");
  EXPECT_TRUE(w.FieldSelected);
  EXPECT_FALSE(w.SelectOnNextClick);
  QTest::mouseClick(w.SucheVolltext, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_FALSE(w.SucheVolltext->hasSelectedText());

  // Leaving and coming back by mouse selects once more.
  QTest::mouseClick(w.SucheKundgabe, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(w.SucheKundgabe->selectedText(), "0182");
  QTest::mouseClick(w.SucheVolltext, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(w.SucheVolltext->selectedText(), "Enter search word(s)");
}

// Focus also leaves a field when another window becomes active, but then the field must not be
// treated as newly entered on return, or the user's cursor position would be lost to a selection.
TEST_F(MainWindowTest, AnotherWindowTakingTheFocusIsNoLeavingOfTheField) {
  TfrmMain& w = ShowWindow();
  EXPECT_TRUE(w.SelectOnNextClick);  // entered when the window first opened
  // The first click uses up the pending selection from the opening of the window, and the second
  // removes the selection.
  QTest::mouseClick(w.SucheKundgabe, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseClick(w.SucheKundgabe, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_FALSE(w.SucheKundgabe->hasSelectedText());

  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // Qt gives the focus back to the same field, and the flags must be as they were before the
  // switch.
  EXPECT_EQ(QApplication::focusWidget(), w.SucheKundgabe);
  EXPECT_TRUE(w.FieldSelected);
  EXPECT_FALSE(w.SelectOnNextClick);
  // If the return had counted as entering, this click would have selected the text again.
  QTest::mouseClick(w.SucheKundgabe, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(w.SucheKundgabe->hasSelectedText());
}

TEST_F(MainWindowTest, EnterInEachFieldSelectsItsTextAndRunsItsCommand) {
  WriteFullCd();
  cd_.Write("07_HTML\\0\\0182.html");
  TfrmMain& w = ShowWindow();
  struct Field {
    QLineEdit* edit;
    QAction* command;
  };
  for (const Field& f : {Field{w.SucheKundgabe, w.cmdSearchRevelation}, Field{w.SucheThemen, w.cmdSearchThemes},
                         Field{w.SucheVolltext, w.cmdSearchFulltext}}) {
    SCOPED_TRACE(f.edit->objectName().toStdString());
    // A new spy for each field, so the count starts at 0 and belongs to that field's command.
    QSignalSpy ran(f.command, &QAction::triggered);
    f.edit->setFocus(Qt::OtherFocusReason);
    // Entering the field may already have selected its text; clearing this first makes sure that
    // the selection seen below comes from the Enter key.
    f.edit->deselect();
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(ran.count(), 1);
    EXPECT_EQ(f.edit->selectedText(), f.edit->text());
    QTest::keyClick(f.edit, Qt::Key_X);  // other keys run nothing
    EXPECT_EQ(ran.count(), 1);
  }
  // All three commands ran, but only the proclamation search has a page to open; the two other
  // fields still held their initial text when Enter was pressed.
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0], (RecordingShell::Request{"open", "0182.html", Cd() + "\\07_HTML\\0\\"}));
}

// ---- verification, termination and closing -------------------------------------

TEST_F(MainWindowTest, TimerShowsTheDefectiveCdWindowOnceVerificationFailed) {
  TfrmMain& w = MakeWindow();
  QWidget errorWindow;
  w.SetErrorWindow(&errorWindow);
  EXPECT_TRUE(w.Timer1->isActive());
  EXPECT_EQ(w.Timer1->interval(), 50);
  // Called directly while verification has not failed, so the error window must stay hidden.
  w.Timer1Timer();
  EXPECT_FALSE(errorWindow.isVisible());
  SetInstallationFailed();
  // Now the running timer itself has to notice the failure. It stops afterwards, so the window is
  // not shown again at every tick.
  EXPECT_TRUE(test::RunLoopUntil([&] { return errorWindow.isVisible(); }));
  EXPECT_FALSE(w.Timer1->isActive());
}

// After a failed verification, asking for a document terminates the application in place of
// opening it. This path skips FormClose, so the window stays visible, the archive stays open and
// the print file is left in the temporary folder.
TEST_F(MainWindowTest, DocumentAfterFailedVerificationEndsTheLoopWithoutFormClose) {
  WriteFullCd();
  TfrmMain& w = ShowWindow();
  // Printing before the failure opens the archive and creates a file, which gives the later checks
  // something that FormClose would have cleaned up.
  QTest::mouseClick(w.btnPrintRevelation, Qt::LeftButton);
  ASSERT_TRUE(std::filesystem::exists(cd_.TempDir() / "kw0182.pdf"));
  SetInstallationFailed();

  // The click is queued so that it happens inside the running loop; a request to quit made before
  // the loop starts would not end it.
  QTimer::singleShot(0, w.btnIntroduction, [&w] { w.btnIntroduction->click(); });
  const int exitCode = test::RunEventLoop();  // 1 at the deadline: the request did not end the loop
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(GetApplication().Terminated());
  EXPECT_FALSE(w.FormCloseRan());
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.Unzip().FileName().empty());
  EXPECT_TRUE(std::filesystem::exists(cd_.TempDir() / "kw0182.pdf"));
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);  // only the print
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());
}

// Closing removes every kw file with the ending pdf from the temporary folder, not only those
// printed in this run. Upper and lower case make no difference, so KW2345.PDF goes too, while
// registry.zip stays.
TEST_F(MainWindowTest, CloseDeletesEveryPrintFileAndClosesTheArchive) {
  WriteFullCd();
  TfrmMain& w = ShowWindow();
  QTest::mouseClick(w.btnPrintRevelation, Qt::LeftButton);
  test::CdTree::WriteNative(cd_.TempDir() / "kw0012a.pdf", "this run");
  test::CdTree::WriteNative(cd_.TempDir() / "KW2345.PDF", "an earlier run");
  test::CdTree::WriteNative(cd_.TempDir() / "registry.zip", "not a print file");
  ASSERT_TRUE(std::filesystem::exists(cd_.TempDir() / "kw0182.pdf"));

  QTest::mouseClick(w.btnClose, Qt::LeftButton);
  EXPECT_TRUE(w.FormCloseRan());
  EXPECT_FALSE(w.isVisible());
  // An empty name shows that the archive was closed.
  EXPECT_TRUE(w.Unzip().FileName().empty());
  for (const char* name : {"kw0182.pdf", "kw0012a.pdf", "KW2345.PDF"}) {
    EXPECT_FALSE(std::filesystem::exists(cd_.TempDir() / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(cd_.TempDir() / "registry.zip"));
}

// Qt by default ends its loop when the last window closes, which cannot happen while the second
// window is open. Closing the main window therefore has to end the loop itself, and it does so
// without marking the application as terminated.
TEST_F(MainWindowTest, CloseEndsTheMessageLoopAlsoWithAnotherWindowOpen) {
  TfrmMain& w = ShowWindow();
  QWidget errorWindow;
  errorWindow.show();
  QTimer::singleShot(0, w.btnClose, [&w] { w.btnClose->click(); });
  const int exitCode = test::RunEventLoop();  // 1 at the deadline: closing did not end the loop
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(w.FormCloseRan());
  EXPECT_FALSE(GetApplication().Terminated());
}

// Closing must run its cleanup even for a window that was never shown, and cope with finding no
// print files. A PDF whose name does not begin with kw is left alone.
TEST_F(MainWindowTest, CloseWithoutPrintFilesDeletesNothing) {
  TfrmMain& w = MakeWindow();
  test::CdTree::WriteNative(cd_.TempDir() / "other.pdf", "x");
  w.close();
  EXPECT_TRUE(w.FormCloseRan());
  EXPECT_TRUE(std::filesystem::exists(cd_.TempDir() / "other.pdf"));
}

// ---- the booklet menu -----------------------------------------------------------

TEST_F(MainWindowTest, ButtonFillsTheMenuWhenTheWindowWasNeverActivated) {
  WriteFullCd();
  TfrmMain& w = MakeWindow();
  w.btnThemenSeiteClick();
  EXPECT_TRUE(w.MenuBuilt);
  EXPECT_EQ(w.mnuSubThemeBooklets1->actions().size(), 30);
  EXPECT_EQ(w.mnuSubThemeBooklets2->actions().size(), 37);
  // Closes the popup, which would otherwise keep catching mouse and keyboard input.
  w.mnuThemenhefte->close();
}

TEST_F(MainWindowTest, FirstActivationFillsTheMenuOnceWith30And37Booklets) {
  WriteFullCd();
  TfrmMain& w = MakeWindow();
  EXPECT_TRUE(w.mnuSubThemeBooklets1->actions().isEmpty());
  ShowWindow();
  EXPECT_TRUE(w.MenuBuilt);
  // A second activation must add nothing; filling the menu again would give 60 and 74 entries.
  w.FormActivate();
  const QList<QAction*> part1 = w.mnuSubThemeBooklets1->actions();
  const QList<QAction*> part2 = w.mnuSubThemeBooklets2->actions();
  ASSERT_EQ(part1.size(), 30);
  ASSERT_EQ(part2.size(), 37);
  EXPECT_EQ(w.mnuSubThemeBooklets1->title(), "Theme Booklets Part 1");
  EXPECT_EQ(w.mnuSubThemeBooklets2->title(), "Theme Booklets Part 2");
  // Positions count from 1 across both parts: position 30 is the last entry of part 1, and
  // position 31 is part2[0]. The table itself counts from 0, hence the subtraction.
  for (int position = 1; position <= 67; ++position) {
    const edition::BookletRow& row = edition::Booklets()[static_cast<std::size_t>(position - 1)];
    QAction* item = position <= 30 ? part1[position - 1] : part2[position - 31];
    EXPECT_EQ(item->data().toInt(), position);
    // Number and title are stored as ANSI text and must be converted before they are compared with
    // Qt's UTF-8.
    EXPECT_EQ(item->text().toStdString(), AnsiToUtf8(std::string(row.number) + " - " + std::string(row.title)));
  }
  // Position 52 is entry 21 of part 2. Its number contains a slash and the last one begins with a
  // letter, so numbers must be treated as text.
  EXPECT_TRUE(part2[52 - 31]->text().contains("/1 - "));
  EXPECT_EQ(part2.back()->text().left(3), "S4 ");
}

TEST_F(MainWindowTest, ChoosingABookletOpensItAndAMissingOneOpensNothing) {
  WriteFullCd();
  // Row 13 counted from 0, which is position 14 and the entry triggered further down as
  // actions()[13].
  const std::string missing(edition::Booklets()[13].fileName);
  std::filesystem::remove(cd_.Root() / "05_Veridon" / "Theme Booklets" / missing);
  TfrmMain& w = ShowWindow();
  // Drops records from starting up, so that the single record expected at the end comes from the
  // missing booklet.
  cd_.Diagnostics().Clear();

  w.mnuSubThemeBooklets2->actions()[52 - 31]->trigger();
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0], (RecordingShell::Request{"open", std::string(edition::Booklets()[51].fileName),
                                                              Cd() + "\\05_Veridon\\Theme Booklets\\"}));

  // A missing booklet only leaves an error in the diagnostics: no dialog appears and the number of
  // shell requests stays at 1.
  w.mnuSubThemeBooklets1->actions()[13]->trigger();
  EXPECT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());
  const auto records = cd_.Diagnostics().Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, DebugKind::Error);
  EXPECT_EQ(records[0].text, "Datei 05_Veridon\\Theme Booklets\\" + missing + " nicht gefunden!");
}

TEST_F(MainWindowTest, MenuOpensJustBelowTheButtonsLowerLeftCorner) {
  TfrmMain& w = ShowWindow();
  w.move(100, 50);
  // The button's lower left corner in screen coordinates, shifted 8 to the right and 2 up, which
  // gives 492 and 398. The window has no frame and the panel starts at 0, so no border has to be
  // added.
  EXPECT_EQ(w.ThemenMenuPosition(), QPoint(100 + 384 + 8, 50 + 325 + 25 - 2));
  QTest::mouseClick(w.btnThemenSeite, Qt::LeftButton);
  // The menu may appear only after further events have been handled, so the test waits for it.
  EXPECT_TRUE(test::RunLoopUntil([&] { return w.mnuThemenhefte->isVisible(); }));
  w.mnuThemenhefte->hide();
}

}  // namespace
}  // namespace veridon
