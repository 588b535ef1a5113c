// The main window's behaviour, on the recording toolkit.
#include "app/autorun_main.h"
#include "app/proclamation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/booklets.h"
#include "app/edition.h"
#include "app/kwtools.h"
#include "app/state.h"
#include "platform/ansi.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/zip_writer.h"
#include "support/cd_tree.h"
#include "support/recording_windows.h"
#include "verify/autorun_check.h"

namespace veridon {
namespace {

using test::Rec;
using ui::RecordingEdit;
using ui::RecordingForm;
using ui::RecordingMenuItem;
using ui::RecordingPushButton;

// A CD path with backslashes, the form cd_.Write takes. The test that deletes this file goes
// through std::filesystem and so joins folder and name separately.
constexpr const char* kInstaller = "01_Readme\\AdbeRdr709_en_US.exe";

// A test writes its CD files first and makes the window afterwards: the place of the install
// buttons and the message about a missing archive are expected as soon as the window is
// constructed. What happens on activation, such as filling the booklet menu, needs ShowWindow.
class MainWindowTest : public ::testing::Test {
 protected:
  // The window made here verifies nothing (a run would fail on this CD and end
  // the document commands); the tests set InstallationFailed themselves.
  MainWindowTest() { SetVerificationStarter([] {}); }

  // A complete CD: both installers, the documents and the booklets.
  void WriteFullCd() {
    // Written without content, since these files just have to exist. The data archive differs:
    // printing reads an entry out of it, so WriteArchive makes a real zip.
    cd_.Write("setup.exe");
    cd_.Write(kInstaller);
    WriteArchive();
    for (const edition::BookletRow& row : edition::Booklets()) {
      cd_.Write("05_Veridon\\Theme Booklets\\" + std::string(row.fileName));
    }
  }
  // Leaves an archive with the single entry 0182, the number that the proclamation field holds at
  // the start. A print therefore succeeds without any typing and yields kw0182.pdf with the
  // content "%PDF 0182".
  void WriteArchive() {
    std::filesystem::create_directories(cd_.Root() / "05_Veridon");
    TZipWriter zip((cd_.Root() / "05_Veridon" / "data.zip").string());
    zip.Add("0182", "%PDF 0182");
    // A zip keeps its directory at its end, so the archive must be closed before a window opens
    // it.
    zip.Close();
  }
  // Builds the catalogue before the window that uses it. The window is made but not shown, so a
  // test can look at the state before the first activation.
  TfrmMain& MakeWindow() {
    BuildBookletCatalogue();
    window_ = std::make_unique<TfrmMain>();
    return *window_;
  }
  // Shown as the message loop shows it: visible and activated.
  TfrmMain& ShowWindow() {
    // Takes the window that is already there, so a test can check it unshown and then show the
    // same one. Repeated calls show that window again and make no second one.
    TfrmMain& w = window_ ? *window_ : MakeWindow();
    w.Form().Show();
    return w;
  }
  // Needs a window made by MakeWindow or ShowWindow, as window_ is null until then.
  RecordingForm& Form() { return dynamic_cast<RecordingForm&>(window_->Form()); }
  RecordingPushButton& Button(ui::PushButton* b) { return Rec<RecordingPushButton>(b); }
  RecordingEdit& Field(ui::Edit* e) { return Rec<RecordingEdit>(e); }
  // The window's tab stops in their order.
  std::vector<const ui::ControlDesc*> TabStops() {
    // The pointers lead into the form's description, so they must not be used after the window is
    // gone. A negative tabOrder marks a control that Tab does not stop at.
    std::vector<const ui::ControlDesc*> stops;
    for (const ui::ControlDesc& c : Form().Desc().controls) {
      if (c.tabOrder >= 0) stops.push_back(&c);
    }
    // std::sort gives equal tab orders no fixed sequence. The result is well defined only while
    // the numbers differ, which TabOrderIsTheReadingOrder checks for each pair of neighbours.
    std::sort(stops.begin(), stops.end(), [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
    return stops;
  }

  // Members are destroyed in reverse order, so the window goes first, while the toolkit that made
  // its controls and the CD it read from still exist. Keep window_ last.
  test::CdTree cd_;
  test::RecordingWindows windows_;
  std::unique_ptr<TfrmMain> window_;
};

// ---- the window as it is described --------------------------------------------

// Whether two controls share a row: the middle of one lies within the other's
// height (stacked buttons touch by a pixel, a label sized to its caption
// counts from its top).
bool SameRow(const ui::Rect& a, const ui::Rect& b) {
  // The lower edge is left out, so touching buttons count as two rows: with height 25 and tops 100
  // and 124, the middles are 112 and 136, and neither lies in the other's range (100 to 124, 124
  // to 148). The minimum of 1 gives a control of height 0 the one line at its top, so that it can
  // match at all.
  auto within = [](const ui::Rect& r, int y) { return y >= r.top && y < r.top + std::max(r.height, 1); };
  // Asked both ways because controls differ in height. With heights 60 and 10 at the same top 0,
  // the tall one's middle, 30, misses the small one, but the small one's middle, 5, lies in the
  // tall one.
  return within(a, b.top + b.height / 2) || within(b, a.top + a.height / 2);
}

TEST_F(MainWindowTest, OnePanelFillsTheBorderlessWindowAndHoldsEveryControl) {
  WriteFullCd();
  TfrmMain& w = MakeWindow();
  const ui::FormDesc& desc = Form().Desc();
  EXPECT_EQ(w.Form().Caption(), kApplicationTitle);
  EXPECT_EQ(desc.border, ui::FormBorder::None);
  EXPECT_TRUE(desc.isMainForm);
  // The panel starts at the form's origin and has its full size, so the bounds of the controls on
  // it can be held against the form's width and height without conversion.
  const ui::Rect client{0, 0, desc.size.width, desc.size.height};
  EXPECT_EQ(w.Panel1->Bounds(), client);
  for (const ui::ControlDesc& c : desc.controls) {
    // The panel is the parent that the check below demands of the others, so it cannot pass that
    // check itself.
    if (c.name == "Panel1") continue;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.parent, "Panel1");
    const ui::Rect r = w.Form().FindControl(c.name)->Bounds();
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.Right() <= client.width && r.Bottom() <= client.height);
  }
}

// The keyboard reads the window as the eye does: the column of buttons beside
// the background picture from the top down, then the search rows on the
// picture one by one, each from left to right, and Help below them.
TEST_F(MainWindowTest, TabOrderIsTheReadingOrder) {
  WriteFullCd();
  TfrmMain& w = MakeWindow();
  const int pictureRight = w.imgBackground->Bounds().Right();
  auto bounds = [&](const ui::ControlDesc* c) { return w.Form().FindControl(c->name)->Bounds(); };
  // The left edge alone decides the group: a control that starts left of the picture's right edge
  // belongs to the picture, any other to the button column.
  auto onPicture = [&](const ui::ControlDesc* c) { return bounds(c).left < pictureRight; };
  const std::vector<const ui::ControlDesc*> stops = TabStops();
  const auto firstOnPicture = std::find_if(stops.begin(), stops.end(), onPicture);
  // Also guards the two steps below: with no such stop, all_of over an empty range would pass
  // unnoticed, and with no stops at all, begin() + 1 would lie past the end.
  ASSERT_NE(firstOnPicture, stops.end());
  // Once the order has reached the picture it must not return to the button column, so the two
  // groups cannot mix.
  EXPECT_TRUE(std::all_of(firstOnPicture, stops.end(), onPicture));
  for (auto stop = stops.begin() + 1; stop != stops.end(); ++stop) {
    SCOPED_TRACE((*stop)->name);
    // In a sorted list equal numbers stand side by side, so comparing neighbours finds every
    // duplicate.
    EXPECT_NE((*stop)->tabOrder, stop[-1]->tabOrder);
    // The step from the last button of the column to the first search row may lead back up the
    // window, so position is not compared there.
    if (stop == firstOnPicture) continue;
    const ui::Rect before = bounds(stop[-1]);
    const ui::Rect r = bounds(*stop);
    if (SameRow(before, r)) {
      EXPECT_GT(r.left, before.left);
    } else {
      EXPECT_GT(r.top, before.top);
    }
  }
}

// The button at the end of each search field does what Enter in the field does.
TEST_F(MainWindowTest, EachFieldsButtonDoesWhatEnterInTheFieldDoes) {
  WriteFullCd();
  cd_.Write("07_HTML\\0\\0182.html");
  // An empty theme index lets the theme search run and report that it found nothing, which gives
  // the comparison a message box to look at.
  cd_.Write("07_HTML\\themen.tab", "");
  TfrmMain& w = ShowWindow();
  // Returns what was recorded since the last call and empties both recorders, so that the Enter
  // key and the button are each judged by their own effects. Requests come before boxes in the
  // list, whatever their order in time.
  auto texts = [&] {
    std::vector<std::string> seen;
    for (const RecordingShell::Request& r : cd_.Shell().requests) seen.push_back(r.verb + " " + r.file.string());
    for (const RecordingDialogs::Box& b : cd_.Dialogs().boxes) seen.push_back(b.kind + " " + b.text);
    cd_.Shell().requests.clear();
    cd_.Dialogs().boxes.clear();
    return seen;
  };
  for (ui::Edit* field : {w.SucheKundgabe, w.SucheThemen, w.SucheVolltext}) {
    SCOPED_TRACE(field->Name());
    // The nearest button to the field's right on its row.
    const ui::Rect f = field->Bounds();
    RecordingPushButton* button = nullptr;
    // Labels and edit fields drop out because the cast yields null for them. Of the buttons on the
    // row that start right of the field's left edge, the one with the smallest left edge wins,
    // which matters on the proclamation row with its search and print buttons.
    for (const ui::ControlDesc& c : Form().Desc().controls) {
      auto* b = dynamic_cast<RecordingPushButton*>(w.Form().FindControl(c.name));
      if (b != nullptr && SameRow(f, b->Bounds()) && b->Bounds().left > f.left &&
          (button == nullptr || b->Bounds().left < button->Bounds().left)) {
        button = b;
      }
    }
    ASSERT_NE(button, nullptr);
    field->SetFocus();
    Field(field).PressKey(13);
    const std::vector<std::string> byEnter = texts();
    // Without this, a key and a button that both did nothing would compare equal and pass.
    EXPECT_FALSE(byEnter.empty());
    button->Click();
    EXPECT_EQ(texts(), byEnter) << button->Name();
  }
}

// A screen reader names each field as its label says and tells the four
// "Search"/"Print" buttons of the search rows apart; the other controls say
// what their captions say.
TEST_F(MainWindowTest, SearchRowsAreNamedForAScreenReader) {
  // The layout is read from the class itself, so this test needs neither a window nor files on the
  // CD.
  const ui::FormDesc desc = TfrmMain::Layout();
  struct NameCase {
    const char* control;
    const char* name;
    const char* labelledBy;
  };
  // Only the three fields refer to a label; the buttons carry a name but no label. A control that
  // is not in this table must have both texts empty, so a newly named control needs a row here.
  const NameCase named[] = {
      {"SucheThemen", "Search Theme Booklets", "Label5"},
      {"SucheVolltext", "Search Full Text", "Label6"},
      {"SucheKundgabe", "Open Proclamation", "Label3"},
      {"btnSearchThemes", "Search theme booklets", ""},
      {"btnSearchFulltext", "Search full text", ""},
      {"btnSearchRevelation", "Open proclamation", ""},
      {"btnPrintRevelation", "Print proclamation", ""},
  };
  for (const ui::ControlDesc& c : desc.controls) {
    SCOPED_TRACE(c.name);
    const auto* n = std::find_if(std::begin(named), std::end(named), [&](const NameCase& x) { return c.name == x.control; });
    EXPECT_EQ(c.accessibleName, n == std::end(named) ? "" : n->name);
    EXPECT_EQ(c.labelledBy, n == std::end(named) ? "" : n->labelledBy);
    EXPECT_EQ(c.accessibleDescription, "");
  }
  EXPECT_EQ(desc.role, ui::FormRole::Window);
  EXPECT_EQ(desc.cancelButton, "");  // Escape does not close the menu
}

TEST_F(MainWindowTest, CommandsTakeTheirPicturesFromTheImageList) {
  TfrmMain& w = MakeWindow();
  // Eleven pictures have the indexes 0 to 10. Index 11 below is therefore the first one past the
  // end and gives -1, the value that a command without a picture, such as cmdClose, has as well.
  EXPECT_EQ(w.ImageList().Count(), 11);
  EXPECT_EQ(w.cmdContent->ImageIndex(), ui::glyphDocument);
  EXPECT_EQ(w.cmdSearchThemes->ImageIndex(), ui::glyphSearch);
  EXPECT_EQ(w.cmdClose->ImageIndex(), -1);
  EXPECT_EQ(w.ImageList().Glyph(11), -1);
}

TEST_F(MainWindowTest, TabOrderFollowsTheLayoutAndFocusStartsInTheProclamationField) {
  WriteFullCd();
  TfrmMain& w = ShowWindow();
  EXPECT_TRUE(w.SucheKundgabe->Focused());
  // The proclamation number is there from the start and selected on entry, so typing replaces it.
  EXPECT_EQ(Field(w.SucheKundgabe).SelText(), "0182");

  // Every enabled tab stop in its order, starting after btnInstallAcrobat (the
  // first); btnInstallSoftware has no command, so tabbing passes over it.
  std::vector<const ui::Control*> expected;
  for (const ui::ControlDesc* stop : TabStops()) {
    const ui::Control* control = w.Form().FindControl(stop->name);
    // btnInstallAcrobat is held back and appended after the loop: the walk starts on it, so with
    // wrapping round it is the last control reached. It is enabled because the full CD holds its
    // installer.
    if (control->Enabled() && control != w.btnInstallAcrobat) expected.push_back(control);
  }
  expected.push_back(w.btnInstallAcrobat);
  EXPECT_FALSE(w.btnInstallSoftware->Enabled());
  w.btnInstallAcrobat->SetFocus();
  for (const ui::Control* next : expected) {
    Form().Tab();
    EXPECT_EQ(Form().FocusedControl(), next) << next->Name();
  }
  // Shift+Tab goes back the same way.
  Form().Tab(/*back=*/true);
  // One step back from the first stop wraps to the last, the help link, and the next step leads to
  // the stop before that.
  EXPECT_EQ(Form().FocusedControl(), w.OvcURL1);
  Form().Tab(/*back=*/true);
  EXPECT_EQ(Form().FocusedControl(), w.btnPrintRevelation);
}

TEST_F(MainWindowTest, HelpLinkOpensTheHelpPageByKeyboard) {
  WriteFullCd();
  TfrmMain& w = ShowWindow();
  auto& link = Rec<ui::RecordingLinkLabel>(w.OvcURL1);
  link.PressKey();  // not focused: nothing
  EXPECT_TRUE(cd_.Shell().requests.empty());
  // The print button is the stop just before the link, so a single Tab brings the focus there
  // without the mouse.
  w.btnPrintRevelation->SetFocus();
  Form().Tab();
  link.PressKey();
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0].verb, "open");
  // The file name stands alone here; its folder, 09_data, is compared in DocumentCommandTest.
  EXPECT_EQ(cd_.Shell().requests[0].file, "index.html");
  // Escape in the menu does nothing.
  Form().PressEscape();
  EXPECT_TRUE(Form().Visible());
}

// ---- the install buttons ----------------------------------------------------

struct InstallCase {
  bool setup;
  bool installer;
  bool acrobatShown;
  // Depends on setup.exe alone: 89 with it, 113 without it, 24 lower. It holds even where the
  // Acrobat button is hidden, as in the last two of the four cases.
  int acrobatTop;
  bool softwareShown;
};

// Its four cases are all the combinations of the two installer files being there or not.
class InstallButtonsTest : public MainWindowTest, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallButtonsTest, ArrangedByWhatTheCdHolds) {
  const InstallCase& c = GetParam();
  // Written one by one instead of through WriteFullCd, which would always put both installers on
  // the CD.
  if (c.setup) cd_.Write("setup.exe");
  if (c.installer) cd_.Write(kInstaller);
  TfrmMain& w = MakeWindow();
  EXPECT_EQ(w.btnInstallAcrobat->Visible(), c.acrobatShown);
  EXPECT_EQ(w.btnInstallAcrobat->Bounds().top, c.acrobatTop);
  EXPECT_EQ(w.btnInstallSoftware->Visible(), c.softwareShown);
  // Holds in all four cases: even where setup.exe is on the CD and the button shows, neither the
  // button nor its command can be used.
  EXPECT_FALSE(w.btnInstallSoftware->Enabled());
  EXPECT_FALSE(w.cmdInstallSoftware->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Cds, InstallButtonsTest,
                         ::testing::Values(InstallCase{true, true, true, 89, true},
                                           InstallCase{false, true, true, 113, false},
                                           InstallCase{false, false, false, 113, false},
                                           InstallCase{true, false, false, 89, true}));

TEST_F(MainWindowTest, InstallAdobeReaderFollowsTheInstallerWheneverTheQueueRunsDry) {
  WriteFullCd();
  TfrmMain& w = MakeWindow();
  // The enabled state is brought up to date when the queue runs empty, so each change to the file
  // needs a RunIdle before its effect can be checked. The change works both ways: removing the
  // installer disables the button and writing it again enables it.
  windows_.Toolkit().RunIdle();
  EXPECT_TRUE(w.btnInstallAcrobat->Enabled());
  std::filesystem::remove(cd_.Root() / "01_Readme" / "AdbeRdr709_en_US.exe");
  windows_.Toolkit().RunIdle();
  EXPECT_FALSE(w.btnInstallAcrobat->Enabled());
  EXPECT_FALSE(w.cmdInstallAcrobat->Enabled());
  cd_.Write(kInstaller);
  windows_.Toolkit().RunIdle();
  EXPECT_TRUE(w.btnInstallAcrobat->Enabled());
}

// ---- commands -----------------------------------------------------------------

struct CommandCase {
  // The control's name in the layout, looked up with FindControl, so that one test body serves
  // push buttons and the link.
  const char* control;
  const char* name;
  const char* folder;  // below the CD root, with its trailing "\" ("" for the root)
};

class DocumentCommandTest : public MainWindowTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(DocumentCommandTest, AsksTheShellToOpenItsDocument) {
  const CommandCase& c = GetParam();
  WriteFullCd();
  TfrmMain& w = ShowWindow();
  ui::Control* control = w.Form().FindControl(c.control);
  ASSERT_NE(control, nullptr);
  // A link label and a push button share no Click in the toolkit's base class here, so each is
  // clicked through its own type. A control of any third type makes the reference cast throw and
  // the test fail.
  if (auto* link = dynamic_cast<ui::RecordingLinkLabel*>(control)) {
    link->Click();
  } else {
    dynamic_cast<RecordingPushButton&>(*control).Click();
  }
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  // Folder and name are joined to one CD path, for example 09_data\index.html for the help link.
  // Exactly one request and no message box may result from one click.
  EXPECT_EQ(cd_.Shell().requests[0], test::OpenRequest(std::string(c.folder) + c.name));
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

TEST_F(MainWindowTest, SearchAndPrintOfTheProclamationRow) {
  WriteFullCd();
  cd_.Write("07_HTML\\0\\0182.html");
  TfrmMain& w = ShowWindow();
  Button(w.btnSearchRevelation).Click();
  Button(w.btnPrintRevelation).Click();
  ASSERT_EQ(cd_.Shell().requests.size(), 2u);
  EXPECT_EQ(cd_.Shell().requests[0], test::OpenRequest("07_HTML\\0\\0182.html"));
  // A print goes to the shell with the full path of the extracted copy and the temporary folder as
  // its working directory, since the PDF itself lies inside the archive.
  EXPECT_EQ(cd_.Shell().requests[1], (RecordingShell::Request{"print", GetTempDir() / "kw0182.pdf", GetTempDir()}));
  EXPECT_TRUE(std::filesystem::exists(cd_.TempDir() / "kw0182.pdf"));

  // There is no page 77 on this CD, so a message takes the place of a shell request. It quotes the
  // number as typed, not padded to 0077.
  w.SucheKundgabe->SetText("77");
  Button(w.btnSearchRevelation).Click();
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_NE(cd_.Dialogs().boxes[0].text.find("numbered 77 doesn't"), std::string::npos);
}

// An entry that expands beyond any proclamation's PDF (a small archive, a
// huge entry) is not extracted past the limit, and nothing of it is left in
// the temporary folder for the printer.
TEST_F(MainWindowTest, PrintOfAnEntryBeyondAnyPdfLeavesNothing) {
  WriteFullCd();
  {
    // Replaces the archive that WriteFullCd made. This has to happen before the window is made,
    // because the window holds the archive open until it is closed.
    TZipWriter zip((cd_.Root() / "05_Veridon" / "data.zip").string());
    // One byte over the limit, the smallest size that must be refused.
    zip.Add("0182", std::string(kMaxProclamationPdfBytes + 1, '\0'));
    zip.Add("0183", "%PDF 0183");
    zip.Close();
  }
  TfrmMain& w = ShowWindow();
  Button(w.btnPrintRevelation).Click();
  EXPECT_TRUE(std::filesystem::is_empty(cd_.TempDir()));
  // The next print works as ever.
  w.SucheKundgabe->SetText("0183");
  // Goes through the same open archive, so it also shows that the refused entry did not leave the
  // unzipper unusable.
  Button(w.btnPrintRevelation).Click();
  EXPECT_EQ(test::CdTree::Read(cd_.TempDir() / "kw0183.pdf"), "%PDF 0183");
}

TEST_F(MainWindowTest, MissingDataArchiveIsReportedAndTheWindowStillSetsUp) {
  // With only the reader's installer on the CD there is neither an archive nor setup.exe, so the
  // button is expected at 113 below, as in InstallButtonsTest.
  cd_.Write(kInstaller);
  TfrmMain& w = MakeWindow();
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].title, "Veridon");
  EXPECT_FALSE(cd_.Dialogs().boxes[0].text.empty());
  EXPECT_EQ(w.btnInstallAcrobat->Bounds().top, 113);
  Button(w.btnPrintRevelation).Click();
  EXPECT_TRUE(cd_.Shell().requests.empty());
}

// ---- the search fields --------------------------------------------------------

TEST_F(MainWindowTest, TabbingInSelectsTheTextAndTheFirstClickSelectsItOnceMore) {
  TfrmMain& w = ShowWindow();
  w.btnClose->SetFocus();
  // SucheThemen is the stop after btnClose, so Tab enters it by keyboard, with its text selected
  // and one more selection kept for the first click.
  Form().Tab();
  ASSERT_TRUE(w.SucheThemen->Focused());
  EXPECT_EQ(Field(w.SucheThemen).SelText(), "Enter search word(s)");

  Field(w.SucheThemen).ClickAt(3);
  EXPECT_EQ(Field(w.SucheThemen).SelText(), "Enter search word(s)");
  Field(w.SucheThemen).ClickAt(3);
  EXPECT_EQ(w.SucheThemen->SelLength(), 0);
}

TEST_F(MainWindowTest, ClickingIntoAnUnfocusedFieldSelectsItsTextOnce) {
  TfrmMain& w = ShowWindow();
  // A click that brings the focus uses up the selection at once, so SelectOnNextClick is already
  // false afterwards. After entry without the mouse it stays true until the first click.
  Field(w.SucheVolltext).ClickAt(3);
  ASSERT_TRUE(w.SucheVolltext->Focused());
  EXPECT_EQ(Field(w.SucheVolltext).SelText(), "Enter search word(s)");
  EXPECT_TRUE(w.FieldSelected);
  EXPECT_FALSE(w.SelectOnNextClick);
  Field(w.SucheVolltext).ClickAt(3);
  EXPECT_EQ(w.SucheVolltext->SelLength(), 0);

  // Leaving and coming back by mouse selects once more.
  Field(w.SucheKundgabe).ClickAt(1);
  EXPECT_EQ(Field(w.SucheKundgabe).SelText(), "0182");
  Field(w.SucheVolltext).ClickAt(3);
  EXPECT_EQ(Field(w.SucheVolltext).SelText(), "Enter search word(s)");
}

TEST_F(MainWindowTest, AnotherWindowTakingTheFocusIsNoLeavingOfTheField) {
  TfrmMain& w = ShowWindow();
  EXPECT_TRUE(w.SelectOnNextClick);  // entered when the window was made
  // The first click uses up the pending selection and the second clears it, so a selection seen
  // later in this test could only come from the change of window.
  Field(w.SucheKundgabe).ClickAt(1);
  Field(w.SucheKundgabe).ClickAt(1);
  ASSERT_EQ(w.SucheKundgabe->SelLength(), 0);

  Form().LeaveAndComeBack();
  EXPECT_TRUE(w.SucheKundgabe->Focused());
  EXPECT_TRUE(w.FieldSelected);
  EXPECT_FALSE(w.SelectOnNextClick);
  // Had the change of window counted as leaving the field, this click would select "0182" again.
  Field(w.SucheKundgabe).ClickAt(1);
  EXPECT_EQ(w.SucheKundgabe->SelLength(), 0);
}

TEST_F(MainWindowTest, EnterInEachFieldSelectsItsTextAndRunsItsCommand) {
  WriteFullCd();
  cd_.Write("07_HTML\\0\\0182.html");
  cd_.Write("07_HTML\\themen.tab", "");
  TfrmMain& w = ShowWindow();
  struct FieldCase {
    // The recorders are not cleared between the fields, so the counts add up: the one request from
    // the proclamation stays, and each search adds one box, giving 1 and then 2.
    ui::Edit* edit;
    std::size_t requests;  // shell requests afterwards
    std::size_t boxes;     // message boxes afterwards
  };
  // The proclamation opens its page; both searches find nothing and say so.
  for (const FieldCase& f : {FieldCase{w.SucheKundgabe, 1, 0}, FieldCase{w.SucheThemen, 1, 1},
                             FieldCase{w.SucheVolltext, 1, 2}}) {
    SCOPED_TRACE(f.edit->Name());
    f.edit->SetFocus();
    // Two clicks remove the selection that entering the field made, so the selection found after
    // Enter must be Enter's own work.
    Field(f.edit).ClickAt(0);
    Field(f.edit).ClickAt(0);
    ASSERT_EQ(f.edit->SelLength(), 0);
    Field(f.edit).PressKey(13);
    EXPECT_EQ(Field(f.edit).SelText(), f.edit->Text());
    EXPECT_EQ(cd_.Shell().requests.size(), f.requests);
    EXPECT_EQ(cd_.Dialogs().boxes.size(), f.boxes);
    Field(f.edit).PressKey('x');  // other keys run nothing
    EXPECT_EQ(cd_.Dialogs().boxes.size(), f.boxes);
  }
  EXPECT_EQ(cd_.Shell().requests[0], test::OpenRequest("07_HTML\\0\\0182.html"));
}

// ---- verification, termination and closing -------------------------------------

TEST_F(MainWindowTest, TimerShowsTheDefectiveCdWindowOnceVerificationFailed) {
  TfrmMain& w = MakeWindow();
  // The test owns this form and hands over a plain pointer. It is destroyed at the end of the test
  // body, before window_, so the timer must not tick after that.
  const std::unique_ptr<ui::Form> errorWindow = windows_.Toolkit().CreateForm(ui::FormDesc{.name = "frmError"}, nullptr);
  w.SetErrorWindow(errorWindow.get());
  ASSERT_EQ(windows_.Toolkit().Timers().size(), 1u);
  ui::RecordingTimer& timer = *windows_.Toolkit().Timers()[0];
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 50);
  // A tick before the failure shows nothing and leaves the timer running; the tick after it shows
  // the window and then switches the timer off.
  timer.Tick();
  EXPECT_FALSE(errorWindow->Visible());
  SetInstallationFailed();
  timer.Tick();
  EXPECT_TRUE(errorWindow->Visible());
  EXPECT_FALSE(timer.Enabled());
}

// A verification that could not write into the temporary folder: the timer
// tells the reader once, naming the folder; no defective-CD window, and the
// menu goes on as with an unchecked CD.
TEST_F(MainWindowTest, TimerNamesATemporaryFolderThatCannotBeWritten) {
  TfrmMain& w = MakeWindow();
  const std::unique_ptr<ui::Form> errorWindow = windows_.Toolkit().CreateForm(ui::FormDesc{.name = "frmError"}, nullptr);
  w.SetErrorWindow(errorWindow.get());
  ui::RecordingTimer& timer = *windows_.Toolkit().Timers()[0];
  cd_.Dialogs().boxes.clear();  // the missing data archive's
  SetTemporaryFolderUnusable("C:\\Users\\Reader\\AppData\\Local\\Temp\\");
  timer.Tick();
  // The second tick finds the same state and must add no second box.
  timer.Tick();
  ASSERT_EQ(cd_.Dialogs().boxes.size(), 1u);
  EXPECT_EQ(cd_.Dialogs().boxes[0].kind, "error");
  EXPECT_EQ(cd_.Dialogs().boxes[0].title, "Veridon");
  EXPECT_EQ(cd_.Dialogs().boxes[0].text,
            "The CD could not be checked: its check needs to write into the temporary folder "
            "C:\\Users\\Reader\\AppData\\Local\\Temp\\, which is full or cannot be written. Please free some "
            "space there and start the program again.");
  EXPECT_FALSE(errorWindow->Visible());
  // The timer keeps running here, whereas a failed verification stops it.
  EXPECT_TRUE(timer.Enabled());
}

TEST_F(MainWindowTest, DocumentAfterFailedVerificationEndsTheProgramWithoutFormClose) {
  WriteFullCd();
  TfrmMain& w = ShowWindow();
  Button(w.btnPrintRevelation).Click();
  ASSERT_TRUE(std::filesystem::exists(cd_.TempDir() / "kw0182.pdf"));
  // Set after a successful print, so that there is a file in the temporary folder and an open
  // archive whose fate can be checked.
  SetInstallationFailed();

  Button(w.btnIntroduction).Click();
  // The program ends through Terminate and not by closing the form. The cleaning up done on
  // closing is therefore left out: the window stays visible, the archive keeps its file name and
  // the print file remains.
  EXPECT_TRUE(GetApplication().Terminated());
  EXPECT_FALSE(w.FormCloseRan());
  EXPECT_TRUE(w.Form().Visible());
  EXPECT_FALSE(w.Unzip().FileName().empty());
  EXPECT_TRUE(std::filesystem::exists(cd_.TempDir() / "kw0182.pdf"));
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);  // only the print
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());
}

TEST_F(MainWindowTest, CloseDeletesEveryPrintFileClosesTheArchiveAndEndsTheLoop) {
  WriteFullCd();
  TfrmMain& w = ShowWindow();
  Button(w.btnPrintRevelation).Click();
  // The names cover a number with a letter after it and one in capitals, so the deletion must
  // match both, including files that this window did not print. registry.zip must survive it.
  test::CdTree::WriteNative(cd_.TempDir() / "kw0012a.pdf", "this run");
  test::CdTree::WriteNative(cd_.TempDir() / "KW2345.PDF", "an earlier run");
  test::CdTree::WriteNative(cd_.TempDir() / "registry.zip", "not a print file");
  ASSERT_TRUE(std::filesystem::exists(cd_.TempDir() / "kw0182.pdf"));

  Button(w.btnClose).Click();
  EXPECT_TRUE(w.FormCloseRan());
  EXPECT_FALSE(w.Form().Visible());
  EXPECT_TRUE(windows_.Toolkit().mainFormClosed);
  // Closing ends the loop through the main form, so Terminate is not called, the reverse of the
  // case after a failed verification.
  EXPECT_FALSE(GetApplication().Terminated());
  EXPECT_TRUE(w.Unzip().FileName().empty());
  for (const char* name : {"kw0182.pdf", "kw0012a.pdf", "KW2345.PDF"}) {
    EXPECT_FALSE(std::filesystem::exists(cd_.TempDir() / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(cd_.TempDir() / "registry.zip"));
}

TEST_F(MainWindowTest, CloseWithoutPrintFilesDeletesNothing) {
  TfrmMain& w = MakeWindow();
  // The ending .pdf alone does not make a print file: without the kw name the file stays. The
  // window was never shown either, and closing it still runs FormClose.
  test::CdTree::WriteNative(cd_.TempDir() / "other.pdf", "x");
  w.Form().Close();
  EXPECT_TRUE(w.FormCloseRan());
  EXPECT_TRUE(std::filesystem::exists(cd_.TempDir() / "other.pdf"));
}

// ---- the booklet menu -----------------------------------------------------------

TEST_F(MainWindowTest, ButtonFillsTheMenuWhenTheWindowWasNeverActivated) {
  WriteFullCd();
  TfrmMain& w = MakeWindow();
  // The window is made but not shown, so no activation has filled the menu and the click has to do
  // it.
  Button(w.btnThemenSeite).Click();
  EXPECT_TRUE(w.MenuBuilt);
  EXPECT_EQ(w.mnuSubThemeBooklets1->Count(), 30);
  EXPECT_EQ(w.mnuSubThemeBooklets2->Count(), 37);
}

TEST_F(MainWindowTest, FirstActivationFillsTheMenuOnceWith30And37Booklets) {
  WriteFullCd();
  TfrmMain& w = MakeWindow();
  EXPECT_EQ(w.mnuSubThemeBooklets1->Count(), 0);
  ShowWindow();
  EXPECT_TRUE(w.MenuBuilt);
  // A second activation must not append the booklets again; the counts below would then be 60 and
  // 74.
  Form().Activate();
  ASSERT_EQ(w.mnuSubThemeBooklets1->Count(), 30);
  ASSERT_EQ(w.mnuSubThemeBooklets2->Count(), 37);
  EXPECT_EQ(w.mnuSubThemeBooklets1->Caption(), "Theme Booklets Part 1");
  EXPECT_EQ(w.mnuSubThemeBooklets2->Caption(), "Theme Booklets Part 2");
  // Positions count from 1 and are kept in Tag, while table and menus count from 0. The first 30
  // go to part 1 at position - 1, the rest to part 2 at position - 31: position 31 is its item 0
  // and position 67 its item 36.
  for (int position = 1; position <= 67; ++position) {
    const edition::BookletRow& row = edition::Booklets()[static_cast<std::size_t>(position - 1)];
    ui::MenuItem& item =
        position <= 30 ? w.mnuSubThemeBooklets1->Item(position - 1) : w.mnuSubThemeBooklets2->Item(position - 31);
    EXPECT_EQ(item.Tag(), position);
    EXPECT_EQ(item.Caption(), std::string(row.number) + " - " + std::string(row.title));
  }
  // Item 21 is position 52. The number printed in a caption comes from the table and need not be
  // the position: this one ends in /1, and the last booklet's begins with S4.
  EXPECT_NE(w.mnuSubThemeBooklets2->Item(52 - 31).Caption().find("/1 - "), std::string::npos);
  EXPECT_EQ(w.mnuSubThemeBooklets2->Item(36).Caption().substr(0, 3), "S4 ");
}

TEST_F(MainWindowTest, ChoosingABookletOpensItAndAMissingOneOpensNothing) {
  WriteFullCd();
  // Row 13 of the table is position 14, which is item 13 of part 1. The item stays in the menu
  // although its file is gone; that is noticed when it is chosen.
  const std::string missing(edition::Booklets()[13].fileName);
  std::filesystem::remove(cd_.Root() / "05_Veridon" / "Theme Booklets" / missing);
  TfrmMain& w = ShowWindow();
  // Drops what making and showing the window recorded, so that the single record expected below
  // comes from the missing booklet.
  cd_.Diagnostics().Clear();

  dynamic_cast<RecordingMenuItem&>(w.mnuSubThemeBooklets2->Item(52 - 31)).Choose();
  ASSERT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_EQ(cd_.Shell().requests[0],
            test::OpenRequest("05_Veridon\\Theme Booklets\\" + std::string(edition::Booklets()[51].fileName)));

  dynamic_cast<RecordingMenuItem&>(w.mnuSubThemeBooklets1->Item(13)).Choose();
  EXPECT_EQ(cd_.Shell().requests.size(), 1u);
  EXPECT_TRUE(cd_.Dialogs().boxes.empty());
  const auto records = cd_.Diagnostics().Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, DebugKind::Error);
  EXPECT_EQ(records[0].text, "Datei 05_Veridon\\Theme Booklets\\" + missing + " nicht gefunden!");
}

TEST_F(MainWindowTest, MenuOpensJustBelowTheButtonsLowerLeftCorner) {
  TfrmMain& w = ShowWindow();
  w.Form().MoveTo(100, 50);
  // The sums give 492 and 398 on the screen, the same point that the click below must pass to the
  // popup menu.
  EXPECT_EQ(w.ThemenMenuPosition(), (ui::Point{100 + 384 + 8, 50 + 325 + 25 - 2}));
  Button(w.btnThemenSeite).Click();
  const auto& popups = dynamic_cast<RecordingMenuItem&>(*w.mnuThemenhefte).popups;
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0], (ui::Point{492, 398}));
}

// A window shown at another scale (the screen's, or shrunk to fit a small
// screen) has its button there too: the button's offset in the layout is
// scaled, the window's place on the screen is not.
TEST_F(MainWindowTest, MenuOpensAtTheButtonAtAnyScale) {
  const struct {
    double scale;
    ui::Point at;
  } cases[] = {
      {1.0, {100 + 392, 50 + 348}},
      {2.0, {100 + 784, 50 + 696}},
      {0.89, {100 + 349, 50 + 310}},  // 200 % on 1366 x 768, shrunk to fit
      {1.5, {100 + 588, 50 + 522}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    // The window is made in the first round and reused in the later ones, so the position must
    // follow the scale of the moment and not the one at its making.
    windows_.Toolkit().scale = c.scale;
    TfrmMain& w = ShowWindow();
    w.Form().MoveTo(100, 50);
    EXPECT_EQ(w.ThemenMenuPosition(), c.at);
  }
}

}  // namespace
}  // namespace veridon
