#include "platform/qt/qt_toolkit.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/jpeg.h"
#include "platform/qt/qt_accessible.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_widgets.h"
#include "platform/ui/actions.h"

// The main window's background picture is compiled into the library; a
// reference from here keeps the linker from dropping it. Must stand outside
// any namespace.
static void InitialiseAutorunMainResources() { Q_INIT_RESOURCE(autorun_main); }

namespace veridon::qt {
namespace {

using ui::ControlDesc;
using ui::ControlKind;

ui::Rect FromQt(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// A length of the layout at a window's scale (1: as laid out, below 1: a
// window shrunk to fit the screen's work area), and back.
int Scaled(int length, double scale) {
  return scale == 1.0 ? length : static_cast<int>(std::lround(length * scale));
}
int Unscaled(int length, double scale) {
  return scale == 1.0 ? length : static_cast<int>(std::lround(length / scale));
}
QRect ToQt(const ui::Rect& r, double scale) {
  return {Scaled(r.left, scale), Scaled(r.top, scale), Scaled(r.width, scale), Scaled(r.height, scale)};
}
ui::Rect FromQt(const QRect& r, double scale) {
  return {Unscaled(r.x(), scale), Unscaled(r.y(), scale), Unscaled(r.width(), scale), Unscaled(r.height(), scale)};
}

// A caption from the system's texts: its line break (line feed, carriage
// return, as in the message table) becomes Qt's line feed.
QString CaptionText(const std::string& ansi) {
  QString text = AnsiToQString(ansi);
  text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return text;
}

// An explicit RGB value wins over a system colour. System colours come from the given palette,
// except the scroll bar's, which Qt keeps per widget class. None gives an invalid QColor.
QColor ColourOf(const ui::Colour& c, const QPalette& palette) {
  if (c.rgb) return QColor(c.r, c.g, c.b);
  switch (c.system) {
    case ui::SystemColour::ButtonFace: return palette.color(QPalette::Button);
    case ui::SystemColour::Window: return palette.color(QPalette::Base);
    case ui::SystemColour::ScrollBar: return QApplication::palette("QScrollBar").color(QPalette::Button);
    case ui::SystemColour::WindowText: return palette.color(QPalette::WindowText);
    case ui::SystemColour::None: break;
  }
  return {};
}

// Whether a colour of the description is drawn: a set one, unless it is a
// fixed colour and the system's colours are dark (they are drawn instead).
bool Applies(const ui::Colour& c) { return c.IsSet() && !(c.rgb && SystemColoursInForce()); }

QFont FontOf(const ui::Font& font, const QFont& base, double scale) {
  QFont f = base;
  if (!font.family.empty()) f.setFamily(QString::fromStdString(font.family));
  if (font.pixels > 0) f.setPixelSize(std::max(1, Scaled(font.pixels, scale)));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  return f;
}

// True when the focus moved because a window or a popup took it or gave it back, not because the
// user went to another control of the same window.
bool IsWindowSwitch(const QFocusEvent& event) {
  return event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason;
}

QImage DecodeBackground() {
  InitialiseAutorunMainResources();
  // QResource, not QFile: this runs on another thread before the application
  // exists, and Qt would take the first thread that creates a QObject (a
  // QFile is one) for its main thread.
  const QResource resource(QStringLiteral(":/autorun_main/background.jpg"));
  if (!resource.isValid()) return {};
  const QByteArray data = resource.uncompressedData();
  RgbPicture picture;
  if (!DecodeJpegRgb(std::string_view(data.constData(), static_cast<std::size_t>(data.size())), picture)) return {};
  // In the pixel format of the screen's pixmaps, so that turning it into the
  // window's pixmap (on the main thread) needs no conversion.
  QImage image(static_cast<int>(picture.width), static_cast<int>(picture.height), QImage::Format_RGB32);
  if (image.isNull()) return {};
  const std::uint8_t* rgb = picture.pixels.data();
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    for (std::uint32_t x = 0; x < picture.width; ++x, rgb += 3) row[x] = qRgb(rgb[0], rgb[1], rgb[2]);
  }
  return image;
}

// The picture decoded ahead (ClaimBackgroundPicture): claimed until the
// decoding thread delivers it, then handed to the one control that takes it.
struct BackgroundAhead {
  // Guards claimed and image.
  std::mutex mutex;
  std::condition_variable delivered;
  // Set by the claim and cleared when a control takes the picture. While it is set,
  // BackgroundPicture waits instead of decoding for itself.
  bool claimed = false;
  // Empty until delivery. A failed decoding is delivered too, as a null image, so that the waiting
  // thread still wakes.
  std::optional<QImage> image;
};

// Constructed on first use by whichever thread comes first; the language makes any other thread
// wait until that is done.
BackgroundAhead& Ahead() {
  static BackgroundAhead ahead;
  return ahead;
}

// Takes the claimed picture, waiting for it if need be, or decodes it on the spot when there is no
// claim. Taking it ends the claim, so a second background control decodes its own copy.
QImage BackgroundPicture() {
  BackgroundAhead& ahead = Ahead();
  {
    std::unique_lock<std::mutex> lock(ahead.mutex);
    if (ahead.claimed) {
      // The condition looks at the image itself, so a picture delivered before the wait begins is
      // found at once and no notification can be missed.
      ahead.delivered.wait(lock, [&] { return ahead.image.has_value(); });
      ahead.claimed = false;
      QImage image = std::move(*ahead.image);
      // An optional that has been moved from still counts as holding a value. Without the reset,
      // the wait after a new claim would end at once with whatever the move left behind.
      ahead.image.reset();
      return image;
    }
  }
  return DecodeBackground();
}

// The scale of the window a control lies on (Scaled).
struct ScaledControl {
  double scale = 1.0;
};

// What every control has, over its widget W. Its rectangle is in the
// layout's pixels whatever the window's scale.
template <class Base, class W>
class QtControl : public Base, public ScaledControl {
 public:
  QtControl(const ControlDesc& desc, W* widget) : Base(desc.name, desc.kind), w_(widget) {}
  ui::Rect Bounds() const override { return FromQt(w_->geometry(), scale); }
  void SetBounds(const ui::Rect& bounds) override { w_->setGeometry(ToQt(bounds, scale)); }
  bool Visible() const override { return !w_->isHidden(); }
  void SetVisible(bool visible) override { w_->setVisible(visible); }
  bool Enabled() const override { return w_->isEnabled(); }
  void SetEnabled(bool enabled) override { w_->setEnabled(enabled); }
  void SetFocus() override { w_->setFocus(Qt::OtherFocusReason); }
  bool Focused() const override { return w_->window()->focusWidget() == w_; }
  W* Widget() const { return w_; }

 protected:
  // Belongs to its Qt parent and is not deleted by the wrapper, so the wrapper must not be used
  // once the window is gone.
  W* w_;
};

class QtPanel : public QtControl<ui::Panel, QFrame> {
 public:
  using QtControl::QtControl;
};

class QtLabel : public QtControl<ui::Label, QLabel> {
 public:
  // A described width of 0 marks a label that takes its size from its text. With any other width
  // the described box stays and the text has to fit it.
  QtLabel(const ControlDesc& desc, QLabel* widget) : QtControl(desc, widget), autoSize_(desc.rect.width == 0) {}
  std::string Caption() const override { return QStringToAnsi(w_->text()); }
  void SetCaption(const std::string& text) override { Set(CaptionText(text)); }
  void SetWideCaption(const std::u16string& text) override { Set(QString::fromStdU16String(text)); }
  void Repaint() override { w_->repaint(); }

 private:
  void Set(const QString& text) {
    w_->setText(text);
    if (autoSize_) w_->adjustSize();
  }
  bool autoSize_;
};

class QtPictureLabel : public QtControl<ui::Label, TOvcPictureLabel> {
 public:
  using QtControl::QtControl;
  std::string Caption() const override { return QStringToAnsi(w_->text()); }
  void SetCaption(const std::string& text) override { w_->setText(CaptionText(text)); }
  void SetWideCaption(const std::u16string& text) override { w_->setText(QString::fromStdU16String(text)); }
  void Repaint() override { w_->repaint(); }
};

class QtLinkLabel : public QtControl<ui::LinkLabel, TOvcURL> {
 public:
  QtLinkLabel(const ControlDesc& desc, TOvcURL* widget) : QtControl(desc, widget) {
    // OnClick is looked at when the click comes, not here, so the handler may be set, changed or
    // removed after the control has been built.
    QObject::connect(w_, &TOvcURL::clicked, w_, [this] {
      if (OnClick) ui::RunHandler(OnClick);
    });
  }
  std::string Caption() const override { return QStringToAnsi(w_->text()); }
  void SetCaption(const std::string& text) override {
    w_->setText(CaptionText(text));
    // A link label is refitted at every change of text, whatever width was described.
    w_->adjustSize();
  }
  void SetWideCaption(const std::u16string& text) override {
    w_->setText(QString::fromStdU16String(text));
    w_->adjustSize();
  }
  void Repaint() override { w_->repaint(); }
  bool Hovered() const override { return w_->Hovered(); }
};

class QtPushButton : public QtControl<ui::PushButton, TSeamButton> {
 public:
  QtPushButton(const ControlDesc& desc, TSeamButton* widget) : QtControl(desc, widget) {
    QObject::connect(w_, &QPushButton::clicked, w_, [this] {
      if (OnClick) ui::RunHandler(OnClick);
    });
  }
  std::string Caption() const override { return QStringToAnsi(w_->text()); }
  void SetCaption(const std::string& text) override { w_->setText(CaptionText(text)); }
};

// The search fields' events come from an event filter on the line edit, so
// that every event still reaches the field unchanged.
class QtEdit : public QtControl<ui::Edit, QLineEdit>, public QObject {
 public:
  QtEdit(const ControlDesc& desc, QLineEdit* widget) : QtControl(desc, widget) { w_->installEventFilter(this); }
  // Taken off before the base parts are destroyed, so that no event of the field, which is still
  // alive, reaches a half-destroyed wrapper.
  ~QtEdit() override {
    if (w_ != nullptr) w_->removeEventFilter(this);
  }
  std::string Text() const override { return QStringToAnsi(w_->text()); }
  void SetText(const std::string& text) override { w_->setText(AnsiToQString(text)); }
  std::u16string WideText() const override { return w_->text().toStdU16String(); }
  void SelectAll() override { w_->selectAll(); }
  // Qt gives -1 as the start when nothing is selected, so the caret stands in for it: a caret
  // after the third character gives start 3 and length 0.
  int SelStart() const override { return w_->hasSelectedText() ? w_->selectionStart() : w_->cursorPosition(); }
  int SelLength() const override { return w_->hasSelectedText() ? w_->selectionLength() : 0; }

 protected:
  // A filter sees an event before the field does, so at a key press the text does not yet hold the
  // new character. Returning true would swallow the event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != w_) return false;
    switch (event->type()) {
      // Another window taking the focus (a message box, a menu) does not make
      // the field leave: it is still the window's focused control, and
      // getting the focus back is no entering.
      case QEvent::FocusIn:
        // The window's first activation can give the field its focus with a window-switch reason;
        // entered_ is still false then, so OnEnter runs. After switching to another window and
        // back, entered_ is still true and OnEnter stays quiet.
        if (!IsWindowSwitch(*static_cast<QFocusEvent*>(event)) || !entered_) {
          entered_ = true;
          if (OnEnter) ui::RunHandler(OnEnter);
        }
        break;
      case QEvent::FocusOut:
        if (!IsWindowSwitch(*static_cast<QFocusEvent*>(event))) {
          entered_ = false;
          if (OnExit) ui::RunHandler(OnExit);
        }
        break;
      case QEvent::MouseButtonRelease:
        // The line edit has already placed the caret on the press; the event
        // now lets a selection survive the click.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && OnClick) ui::RunHandler(OnClick);
        break;
      case QEvent::KeyPress: {
        if (!OnKeyPress) break;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and the keypad's Enter are both reported as character 13, whatever text Qt
        // attaches to them.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
          ui::RunHandler([this] { OnKeyPress(13); });
        } else if (key->text().size() == 1) {
          // Keys without text, such as the arrows, do not get this far, and a character that does
          // not convert to exactly one byte is not reported. An é becomes the single byte 0xE9.
          const std::string ansi = QStringToAnsi(key->text());
          if (ansi.size() == 1) ui::RunHandler([this, c = ansi[0]] { OnKeyPress(c); });
        }
        break;
      }
      default: break;
    }
    return false;
  }

 private:
  // True from OnEnter until the focus goes to another control; a switch of windows leaves it as it
  // is.
  bool entered_ = false;
};

class QtMemo : public QtControl<ui::Memo, QPlainTextEdit> {
 public:
  using QtControl::QtControl;
  std::string Text() const override { return QStringToAnsi(w_->toPlainText()); }
  void Clear() override { w_->clear(); }
  void SetText(const std::string& text) override { w_->setPlainText(AnsiToQString(text)); }
  void ScrollToTop() override { w_->verticalScrollBar()->setValue(0); }
};

class QtListBox : public QtControl<ui::ListBox, TListBox> {
 public:
  QtListBox(const ControlDesc& desc, TListBox* widget) : QtControl(desc, widget) {
    QObject::connect(w_, &TListBox::itemSelectionChanged, w_, [this] {
      if (w_->ItemIndex() >= 0 && OnClick) ui::RunHandler(OnClick);
    });
    // A double-click and Enter on the selected line both open it.
    auto open = [this] {
      if (OnDblClick) ui::RunHandler(OnDblClick);
    };
    QObject::connect(w_, &QAbstractItemView::doubleClicked, w_, open);
    QObject::connect(w_, &TListBox::enterPressed, w_, open);
  }
  void Clear() override {
    const QSignalBlocker quiet(w_);
    w_->Clear();
  }
  void Add(const std::string& line) override {
    const QSignalBlocker quiet(w_);
    w_->AddLine(line);
  }
  int Count() const override { return w_->Count(); }
  std::string Item(int index) const override { return w_->Line(index); }
  int ItemIndex() const override { return w_->ItemIndex(); }
  void SetItemIndex(int index) override {
    const QSignalBlocker quiet(w_);
    w_->SetItemIndex(index);
  }
};

// Calls `draw` once, when the widget it watches is first shown.
class DrawWhenShown : public QObject {
 public:
  // Made a child of the widget, so that it goes with the widget if that is never shown.
  DrawWhenShown(QWidget* widget, std::function<void()> draw) : QObject(widget), draw_(std::move(draw)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      // Removed first, so that a later Show cannot draw a second time.
      watched->removeEventFilter(this);
      // Moved into a local, so that the function being run does not depend on this object any
      // more.
      const std::function<void()> draw = std::move(draw_);
      // Deleted later, from the event loop, because this object's own filter is still running.
      deleteLater();
      draw();
    }
    return false;
  }

 private:
  std::function<void()> draw_;
};

class QtPicture : public QtControl<ui::Picture, QLabel> {
 public:
  QtPicture(const ControlDesc& desc, QLabel* widget, double windowScale) : QtControl(desc, widget) {
    scale = windowScale;
    SetPicture(desc.picture);
  }
  ~QtPicture() override { delete drawWhenShown_.data(); }
  QtPicture(const QtPicture&) = delete;
  QtPicture& operator=(const QtPicture&) = delete;
  ui::PictureId Shown() const override { return shown_; }
  void SetPicture(ui::PictureId picture) override {
    shown_ = picture;
    if (picture == ui::PictureId::Background) {
      w_->setPixmap(AtScale(QPixmap::fromImage(BackgroundPicture())));
    } else if (picture == ui::PictureId::None || w_->isVisible()) {
      w_->setPixmap(AtScale(DrawPicture(static_cast<int>(picture))));
    } else if (!drawWhenShown_) {
      // The drawn pictures belong to the defective-CD window, which most
      // runs never show: painted when their window first appears.
      drawWhenShown_ = new DrawWhenShown(w_, [this] {
        drawWhenShown_ = nullptr;
        w_->setPixmap(AtScale(DrawPicture(static_cast<int>(shown_))));
      });
    }
  }

 private:
  QPixmap AtScale(const QPixmap& picture) const {
    if (scale == 1.0 || picture.isNull()) return picture;
    return picture.scaled(Scaled(picture.width(), scale), Scaled(picture.height(), scale), Qt::IgnoreAspectRatio,
                          Qt::SmoothTransformation);
  }
  ui::PictureId shown_ = ui::PictureId::None;
  QPointer<DrawWhenShown> drawWhenShown_;
};

class QtMeter : public QtControl<ui::Meter, TOvcMeter> {
 public:
  using QtControl::QtControl;
  int Value() const override { return w_->Value(); }
  void SetValue(int value) override { w_->SetValue(value); }
  void Repaint() override { w_->repaint(); }
};

// Builds one control's widget on parent and returns the control.
std::unique_ptr<ui::Control> MakeControl(const ControlDesc& c, QWidget* parent, const QFont& formFont,
                                         double scale, QWidget*& widget) {
  const QFont font = FontOf(c.font, formFont, scale);
  auto place = [&](QWidget* w) {
    w->setObjectName(QString::fromStdString(c.name));
    if (!c.accessibleName.empty()) w->setAccessibleName(CaptionText(c.accessibleName));
    if (!c.accessibleDescription.empty()) w->setAccessibleDescription(CaptionText(c.accessibleDescription));
    w->setFont(font);
    w->setGeometry(ToQt(c.rect, scale));
    const bool colour = Applies(c.colour), background = Applies(c.background);
    if (colour || background) {
      QPalette colours = w->palette();
      if (colour) colours.setColor(QPalette::WindowText, ColourOf(c.colour, colours));
      if (background) {
        colours.setColor(QPalette::Base, ColourOf(c.background, colours));
        colours.setColor(QPalette::Window, ColourOf(c.background, colours));
      }
      w->setPalette(colours);
    }
    if (!c.visible) w->setVisible(false);
    widget = w;
  };
  switch (c.kind) {
    case ControlKind::Panel: {
      auto* w = new TPanel(parent);
      if (c.border) {
        w->setFrameStyle(QFrame::Box | QFrame::Plain);
        w->setLineWidth(1);
      }
      w->setAutoFillBackground(true);
      place(w);
      return std::make_unique<QtPanel>(c, w);
    }
    case ControlKind::Label: {
      auto* w = new QLabel(parent);
      w->setTextFormat(Qt::PlainText);
      if (c.wordWrap) w->setWordWrap(true);
      w->setAlignment((c.alignment == ui::Alignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
      place(w);
      auto label = std::make_unique<QtLabel>(c, w);
      label->SetCaption(c.caption);
      return label;
    }
    case ControlKind::PictureLabel: {
      auto* w = new TOvcPictureLabel(parent);
      place(w);
      w->setFont(font);  // resizes it to the text
      auto label = std::make_unique<QtPictureLabel>(c, w);
      label->SetCaption(c.caption);
      return label;
    }
    case ControlKind::LinkLabel: {
      auto* w = new TOvcURL(parent);
      QFont underlined = font;
      underlined.setUnderline(true);
      place(w);
      w->setFont(underlined);
      if (c.tabOrder >= 0) w->SetTabStop();
      auto label = std::make_unique<QtLinkLabel>(c, w);
      label->SetCaption(c.caption);
      return label;
    }
    case ControlKind::Picture: {
      auto* w = new QLabel(parent);
      // Drawn unscaled from its top-left corner; the box clips the rest.
      w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      w->setScaledContents(false);
      place(w);
      return std::make_unique<QtPicture>(c, w, scale);
    }
    case ControlKind::PushButton: {
      auto* w = new TSeamButton(parent);
      if (c.glyph >= 0) w->setIcon(GlyphIcon(c.glyph));
      w->setIconSize(QSize(Scaled(16, scale), Scaled(16, scale)));
      w->setText(CaptionText(c.caption));
      place(w);
      return std::make_unique<QtPushButton>(c, w);
    }
    case ControlKind::Edit: {
      auto* w = new QLineEdit(AnsiToQString(c.caption), parent);
      w->setCursorPosition(0);  // a field without the focus shows its text from the start
      place(w);
      return std::make_unique<QtEdit>(c, w);
    }
    case ControlKind::Memo: {
      auto* w = new QPlainTextEdit(parent);
      w->setReadOnly(true);
      w->setTabChangesFocus(true);  // a tab stop that Tab leaves again
      w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      place(w);
      return std::make_unique<QtMemo>(c, w);
    }
    case ControlKind::ListBox: {
      auto* w = new TListBox(Scaled(c.itemHeight, scale), parent);
      place(w);
      return std::make_unique<QtListBox>(c, w);
    }
    case ControlKind::Meter: {
      auto* w = new TOvcMeter(parent);
      place(w);
      return std::make_unique<QtMeter>(c, w);
    }
  }
  throw std::logic_error("unknown control kind");
}

// The hints listed are the complete set: once one of them is named, Qt no longer adds its default
// title bar buttons. None of these windows therefore asks for a minimise or maximise button.
Qt::WindowFlags FlagsOf(const ui::FormDesc& desc) {
  Qt::WindowFlags flags;
  switch (desc.border) {
    case ui::FormBorder::None: flags = Qt::Window | Qt::FramelessWindowHint; break;
    case ui::FormBorder::Sizeable:
      flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      break;
    case ui::FormBorder::Dialog:
      flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
              Qt::WindowCloseButtonHint;
      break;
    case ui::FormBorder::ToolWindow:
      flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
      break;
  }
  if (desc.stayOnTop) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

// A timer of the main thread.
class QtTimer : public ui::Timer {
 public:
  QtTimer() {
    // The timer keeps firing at its interval until it is stopped.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      if (OnTimer) ui::RunHandler(OnTimer);
    });
  }
  int Interval() const override { return timer_.interval(); }
  void SetInterval(int milliseconds) override { timer_.setInterval(milliseconds); }
  bool Enabled() const override { return timer_.isActive(); }
  void SetEnabled(bool enabled) override {
    if (enabled) {
      // On a timer that is already running this starts the interval afresh.
      timer_.start();
    } else {
      timer_.stop();
    }
  }

 private:
  QTimer timer_;
};

// A menu item: a command (a QAction) or a submenu (a QMenu).
class QtMenuItem : public ui::PopupMenu {
 public:
  // A submenu or the top level, on menu.
  QtMenuItem(QMenu* menu, std::string caption) : menu_(menu), caption_(std::move(caption)) {}
  // A command.
  QtMenuItem(QAction* action, std::string caption, int tag)
      : caption_(std::move(caption)), tag_(tag) {
    // The handler is given the item itself, so one function can serve several commands and tell
    // them apart by Tag.
    QObject::connect(action, &QAction::triggered, action, [this] {
      if (OnClick) ui::RunHandler([this] { OnClick(*this); });
    });
  }
  // Deletes the menu only after Own was called. Otherwise its parent, the window or the menu above
  // it, deletes it. The QPointer turns null if the menu has gone already.
  ~QtMenuItem() override {
    if (owned_ && menu_) delete menu_.data();
  }
  void Own() { owned_ = true; }

  std::string Caption() const override { return caption_; }
  int Tag() const override { return tag_; }
  int Count() const override { return static_cast<int>(items_.size()); }
  // An index out of range raises std::out_of_range.
  ui::MenuItem& Item(int index) override { return *items_.at(static_cast<std::size_t>(index)); }
  // For the top level and submenus only: a command has no menu to add to.
  ui::MenuItem& AddItem(const std::string& caption, int tag) override {
    auto* action = new QAction(CaptionText(caption), menu_);
    action->setData(tag);
    menu_->addAction(action);
    items_.push_back(std::make_unique<QtMenuItem>(action, caption, tag));
    return *items_.back();
  }
  ui::MenuItem& AddSubmenu(const std::string& caption) override {
    QMenu* sub = menu_->addMenu(CaptionText(caption));
    items_.push_back(std::make_unique<QtMenuItem>(sub, caption));
    return *items_.back();
  }
  // Returns at once, while the menu is still open; the choice arrives later through the action's
  // triggered signal.
  void Popup(ui::Point screen) override {
    if (menu_) menu_->popup(QPoint(screen.x, screen.y));
  }
  QMenu* Menu() const { return menu_; }

 private:
  QPointer<QMenu> menu_;  // none for a command
  std::string caption_;
  int tag_ = 0;
  bool owned_ = false;
  // Held by pointer, so that the references handed out by AddItem and AddSubmenu stay good when
  // the vector grows.
  std::vector<std::unique_ptr<QtMenuItem>> items_;
};

}  // namespace

// ---------------------------------------------------------------- FormWidget

FormWidget::FormWidget(QtForm& form, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), form_(form) {}

ui::FormRole FormWidget::Role() const { return form_.Desc().role; }

QString FormWidget::Description() const { return CaptionText(form_.Desc().description); }

bool FormWidget::event(QEvent* event) {
  // Sent at every activation, also on coming back from another window, so an OnActivate handler
  // has to bear being run repeatedly.
  if (event->type() == QEvent::WindowActivate) form_.Activated();
  const bool handled = QWidget::event(event);
  // The window system gives a window its frame only once it is on screen;
  // the window is then placed (and sized) once more, its frame included.
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::WindowActivate) {
    form_.FrameMayBeKnown();
  }
  return handled;
}

// The title bar's close button and QtForm::Close both arrive here, so OnClose runs either way. An
// accepted close only hides the window; the form object lives on.
void FormWidget::closeEvent(QCloseEvent* event) {
  if (form_.Closing()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// Comes with every showing; FirstShown itself ignores the later ones.
void FormWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  form_.FirstShown();
}

// -------------------------------------------------------------------- QtForm

QtForm::QtForm(const ui::FormDesc& desc, ui::Form* owner) : desc_(desc) {
  QWidget* parent = nullptr;
  // Dialogs and sizeable windows become children of the owner's window, which keeps them in front
  // of it. Borderless and tool windows get no parent, nor does a form whose owner is not a QtForm.
  if (auto* ownerForm = dynamic_cast<QtForm*>(owner)) {
    if (desc.border == ui::FormBorder::Dialog || desc.border == ui::FormBorder::Sizeable) parent = ownerForm->Widget();
  }
  widget_ = new FormWidget(*this, parent, FlagsOf(desc));
  Build();
}

QtForm::~QtForm() {
  // The controls refer to their widgets: they go first.
  controls_.clear();
  delete widget_;
}

// 1 for a window that fits the primary screen's work area as laid out; else
// the scale that shrinks it, frame included, until it fits (a high scale on a
// small screen), so that nothing of it is cut off.
double QtForm::FitScale(const ui::FormDesc& desc) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 1.0;
  const QRect work = screen->availableGeometry();
  QSize outer(desc.size.width + 2 * desc.innerBorder, desc.size.height + 2 * desc.innerBorder);
  // The window system adds its frame later: room for a caption bar and borders.
  if (desc.border != ui::FormBorder::None && !desc.sizeIncludesFrame) outer += QSize(8, 32);
  if (outer.width() <= work.width() && outer.height() <= work.height()) return 1.0;
  return std::min(static_cast<double>(work.width()) / outer.width(), static_cast<double>(work.height()) / outer.height());
}

QSize QtForm::ScaledSize() const { return {Scaled(desc_.size.width, scale_), Scaled(desc_.size.height, scale_)}; }

void QtForm::Build() {
  widget_->setObjectName(QString::fromStdString(desc_.name));
  widget_->setAttribute(Qt::WA_QuitOnClose, false);
  if (desc_.showWithoutActivating) widget_->setAttribute(Qt::WA_ShowWithoutActivating);
  widget_->setWindowTitle(AnsiToQString(desc_.caption));
  if (desc_.icon >= 0) widget_->setWindowIcon(GlyphIcon(desc_.icon));
  scale_ = FitScale(desc_);
  const QFont formFont = FontOf(desc_.font, widget_->font(), scale_);
  widget_->setFont(formFont);
  const int inner = Scaled(desc_.innerBorder, scale_);
  const QSize outer = ScaledSize() + QSize(2 * inner, 2 * inner);
  if (desc_.border == ui::FormBorder::Sizeable) {
    widget_->resize(outer);
  } else {
    widget_->setFixedSize(outer);
  }
  SetBackground(desc_.background);
  if (desc_.opacity < 255) widget_->setWindowOpacity(desc_.opacity / 255.0);
  client_ = widget_;
  if (inner > 0) {
    client_ = new QWidget(widget_);
    client_->setGeometry(QRect(QPoint(inner, inner), ScaledSize()));
  }
  std::vector<std::pair<int, QWidget*>> tabStops;
  for (const ControlDesc& c : desc_.controls) {
    if (byName_.count(c.name) != 0) throw std::logic_error("form " + desc_.name + ": two controls named " + c.name);
    QWidget* parent = client_;
    if (!c.parent.empty()) {
      const auto it = widgets_.find(c.parent);
      if (it == widgets_.end()) throw std::logic_error("form " + desc_.name + ": no panel " + c.parent);
      parent = it->second;
    }
    QWidget* widget = nullptr;
    controls_.push_back(MakeControl(c, parent, formFont, scale_, widget));
    dynamic_cast<ScaledControl&>(*controls_.back()).scale = scale_;
    byName_[c.name] = controls_.back().get();
    widgets_[c.name] = widget;
    if (c.tabOrder >= 0) tabStops.emplace_back(c.tabOrder, widget);
  }
  if (SystemColoursInForce()) HidePicturesBehindText();
  // A label names the field beside it for a screen reader (its buddy).
  for (const ControlDesc& c : desc_.controls) {
    if (c.labelledBy.empty()) continue;
    auto* label = qobject_cast<QLabel*>(ControlWidget(c.labelledBy));
    if (label == nullptr) throw std::logic_error("form " + desc_.name + ": no label " + c.labelledBy);
    label->setBuddy(ControlWidget(c.name));
  }
  std::stable_sort(tabStops.begin(), tabStops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < tabStops.size(); ++i) QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);
  if (!desc_.cancelButton.empty()) {
    // Escape, wherever the focus is in the window, clicks the cancel button
    // as the mouse would (nothing while it is disabled or hidden).
    auto* cancel = qobject_cast<QPushButton*>(ControlWidget(desc_.cancelButton));
    if (cancel == nullptr) throw std::logic_error("form " + desc_.name + ": no button " + desc_.cancelButton);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), widget_);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, cancel, [cancel] {
      if (cancel->isVisible()) cancel->click();
    });
  }
  Place();
}

// In the system's colours a picture with text over it is left out: the text
// is drawn on the system's ground instead.
void QtForm::HidePicturesBehindText() {
  for (const ControlDesc& picture : desc_.controls) {
    if (picture.kind != ControlKind::Picture) continue;
    QWidget* shown = ControlWidget(picture.name);
    for (const ControlDesc& c : desc_.controls) {
      const bool text = c.kind == ControlKind::Label || c.kind == ControlKind::LinkLabel ||
                        c.kind == ControlKind::PictureLabel || c.kind == ControlKind::Edit;
      if (text && c.parent == picture.parent && ControlWidget(c.name)->geometry().intersects(shown->geometry())) {
        shown->hide();
        break;
      }
    }
  }
}

// Places the window where its description says, its frame included once the
// window system has given it one.
void QtForm::Place() {
  if (desc_.placement == ui::FormPlacement::Explicit) {
    widget_->move(desc_.position.x, desc_.position.y);
    return;
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = desc_.placement == ui::FormPlacement::CentreOfDesktop ? screen->virtualGeometry()
                                                                           : screen->geometry();
  QRect outer = widget_->frameGeometry();
  if (desc_.sizeIncludesFrame) outer.setSize(ScaledSize());
  outer.moveCenter(area.center());
  // Never outside the work area: a window that does not fit it was shrunk
  // (FitScale), and its frame is kept on the screen too.
  const QRect work = screen->availableGeometry();
  if (outer.right() > work.right()) outer.moveRight(work.right());
  if (outer.bottom() > work.bottom()) outer.moveBottom(work.bottom());
  if (outer.left() < work.left()) outer.moveLeft(work.left());
  if (outer.top() < work.top()) outer.moveTop(work.top());
  widget_->move(outer.topLeft());
}

void QtForm::FirstShown() {
  if (placed_) return;
  placed_ = true;
  FitFrame();
}

// Waits for the first event at which the window is on screen and has a frame, then fits it a
// single time. A window that the program has moved itself is left alone.
void QtForm::FrameMayBeKnown() {
  if (!placed_ || framed_ || movedByProgram_ || !widget_->isVisible()) return;
  const QSize frame = widget_->frameGeometry().size() - widget_->geometry().size();
  // The frame counts as known once it adds to both the width and the height.
  if (frame.isEmpty()) return;
  // Set before fitting: the resize and move in there cause events that lead back here, and those
  // calls must return at once.
  framed_ = true;
  FitFrame();
}

void QtForm::FitFrame() {
  if (desc_.sizeIncludesFrame) {
    // The outer size as described, whatever the frame adds here.
    const QSize frame = widget_->frameGeometry().size() - widget_->geometry().size();
    widget_->resize(ScaledSize() - frame);
  }
  if (!movedByProgram_) Place();
}

std::string QtForm::Caption() const { return QStringToAnsi(widget_->windowTitle()); }

void QtForm::SetCaption(const std::string& text) { widget_->setWindowTitle(CaptionText(text)); }

void QtForm::SetBackground(const ui::Colour& colour) {
  if (!Applies(colour)) return;
  if (colour.system == ui::SystemColour::ButtonFace) {
    widget_->setBackgroundRole(QPalette::Button);
  } else {
    QPalette colours = widget_->palette();
    colours.setColor(QPalette::Window, ColourOf(colour, colours));
    widget_->setPalette(colours);
  }
  widget_->setAutoFillBackground(true);
}

void QtForm::Show() {
  // A window that the reader has minimised comes back: shown means seen.
  if (widget_->isMinimized()) widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
  widget_->show();
  if (!desc_.showWithoutActivating) {
    widget_->raise();
    widget_->activateWindow();
  }
}

void QtForm::Hide() { widget_->hide(); }

bool QtForm::Visible() const { return widget_->isVisible(); }

void QtForm::ShowModal() {
  // Runs an event loop of its own, so the caller continues only after the form is closed, while
  // timers and events are still served. The program's other windows take no input meanwhile.
  QEventLoop loop;
  modalLoop_ = &loop;
  widget_->setWindowModality(Qt::ApplicationModal);
  widget_->show();
  widget_->raise();
  widget_->activateWindow();
  // A handler run during the showing may have closed the form already. Its quit had no effect, as
  // the loop was not running yet, so starting the loop now would wait for a close that is past.
  if (widget_->isVisible()) loop.exec(QEventLoop::DialogExec);
  // The loop is a local variable; a later Closing must not find a pointer to it.
  modalLoop_ = nullptr;
  // Needed when the loop ended without a close, for example because the application is exiting.
  widget_->hide();
  widget_->setWindowModality(Qt::NonModal);
}

void QtForm::Close() { widget_->close(); }

// Returns true in every case, so a handler cannot keep the window open. OnClose runs first, before
// a modal loop is told to end and ShowModal can return.
bool QtForm::Closing() {
  if (OnClose) ui::RunHandler(OnClose);
  if (modalLoop_ != nullptr) modalLoop_->quit();
  // Closing the main window ends the program, also while other windows are open.
  if (desc_.isMainForm) QCoreApplication::exit(0);
  return true;
}

void QtForm::Activated() {
  if (OnActivate) ui::RunHandler(OnActivate);
}

// Includes the window frame, whereas ClientSize leaves out both the frame and the inner border.
ui::Rect QtForm::Bounds() const { return FromQt(widget_->frameGeometry()); }

ui::Size QtForm::ClientSize() const { return {Unscaled(client_->width(), scale_), Unscaled(client_->height(), scale_)}; }

void QtForm::MoveTo(int left, int top) {
  // With both flags set, neither the first showing nor a frame that becomes known later puts the
  // window back to its described place.
  placed_ = true;
  movedByProgram_ = true;
  widget_->move(left, top);
}

// Gives null for an unknown name. The control stays the form's property and goes with it.
ui::Control* QtForm::FindControl(const std::string& name) {
  const auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

QWidget* QtForm::ControlWidget(const std::string& name) const {
  const auto it = widgets_.find(name);
  return it == widgets_.end() ? nullptr : it->second;
}

// Gives null for a form of another toolkit as well as for an unknown control name.
QWidget* WidgetOf(ui::Form& form, const std::string& control) {
  auto* qtForm = dynamic_cast<QtForm*>(&form);
  return qtForm == nullptr ? nullptr : qtForm->ControlWidget(control);
}

// ----------------------------------------------------------------- QtToolkit

QtToolkit::QtToolkit() : receiver_(new QObject) {
  // Once per process: the toolkit's own widgets as a screen reader should see them.
  static const bool accessible = [] {
    QAccessible::installFactory(AccessibleOfToolkitWidget);
    return true;
  }();
  (void)accessible;
  // The idle handlers run whenever the main thread's event queue has run
  // dry, just before the thread waits for the next event.
  if (auto* dispatcher = QAbstractEventDispatcher::instance(receiver_->thread())) {
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, receiver_, [this] { RunIdle(); });
  }
}

// The idle connection is bound to receiver_, so deleting it also ends the calls into this object.
QtToolkit::~QtToolkit() { delete receiver_; }

std::unique_ptr<ui::Form> QtToolkit::CreateForm(const ui::FormDesc& desc, ui::Form* owner) {
  return std::make_unique<QtForm>(desc, owner);
}

std::unique_ptr<ui::Timer> QtToolkit::CreateTimer() { return std::make_unique<QtTimer>(); }

std::unique_ptr<ui::PopupMenu> QtToolkit::CreatePopupMenu(ui::Form& owner) {
  auto* form = dynamic_cast<QtForm*>(&owner);
  // On a QtForm the menu is a child of the window and goes with it. With any other form it has no
  // parent, so the item is made its owner below.
  auto* menu = new QMenu(form == nullptr ? nullptr : form->Widget());
  auto item = std::make_unique<QtMenuItem>(menu, std::string());
  if (form == nullptr) item->Own();
  return item;
}

ui::Rect QtToolkit::ScreenRect() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen == nullptr ? ui::Rect{} : FromQt(screen->geometry());
}

ui::Rect QtToolkit::DesktopRect() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen == nullptr ? ui::Rect{} : FromQt(screen->virtualGeometry());
}

// The primary screen without the space taken by panels and task bars; no value when there is no
// screen.
std::optional<ui::Rect> QtToolkit::WorkArea() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  return FromQt(screen->availableGeometry());
}

int QtToolkit::AddIdleHandler(std::function<void()> handler) {
  idle_[nextIdle_] = std::move(handler);
  // Numbers count upwards and are not given out again, so removing an old number cannot hit a
  // newer handler.
  return nextIdle_++;
}

void QtToolkit::RemoveIdleHandler(int id) { idle_.erase(id); }

void QtToolkit::RunIdle() {
  // The numbers are copied first, because a handler may add or remove others and so change the map
  // during the walk. One removed earlier in the round is looked up in vain and skipped; one added
  // waits for the next round.
  std::vector<int> ids;
  for (const auto& [id, handler] : idle_) ids.push_back(id);
  for (int id : ids) {
    const auto it = idle_.find(id);
    if (it != idle_.end()) it->second();
  }
}

int QtToolkit::RunMessageLoop() { return QApplication::exec(); }

void SubstituteWindowsFonts() {
  // When the named family is not installed, Qt tries the substitutes in the order given.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

// After this call a background control waits without a time limit, so the caller must make sure
// that DecodeBackgroundPicture runs.
void ClaimBackgroundPicture() {
  BackgroundAhead& ahead = Ahead();
  const std::lock_guard<std::mutex> lock(ahead.mutex);
  ahead.claimed = true;
}

void DecodeBackgroundPicture() {
  // Decoded before the mutex is taken, so that the slow part holds up nobody who needs the lock.
  QImage image = DecodeBackground();
  BackgroundAhead& ahead = Ahead();
  {
    const std::lock_guard<std::mutex> lock(ahead.mutex);
    if (!ahead.claimed) return;  // nobody waits for it
    ahead.image = std::move(image);
  }
  // Sent after the lock is released, so that the woken thread can take the mutex straight away.
  ahead.delivered.notify_all();
}

}  // namespace veridon::qt
