/*
 * Tests the two search result windows and the main window commands that open them, against a
 * fixture that stands in for the CD. Some tests build a result window directly and feed it a
 * search text and a result list. Others type into a search field of the main window, run its
 * command and inspect the modal window or the message that follows. Dialogs, shell requests and
 * program termination are recorded rather than carried out, so a test reads them back as data. The
 * word, title and stop word indexes are shared global state, which is why each test starts and
 * ends by releasing them.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/autorun_main.h"
#include "app/autorun_resource.h"
#include "app/booklets.h"
#include "app/kwtools.h"
#include "app/state.h"
#include "app/widgets/TListBox.h"
#include "app/widgets/TOvcPictureLabel.h"
#include "formats/Containers.h"
#include "platform/ansi.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/qt/qt_text.h"
#include "platform/zip.h"
#include "search/SuchThemen.h"
#include "search/SuchVolltext.h"
#include "search/indexes.h"
#include "support/cd_tree.h"
#include "support/containers.h"
#include "support/recording_application.h"
#include "verify/autorun_check.h"

namespace veridon {
namespace {

using Strings = std::vector<std::string>;
using test::MakeMap;
using test::RecordingApplication;

// Program text is ANSI bytes while widgets hold Unicode. Q goes from program text to widgets and A
// comes back, so expectations can be compared as std::string.
QString Q(std::string_view ansi) { return AnsiToQString(ansi); }
std::string A(const QString& text) { return QStringToAnsi(text); }

// Returns the rows from top to bottom, so comparing the result checks order and duplicates as well
// as content.
Strings Lines(const QListWidget& box) {
  Strings lines;
  for (int i = 0; i < box.count(); ++i) lines.push_back(A(box.item(i)->text()));
  return lines;
}

// Fixture for all the tests here. A test first sets the indexes or writes the files it needs, then
// calls Main(). A test that skips SetIndexes() runs with no indexes loaded, which some tests use
// on purpose.
class SearchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A main window made here verifies nothing: the tests set InstallationFailed themselves.
    SetVerificationStarter([] {});
    RegisterContainerClasses();
    auto app = std::make_unique<RecordingApplication>();
    // The raw pointer must be taken before the move, because SetApplication receives the
    // ownership. Tests later ask app_ whether the program was told to end.
    app_ = app.get();
    SetApplication(std::move(app));
    ReleaseSearchIndexes();
  }
  void TearDown() override {
    // The main window goes before the indexes are released, so no window of the fixture outlives
    // the data it searches.
    window_.reset();
    ReleaseSearchIndexes();
  }

  // The indexes of a small CD, set without files.
  static void SetIndexes() {
    // Each value is a run of proclamation numbers without separators: four digits, optionally
    // followed by a letter. "018202310231a1005" therefore reads as 0182, 0231, 0231a and 1005.
    // FAITH also names 0232, which has no entry in TitleIndex; a test relies on that gap.
    WordIndex = MakeMap({{"FAITH", "0231a0232"}, {"GRACE", "018202310231a1005"}, {"LOVE", "01820231a"},
                         {"UND", "0182"}});
    TitleIndex = MakeMap({{"0182", "Of grace"}, {"0231", "Of love"}, {"0231a", "Of faith"}, {"1005", "Of hope"}});
    // UND is a stop word and also stands in WordIndex under 0182. If stop words were not dropped,
    // "und" would find 0182, and "und faith" would find nothing because the two words share no
    // number.
    StopWords = std::make_unique<DSet>();
    StopWords->Add(std::string("UND"));
  }

  // The archive holds one entry, 0182, so tests that expect a successful print select that number.
  void WriteArchive() const {
    std::filesystem::create_directories(cd_.Root() / "05_Veridon");
    TZipWriter zip((cd_.Root() / "05_Veridon" / "data.zip").string());
    zip.Add("0182", "%PDF 0182");
    zip.Close();
  }

  // Creates the main window on the first call and returns the same one afterwards. Whatever must
  // exist when the window is created has to be set up before that first call.
  TfrmMain& Main() {
    if (!window_) {
      // The main window opens the data archive when it is created.
      if (!std::filesystem::exists(cd_.Root() / "05_Veridon" / "data.zip")) WriteArchive();
      // The catalogue is built before the window, in the order the window's constructor may count
      // on.
      BuildBookletCatalogue();
      window_ = std::make_unique<TfrmMain>();
      // A dialog during creation is reported as a failure but does not stop the test. It also
      // means that later checks on the number of boxes start from an empty list.
      for (const auto& b : cd_.Dialogs().boxes) ADD_FAILURE() << b.kind << " " << b.title << " " << b.text;
    }
    return *window_;
  }

  // Runs check on the modal window that `run` opens, then closes that window.
  // The timer lives only as long as this call, so it never fires after a run
  // that opened no window.
  template <class Window>
  static bool WithModal(const std::function<void()>& run, const std::function<void(Window&)>& check) {
    // Stays false when no window of the expected class appears, so callers can use the result to
    // tell an opened window from a message.
    bool seen = false;
    QTimer timer;
    timer.setSingleShot(true);
    // A modal window blocks inside run(), so the check has to come from the event loop which that
    // window starts. The zero timer is armed beforehand and fires once that loop runs.
    QObject::connect(&timer, &QTimer::timeout, [&] {
      // Window must be the class that run opens. For another class the cast gives null, nothing is
      // closed, and run() would keep waiting in its modal loop.
      auto* w = qobject_cast<Window*>(QApplication::activeModalWidget());
      if (!w) return;
      seen = true;
      check(*w);
      // Closing through the window's own command ends the modal loop, which lets run() return.
      w->cmdCloseExecute();
    });
    timer.start(0);
    run();
    return seen;
  }

  // Declared first and therefore destroyed last, after the window that uses its files. Its lists
  // of boxes and requests grow throughout a test unless the test clears them.
  test::CdTree cd_;
  // Not owned; the object belongs to the application slot filled in SetUp.
  RecordingApplication* app_ = nullptr;
  std::unique_ptr<TfrmMain> window_;
};

// One expected control, looked up by object name. An empty text means that the caption is not
// compared, as for lists and for labels filled later.
struct ControlCase {
  const char* name;
  int left, top, width, height;  // width 0: sized by its text
  std::string text;
};

void ExpectControls(const QWidget& window, const std::vector<ControlCase>& controls) {
  for (const ControlCase& c : controls) {
    SCOPED_TRACE(c.name);
    auto* control = window.findChild<QWidget*>(c.name);
    // A missing control ends this function, so the remaining controls of the table go unchecked,
    // but the calling test carries on.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->pos(), QPoint(c.left, c.top));
    if (c.width > 0) {
      EXPECT_EQ(control->size(), QSize(c.width, c.height));
    }
    QString text;
    // Each class has its own text accessor, hence the separate casts. A control of another class
    // leaves text empty, so its table row must have an empty text too.
    if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(control)) text = button->text();
    if (auto* title = qobject_cast<TOvcPictureLabel*>(control)) {
      text = title->text();
      EXPECT_EQ(title->font().family(), "Arial");
      EXPECT_EQ(title->font().pixelSize(), 21);
      // Titles have width 0 in the tables, so their size is checked here against the size their
      // text asks for.
      EXPECT_EQ(title->size(), title->sizeHint());
    }
    if (!c.text.empty()) {
      EXPECT_EQ(A(text), c.text);
    }
  }
}

// ---- the theme result window -----------------------------------------------

TEST_F(SearchWindowTest, ThemeWindowLayout) {
  TfrmSuchThemen w(Main());
  w.show();
  EXPECT_EQ(w.parentWidget(), &Main());
  EXPECT_EQ(w.frameGeometry().size(), QSize(696, 410));
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(A(w.windowTitle()), "Search Result");
  EXPECT_EQ(w.font().family(), "MS Sans Serif");
  EXPECT_EQ(w.font().pixelSize(), 11);
  ExpectControls(w, {
                        {"txtTitle", 16, 8, 0, 0, "Search Theme Booklets"},
                        {"txtNotify", 8, 40, 329, 97, ""},
                        {"txtDef1", 352, 16, 0, 0, "Description of Theme Booklets"},
                        {"Subtitle", 352, 32, 321, 105, ""},
                        {"txtDef2", 352, 144, 0, 0, "matching proclamations"},
                        {"BegriffBox", 8, 144, 329, 177, ""},
                        {"X", 352, 160, 321, 161, ""},
                        {"BitBtn1", 120, 336, 97, 25, "Close"},
                        {"BitBtn2", 352, 336, 145, 25, "Open"},
                        {"BitBtn3", 528, 336, 145, 25, "Print"},
                    });
  EXPECT_EQ(w.txtNotify->font().pixelSize(), 13);
  EXPECT_TRUE(w.txtNotify->wordWrap());
  EXPECT_TRUE(w.Subtitle->isReadOnly());
  EXPECT_EQ(w.Subtitle->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(w.BegriffBox->ItemHeight(), 13);
  EXPECT_EQ(w.X->ItemHeight(), 13);
  // The actions keep their design captions and show the main window's pictures.
  EXPECT_EQ(w.cmdClose->text(), QString::fromUtf8("Schließen"));
  EXPECT_EQ(w.cmdOpen->text(), QString::fromUtf8("Kundgabe Öffnen"));
  EXPECT_EQ(w.cmdPrint->text(), "Kundgabe Drucken");
  EXPECT_EQ(w.cmdSync->text(), "cmdSync");
  // Two icons have the same cache key when they share the same data. Equality shows that the
  // action uses the picture from the main window's list and not merely a similar one.
  EXPECT_EQ(w.cmdClose->icon().cacheKey(), Main().ImageList().at(8).cacheKey());
  EXPECT_EQ(w.cmdOpen->icon().cacheKey(), Main().ImageList().at(10).cacheKey());
  EXPECT_EQ(w.cmdPrint->icon().cacheKey(), Main().ImageList().at(6).cacheKey());
  EXPECT_TRUE(w.cmdSync->icon().isNull());
  EXPECT_FALSE(w.BitBtn2->icon().isNull());

  // Resizing leaves every control at its place.
  w.resize(900, 600);
  EXPECT_EQ(w.BitBtn3->geometry(), QRect(528, 336, 145, 25));
}

TEST_F(SearchWindowTest, EscapeClosesNeitherWindow) {
  TfrmSuchThemen themes(Main());
  TfrmSuchVolltext fulltext(Main());
  fulltext.SetResultList(std::make_unique<Strings>(Strings{"0182 Of grace"}));
  // A QDialog normally rejects itself on Escape, so both windows must override that. The casts
  // give the two classes a common type for the list.
  for (QDialog* w : {static_cast<QDialog*>(&themes), static_cast<QDialog*>(&fulltext)}) {
    w->show();
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
  }
  // Closing the full-text window releases its list, so a list that is still there shows that no
  // close was processed.
  EXPECT_NE(fulltext.ResultList(), nullptr);
}

TEST_F(SearchWindowTest, ThemeWindowShowsTheNoticeAsTyped) {
  TfrmSuchThemen w(Main());
  // The outer blanks, the tags and the entity must all survive unchanged. The literal is split
  // after \xFC because "be" are hex digits and would otherwise be read as part of the escape.
  const std::string typed = "  Grace <b>&amp;</b> \xFC" "ber ";
  w.SetSearchText(typed);
  EXPECT_EQ(w.SearchText(), typed);
  EXPECT_EQ(A(w.txtNotify->text()), FormatResString(resThemeNotice, typed));
  // Plain text format keeps the label from rendering typed tags as markup, which its automatic
  // detection could do.
  EXPECT_EQ(w.txtNotify->textFormat(), Qt::PlainText);
}

TEST_F(SearchWindowTest, SelectingBookletsFillsDescriptionAndProclamations) {
  SetIndexes();
  TfrmSuchThemen w(Main());
  // An entry is theme, description and proclamation numbers joined by "|". The first number run
  // splits into 0182, 0231, 0999 and 0231a. Two entries share the theme Grace, so the selection
  // has to work by row and not by name.
  w.SetResultList(std::make_unique<Strings>(Strings{"Grace|Of grace and love|0182023109990231a",
                                                    "Hope|Of hope|1005", "Grace|Again|0182"}));
  w.show();
  EXPECT_EQ(Lines(*w.BegriffBox), (Strings{"Grace", "Hope", "Grace"}));
  EXPECT_EQ(w.BegriffBox->ItemIndex(), -1);
  EXPECT_TRUE(w.Subtitle->toPlainText().isEmpty());
  EXPECT_EQ(w.X->count(), 0);

  // Here the selection comes from the mouse and further down from SetItemIndex; both have to fill
  // the description and the proclamations. The window must be shown first so that the row has a
  // position to click.
  QTest::mouseClick(w.BegriffBox->viewport(), Qt::LeftButton, {},
                    w.BegriffBox->visualItemRect(w.BegriffBox->item(0)).center());
  EXPECT_EQ(A(w.Subtitle->toPlainText()), "Of grace and love");
  // 0999 has no title and is left out.
  EXPECT_EQ(Lines(*w.X), (Strings{"0182 Of grace", "0231 Of love", "0231a Of faith"}));

  // Selects a proclamation before changing the booklet, so the -1 below proves that the old
  // selection is dropped with the old rows.
  w.X->SetItemIndex(1);
  w.BegriffBox->SetItemIndex(1);
  EXPECT_EQ(A(w.Subtitle->toPlainText()), "Of hope");
  EXPECT_EQ(Lines(*w.X), Strings{"1005 Of hope"});
  EXPECT_EQ(w.X->ItemIndex(), -1);
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());
}

TEST_F(SearchWindowTest, SelectingABookletWithoutIndexesEndsTheProgram) {
  TfrmSuchThemen w(Main());
  w.SetResultList(std::make_unique<Strings>(Strings{"Grace|Of grace|0182"}));
  w.BegriffBox->SetItemIndex(0);
  // The description comes from the entry itself and appears even though the titles cannot be
  // looked up.
  EXPECT_EQ(A(w.Subtitle->toPlainText()), "Of grace");
  EXPECT_EQ(w.X->count(), 0);
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].title, "Error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resAccessError));
  // Ending is only recorded by the test application, so the test continues and can check the state
  // that is left behind.
  EXPECT_TRUE(app_->Terminated());
}

TEST_F(SearchWindowTest, ThemeWindowOpensAndPrintsTheSelectedProclamation) {
  SetIndexes();
  cd_.Write("07_HTML\\0\\0231a.html");
  TfrmSuchThemen w(Main());
  w.SetResultList(std::make_unique<Strings>(Strings{"Grace|Of grace|018202310231a"}));
  w.show();

  // Nothing selected: Display and Print do nothing.
  w.BitBtn2->click();
  w.BitBtn3->click();
  // Selecting a booklet fills the proclamation list but selects nothing in it, so the second pair
  // of clicks must also have no effect.
  w.BegriffBox->SetItemIndex(0);
  w.BitBtn2->click();
  w.BitBtn3->click();
  EXPECT_TRUE(cd_.Shell().requests.empty());
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());

  // A double click on the line of 0231a opens its page.
  const QRect line = w.X->visualItemRect(w.X->item(2));
  // The single click selects the row that the double click then opens. Exactly one request shows
  // that the first click alone opens nothing.
  QTest::mouseClick(w.X->viewport(), Qt::LeftButton, {}, line.center());
  QTest::mouseDClick(w.X->viewport(), Qt::LeftButton, {}, line.center());
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0].verb, "open");
  EXPECT_EQ(cd_.Shell().requests[0].file, "0231a.html");
  EXPECT_EQ(cd_.Shell().requests[0].workingDir, GetCurrentDirWithBackslash() + "07_HTML\\0\\");

  // 0231 has no page: message 64759 and the window stays open.
  w.X->SetItemIndex(1);
  w.BitBtn2->click();
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].title, "Error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resAccessError));
  EXPECT_TRUE(w.isVisible());
  // A missing page shows the same text as missing indexes, but here the program goes on.
  EXPECT_FALSE(app_->Terminated());

  // Print hands 0182 to the proclamation print.
  w.X->SetItemIndex(0);
  // No page was written for 0182, so printing does not depend on the HTML file. The failed open
  // above added no request, which makes this one number 1.
  w.BitBtn3->click();
  ASSERT_EQ(cd_.Shell().requests.size(), 2u);
  EXPECT_EQ(cd_.Shell().requests[1].verb, "print");
  EXPECT_EQ(cd_.Shell().requests[1].file, GetTempDir() + "kw0182.pdf");

  w.BitBtn1->click();
  EXPECT_FALSE(w.isVisible());
}

// ---- the full-text result window -------------------------------------------

TEST_F(SearchWindowTest, FulltextWindowLayout) {
  TfrmSuchVolltext w(Main());
  w.show();
  EXPECT_EQ(w.parentWidget(), &Main());
  EXPECT_EQ(w.size(), QSize(339, 453));
  // Equal minimum and maximum sizes mean the user cannot resize this window.
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(A(w.windowTitle()), "Search Result");
  EXPECT_EQ(w.font().family(), "MS Sans Serif");
  // The buttons are numbered differently from the theme window: BitBtn1 opens and BitBtn3 closes
  // here, while BitBtn1 closes there.
  ExpectControls(w, {
                        {"txtTitle", 24, 8, 0, 0, "Full Text Search"},
                        {"txtNotify", 16, 40, 313, 81, ""},
                        {"BegriffBox", 8, 136, 321, 273, ""},
                        {"BitBtn1", 8, 416, 97, 25, "Open"},
                        {"BitBtn2", 120, 416, 97, 25, "Print"},
                        {"BitBtn3", 232, 416, 99, 25, "Close"},
                    });
  EXPECT_EQ(w.txtNotify->font().pixelSize(), 13);
  EXPECT_EQ(w.BegriffBox->ItemHeight(), 13);
  EXPECT_EQ(w.cmdOpenRevelation->text(), "Anzeigen");
  EXPECT_EQ(w.cmdPrintRevelation->text(), "Drucken");
  EXPECT_EQ(w.cmdOpenRevelation->icon().cacheKey(), Main().ImageList().at(10).cacheKey());
  EXPECT_EQ(w.cmdPrintRevelation->icon().cacheKey(), Main().ImageList().at(6).cacheKey());
  EXPECT_EQ(w.cmdClose->icon().cacheKey(), Main().ImageList().at(8).cacheKey());
}

TEST_F(SearchWindowTest, FulltextWindowListsOpensPrintsAndReleases) {
  cd_.Write("07_HTML\\0\\0182.html");
  TfrmSuchVolltext w(Main());
  const std::string typed = "the Love's  caf\xE9 123";
  w.SetSearchText(typed);
  EXPECT_EQ(A(w.txtNotify->text()), FormatResString(resFullTextNotice, typed));
  // No indexes are set in this test. The window shows the given lines as they are and works out
  // the proclamation from the selected line.
  w.SetResultList(std::make_unique<Strings>(Strings{"0182 Of grace", "0231 Of love"}));
  w.show();
  EXPECT_EQ(Lines(*w.BegriffBox), (Strings{"0182 Of grace", "0231 Of love"}));
  EXPECT_EQ(w.BegriffBox->ItemIndex(), -1);

  w.BitBtn1->click();
  w.BitBtn2->click();
  EXPECT_TRUE(cd_.Shell().requests.empty());
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());

  const QRect first = w.BegriffBox->visualItemRect(w.BegriffBox->item(0));
  QTest::mouseClick(w.BegriffBox->viewport(), Qt::LeftButton, {}, first.center());
  QTest::mouseDClick(w.BegriffBox->viewport(), Qt::LeftButton, {}, first.center());
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0].file, "0182.html");
  // The row from the double click is still selected, so this prints 0182.
  w.BitBtn2->click();
  ASSERT_EQ(cd_.Shell().requests.size(), 2u);
  EXPECT_EQ(cd_.Shell().requests[1].verb, "print");

  w.BegriffBox->SetItemIndex(1);
  w.BitBtn1->click();  // no page for 0231
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resAccessError));
  EXPECT_TRUE(w.isVisible());

  // Confirms the list is still held before closing, so the null afterwards can only come from the
  // close.
  ASSERT_NE(w.ResultList(), nullptr);
  w.close();  // as through the system menu
  EXPECT_EQ(w.ResultList(), nullptr);
}

// ---- the search commands of the main window --------------------------------

TEST_F(SearchWindowTest, FulltextSearchCommand) {
  SetIndexes();
  TfrmMain& m = Main();
  struct Case {
    const char* field;
    int message;  // 0: the window opens
    Strings lines;
  };
  // For "grace love", GRACE gives 0182, 0231, 0231a and 1005, and LOVE gives 0182 and 0231a; the
  // numbers common to both remain. Empty, blank and stop-word-only input gets its own message,
  // whereas usable words that match nothing give resNoResult.
  const Case cases[] = {
      {"grace love", 0, {"0182 Of grace", "0231a Of faith"}},
      {"Enter search word(s)", resNoResult, {}},
      {"", resNoUsableWords, {}},
      {"  ", resNoUsableWords, {}},
      {"und", resNoUsableWords, {}},
      {"und faith", 0, {"0231a Of faith"}},  // 0232 has no title
      {"charity", resNoResult, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // All cases share one recorder, so boxes from the previous case must go before the count is
    // checked.
    cd_.Dialogs().boxes.clear();
    m.SucheVolltext->setText(Q(c.field));
    Strings shown;
    std::string notice;
    // The results are copied out inside the check, because the window is gone once the command
    // returns.
    const bool opened = WithModal<TfrmSuchVolltext>([&] { m.cmdSearchFulltextExecute(); },
                                                    [&](TfrmSuchVolltext& w) {
                                                      shown = Lines(*w.BegriffBox);
                                                      notice = w.SearchText();
                                                      EXPECT_EQ(w.parentWidget(), &m);
                                                    });
    EXPECT_EQ(opened, c.message == 0);
    if (c.message == 0) {
      EXPECT_EQ(shown, c.lines);
      // The notice keeps the text as typed, including a stop word such as "und" that the search
      // itself ignores.
      EXPECT_EQ(notice, c.field);
      EXPECT_TRUE(cd_.Dialogs().boxes.empty());
    } else {
      ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
      EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "information");
      EXPECT_EQ(cd_.Dialogs().boxes[0].title, "Information");
      EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(c.message));
    }
  }
  // The windows are children of the main window, so one that was closed but not deleted would
  // still be found here.
  EXPECT_EQ(m.findChildren<TfrmSuchVolltext*>().size(), 0);  // each window released
}

TEST_F(SearchWindowTest, FulltextSearchWithoutIndexFilesEndsTheProgram) {
  TfrmMain& m = Main();
  m.SucheVolltext->setText("grace");
  // Called without WithModal because no window is expected. SetUp released the indexes and no
  // index files were written, so loading them fails at this first search.
  m.cmdSearchFulltextExecute();
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resAccessError));
  EXPECT_TRUE(app_->Terminated());
}

TEST_F(SearchWindowTest, FulltextSearchRunsWhileInstallationFailed) {
  SetIndexes();
  InstallationFailed.store(true);
  TfrmMain& m = Main();
  m.SucheVolltext->setText("grace");
  // All four numbers under GRACE have titles, so four lines mean a complete result. The failed
  // verification does not limit this search, unlike the theme search.
  EXPECT_TRUE(WithModal<TfrmSuchVolltext>([&] { m.cmdSearchFulltextExecute(); },
                                          [](TfrmSuchVolltext& w) { EXPECT_EQ(w.BegriffBox->count(), 4); }));
}

TEST_F(SearchWindowTest, ThemeSearchCommand) {
  // Fields are separated by tabs: a running number, the theme, a description, the proclamation
  // numbers and a text between # signs. Row 1 has an empty description, and the other rows end
  // without the last field.
  cd_.Write("07_HTML\\themen.tab",
            "1\tGrace\t\t01820231\t#Of grace#\r\n2\tHope\tOf hope...\t1005\r\n3\tGrace\tAgain...\t0231a\r\n");
  TfrmMain& m = Main();
  // Creating the main window does not read the table; the first theme search does.
  EXPECT_EQ(m.ThemeTable, nullptr);
  struct Case {
    const char* field;
    bool opens;
    Strings titles;
  };
  // " grace  of " finds row 1 alone: row 3 has no "of", and row 2 has no "grace". "0182" matches
  // through the number run of row 1. "|" stands in none of the rows yet finds all three; it is the
  // sign that joins the fields of a result entry. Blank input gives resNoResult here, not the
  // separate message of the full-text search.
  const Case cases[] = {
      {"grace", true, {"Grace", "Grace"}},
      {" grace  of ", true, {"Grace"}},
      {"0182", true, {"Grace"}},
      {"|", true, {"Grace", "Hope", "Grace"}},
      {"charity", false, {}},
      {"", false, {}},
      {"   ", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    cd_.Dialogs().boxes.clear();
    m.SucheThemen->setText(Q(c.field));
    Strings titles;
    std::string notice;
    const bool opened = WithModal<TfrmSuchThemen>([&] { m.cmdSearchThemesExecute(); },
                                                  [&](TfrmSuchThemen& w) {
                                                    titles = Lines(*w.BegriffBox);
                                                    notice = A(w.txtNotify->text());
                                                  });
    EXPECT_EQ(opened, c.opens);
    if (c.opens) {
      EXPECT_EQ(titles, c.titles);
      EXPECT_EQ(notice, FormatResString(resThemeNotice, c.field));
    } else {
      ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
      EXPECT_EQ(cd_.Dialogs().boxes[0].title, "Information");
      EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resNoResult));
    }
  }
  ASSERT_NE(m.ThemeTable, nullptr);
  EXPECT_EQ(m.ThemeTable->size(), 3u);

  // While the verification has failed the theme search finds nothing.
  InstallationFailed.store(true);
  cd_.Dialogs().boxes.clear();
  m.SucheThemen->setText("grace");
  EXPECT_FALSE(WithModal<TfrmSuchThemen>([&] { m.cmdSearchThemesExecute(); }, [](TfrmSuchThemen&) {}));
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resNoResult));
}

TEST_F(SearchWindowTest, CharactersOutsideTheCodePageFindNothing) {
  // As "?" the ligature would leave "AITH", which FAITH holds, and the "A" with
  // macron would find the booklet with "?" in its title.
  SetIndexes();
  cd_.Write("07_HTML\\themen.tab", "1\tWhy?\t\t0182\r\n");
  TfrmMain& m = Main();
  // The literal is split because the "a" of "aith" is a hex digit and would otherwise extend the
  // escape \x81.
  m.SucheVolltext->setText(QString::fromUtf8("\xEF\xAC\x81" "aith"));
  EXPECT_FALSE(WithModal<TfrmSuchVolltext>([&] { m.cmdSearchFulltextExecute(); }, [](TfrmSuchVolltext&) {}));
  m.SucheThemen->setText(QString::fromUtf8("\xC4\x80"));
  EXPECT_FALSE(WithModal<TfrmSuchThemen>([&] { m.cmdSearchThemesExecute(); }, [](TfrmSuchThemen&) {}));
  // Nothing is cleared between the two searches, so two boxes mean one message from each.
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 2u);
  for (const auto& box : cd_.Dialogs().boxes) EXPECT_EQ(box.text, LoadResString(resNoResult));
}

TEST_F(SearchWindowTest, MissingThemeTableIsReportedOnceAndNotReadAgain) {
  TfrmMain& m = Main();
  m.SucheThemen->setText("grace");
  m.cmdSearchThemesExecute();
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "report");
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, "File not found");
  // An empty table, as opposed to a null one, marks that reading was already tried. The first
  // search shows just the file error, with no second message about finding nothing.
  ASSERT_NE(m.ThemeTable, nullptr);
  EXPECT_TRUE(m.ThemeTable->empty());

  // The file now exists and would match "grace", so a search that still finds nothing proves the
  // empty table was kept.
  cd_.Write("07_HTML\\themen.tab", "1\tGrace\tx\t0182\n");
  m.cmdSearchThemesExecute();
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 2u);
  EXPECT_EQ(cd_.Dialogs().boxes[1].kind, "information");
  EXPECT_EQ(cd_.Dialogs().boxes[1].text, LoadResString(resNoResult));
  EXPECT_TRUE(m.ThemeTable->empty());
}

}  // namespace
}  // namespace veridon
