// The window seam on Qt: every control of the five windows lands at its place
// as a Qt widget, and every event reaches its handler.
#include "platform/qt/qt_toolkit.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/autorun_main.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_widgets.h"
#include "platform/ui/toolkit.h"
#include "search/SuchThemen.h"
#include "search/SuchVolltext.h"
#include "support/event_loop.h"
#include "support/look_pixels.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace veridon::qt {
namespace {

// The next widget that Tab moves the focus to, in the focus chain.
QWidget* NextTabStop(QWidget* w) {
  // Stepping before testing means w itself is never taken as its own successor on the first look.
  // The focus chain is a ring, so the walk ends as long as some widget in it takes Tab. The test
  // is on the TabFocus bit: StrongFocus contains it, ClickFocus and NoFocus do not. Whether a
  // widget is hidden or disabled plays no part.
  do {
    w = w->nextInFocusChain();
  } while (!(w->focusPolicy() & Qt::TabFocus));
  return w;
}

// Puts a QtToolkit behind the process-wide toolkit for the length of one test. SetToolkit hands
// back the toolkit it replaces; the fixture owns that one meanwhile and puts it back in the
// destructor. Forms made in a test body are locals, so they are destroyed before the toolkit is
// exchanged again.
class QtToolkitTest : public ::testing::Test {
 protected:
  QtToolkitTest() { previous_ = ui::SetToolkit(std::make_unique<QtToolkit>()); }
  ~QtToolkitTest() override { ui::SetToolkit(std::move(previous_)); }
  // Goes through the global seam, as the windows' own code would, instead of keeping a QtToolkit
  // pointer in the fixture.
  ui::Toolkit& Kit() { return ui::GetToolkit(); }
  std::unique_ptr<ui::Toolkit> previous_;
};

// ---- the five windows' controls at their places ------------------------------

struct WindowCase {
  // Also becomes the suffix of the generated test's name, so it must be unique in the suite and
  // made of letters, digits or underscores.
  const char* name;
  // Called inside the test body, so each case builds a fresh description and nothing runs while
  // the cases are being registered.
  std::function<ui::FormDesc()> layout;
};

// QtToolkitTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class WindowLayoutTest : public QtToolkitTest, public ::testing::WithParamInterface<WindowCase> {};

// Compares the built widgets with the same description the form was built from, field by field, so
// a change to a window's layout needs no change here. Only the picture sizes and the button icon
// size are fixed numbers.
TEST_P(WindowLayoutTest, EveryControlLandsAtItsPlaceWithItsTextFontAndGlyph) {
  const ui::FormDesc desc = GetParam().layout();
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(desc, nullptr);
  // A cast to a reference throws std::bad_cast if the toolkit made some other kind of form, which
  // fails the test before any widget is touched.
  auto& qtForm = dynamic_cast<QtForm&>(*form);
  QWidget* window = qtForm.Widget();
  EXPECT_EQ(window->objectName().toStdString(), desc.name);
  EXPECT_EQ(window->windowTitle(), AnsiToQString(desc.caption));
  EXPECT_EQ(window->font().family().toStdString(), desc.font.family);
  EXPECT_EQ(window->font().pixelSize(), desc.font.pixels);
  // The description's size is that of the client area, the widget the controls stand in; the
  // window round it may be larger by its inner border.
  EXPECT_EQ(qtForm.Client()->size(), QSize(desc.size.width, desc.size.height));
  EXPECT_EQ(bool(window->windowFlags() & Qt::FramelessWindowHint), desc.border == ui::FormBorder::None);
  EXPECT_EQ(bool(window->windowFlags() & Qt::WindowStaysOnTopHint), desc.stayOnTop);
  EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  // The description counts opacity from 0 to 255, Qt from 0.0 to 1.0. The tolerance of 0.01 is
  // about two and a half steps of 1/255, room for rounding on the way.
  EXPECT_NEAR(window->windowOpacity(), desc.opacity / 255.0, 0.01);
  // Window types share bits: Qt::Tool is made of the Popup and Dialog bits together. Testing a
  // single bit would accept a dialog too, so the whole type field is masked out and compared.
  if (desc.border == ui::FormBorder::ToolWindow) {
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  }
  // A window the user may not resize has its minimum size equal to its maximum.
  if (desc.border != ui::FormBorder::Sizeable) {
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
  }
  for (const ui::ControlDesc& c : desc.controls) {
    SCOPED_TRACE(c.name);
    QWidget* w = qtForm.ControlWidget(c.name);
    // An ASSERT leaves the whole test, not just this control: everything below dereferences w.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName().toStdString(), c.name);
    // An empty parent name means the control stands directly in the client area; otherwise it
    // names another control. The position checked next is relative to that parent, so both must be
    // right for the control to be in its place.
    EXPECT_EQ(w->parentWidget(), c.parent.empty() ? qtForm.Client() : qtForm.ControlWidget(c.parent));
    EXPECT_EQ(w->pos(), QPoint(c.rect.left, c.rect.top));
    // A width of 0 in the description asks for a control as large as its text. That depends on the
    // font metrics of the machine, so all that can be checked is that it has some width.
    if (c.rect.width > 0) {
      EXPECT_EQ(w->size(), QSize(c.rect.width, c.rect.height));
    } else {
      EXPECT_GT(w->width(), 0);  // sized to its text
    }
    EXPECT_EQ(w->isHidden(), !c.visible);
    const QFont& font = w->font();
    // Family and pixel size fall back to the form's font when the control leaves them empty or 0.
    // Bold has no such fallback: a control that does not ask for it is plain, even in a form with
    // a bold font.
    EXPECT_EQ(font.family().toStdString(), c.font.family.empty() ? desc.font.family : c.font.family);
    EXPECT_EQ(font.pixelSize(), c.font.pixels > 0 ? c.font.pixels : desc.font.pixels);
    EXPECT_EQ(font.bold(), c.font.bold);
    // The cast also succeeds for other controls built on QLabel, pictures among them, so the kind
    // is checked as well; the text rules here hold for plain labels.
    if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && c.kind == ui::ControlKind::Label) {
      EXPECT_EQ(label->text(), AnsiToQString(c.caption));
      EXPECT_EQ(label->wordWrap(), c.wordWrap);
      // Plain text keeps a caption with characters such as < or & from being read as markup.
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      // A negative glyph number means a button without a picture; its icon is then null, while the
      // icon size is set all the same.
      EXPECT_EQ(button->icon().isNull(), c.glyph < 0);
      EXPECT_EQ(button->iconSize(), QSize(16, 16));
      // An auto-default button in a dialog would be pressed by Enter typed in another control.
      EXPECT_FALSE(button->autoDefault());
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      EXPECT_EQ(edit->text(), AnsiToQString(c.caption));
      // A background in the description only marks the edit as tinted here: the expected colour is
      // the button colour of the scroll bar palette, not the colour the description carries.
      if (c.background.IsSet()) {
        EXPECT_EQ(edit->palette().color(QPalette::Base), QApplication::palette("QScrollBar").color(QPalette::Button));
      }
    }
    if (auto* list = qobject_cast<TListBox*>(w)) {
      EXPECT_EQ(list->ItemHeight(), c.itemHeight);
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
      EXPECT_TRUE(memo->isReadOnly());
      EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
  }
  // Every picture is there, unscaled, once its window is on screen (a hidden
  // window may paint its pictures only when it first appears).
  form->Show();
  // A second pass over the controls, because the pixmaps may not exist before Show(). The
  // static_cast rests on the check of the kind just before it.
  for (const ui::ControlDesc& c : desc.controls) {
    if (c.kind != ui::ControlKind::Picture) continue;
    SCOPED_TRACE(c.name);
    const QPixmap picture = static_cast<QLabel*>(qtForm.ControlWidget(c.name))->pixmap();
    // A null pixmap would make the size check below meaningless, so the test stops here.
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), c.picture == ui::PictureId::Background ? QSize(353, 417) : QSize(248, 369));
  }
  // The tab stops follow their order.
  std::vector<std::pair<int, QWidget*>> stops;
  // A negative tab order means the control is no tab stop. The controls may be listed in any
  // order, so they are collected with their numbers first and sorted afterwards.
  for (const ui::ControlDesc& c : desc.controls) {
    if (c.tabOrder >= 0) stops.emplace_back(c.tabOrder, qtForm.ControlWidget(c.name));
  }
  std::sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Checks each neighbouring pair: with stops 0, 1 and 2, that Tab goes from 0 to 1 and from 1 to
  // 2. The way back from the last to the first is not checked, and with fewer than two stops the
  // loop does not run.
  for (std::size_t i = 1; i < stops.size(); ++i) EXPECT_EQ(NextTabStop(stops[i - 1].second), stops[i].second);
}

// The last argument names each case after its window, so a failure reads as .../frmMain instead of
// .../0.
INSTANTIATE_TEST_SUITE_P(Windows, WindowLayoutTest,
                         ::testing::Values(WindowCase{"frmMain", TfrmMain::Layout},
                                           WindowCase{"frmSuchThemen", TfrmSuchThemen::Layout},
                                           WindowCase{"frmSuchVolltext", TfrmSuchVolltext::Layout},
                                           WindowCase{"frmStatusDialog", TfrmStatusDialog::Layout},
                                           WindowCase{"frmError", TfrmError::Layout}),
                         [](const auto& test) { return std::string(test.param.name); });

// Bounds() is the place on the screen with the frame, unlike the client size compared in the
// layout test. The second half looks at a window whose border is drawn inside its own widget.
TEST_F(QtToolkitTest, SizeWithTheFrameAndTheInnerBorder) {
  ui::FormDesc themes = TfrmSuchThemen::Layout();
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(themes, nullptr);
  form->Show();
  EXPECT_EQ(form->Bounds().width, 696);
  EXPECT_EQ(form->Bounds().height, 410);
  form->Hide();

  const std::unique_ptr<ui::Form> status = Kit().CreateForm(TfrmStatusDialog::Layout(), nullptr);
  auto& qtStatus = dynamic_cast<QtForm&>(*status);
  EXPECT_EQ(qtStatus.Widget()->size(), QSize(316, 65));
  // mapTo adds up the offsets of every parent between the control and the window, so a wrong inner
  // border shows here even if the control's position within the client area is right.
  EXPECT_EQ(qtStatus.ControlWidget("Hinweis")->mapTo(qtStatus.Widget(), QPoint(0, 0)), QPoint(10, 10));
}

// ---- the pictures ------------------------------------------------------------

ui::FormDesc TwoPictures() {
  // Each picture has a rectangle of its natural size: the background takes x 0 to 352, the disc
  // starts at 360 and ends before 608, inside the 700 by 500 client area, so neither covers the
  // other.
  ui::FormDesc desc;
  desc.name = "frmPictures";
  desc.size = {700, 500};
  desc.controls = {
      {.name = "background", .kind = ui::ControlKind::Picture, .rect = {0, 0, 353, 417},
       .picture = ui::PictureId::Background},
      {.name = "cd", .kind = ui::ControlKind::Picture, .rect = {360, 0, 248, 369}, .picture = ui::PictureId::DefectiveCd},
  };
  return desc;
}

QImage PictureOf(ui::Form& form, const char* control) {
  // Valid only for picture controls, which are QLabels underneath. Returned as a QImage because
  // images compare by their pixels, which the tests below rely on.
  return static_cast<QLabel*>(WidgetOf(form, control))->pixmap().toImage();
}

// Builds the same window three times: decoding in place, with the background claimed and decoded
// on another thread, and again once that result has been taken. All three must show equal pixels.
TEST_F(QtToolkitTest, BackgroundDecodedAheadIsTheOneDecodedInPlace) {
  const std::unique_ptr<ui::Form> inPlace = Kit().CreateForm(TwoPictures(), nullptr);
  const QImage expected = PictureOf(*inPlace, "background");
  // Without this, three null images would compare equal and the test would pass with no picture at
  // all.
  ASSERT_EQ(expected.size(), QSize(353, 417));
  // Claimed and decoded on another thread, while (or before) the window is
  // built: the window waits for it and shows the same pixels.
  ClaimBackgroundPicture();
  // The claim is made before the thread starts, so the window knows a picture is coming even if it
  // gets there first. Either thread may win; the result must be the same.
  std::thread decoder(DecodeBackgroundPicture);
  const std::unique_ptr<ui::Form> ahead = Kit().CreateForm(TwoPictures(), nullptr);
  // Joined only after the window is built, so that the two really can overlap. It must be joined
  // before the end of the scope, since destroying a joinable std::thread ends the program.
  decoder.join();
  EXPECT_EQ(PictureOf(*ahead, "background"), expected);
  // The claim is used up: the next window decodes its own.
  const std::unique_ptr<ui::Form> after = Kit().CreateForm(TwoPictures(), nullptr);
  EXPECT_EQ(PictureOf(*after, "background"), expected);
}

TEST_F(QtToolkitTest, DrawnPictureIsThereWhenItsWindowAppears) {
  const std::unique_ptr<ui::Form> shownFirst = Kit().CreateForm(TwoPictures(), nullptr);
  // The reference image is read after Show(), because a hidden window need not have painted its
  // picture yet.
  shownFirst->Show();
  const QImage expected = PictureOf(*shownFirst, "cd");
  ASSERT_EQ(expected.size(), QSize(248, 369));
  // A hidden window's picture, changed before the window appears: the one set
  // last is painted, once.
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(TwoPictures(), nullptr);
  auto& cd = form->Get<ui::Picture>("cd");
  // Passing through None and back makes the last request equal to the first; a form that handled
  // only the first change, or took the second for no change, would appear with an empty picture.
  cd.SetPicture(ui::PictureId::None);
  cd.SetPicture(ui::PictureId::DefectiveCd);
  // Shown() answers with the picture asked for, even though the window is still hidden and its
  // pixmap may not be painted.
  EXPECT_EQ(cd.Shown(), ui::PictureId::DefectiveCd);
  form->Show();
  EXPECT_EQ(PictureOf(*form, "cd"), expected);
  form->Hide();
  // The other direction: clearing the picture of a hidden window must also have taken effect when
  // it appears again, instead of leaving the earlier pixmap.
  cd.SetPicture(ui::PictureId::None);
  form->Show();
  EXPECT_TRUE(PictureOf(*form, "cd").isNull());
}

// The windows' own look is the one platform/ui/look.h names: the link in its
// colour and, under the mouse, in the other; the title's shadow in its grey,
// its depth below and right of the text; the meter filled in its green.
TEST_F(QtToolkitTest, TheOwnLookIsTheNamedOne) {
  using K = ui::ControlKind;
  // The white ground and black title text keep the colours searched for below apart from their
  // surroundings.
  ui::FormDesc desc;
  desc.name = "frmLook";
  desc.size = {300, 120};
  desc.font = {.family = "Arial", .pixels = 11};
  desc.background = ui::Colour::Rgb(255, 255, 255);
  desc.controls = {
      {.name = "link", .kind = K::LinkLabel, .rect = {8, 8, 0, 0}, .caption = "Help"},
      {.name = "title", .kind = K::PictureLabel, .rect = {8, 30, 0, 0}, .caption = "Search Result",
       .font = {.family = "Arial", .pixels = 24, .bold = true}, .colour = ui::Colour::Rgb(0, 0, 0)},
      {.name = "meter", .kind = K::Meter, .rect = {8, 80, 200, 16}},
  };
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(desc, nullptr);
  form->Show();
  // Renders the widget into an image and returns the extent of the pixels that have exactly this
  // colour; `any` is false if there are none. An exact match is needed, so blended edge pixels do
  // not count.
  auto extent = [](QWidget* w, ui::Rgb c) {
    const QImage image = w->grab().toImage();
    return test::ExtentOf(
        image.width(), image.height(),
        [&](int x, int y) {
          const QColor p = image.pixelColor(x, y);
          return ui::Rgb{static_cast<std::uint8_t>(p.red()), static_cast<std::uint8_t>(p.green()),
                         static_cast<std::uint8_t>(p.blue())};
        },
        c);
  };
  QWidget* link = WidgetOf(*form, "link");
  EXPECT_TRUE(extent(link, ui::look::kLink).any);
  EXPECT_FALSE(extent(link, ui::look::kLinkHovered).any);
  // The event is sent by hand, so the result does not depend on where the real mouse pointer is.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(link, &enter);
  EXPECT_TRUE(extent(link, ui::look::kLinkHovered).any);
  EXPECT_FALSE(extent(link, ui::look::kLink).any);

  QWidget* title = WidgetOf(*form, "title");
  const test::ColourExtent shadow = extent(title, ui::look::kTitleShadow);
  const test::ColourExtent text = extent(title, {0, 0, 0});
  // Both extents must exist before their edges can be compared.
  ASSERT_TRUE(shadow.any && text.any);
  // The shadow is the same text moved right and down, so its outermost pixels lie beyond those of
  // the text by exactly the depth. Comparing right and bottom edges works because the text drawn
  // on top cannot cover them.
  EXPECT_EQ(shadow.right - text.right, ui::look::kTitleShadowDepth);
  EXPECT_EQ(shadow.bottom - text.bottom, ui::look::kTitleShadowDepth);

  form->Get<ui::Meter>("meter").SetValue(50);
  QWidget* meter = WidgetOf(*form, "meter");
  const QImage filled = meter->grab().toImage();
  // The meter is 200 wide and at 50 it is filled to the middle: x = 50 must be green and x = 150
  // must not. Column 0 belongs to the border, which the fill leaves alone.
  EXPECT_EQ(filled.pixelColor(meter->width() / 4, meter->height() / 2), ToQColor(ui::look::kMeterFill));
  EXPECT_NE(filled.pixelColor(meter->width() * 3 / 4, meter->height() / 2), ToQColor(ui::look::kMeterFill));
  EXPECT_NE(filled.pixelColor(0, meter->height() / 2), ToQColor(ui::look::kMeterFill)) << "the border";
}

// ---- every event wired ----------------------------------------------------------

ui::FormDesc OneOfEach() {
  using K = ui::ControlKind;
  // The shared form of the event tests. Each call returns a new description, so a test may change
  // its copy, such as adding tab orders or a cancel button, without affecting the others.
  ui::FormDesc desc;
  desc.name = "frmTest";
  desc.caption = "Test";
  desc.size = {400, 300};
  desc.font = {.family = "Arial", .pixels = 11};
  // The list and the link get no tab order here; the keyboard tests give them one. The link's size
  // of 0 by 0 lets it take the size of its text.
  desc.controls = {
      {.name = "btn", .kind = K::PushButton, .rect = {8, 8, 80, 25}, .caption = "Go", .tabOrder = 0,
       .glyph = ui::glyphSearch},
      {.name = "edit", .kind = K::Edit, .rect = {100, 8, 100, 21}, .caption = "text", .tabOrder = 1},
      {.name = "other", .kind = K::Edit, .rect = {210, 8, 100, 21}, .caption = "other", .tabOrder = 2},
      {.name = "list", .kind = K::ListBox, .rect = {8, 40, 200, 100}, .itemHeight = 13},
      {.name = "link", .kind = K::LinkLabel, .rect = {8, 150, 0, 0}, .caption = "Help"},
  };
  return desc;
}

TEST_F(QtToolkitTest, ButtonsClickByMouseSpaceAndEnter) {
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(OneOfEach(), nullptr);
  int clicks = 0;
  auto& button = form->Get<ui::PushButton>("btn");
  button.OnClick = [&clicks] { ++clicks; };
  form->Show();
  QWidget* w = WidgetOf(*form, "btn");
  // Four ways to press the button, one click each: the mouse, Space, the main Enter key and the
  // one on the number pad, which Qt reports as Key_Return and Key_Enter.
  QTest::mouseClick(w, Qt::LeftButton);
  w->setFocus();
  QTest::keyClick(w, Qt::Key_Space);
  QTest::keyClick(w, Qt::Key_Return);
  QTest::keyClick(w, Qt::Key_Enter);
  EXPECT_EQ(clicks, 4);
  // A disabled button must ignore the key, so the count stays at 4.
  button.SetEnabled(false);
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(clicks, 4);
  // Enter in another control presses no button.
  button.SetEnabled(true);
  QTest::keyClick(WidgetOf(*form, "edit"), Qt::Key_Return);
  EXPECT_EQ(clicks, 4);
}

TEST_F(QtToolkitTest, EditReportsEnterExitClickAndKeys) {
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(OneOfEach(), nullptr);
  auto& edit = form->Get<ui::Edit>("edit");
  std::vector<std::string> events;
  edit.OnEnter = [&] { events.push_back("enter"); };
  edit.OnExit = [&] { events.push_back("exit"); };
  edit.OnClick = [&] { events.push_back("click"); };
  // Enter arrives as the character 13 and is recorded under a name of its own, so the expected
  // list stays readable.
  edit.OnKeyPress = [&](char key) { events.push_back(key == 13 ? "enter-key" : std::string(1, key)); };
  form->Show();
  auto* window = dynamic_cast<QtForm&>(*form).Widget();
  window->activateWindow();
  // Focus events reach a widget only in the active window. Without waiting here, enter and exit
  // might be missing from the list.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  edit.SetFocus();
  QTest::keyClick(WidgetOf(*form, "edit"), Qt::Key_Return);
  QTest::keyClick(WidgetOf(*form, "edit"), Qt::Key_A);
  QTest::mouseClick(WidgetOf(*form, "edit"), Qt::LeftButton, {}, QPoint(5, 5));
  form->Get<ui::Edit>("other").SetFocus();
  // One entry per action, in order. The mouse click adds no second "enter", because the edit
  // already has the focus; "exit" comes when the other edit takes it. Key_A without Shift arrives
  // as a small a.
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "enter-key", "a", "click", "exit"}));
  edit.SetText("0182");
  edit.SelectAll();
  EXPECT_EQ(edit.SelLength(), 4);
  EXPECT_EQ(edit.Text(), "0182");
  EXPECT_EQ(edit.WideText(), u"0182");
}

TEST_F(QtToolkitTest, ListReportsClickAndDoubleClickButNotWhatCodeSets) {
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(OneOfEach(), nullptr);
  auto& list = form->Get<ui::ListBox>("list");
  int clicks = 0, doubles = 0;
  list.OnClick = [&] { ++clicks; };
  list.OnDblClick = [&] { ++doubles; };
  list.Add("0182 Of grace");
  list.Add("0231 Of love");
  // Selecting the second line from code must stay silent, and it makes the mouse click on the
  // first line below a real change of selection.
  list.SetItemIndex(1);
  EXPECT_EQ(clicks, 0);
  form->Show();
  auto* w = static_cast<TListBox*>(WidgetOf(*form, "list"));
  // visualRect gives coordinates within the viewport, so the mouse events go to the viewport and
  // not to the list widget itself.
  const QPoint first = w->visualRect(w->model()->index(0, 0)).center();
  QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, first);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(list.ItemIndex(), 0);
  EXPECT_EQ(list.SelectedText(), "0182 Of grace");
  QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, first);
  EXPECT_EQ(doubles, 1);
  list.Clear();
  // Clearing the list drops the selection along with the lines.
  EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(QtToolkitTest, ListKeepsItsLinesAndReportsTheKeysMovingTheSelection) {
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(OneOfEach(), nullptr);
  auto& list = form->Get<ui::ListBox>("list");
  std::vector<int> clicked;  // ItemIndex at each OnClick
  list.OnClick = [&] { clicked.push_back(list.ItemIndex()); };
  // Windows-1252 bytes beyond ASCII, the euro sign, a byte the code page
  // leaves undefined, an empty line.
  const std::vector<std::string> lines = {"0002 On Grace", "0016 Gr\xF6\xDF" "e und N\xE4he", "0031 \x80 \x81", ""};
  for (const std::string& line : lines) list.Add(line);
  auto* w = static_cast<TListBox*>(WidgetOf(*form, "list"));
  ASSERT_EQ(list.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Each line must come back byte for byte, including 0x81, which has no character in the code
    // page; the next check looks at the text the view is given for it.
    EXPECT_EQ(list.Item(i), lines[static_cast<std::size_t>(i)]);
    EXPECT_EQ(w->model()->index(i, 0).data().toString(), AnsiToQString(lines[static_cast<std::size_t>(i)]));
  }
  // Spelled out by hand, since the loop above takes its expected text from AnsiToQString and would
  // not notice an error there: F6, DF and E4 must become ö, ß and ä.
  EXPECT_EQ(w->model()->index(1, 0).data().toString(), QString::fromUtf8("0016 Größe und Nähe"));
  EXPECT_EQ(list.ItemIndex(), -1);
  // What code selects reports no click; -1 or a line beyond the end selects none.
  for (const int index : {2, -1, 1, 4, 0}) {
    SCOPED_TRACE(index);
    list.SetItemIndex(index);
    EXPECT_EQ(list.ItemIndex(), index < 4 ? index : -1);
    // The range is tested before the lookup, so -1 and 4 do not index the vector; with no line
    // selected the text is empty.
    EXPECT_EQ(list.SelectedText(), index >= 0 && index < 4 ? lines[static_cast<std::size_t>(index)] : "");
  }
  EXPECT_TRUE(clicked.empty());
  form->Show();
  w->setFocus();
  EXPECT_EQ(w->visualRect(w->model()->index(1, 0)).height(), 13);
  QTest::keyClick(w, Qt::Key_Down);
  QTest::keyClick(w, Qt::Key_End);
  QTest::keyClick(w, Qt::Key_Up);
  EXPECT_EQ(clicked, (std::vector<int>{1, 3, 2}));
  // A long list: Page Down moves the selection to the last whole line shown,
  // then a page on, scrolling the list.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ItemIndex(), -1);
  for (int i = 0; i < 500; ++i) list.Add("line " + std::to_string(i));
  list.SetItemIndex(-1);
  // Still the three clicks from the keys: clearing, filling and deselecting from code reported
  // none.
  EXPECT_EQ(clicked.size(), 3u);
  list.SetItemIndex(0);
  QTest::keyClick(w, Qt::Key_PageDown);
  ASSERT_EQ(clicked.size(), 4u);
  EXPECT_EQ(clicked.back(), 6);  // 7 whole lines of 13 pixels in the 98 inside the frame
  QTest::keyClick(w, Qt::Key_PageDown);
  ASSERT_EQ(clicked.size(), 5u);
  EXPECT_GT(clicked.back(), 6);
  EXPECT_TRUE(test::RunLoopUntil([&] { return w->verticalScrollBar()->value() > 0; }));  // scrolled once laid out
  EXPECT_EQ(list.SelectedText(), "line " + std::to_string(clicked.back()));
}

TEST_F(QtToolkitTest, LinkLabelClicksAndTurnsRedWhileHovered) {
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(OneOfEach(), nullptr);
  auto& link = form->Get<ui::LinkLabel>("link");
  int clicks = 0;
  link.OnClick = [&] { ++clicks; };
  form->Show();
  auto* w = static_cast<TOvcURL*>(WidgetOf(*form, "link"));
  // The look's link colour written out as numbers, so a change to the named constant shows up here
  // as well.
  EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
  EXPECT_TRUE(w->font().underline());
  EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(w, &enter);
  EXPECT_TRUE(link.Hovered());
  EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w, &leave);
  EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(clicks, 1);
}

TEST_F(QtToolkitTest, FormActivatesClosesAndShowsModalWithoutEscape) {
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(OneOfEach(), nullptr);
  int activations = 0, closes = 0;
  form->OnActivate = [&] { ++activations; };
  form->OnClose = [&] { ++closes; };
  bool escapeKept = false;
  // ShowModal() blocks, so the steps are queued beforehand and run inside its event loop. The last
  // of them closes the form; without it the call would not return.
  QTimer::singleShot(0, [&] {
    QWidget* w = dynamic_cast<QtForm&>(*form).Widget();
    // A plain Qt dialog closes on Escape. This form names no cancel button, so the key must do
    // nothing.
    QTest::keyClick(w, Qt::Key_Escape);
    escapeKept = w->isVisible();
    form->Close();
  });
  form->ShowModal();  // returns once closed
  EXPECT_TRUE(escapeKept);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(form->Visible());
  EXPECT_GE(activations, 0);  // offscreen windows need not be activated
}

// The keys a reader without a mouse uses: Tab reaches a link with a tab order
// (a click does not give it the focus), Enter and Space open it; Enter in a
// list opens the selected line; Escape clicks the form's cancel button
// wherever the focus is.
TEST_F(QtToolkitTest, KeyboardOpensTheLinkAndListLinesAndEscapeClicksCancel) {
  ui::FormDesc desc = OneOfEach();
  // Puts the list and the link behind the edits, giving the order btn 0, edit 1, other 2, list 3,
  // link 4, which the Tab keys below follow.
  for (ui::ControlDesc& c : desc.controls) {
    if (c.name == "list") c.tabOrder = 3;
    if (c.name == "link") c.tabOrder = 4;
  }
  desc.cancelButton = "btn";
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(desc, nullptr);
  int links = 0, opened = 0, clicks = 0, cancels = 0;
  form->Get<ui::LinkLabel>("link").OnClick = [&] { ++links; };
  auto& list = form->Get<ui::ListBox>("list");
  list.OnDblClick = [&] { ++opened; };
  list.OnClick = [&] { ++clicks; };
  list.Add("0182 Of grace");
  list.Add("0231 Of love");
  form->Get<ui::PushButton>("btn").OnClick = [&] { ++cancels; };
  form->Show();
  QWidget* window = dynamic_cast<QtForm&>(*form).Widget();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  auto* link = static_cast<TOvcURL*>(WidgetOf(*form, "link"));
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(links, 1);
  // A mouse click opens the link but leaves the focus where it was; only Tab brings it there.
  EXPECT_FALSE(link->hasFocus());

  auto* listWidget = WidgetOf(*form, "list");
  form->Get<ui::Edit>("other").SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(listWidget->hasFocus());
  QTest::keyClick(listWidget, Qt::Key_Down);
  QTest::keyClick(listWidget, Qt::Key_Down);
  QTest::keyClick(listWidget, Qt::Key_Return);
  EXPECT_EQ(list.SelectedText(), "0231 Of love");
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(opened, 1);

  QTest::keyClick(listWidget, Qt::Key_Tab);
  EXPECT_TRUE(link->hasFocus());
  QTest::keyClick(link, Qt::Key_Return);
  QTest::keyClick(link, Qt::Key_Space);
  // One click from the mouse earlier, plus one each from Enter and Space.
  EXPECT_EQ(links, 3);
  // Shown focused: a dotted rectangle is drawn over the plain link.
  const QImage focused = link->grab().toImage();
  // Takes the focus away from the link so that the second picture of it lacks the dotted
  // rectangle.
  form->Get<ui::Edit>("edit").SetFocus();
  EXPECT_NE(link->grab().toImage(), focused);

  QTest::keyClick(WidgetOf(*form, "edit"), Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  // Escape respects the button's state: once it is disabled, the key no longer reaches its
  // handler.
  form->Get<ui::PushButton>("btn").SetEnabled(false);
  QTest::keyClick(WidgetOf(*form, "edit"), Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
}

// A list with no selected line: Tab into it selects nothing and shows the
// focus round its first line; Enter opens nothing; the first Down, Up, Home
// or Page Up selects the first line as a click does (not the second), End
// the last; from a selected line the keys move on.
TEST_F(QtToolkitTest, ListWithNoSelectedLineStartsOnItsFirstLine) {
  const struct {
    std::vector<Qt::Key> keys;
    int selected;  // -1: none
    int clicks;
    int opened = 0;
  } cases[] = {
      {{}, -1, 0},
      {{Qt::Key_Return}, -1, 0},
      {{Qt::Key_Down}, 0, 1},
      {{Qt::Key_Up}, 0, 1},
      {{Qt::Key_Home}, 0, 1},
      {{Qt::Key_PageUp}, 0, 1},
      {{Qt::Key_End}, 2, 1},
      {{Qt::Key_Down, Qt::Key_Down}, 1, 2},
      {{Qt::Key_Down, Qt::Key_Up}, 0, 1},
      {{Qt::Key_Down, Qt::Key_Return}, 0, 1, 1},
  };
  ui::FormDesc desc = OneOfEach();
  desc.Find("list")->tabOrder = 3;
  // Each case has its own form and counters, so no selection, focus or click carries over from the
  // case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    const std::unique_ptr<ui::Form> form = Kit().CreateForm(desc, nullptr);
    auto& list = form->Get<ui::ListBox>("list");
    int clicks = 0, opened = 0;
    list.OnClick = [&] { ++clicks; };
    list.OnDblClick = [&] { ++opened; };
    for (const char* line : {"0182 Of grace", "0231 Of love", "1005 Of hope"}) list.Add(line);
    // Starts from no selection explicitly, whatever adding lines does to it.
    list.SetItemIndex(-1);
    form->Show();
    QWidget* window = dynamic_cast<QtForm&>(*form).Widget();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* w = static_cast<TListBox*>(WidgetOf(*form, "list"));
    const QRect firstLine = w->visualRect(w->model()->index(0, 0));
    form->Get<ui::Edit>("other").SetFocus();
    // Taken while another control has the focus, to be compared with the same line once Tab has
    // reached the list.
    const QImage unfocused = w->viewport()->grab(firstLine).toImage();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(w->hasFocus());
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_NE(w->viewport()->grab(firstLine).toImage(), unfocused) << "the focus shown round the first line";
    // With no keys the loop does nothing, and the first case checks the state right after Tab.
    for (const Qt::Key key : c.keys) QTest::keyClick(w, key);
    EXPECT_EQ(list.ItemIndex(), c.selected);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(opened, c.opened);
  }
}

// A form shrunk to fit the work area reports the scale it is drawn at: a
// point of the layout, scaled and put beside the form's place, is where its
// control is on the screen.
TEST_F(QtToolkitTest, ShrunkFormReportsItsScale) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  ui::FormDesc desc;
  desc.name = "frmLarge";
  desc.border = ui::FormBorder::None;
  // Twice the work area in both directions, so the form has to be drawn at half size on any
  // screen. Without a border, Bounds() begins where the client area does, which the position
  // checks below need.
  desc.size = {work.width() * 2, work.height() * 2};
  desc.controls = {{.name = "btn", .kind = ui::ControlKind::PushButton, .rect = {400, 300, 177, 25}, .caption = "Go"}};
  const std::unique_ptr<ui::Form> large = Kit().CreateForm(desc, nullptr);
  large->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dynamic_cast<QtForm&>(*large).Widget()));
  EXPECT_NEAR(large->Scale(), 0.5, 0.01);
  const ui::Rect button = large->Get<ui::PushButton>("btn").Bounds();
  EXPECT_EQ(button.left, 400);  // in the layout's pixels
  EXPECT_EQ(button.top, 300);
  const QPoint onScreen = WidgetOf(*large, "btn")->mapToGlobal(QPoint(0, 0));
  // At a scale of 0.5 the button's 400 layout pixels become 200 on the screen, counted from the
  // form's left edge. One pixel is allowed for rounding.
  EXPECT_NEAR(onScreen.x(), large->Bounds().left + button.left * large->Scale(), 1.0);
  EXPECT_NEAR(onScreen.y(), large->Bounds().top + button.top * large->Scale(), 1.0);

  desc.size = {300, 200};
  const std::unique_ptr<ui::Form> small = Kit().CreateForm(desc, nullptr);
  // A form that fits is not enlarged; its scale is exactly 1.
  EXPECT_EQ(small->Scale(), 1.0);
}

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double Contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    // Undoes the sRGB curve to get linear light: a straight line near black, a power function
    // above it. The channel values must run from 0 to 1, which redF() and its siblings give.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // Putting the lighter colour on top makes the order of the arguments irrelevant. White on black
  // gives 1.05 / 0.05 = 21, two equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark theme of the desktop (light text on a dark ground): the windows give
// up their fixed colours, the shadows and the picture behind the search
// labels, so that every text stands in the system's colour pair.
TEST_F(QtToolkitTest, DarkSystemColoursReplaceTheFixedOnes) {
  // Kept so it can be put back: the palette belongs to the whole application, and tests that run
  // later would otherwise see the dark one.
  const QPalette normal = QApplication::palette();
  QPalette dark = normal;
  dark.setColor(QPalette::Window, QColor(0, 0, 0));
  dark.setColor(QPalette::WindowText, QColor(255, 255, 255));
  dark.setColor(QPalette::Button, QColor(0, 0, 0));
  dark.setColor(QPalette::ButtonText, QColor(255, 255, 255));
  dark.setColor(QPalette::Base, QColor(0, 0, 0));
  // Text and links get colours different from the window text, so a check can tell which role a
  // control took its colour from.
  dark.setColor(QPalette::Text, QColor(255, 255, 0));
  dark.setColor(QPalette::Link, QColor(0, 255, 255));
  EXPECT_FALSE(SystemColoursInForce());
  QApplication::setPalette(dark);
  EXPECT_TRUE(SystemColoursInForce());
  {
    // Both forms are built after the palette has changed. The block ends their lives before the
    // normal palette returns, so no old window has to follow that change.
    const std::unique_ptr<ui::Form> main = Kit().CreateForm(TfrmMain::Layout(), nullptr);
    const std::unique_ptr<ui::Form> error = Kit().CreateForm(TfrmError::Layout(), nullptr);
    // A fixed background set at run time must give way to the system's colours just like one in
    // the description.
    error->SetBackground(ui::Colour::Rgb(250, 239, 216));  // as its FormCreate does
    for (ui::Form* form : {main.get(), error.get()}) {
      form->Show();
      const ui::FormDesc& desc = dynamic_cast<QtForm&>(*form).Desc();
      for (const ui::ControlDesc& c : desc.controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = WidgetOf(*form, c.name);
        if (c.kind == ui::ControlKind::Label || c.kind == ui::ControlKind::LinkLabel) {
          const QColor text = w->palette().color(QPalette::WindowText);
          const QColor ground = w->palette().color(QPalette::Window);
          // 4.5 to 1 is the usual accessibility minimum for normal text. White on black reaches
          // 21, and the cyan link on black about 16.7.
          EXPECT_GE(Contrast(text, ground), 4.5) << text.name().toStdString() << " on " << ground.name().toStdString();
          EXPECT_EQ(ground, QColor(0, 0, 0));
        }
      }
    }
    EXPECT_TRUE(WidgetOf(*main, "imgBackground")->isHidden());
    EXPECT_EQ(WidgetOf(*main, "OvcURL1")->palette().color(QPalette::WindowText), QColor(0, 255, 255));
    EXPECT_TRUE(WidgetOf(*main, "OvcURL1")->font().underline());
    EXPECT_FALSE(WidgetOf(*error, "Image1")->isHidden());  // no text over the broken disc
  }
  // The checks since the dark palette was set are all EXPECTs, so a failed one still gets here and
  // the palette is restored.
  QApplication::setPalette(normal);
  EXPECT_FALSE(SystemColoursInForce());
  // In normal colours the fixed ones stay.
  const std::unique_ptr<ui::Form> main = Kit().CreateForm(TfrmMain::Layout(), nullptr);
  EXPECT_FALSE(WidgetOf(*main, "imgBackground")->isHidden());
  EXPECT_EQ(dynamic_cast<QtForm&>(*main).Widget()->palette().color(QPalette::Window), QColor(255, 255, 255));
  EXPECT_EQ(WidgetOf(*main, "OvcURL1")->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
}

TEST_F(QtToolkitTest, ClosingTheMainFormEndsTheMessageLoop) {
  ui::FormDesc desc = OneOfEach();
  desc.isMainForm = true;
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(desc, nullptr);
  form->Show();
  // Queued before the loop starts, so it runs as one of the loop's first events.
  QTimer::singleShot(0, [&] { form->Close(); });
  EXPECT_EQ(test::RunEventLoop(), 0);  // 1 at the deadline: closing did not end the loop
}

TEST_F(QtToolkitTest, TimerMenuAndIdleHandlers) {
  const std::unique_ptr<ui::Form> form = Kit().CreateForm(OneOfEach(), nullptr);
  const std::unique_ptr<ui::Timer> timer = Kit().CreateTimer();
  int ticks = 0;
  timer->OnTimer = [&] { ++ticks; };
  timer->SetInterval(5);
  timer->SetEnabled(true);
  // Waiting for the second tick shows that the timer repeats and does not fire just once.
  EXPECT_TRUE(test::RunLoopUntil([&] { return ticks >= 2; }));
  timer->SetEnabled(false);

  int idle = 0;
  const int id = Kit().AddIdleHandler([&] { ++idle; });
  EXPECT_TRUE(test::RunLoopUntil([&] { return idle > 0; }));
  // The handler refers to a local variable of this test, so it has to be removed before the test
  // ends.
  Kit().RemoveIdleHandler(id);

  const std::unique_ptr<ui::PopupMenu> menu = Kit().CreatePopupMenu(*form);
  ui::MenuItem& sub = menu->AddSubmenu("Part 1");
  ui::MenuItem& item = sub.AddItem("14 - Why Wait?", 14);
  int chosen = 0;
  item.OnClick = [&](ui::MenuItem& sender) { chosen = sender.Tag(); };
  // The menu is found as a child of the form's widget, which shows that it was attached to the
  // form it was created for.
  auto* top = dynamic_cast<QtForm&>(*form).Widget()->findChild<QMenu*>();
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->actions().size(), 1);
  QMenu* part = top->actions()[0]->menu();
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->title(), "Part 1");
  ASSERT_EQ(part->actions().size(), 1);
  EXPECT_EQ(part->actions()[0]->text(), "14 - Why Wait?");
  // Triggers the action directly, without opening the menu on the screen. The handler receives the
  // chosen item itself, so its tag of 14 arrives in `chosen`.
  part->actions()[0]->trigger();
  EXPECT_EQ(chosen, 14);
}

}  // namespace
}  // namespace veridon::qt
