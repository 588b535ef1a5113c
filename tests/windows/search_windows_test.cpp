// The two result windows and the main window's search commands, on the
// recording toolkit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "app/autorun_main.h"
#include "app/autorun_resource.h"
#include "app/booklets.h"
#include "app/kwtools.h"
#include "app/state.h"
#include "formats/Containers.h"
#include "formats/ObjStream.h"
#include "platform/ansi.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/zip_writer.h"
#include "search/SuchThemen.h"
#include "search/SuchVolltext.h"
#include "search/indexes.h"
#include "support/cd_tree.h"
#include "support/containers.h"
#include "support/recording_windows.h"
#include "verify/autorun_check.h"

namespace veridon {
namespace {

using Strings = std::vector<std::string>;
using test::MakeMap;
using test::Rec;
using ui::RecordingForm;
using ui::RecordingListBox;
using ui::RecordingPushButton;

// Rec<> turns the toolkit's plain control pointer into its recording counterpart, which adds what
// the tests need: reading lines back and sending clicks and keys. These three helpers just shorten
// that step.
Strings Lines(ui::ListBox* box) { return Rec<RecordingListBox>(box).Lines(); }
RecordingPushButton& Button(ui::PushButton* b) { return Rec<RecordingPushButton>(b); }
RecordingListBox& List(ui::ListBox* b) { return Rec<RecordingListBox>(b); }

// Fixture for all the tests here. It supplies a temporary CD tree, the recording toolkit and a
// main window made on first use. The search indexes are globals, so they are released both before
// and after a test; otherwise one test's words and titles would still be loaded in the next.
class SearchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A main window made here verifies nothing: the tests set InstallationFailed themselves.
    SetVerificationStarter([] {});
    RegisterContainerClasses();
    // The tests for missing index files depend on this: with indexes left over from elsewhere, the
    // search would succeed and the program would not end.
    ReleaseSearchIndexes();
  }
  void TearDown() override {
    // The main window goes first, while the indexes, the toolkit and the CD tree it was made with
    // still exist.
    window_.reset();
    ReleaseSearchIndexes();
  }

  // The indexes of a small CD, set without files.
  static void SetIndexes() {
    // A value is a run of proclamation numbers without separators, each four digits with an
    // optional letter. GRACE therefore stands for 0182, 0231, 0231a and 1005, and FAITH for 0231a
    // and 0232.
    WordIndex = MakeMap({{"FAITH", "0231a0232"}, {"GRACE", "018202310231a1005"}, {"LOVE", "01820231a"},
                         {"UND", "0182"}});
    // 0232 is left out on purpose although FAITH refers to it, so the tests can see that a number
    // without a title is not listed. 0999, used in a theme record below, is missing for the same
    // reason.
    TitleIndex = MakeMap({{"0182", "Of grace"}, {"0231", "Of love"}, {"0231a", "Of faith"}, {"1005", "Of hope"}});
    // UND is both an indexed word and a stop word. If it were not dropped, "und faith" would have
    // to match 0182 as well as FAITH's numbers, and would find nothing.
    StopWords = std::make_unique<DSet>();
    StopWords->Add(std::string("UND"));
  }

  // The archive has the single entry 0182, which is why the print tests print that proclamation.
  void WriteArchive() const {
    std::filesystem::create_directories(cd_.Root() / "05_Veridon");
    TZipWriter zip((cd_.Root() / "05_Veridon" / "data.zip").string());
    zip.Add("0182", "%PDF 0182");
    zip.Close();
  }

  // Creates the main window on the first call and returns the same one afterwards. Files the
  // window reads while it is being created must be in the CD tree before that call. A message box
  // shown during creation is reported as a failure, since the tests count boxes from zero.
  TfrmMain& Main() {
    if (!window_) {
      // The main window opens the data archive when it is created.
      if (!std::filesystem::exists(cd_.Root() / "05_Veridon" / "data.zip")) WriteArchive();
      BuildBookletCatalogue();
      window_ = std::make_unique<TfrmMain>();
      for (const auto& b : cd_.Dialogs().boxes) ADD_FAILURE() << b.kind << " " << b.title << " " << b.text;
    }
    return *window_;
  }

  // Runs check on the modal window that `run` opens (by its form's name),
  // then closes that window. Returns whether one opened.
  bool WithModal(const std::string& name, const std::function<void()>& run,
                 const std::function<void(RecordingForm&)>& check) {
    // If no window of that name opens, check never runs and its expectations are silently skipped.
    // Callers therefore have to test the returned value too.
    bool seen = false;
    // The handler runs while the modal window is up, inside run(). Closing the form there lets the
    // modal call return, so the command under test can finish. A modal form with another name is
    // neither checked nor closed here.
    windows_.Toolkit().onModal = [&](RecordingForm& form) {
      if (form.Name() != name) return;
      seen = true;
      check(form);
      form.Close();
    };
    run();
    // The handler refers to locals of this call, so it must not stay installed after the return.
    windows_.Toolkit().onModal = nullptr;
    return seen;
  }

  // Members are destroyed in reverse order, so the main window goes before the toolkit and the
  // toolkit before the CD tree. Keep this order when adding members.
  test::CdTree cd_;
  test::RecordingWindows windows_;
  std::unique_ptr<TfrmMain> window_;
};

// One expected control of a window. The last three fields have defaults, so a plain label's row
// can end after its text.
struct ControlCase {
  const char* name;
  ui::ControlKind kind;
  int left, top, width, height;  // width 0: sized by its text
  std::string text;
  // -1 is what the description holds for a control outside the tab order, such as the labels.
  int tabOrder = -1;
  std::string accessibleName{};  // what a screen reader calls it where the caption does not say it
  std::string labelledBy{};
};

// Compares the listed controls with the form's description, and their captions with the live
// controls. A control that is in the window but not in the list goes unnoticed. A missing one ends
// this helper at once, so the rows after it are not checked, but the calling test goes on.
void ExpectControls(ui::Form& form, const ui::FormDesc& desc, const std::vector<ControlCase>& controls) {
  for (const ControlCase& c : controls) {
    SCOPED_TRACE(c.name);
    const ui::ControlDesc* d = desc.Find(c.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kind, c.kind);
    EXPECT_EQ(d->rect, (ui::Rect{c.left, c.top, c.width, c.height}));
    EXPECT_EQ(d->tabOrder, c.tabOrder);
    EXPECT_EQ(d->accessibleName, c.accessibleName);
    EXPECT_EQ(d->labelledBy, c.labelledBy);
    // Only labels and push buttons have a caption to read here; for a list box or memo the text
    // stays empty.
    std::string text;
    ui::Control* control = form.FindControl(c.name);
    if (auto* label = dynamic_cast<ui::Label*>(control)) text = label->Caption();
    if (auto* button = dynamic_cast<ui::PushButton*>(control)) text = button->Caption();
    // An empty expected text means "not compared", not "must be empty". The txtNotify rows rely on
    // this, as do the lists and the memo.
    if (!c.text.empty()) {
      EXPECT_EQ(text, c.text);
    }
    if (c.kind == ui::ControlKind::PictureLabel) {
      EXPECT_EQ(d->font, (ui::Font{.family = "Arial", .pixels = 21}));
    }
    if (c.kind == ui::ControlKind::ListBox) {
      EXPECT_EQ(d->itemHeight, 13);
    }
  }
}

// ---- the theme result window -----------------------------------------------

TEST_F(SearchWindowTest, ThemeWindowLayout) {
  // The second and third arguments lend the new window the main window's pictures and its opened
  // data archive.
  TfrmSuchThemen w(&Main().Form(), Main().ImageList(), Main().Unzip());
  auto& form = dynamic_cast<RecordingForm&>(w.Form());
  const ui::FormDesc& desc = form.Desc();
  EXPECT_EQ(form.Owner(), &Main().Form());
  // 696 x 410 including its frame, centred on the desktop.
  EXPECT_EQ(desc.size, (ui::Size{696, 410}));
  EXPECT_TRUE(desc.sizeIncludesFrame);
  EXPECT_EQ(desc.border, ui::FormBorder::Sizeable);
  EXPECT_EQ(desc.placement, ui::FormPlacement::CentreOfDesktop);
  EXPECT_EQ(w.Form().Caption(), "Search Result");
  EXPECT_EQ(desc.font, (ui::Font{.family = "MS Sans Serif", .pixels = 11}));
  using K = ui::ControlKind;
  // The tab orders 0 to 5 run first list, description, proclamations, Open, Print, Close. The
  // keyboard tests walk the same order, so a change here has to be made in
  // ResultKeyboardTest::Open as well.
  ExpectControls(w.Form(), desc,
                 {
                     {"txtTitle", K::PictureLabel, 16, 8, 0, 0, "Search Theme Booklets"},
                     {"txtNotify", K::Label, 8, 40, 329, 97, ""},
                     {"txtDef1", K::Label, 352, 16, 0, 0, "Description of Theme Booklets"},
                     {"Subtitle", K::Memo, 352, 32, 321, 105, "", 1, "", "txtDef1"},
                     {"txtDef2", K::Label, 352, 144, 0, 0, "matching proclamations"},
                     {"BegriffBox", K::ListBox, 8, 144, 329, 177, "", 0, "Theme booklets found"},
                     {"X", K::ListBox, 352, 160, 321, 161, "", 2, "matching proclamations", "txtDef2"},
                     {"BitBtn1", K::PushButton, 120, 336, 97, 25, "Close", 5},
                     {"BitBtn2", K::PushButton, 352, 336, 145, 25, "Open", 3},
                     {"BitBtn3", K::PushButton, 528, 336, 145, 25, "Print", 4},
                 });
  EXPECT_EQ(desc.role, ui::FormRole::Dialog);
  // Names the button that Escape stands for; TabOrderEnterAndEscape checks that the key really
  // closes the window.
  EXPECT_EQ(desc.cancelButton, "BitBtn1");
  EXPECT_EQ(desc.Find("txtNotify")->font.pixels, 13);
  EXPECT_TRUE(desc.Find("txtNotify")->wordWrap);
  // The actions keep their design captions; the buttons show the main
  // window's pictures of them.
  EXPECT_EQ(w.cmdClose->Caption(), "Schlie\xDF" "en");
  // The literal is split because a hex escape takes in all hex digits that follow: without the
  // break, the two letters f would become part of the character code.
  EXPECT_EQ(w.cmdOpen->Caption(), "Kundgabe \xD6" "ffnen");
  EXPECT_EQ(w.cmdPrint->Caption(), "Kundgabe Drucken");
  EXPECT_EQ(w.cmdSync->Caption(), "cmdSync");
  EXPECT_EQ(w.cmdClose->ImageIndex(), 8);
  EXPECT_EQ(w.cmdOpen->ImageIndex(), 10);
  EXPECT_EQ(w.cmdPrint->ImageIndex(), 6);
  EXPECT_EQ(w.cmdSync->ImageIndex(), -1);
  // The button names do not mean the same in both windows. Here BitBtn1 closes, BitBtn2 opens and
  // BitBtn3 prints; in the full-text window BitBtn1 opens, BitBtn2 prints and BitBtn3 closes.
  EXPECT_EQ(desc.Find("BitBtn1")->glyph, ui::glyphClose);
  EXPECT_EQ(desc.Find("BitBtn2")->glyph, ui::glyphOpen);
  EXPECT_EQ(desc.Find("BitBtn3")->glyph, ui::glyphPrint);
}

TEST_F(SearchWindowTest, ThemeWindowShowsTheNoticeAsTyped) {
  TfrmSuchThemen w(&Main().Form(), Main().ImageList(), Main().Unzip());
  // The text has outer and double spaces, markup, an entity and a character above 127. The notice
  // has to show all of it unchanged, neither trimmed nor interpreted.
  const std::string typed = "  Grace <b>&amp;</b> \xFC" "ber ";
  w.SetSearchText(typed);
  EXPECT_EQ(w.SearchText(), typed);
  EXPECT_EQ(w.txtNotify->Caption(), FormatResString(resThemeNotice, typed));
}

TEST_F(SearchWindowTest, SelectingBookletsFillsDescriptionAndProclamations) {
  SetIndexes();
  TfrmSuchThemen w(&Main().Form(), Main().ImageList(), Main().Unzip());
  // A record is title, description and proclamation numbers, separated by bars. The first one's
  // numbers split into 0182, 0231, 0999 and 0231a. "Grace" appears twice to show that equal titles
  // stay separate lines.
  w.SetResultList(std::make_unique<Strings>(Strings{"Grace|Of grace and love|0182023109990231a",
                                                    "Hope|Of hope|1005", "Grace|Again|0182"}));
  w.Form().Show();
  EXPECT_EQ(Lines(w.BegriffBox), (Strings{"Grace", "Hope", "Grace"}));
  // Showing the window selects no booklet, so the description and the proclamation list are still
  // empty.
  EXPECT_EQ(w.BegriffBox->ItemIndex(), -1);
  EXPECT_TRUE(w.Subtitle->Text().empty());
  EXPECT_EQ(w.X->Count(), 0);

  List(w.BegriffBox).ClickLine(0);
  EXPECT_EQ(w.Subtitle->Text(), "Of grace and love");
  // 0999 has no title and is left out.
  EXPECT_EQ(Lines(w.X), (Strings{"0182 Of grace", "0231 Of love", "0231a Of faith"}));

  // Selects a proclamation first, so that the check after the next booklet proves that refilling
  // the list also clears its selection.
  w.X->SetItemIndex(1);
  List(w.BegriffBox).ClickLine(1);
  EXPECT_EQ(w.Subtitle->Text(), "Of hope");
  EXPECT_EQ(Lines(w.X), Strings{"1005 Of hope"});
  EXPECT_EQ(w.X->ItemIndex(), -1);
  // The number without a title was skipped silently; it counts as neither an error nor a reason
  // for a message.
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());
}

// Opening the window loads nothing: only selecting a booklet needs the
// indexes, and without them that ends the program.
TEST_F(SearchWindowTest, SelectingABookletWithoutIndexesEndsTheProgram) {
  // SetIndexes is not called and the CD tree has no index files, so the first selection tries to
  // load them and fails.
  TfrmSuchThemen w(&Main().Form(), Main().ImageList(), Main().Unzip());
  w.SetResultList(std::make_unique<Strings>(Strings{"Grace|Of grace|0182"}));
  w.Form().Show();
  EXPECT_TRUE(w.Subtitle->Text().empty());
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());
  EXPECT_FALSE(windows_.App().Terminated());

  List(w.BegriffBox).ClickLine(0);
  // The description comes from the record itself and is set before the titles are needed, so it
  // appears even though the proclamation list stays empty.
  EXPECT_EQ(w.Subtitle->Text(), "Of grace");
  EXPECT_EQ(w.X->Count(), 0);
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].title, "Error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resAccessError));
  EXPECT_TRUE(windows_.App().Terminated());
}

// The title index cut short after loading: selecting a booklet shows the
// load's error box and lists nothing, the program goes on, and the next
// selection reads the file again.
TEST_F(SearchWindowTest, SelectingABookletWhenTheTitlesCannotBeReadEndsOnlyThatSelection) {
  // 299 titles of 40 characters make the file long, and the one looked up, 0299, has the highest
  // key. Cutting the file in half therefore removes what the selection has to read.
  DMap titles;
  for (int n = 1; n < 300; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", n);
    titles.Insert(StreamValue::FromString(number), StreamValue::FromString(std::string(40, 't')));
  }
  std::filesystem::create_directories(cd_.Root() / "09_data");
  // All three index files have to exist, or the first selection would end the program as in the
  // test above. The words and stop words can be minimal, because this test cuts only the title
  // file.
  TObjStream::WriteObjectToFile((cd_.Root() / "09_data" / "kw.od").string(), MakeMap({{"GRACE", "0182"}}).get(), 0);
  TObjStream::WriteObjectToFile((cd_.Root() / "09_data" / "kwt.od").string(), &titles, 0);
  DSet stopWords;
  TObjStream::WriteObjectToFile((cd_.Root() / "09_data" / "kws.od").string(), &stopWords, 0);
  TfrmSuchThemen w(&Main().Form(), Main().ImageList(), Main().Unzip());
  w.SetResultList(std::make_unique<Strings>(Strings{"Grace|Of grace|0299"}));
  // This first selection loads the indexes from the intact files, so the cut that follows meets
  // indexes already in use.
  List(w.BegriffBox).ClickLine(0);
  EXPECT_EQ(Lines(w.X), Strings{"0299 " + std::string(40, 't')});
  const std::filesystem::path file = cd_.Root() / "09_data" / "kwt.od";
  const std::string whole = test::CdTree::Read(file);
  std::filesystem::resize_file(file, whole.size() / 2);
  // Clicking the line that is already selected runs the selection again, which this test uses to
  // repeat the lookup.
  List(w.BegriffBox).ClickLine(0);
  EXPECT_EQ(w.X->Count(), 0);
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resAccessError));
  // The message is the same as for missing files, but here the program keeps running. That
  // difference is the point of the test.
  EXPECT_FALSE(windows_.App().Terminated());
  // With the old bytes back, the next selection must succeed, which shows that the failed read
  // left no lasting state behind.
  test::CdTree::WriteNative(file, whole);
  List(w.BegriffBox).ClickLine(0);
  EXPECT_EQ(Lines(w.X), Strings{"0299 " + std::string(40, 't')});
}

TEST_F(SearchWindowTest, ThemeWindowOpensAndPrintsTheSelectedProclamation) {
  SetIndexes();
  // Only 0231a gets a page. 0231 stays without one, so the same list offers both a line that opens
  // and a line that fails.
  cd_.Write("07_HTML\\0\\0231a.html");
  TfrmSuchThemen w(&Main().Form(), Main().ImageList(), Main().Unzip());
  w.SetResultList(std::make_unique<Strings>(Strings{"Grace|Of grace|018202310231a"}));
  w.Form().Show();

  // No proclamation selected: Display and Print do nothing.
  Button(w.BitBtn2).Click();
  Button(w.BitBtn3).Click();
  // Selecting a booklet fills the proclamation list but selects no line in it, so both buttons
  // must still do nothing.
  List(w.BegriffBox).ClickLine(0);
  Button(w.BitBtn2).Click();
  Button(w.BitBtn3).Click();
  EXPECT_TRUE(cd_.Shell().requests.empty());
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());

  // A double click on the line of 0231a opens its page.
  List(w.X).DoubleClickLine(2);
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0].verb, "open");
  EXPECT_EQ(cd_.Shell().requests[0].file, "0231a.html");
  // The empty last part adds a trailing separator to the expected path. The page is started by its
  // bare file name, with its folder as the working directory.
  EXPECT_EQ(cd_.Shell().requests[0].workingDir, CurrentFolder() / "07_HTML" / "0" / "");

  // 0231 has no page: message 64759 and the window stays open.
  List(w.X).ClickLine(1);
  Button(w.BitBtn2).Click();
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].title, "Error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resAccessError));
  EXPECT_TRUE(w.Form().Visible());
  EXPECT_FALSE(windows_.App().Terminated());

  // Print hands 0182 to the proclamation print.
  List(w.X).ClickLine(0);
  Button(w.BitBtn3).Click();
  // The failed attempt on 0231 sent nothing to the shell, so the print is the second request and
  // not the third.
  ASSERT_EQ(cd_.Shell().requests.size(), 2u);
  EXPECT_EQ(cd_.Shell().requests[1].verb, "print");
  // What is printed is a file in the temporary folder, not something on the CD.
  EXPECT_EQ(cd_.Shell().requests[1].file, GetTempDir() / "kw0182.pdf");

  Button(w.BitBtn1).Click();
  EXPECT_FALSE(w.Form().Visible());
}

// ---- the full-text result window -------------------------------------------

TEST_F(SearchWindowTest, FulltextWindowLayout) {
  TfrmSuchVolltext w(&Main().Form(), Main().ImageList(), Main().Unzip());
  auto& form = dynamic_cast<RecordingForm&>(w.Form());
  const ui::FormDesc& desc = form.Desc();
  EXPECT_EQ(form.Owner(), &Main().Form());
  EXPECT_EQ(desc.size, (ui::Size{339, 453}));
  // Unlike the theme window, 339 x 453 is the inner size, without the frame.
  EXPECT_FALSE(desc.sizeIncludesFrame);
  EXPECT_EQ(desc.border, ui::FormBorder::Dialog);
  EXPECT_EQ(desc.placement, ui::FormPlacement::CentreOfScreen);
  EXPECT_EQ(w.Form().Caption(), "Search Result");
  EXPECT_EQ(desc.font, (ui::Font{.family = "MS Sans Serif", .pixels = 11}));
  using K = ui::ControlKind;
  ExpectControls(w.Form(), desc,
                 {
                     {"txtTitle", K::PictureLabel, 24, 8, 0, 0, "Full Text Search"},
                     {"txtNotify", K::Label, 16, 40, 313, 81, ""},
                     {"BegriffBox", K::ListBox, 8, 136, 321, 273, "", 0, "Proclamations found"},
                     {"BitBtn1", K::PushButton, 8, 416, 97, 25, "Open", 1},
                     {"BitBtn2", K::PushButton, 120, 416, 97, 25, "Print", 2},
                     {"BitBtn3", K::PushButton, 232, 416, 99, 25, "Close", 3},
                 });
  EXPECT_EQ(desc.role, ui::FormRole::Dialog);
  EXPECT_EQ(desc.cancelButton, "BitBtn3");
  EXPECT_EQ(desc.Find("txtNotify")->font.pixels, 13);
  EXPECT_EQ(w.cmdOpenRevelation->Caption(), "Anzeigen");
  EXPECT_EQ(w.cmdPrintRevelation->Caption(), "Drucken");
  EXPECT_EQ(desc.Find("BitBtn1")->glyph, ui::glyphOpen);
  EXPECT_EQ(desc.Find("BitBtn2")->glyph, ui::glyphPrint);
  EXPECT_EQ(desc.Find("BitBtn3")->glyph, ui::glyphClose);
}

TEST_F(SearchWindowTest, FulltextWindowListsOpensPrintsAndReleases) {
  cd_.Write("07_HTML\\0\\0182.html");
  TfrmSuchVolltext w(&Main().Form(), Main().ImageList(), Main().Unzip());
  // The window only displays this text and does not search for it: the result lines below are set
  // separately and have nothing to do with it.
  const std::string typed = "the Love's  caf\xE9 123";
  w.SetSearchText(typed);
  EXPECT_EQ(w.txtNotify->Caption(), FormatResString(resFullTextNotice, typed));
  // The lines arrive complete with number and title, so this window needs no indexes and the test
  // sets none.
  w.SetResultList(std::make_unique<Strings>(Strings{"0182 Of grace", "0231 Of love"}));
  w.Form().Show();
  EXPECT_EQ(Lines(w.BegriffBox), (Strings{"0182 Of grace", "0231 Of love"}));
  EXPECT_EQ(w.BegriffBox->ItemIndex(), -1);

  Button(w.BitBtn1).Click();
  Button(w.BitBtn2).Click();
  EXPECT_TRUE(cd_.Shell().requests.empty());
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());

  List(w.BegriffBox).DoubleClickLine(0);
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0].file, "0182.html");
  Button(w.BitBtn2).Click();
  ASSERT_EQ(cd_.Shell().requests.size(), 2u);
  EXPECT_EQ(cd_.Shell().requests[1].verb, "print");

  List(w.BegriffBox).ClickLine(1);
  Button(w.BitBtn1).Click();  // no page for 0231
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resAccessError));
  EXPECT_TRUE(w.Form().Visible());

  // Makes sure there is a list before closing; otherwise the null check after it would prove
  // nothing.
  ASSERT_NE(w.ResultList(), nullptr);
  w.Form().Close();  // as through the system menu
  EXPECT_EQ(w.ResultList(), nullptr);
}

// ---- both result windows by keyboard -----------------------------------------

class ResultKeyboardTest : public SearchWindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The window of the parameter, filled and shown: two booklets, or two
  // result lines.
  void Open() {
    // The loop over key sequences calls Open again for each case. It builds a fresh window and
    // points form_ and opens_ at it, so a reference taken from an earlier window must not be kept.
    SetIndexes();
    cd_.Write("07_HTML\\0\\0182.html");
    if (std::string(GetParam()) == "themes") {
      themes_ = std::make_unique<TfrmSuchThemen>(&Main().Form(), Main().ImageList(), Main().Unzip());
      themes_->SetResultList(std::make_unique<Strings>(Strings{"Grace|Of grace|01820231", "Hope|Of hope|1005"}));
      form_ = &themes_->Form();
      // In the theme window the list that opens pages is the second one; in the full-text window
      // it is the first list itself. The tests use opens_ so that they need not tell the two
      // apart.
      opens_ = themes_->X;
      order_ = {"BegriffBox", "Subtitle", "X", "BitBtn2", "BitBtn3", "BitBtn1"};
    } else {
      fulltext_ = std::make_unique<TfrmSuchVolltext>(&Main().Form(), Main().ImageList(), Main().Unzip());
      fulltext_->SetResultList(std::make_unique<Strings>(Strings{"0182 Of grace", "0231 Of love"}));
      form_ = &fulltext_->Form();
      opens_ = fulltext_->BegriffBox;
      order_ = {"BegriffBox", "BitBtn1", "BitBtn2", "BitBtn3"};
    }
    form_->Show();
  }
  RecordingForm& Form() const { return dynamic_cast<RecordingForm&>(*form_); }
  RecordingListBox& First() const { return List(&form_->Get<ui::ListBox>("BegriffBox")); }
  // Tells the windows apart by which pointer Open filled, so it is meaningful only after Open.
  bool Themes() const { return themes_ != nullptr; }
  // The description the theme window shows (the full-text window has none).
  std::string Shown() const { return Themes() ? themes_->Subtitle->Text() : std::string(); }

  // The reader's keys, one word each: Down, Up, Home, End, Enter, or Tab
  // (once round the tab order, back into the first list).
  void Press(const std::string& keys) {
    // An empty string presses nothing. A word that is not in the list is ignored without a
    // failure, so a misspelt key would go unnoticed.
    std::istringstream words(keys);
    for (std::string key; words >> key;) {
      using Key = RecordingListBox::Key;
      if (key == "Down") First().PressKey(Key::Down);
      if (key == "Up") First().PressKey(Key::Up);
      if (key == "Home") First().PressKey(Key::Home);
      if (key == "End") First().PressKey(Key::End);
      if (key == "Enter") First().PressEnter();
      if (key == "Tab") {
        // A full round is six steps in the theme window and four in the full-text window. The
        // arrow keys and Enter go to the first list directly, so the focus has to be back there
        // for the sequence to make sense.
        for (std::size_t i = 0; i < order_.size(); ++i) Form().Tab();
      }
    }
  }

  std::unique_ptr<TfrmSuchThemen> themes_;
  std::unique_ptr<TfrmSuchVolltext> fulltext_;
  ui::Form* form_ = nullptr;
  ui::ListBox* opens_ = nullptr;   // the list whose lines Enter opens
  std::vector<std::string> order_;  // the tab order from the first list
};

// A list with no selected line selects nothing by itself: not as the window
// opens, not when Tab brings the focus back to it, not on Enter. The first
// arrow key selects the first line as a click on it would (the theme window
// then shows that booklet), End the last; Enter opens a selected line.
TEST_P(ResultKeyboardTest, NothingSelectedUntilTheFirstArrowKey) {
  // With no line selected, Up and Home also select the first line, and End goes to the second and
  // last one. A Tab round in between neither selects a line nor loses a selection.
  const struct {
    const char* keys;
    int selected;   // the first list's line afterwards; -1: none
    int opened;     // pages opened (Enter in the theme window's booklets opens none)
  } cases[] = {
      {"", -1, 0},         {"Tab", -1, 0},     {"Enter", -1, 0},       {"Down", 0, 0},
      {"Up", 0, 0},        {"Home", 0, 0},     {"End", 1, 0},          {"Down Down", 1, 0},
      {"Tab Down", 0, 0},  {"Down Tab", 0, 0}, {"Down Enter", 0, 1},
  };
  const Strings descriptions = {"Of grace", "Of hope"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("keys: ") + c.keys);
    // All cases share one recording shell, so the requests of the case before must go. The message
    // boxes are not cleared, because no case may show one.
    cd_.Shell().requests.clear();
    Open();
    ASSERT_NE(Form().FocusedControl(), nullptr);
    EXPECT_EQ(Form().FocusedControl()->Name(), "BegriffBox");
    Press(c.keys);
    EXPECT_EQ(First().ItemIndex(), c.selected);
    // The test for a negative index comes first, so -1 is never used to look up a description.
    EXPECT_EQ(Shown(), c.selected < 0 || !Themes() ? "" : descriptions[static_cast<std::size_t>(c.selected)]);
    if (Themes()) {
      // The first booklet's numbers 01820231 give two lines, the second's 1005 gives one.
      EXPECT_EQ(themes_->X->Count(), c.selected < 0 ? 0 : c.selected == 0 ? 2 : 1);
    }
    // Only "Down Enter" opens a page, and only in the full-text window, where the first list holds
    // proclamations. In the theme window that list holds booklets, which Enter does not open.
    EXPECT_EQ(cd_.Shell().requests.size(), Themes() ? 0u : static_cast<std::size_t>(c.opened));
    EXPECT_TRUE(cd_.Dialogs().boxes.empty());
  }
}

// Tab and Shift+Tab go round list, (description, proclamations,) Open,
// Print, Close; Tab into the list that opens lines selects none, Enter there
// does nothing until Down selects the first; Escape closes the window as
// Close does.
TEST_P(ResultKeyboardTest, TabOrderEnterAndEscape) {
  Open();
  // Without a booklet the proclamation list would be empty, and Down could not select anything in
  // it later. The full-text list needs no such step and must stay unselected for the check below.
  if (Themes()) First().PressKey(RecordingListBox::Key::Down);  // the booklet's proclamations listed
  for (std::size_t i = 1; i <= order_.size(); ++i) {
    Form().Tab();
    // The remainder wraps the last step round: with four controls, i = 4 expects order_[0], the
    // first list again.
    EXPECT_EQ(Form().FocusedControl()->Name(), order_[i % order_.size()]);
  }
  Form().Tab(/*back=*/true);
  EXPECT_EQ(Form().FocusedControl()->Name(), order_.back());

  while (Form().FocusedControl() != opens_) Form().Tab();
  // The proclamation list has lines by now, yet reaching it with Tab must not select one.
  EXPECT_EQ(opens_->ItemIndex(), -1);
  List(opens_).PressEnter();
  EXPECT_TRUE(cd_.Shell().requests.empty());
  List(opens_).PressKey(RecordingListBox::Key::Down);
  // The data in Open is chosen so that the first openable line is the same in both windows, and
  // 0182 is the proclamation that has a page there.
  EXPECT_EQ(opens_->SelectedText(), "0182 Of grace");
  List(opens_).PressEnter();
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0].file, "0182.html");
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());

  Form().PressEscape();
  EXPECT_FALSE(form_->Visible());
  // Counts the closes, so that Escape running the close twice would show up.
  EXPECT_EQ(Form().closes, 1);
}

// Open compares the value with "themes" and takes anything else for the full-text window.
INSTANTIATE_TEST_SUITE_P(Windows, ResultKeyboardTest, ::testing::Values("themes", "fulltext"));

// ---- the search commands of the main window --------------------------------

TEST_F(SearchWindowTest, FulltextSearchCommand) {
  SetIndexes();
  TfrmMain& m = Main();
  struct Case {
    const char* field;
    int message;  // 0: the window opens
    Strings lines;
  };
  // Several words must all match: grace has 0182, 0231, 0231a and 1005, love has 0182 and 0231a,
  // so those two remain. A field that is empty, blank or made up of stop words gets a different
  // message from one whose words are simply not found.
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
    cd_.Dialogs().boxes.clear();
    m.SucheVolltext->SetText(c.field);
    Strings shown;
    std::string notice;
    // The lines and the notice are copied inside the callback, because the window is released by
    // the time the command returns.
    const bool opened = WithModal("frmSuchVolltext", [&] { m.cmdSearchFulltextExecute(); },
                                  [&](RecordingForm& w) {
                                    shown = w.Get<RecordingListBox>("BegriffBox").Lines();
                                    notice = w.Get<ui::Label>("txtNotify").Caption();
                                    EXPECT_EQ(w.Owner(), &m.Form());
                                  });
    EXPECT_EQ(opened, c.message == 0);
    if (c.message == 0) {
      EXPECT_EQ(shown, c.lines);
      // The notice repeats the field as typed, including a stop word such as "und" that the search
      // itself drops.
      EXPECT_EQ(notice, FormatResString(resFullTextNotice, c.field));
      EXPECT_TRUE(cd_.Dialogs().boxes.empty());
    } else {
      ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
      EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "information");
      EXPECT_EQ(cd_.Dialogs().boxes[0].title, "Information");
      EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(c.message));
    }
  }
  // Each window was released when its search ended.
  EXPECT_EQ(windows_.Toolkit().FindForm("frmSuchVolltext"), nullptr);
}

// No indexes are set and none are on the CD. An index that cannot be loaded at all ends the
// program, unlike one that becomes unreadable between searches, which the next test covers.
TEST_F(SearchWindowTest, FulltextSearchWithoutIndexFilesEndsTheProgram) {
  TfrmMain& m = Main();
  m.SucheVolltext->SetText("grace");
  m.cmdSearchFulltextExecute();
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resAccessError));
  EXPECT_TRUE(windows_.App().Terminated());
}

// The index files shortened between two searches (on a scratched disc: a read
// error where the second search reads): the second search shows the load's
// error box, the program does not end, and the menu goes on searching.
TEST_F(SearchWindowTest, IndexShortenedBetweenTwoSearchesEndsOnlyThatSearch) {
  // Keys before the ones found, so that what the search reads lies pages
  // behind the files' halves.
  DMap words, titles;
  // Gives the keys A0001 to A0181 and 0001 to 0181, which sort before GRACE and before 0182.
  for (int n = 1; n < 182; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", n);
    words.Insert(StreamValue::FromString(std::string("A") + number), StreamValue::FromString(std::string(40, '0')));
    titles.Insert(StreamValue::FromString(number), StreamValue::FromString(std::string(40, 't')));
  }
  words.Insert(StreamValue::FromString("GRACE"), StreamValue::FromString("01820231"));
  titles.Insert(StreamValue::FromString("0182"), StreamValue::FromString("Of grace"));
  titles.Insert(StreamValue::FromString("0231"), StreamValue::FromString("Of love"));
  std::filesystem::create_directories(cd_.Root() / "09_data");
  TObjStream::WriteObjectToFile((cd_.Root() / "09_data" / "kw.od").string(), &words, 0);
  TObjStream::WriteObjectToFile((cd_.Root() / "09_data" / "kwt.od").string(), &titles, 0);
  DSet stopWords;
  TObjStream::WriteObjectToFile((cd_.Root() / "09_data" / "kws.od").string(), &stopWords, 0);
  TfrmMain& m = Main();
  m.SucheVolltext->SetText("grace");
  // Returns the lines shown, or the single line "no window". One comparison can thus tell a
  // missing window from one with an empty list.
  const auto search = [&] {
    Strings shown;
    const bool opened = WithModal("frmSuchVolltext", [&] { m.cmdSearchFulltextExecute(); },
                                  [&](RecordingForm& w) { shown = w.Get<RecordingListBox>("BegriffBox").Lines(); });
    return opened ? shown : Strings{"no window"};
  };
  // This search loads the indexes while both files are whole; the damage below has to come after
  // it.
  EXPECT_EQ(search(), (Strings{"0182 Of grace", "0231 Of love"}));
  // The files are cut one at a time. Each is restored at the end of its round, so the second round
  // fails because of the titles alone.
  for (const char* path : {"kw.od", "kwt.od"}) {
    SCOPED_TRACE(path);
    cd_.Dialogs().boxes.clear();
    const std::filesystem::path file = cd_.Root() / "09_data" / path;
    const std::string whole = test::CdTree::Read(file);
    std::filesystem::resize_file(file, whole.size() / 2);
    EXPECT_EQ(search(), Strings{"no window"});
    ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
    EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "error");
    EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resAccessError));
    EXPECT_FALSE(windows_.App().Terminated());
    test::CdTree::WriteNative(file, whole);
    EXPECT_EQ(search(), (Strings{"0182 Of grace", "0231 Of love"}));
  }
}

TEST_F(SearchWindowTest, FulltextSearchRunsWhileInstallationFailed) {
  SetIndexes();
  // The flag is set before the main window is created and stays set during the search.
  InstallationFailed.store(true);
  TfrmMain& m = Main();
  m.SucheVolltext->SetText("grace");
  // Four lines, because all four numbers under GRACE have titles. The theme search behaves
  // differently under the same flag, as the end of ThemeSearchCommand shows.
  EXPECT_TRUE(WithModal("frmSuchVolltext", [&] { m.cmdSearchFulltextExecute(); },
                        [](RecordingForm& w) { EXPECT_EQ(w.Get<ui::ListBox>("BegriffBox").Count(), 4); }));
}

TEST_F(SearchWindowTest, ThemeSearchCommand) {
  // The columns are number, title, description, proclamation numbers and an optional further text.
  // The first row has an empty description but does have that last text, while the third repeats
  // the first row's title.
  cd_.Write("07_HTML\\themen.tab",
            "1\tGrace\t\t01820231\t#Of grace#\r\n2\tHope\tOf hope...\t1005\r\n3\tGrace\tAgain...\t0231a\r\n");
  TfrmMain& m = Main();
  // The table is not read when the main window is created but by the first theme search.
  EXPECT_EQ(m.ThemeTable, nullptr);
  struct Case {
    const char* field;
    bool opens;
    Strings titles;
  };
  // Case, extra spaces and word order do not matter, but all words must occur: " grace  of " fits
  // only the first row, through "Of grace" in its last column. "0182" matches a proclamation
  // number. A bar matches all three rows although the file contains none; it is the separator of
  // the result records. An empty or blank field finds nothing rather than everything.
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
    m.SucheThemen->SetText(c.field);
    Strings titles;
    std::string notice;
    const bool opened = WithModal("frmSuchThemen", [&] { m.cmdSearchThemesExecute(); },
                                  [&](RecordingForm& w) {
                                    titles = w.Get<RecordingListBox>("BegriffBox").Lines();
                                    notice = w.Get<ui::Label>("txtNotify").Caption();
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
  // Still one entry per row of the file, so the repeated searches have not added to the table.
  EXPECT_EQ(m.ThemeTable->size(), 3u);

  // While the verification has failed the theme search finds nothing.
  InstallationFailed.store(true);
  cd_.Dialogs().boxes.clear();
  m.SucheThemen->SetText("grace");
  // The same word found two booklets above, with the same table, so the flag alone makes the
  // difference.
  EXPECT_FALSE(WithModal("frmSuchThemen", [&] { m.cmdSearchThemesExecute(); }, [](RecordingForm&) {}));
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, LoadResString(resNoResult));
}

TEST_F(SearchWindowTest, CharactersOutsideTheCodePageFindNothing) {
  // As "?" the ligature would leave "AITH", which FAITH holds, and the "A" with
  // macron would find the booklet with "?" in its title.
  SetIndexes();
  cd_.Write("07_HTML\\themen.tab", "1\tWhy?\t\t0182\r\n");
  TfrmMain& m = Main();
  // The text is set as UTF-16, because the characters tested here cannot be written in the narrow
  // strings the other tests use.
  Rec<ui::RecordingEdit>(m.SucheVolltext).SetWideText(u"\uFB01aith");
  EXPECT_FALSE(WithModal("frmSuchVolltext", [&] { m.cmdSearchFulltextExecute(); }, [](RecordingForm&) {}));
  Rec<ui::RecordingEdit>(m.SucheThemen).SetWideText(u"\u0100");
  EXPECT_FALSE(WithModal("frmSuchThemen", [&] { m.cmdSearchThemesExecute(); }, [](RecordingForm&) {}));
  // One box per search: both commands ran to their end and reported no result instead of stopping
  // without a message.
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 2u);
  for (const auto& box : cd_.Dialogs().boxes) EXPECT_EQ(box.text, LoadResString(resNoResult));
}

TEST_F(SearchWindowTest, MissingThemeTableIsReportedOnceAndNotReadAgain) {
  TfrmMain& m = Main();
  m.SucheThemen->SetText("grace");
  m.cmdSearchThemesExecute();
  // There is exactly one box, so the failed read is not followed by a "no result" message for the
  // same search.
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "report");
  EXPECT_EQ(cd_.Dialogs().boxes[0].text, "File not found");
  ASSERT_NE(m.ThemeTable, nullptr);
  // The table now exists but is empty. That marks it as read, in contrast to the null pointer
  // before the first search.
  EXPECT_TRUE(m.ThemeTable->empty());

  // The file now exists and has a matching row. The second search still finds nothing, and its box
  // is the ordinary "no result", which shows that the empty table is kept.
  cd_.Write("07_HTML\\themen.tab", "1\tGrace\tx\t0182\n");
  m.cmdSearchThemesExecute();
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 2u);
  EXPECT_EQ(cd_.Dialogs().boxes[1].kind, "information");
  EXPECT_EQ(cd_.Dialogs().boxes[1].text, LoadResString(resNoResult));
  EXPECT_TRUE(m.ThemeTable->empty());
}

}  // namespace
}  // namespace veridon
