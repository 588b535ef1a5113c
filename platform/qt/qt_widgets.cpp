/*
 * Draws the shared glyphs and pictures with QPainter and supplies the custom Qt controls that the
 * windows are built from. The toolkit-neutral code in ui calls back into a canvas adapter that
 * turns each drawing step into a painter call, and the result comes out as an image, icon or
 * pixmap. The link and the title label ask the application palette whether fixed colours or the
 * system's colours apply. The list box keeps its lines as bytes in a model of its own and converts
 * one to QString only when the view asks for it. Link, list box and button take Enter themselves,
 * ignoring auto-repeat, and report it through signals.
 */
#include "platform/qt/qt_widgets.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <qdrawutil.h>

#include <algorithm>
#include <map>

#include "platform/qt/qt_text.h"
#include "platform/ui/glyph_canvas.h"
#include "platform/ui/glyphs.h"

namespace veridon::qt {

namespace {

// A picture as the pictures' shared description draws it.
class QtGlyphCanvas : public ui::GlyphCanvas {
 public:
  // Keeps a reference only, so the painter must outlive the canvas. Pen, brush and font set
  // through the canvas stay set on that painter.
  explicit QtGlyphCanvas(QPainter& p) : p_(p) {}
  // Square caps reach half the pen width past both end points, as round ones do, so a line of
  // length 10 and width 2 covers 12.
  void SetPen(ui::GlyphColour c, double width, bool round) override {
    p_.setPen(QPen(Colour(c), width, Qt::SolidLine, round ? Qt::RoundCap : Qt::SquareCap,
                   round ? Qt::RoundJoin : Qt::BevelJoin));
  }
  void SetNoPen() override { p_.setPen(Qt::NoPen); }
  void SetBrush(ui::GlyphColour c) override { p_.setBrush(Colour(c)); }
  void SetNoBrush() override { p_.setBrush(Qt::NoBrush); }
  // The end points are in the same coordinates as the shapes, not relative to the shape being
  // filled.
  void SetLinearBrush(ui::GlyphPoint from, ui::GlyphPoint to, const std::vector<ui::GradientStop>& stops) override {
    QLinearGradient gradient(QPointF(from.x, from.y), QPointF(to.x, to.y));
    for (const ui::GradientStop& stop : stops) gradient.setColorAt(stop.at, Colour(stop.colour));
    p_.setBrush(gradient);
  }
  void SetRadialBrush(ui::GlyphPoint centre, double radius, const std::vector<ui::GradientStop>& stops) override {
    QRadialGradient gradient(QPointF(centre.x, centre.y), radius);
    for (const ui::GradientStop& stop : stops) gradient.setColorAt(stop.at, Colour(stop.colour));
    p_.setBrush(gradient);
  }
  void Line(ui::GlyphPoint from, ui::GlyphPoint to) override { p_.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y)); }
  // The points form one path so that the pen joins the corners. drawPath would also fill the area
  // with the current brush, so the brush is taken off for the call and put back for the shapes
  // that follow.
  void Polyline(const std::vector<ui::GlyphPoint>& points) override {
    if (points.empty()) return;
    QPainterPath path;
    path.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
    const QBrush brush = p_.brush();
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(path);
    p_.setBrush(brush);
  }
  void Point(int x, int y) override { p_.drawPoint(x, y); }
  void Rect(double x, double y, double w, double h) override { p_.drawRect(QRectF(x, y, w, h)); }
  void RoundedRect(double x, double y, double w, double h, double radius) override {
    p_.drawRoundedRect(QRectF(x, y, w, h), radius, radius);
  }
  void Ellipse(ui::GlyphPoint centre, double rx, double ry) override { p_.drawEllipse(QPointF(centre.x, centre.y), rx, ry); }
  // Unlike Polyline, this closes the outline from the last point to the first and fills it with
  // the current brush.
  void Polygon(const std::vector<ui::GlyphPoint>& points) override {
    QPolygonF polygon;
    for (const ui::GlyphPoint& pt : points) polygon << QPointF(pt.x, pt.y);
    p_.drawPolygon(polygon);
  }
  // The size is in pixels, so the text keeps its proportion to the picture whatever the screen's
  // DPI. Each byte is read as one Latin-1 character.
  void Text(double x, double y, double w, double h, int pixels, std::string_view text) override {
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(pixels);
    font.setBold(true);
    p_.setFont(font);
    p_.drawText(QRectF(x, y, w, h), Qt::AlignCenter, QString::fromLatin1(text.data(), static_cast<int>(text.size())));
  }

 private:
  static QColor Colour(ui::GlyphColour c) { return QColor(c.r, c.g, c.b); }
  QPainter& p_;
};

class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  // Only the height is fixed; the width still follows the text, so the view knows how wide a line
  // is.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

}  // namespace

QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

// Judges by lightness: a window background darker than its text counts as system colours. With
// background 30 and text 230 the answer is true, with 240 and 0 it is false, and so a light scheme
// keeps the fixed colours. The palette is read at each call, so the answer can change while the
// program runs.
bool SystemColoursInForce() {
  const QPalette colours = QGuiApplication::palette();
  return colours.color(QPalette::Window).lightness() < colours.color(QPalette::WindowText).lightness();
}

QImage DrawGlyph(int glyph) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QtGlyphCanvas canvas(painter);
  ui::DrawGlyph(glyph, canvas);
  // Painting has to end before the image is handed out, since the painter is still attached to it
  // until then.
  painter.end();
  return image;
}

// Each glyph is drawn once: the windows give many buttons the same one (four
// "Search" buttons, three documents), and some draw small text. On the main
// thread only, as every widget.
QIcon GlyphIcon(int glyph) {
  // Filled on first use and never emptied. It is destroyed at program exit, when the application
  // object may already be gone; a QImage can stand that, whereas a QPixmap needs the application.
  static std::map<int, QImage> drawn;
  auto it = drawn.find(glyph);
  if (it == drawn.end()) it = drawn.emplace(glyph, DrawGlyph(glyph)).first;
  return QIcon(QPixmap::fromImage(it->second));
}

QPixmap DrawPicture(int picture) {
  const auto id = static_cast<ui::PictureId>(picture);
  const ui::PictureSize size = ui::SizeOfPicture(id);
  // A picture without a size gives a null pixmap, on which a painter could not be opened.
  if (size.width == 0) return {};
  QPixmap pixmap(size.width, size.height);
  pixmap.fill(Qt::white);  // opaque: a picture has no see-through parts
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QtGlyphCanvas canvas(painter);
  ui::DrawPicture(id, canvas);
  return pixmap;
}

// ------------------------------------------------------------------- TOvcURL

TOvcURL::TOvcURL(QWidget* parent) : QLabel(parent) {
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  setCursor(Qt::PointingHandCursor);
  // A link takes no focus until SetTabStop is called, and even then only by the Tab key, not by a
  // click.
  setFocusPolicy(Qt::NoFocus);
  SetHovered(false);
  adjustSize();
}

void TOvcURL::SetTabStop() { setFocusPolicy(Qt::TabFocus); }

// The focus frame is drawn after the label so that it lies on top of the text.
void TOvcURL::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.backgroundColor = palette().color(backgroundRole());
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// A held key emits clicked once: its repeats fail the test and go on to QLabel.
void TOvcURL::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
    event->accept();
    emit clicked();
    return;
  }
  QLabel::keyPressEvent(event);
}

void TOvcURL::SetHovered(bool hovered) {
  hovered_ = hovered;
  QPalette colours = palette();
  // In the system's colours a link is the system's link colour, also under the
  // mouse (the underline marks it).
  const QColor fixed = ToQColor(hovered ? ui::look::kLinkHovered : ui::look::kLink);
  colours.setColor(QPalette::WindowText, SystemColoursInForce() ? colours.color(QPalette::Link) : fixed);
  setPalette(colours);
}

void TOvcURL::enterEvent(QEnterEvent* event) {
  SetHovered(true);
  QLabel::enterEvent(event);
}

void TOvcURL::leaveEvent(QEvent* event) {
  SetHovered(false);
  QLabel::leaveEvent(event);
}

void TOvcURL::mousePressEvent(QMouseEvent* event) {
  // Remembers only the latest press: if the right button goes down while the left is held,
  // releasing the left is no longer a click.
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void TOvcURL::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs a left press and a left release inside the label, so dragging off before letting
  // go cancels it. The signal is emitted last, when pressed_ is already reset and QLabel has
  // finished with the event.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}


// ---------------------------------------------------------- TOvcPictureLabel

TOvcPictureLabel::TOvcPictureLabel(QWidget* parent) : QWidget(parent) {}

void TOvcPictureLabel::setText(const QString& text) {
  text_ = text;
  resize(sizeHint());
  update();
}

// QWidget::setFont is not virtual, so a call through a QWidget pointer bypasses this one and
// leaves the label at its old size.
void TOvcPictureLabel::setFont(const QFont& font) {
  QWidget::setFont(font);
  resize(sizeHint());
  update();
}

// Leaves room for the shadow to the right and below. With a depth of 2, a text 200 wide and 30
// high needs 202 by 32.
QSize TOvcPictureLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text_) + ui::look::kTitleShadowDepth,
          metrics.height() + ui::look::kTitleShadowDepth};
}

void TOvcPictureLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  const QFontMetrics metrics(font());
  // drawText at a point takes the baseline, not the top, so the ascent puts the top of the text at
  // 0. The shadow is painted first and the text over it.
  const int baseline = metrics.ascent();
  // The grey shadow would stand behind light text of the system's colours.
  if (!SystemColoursInForce()) {
    painter.setPen(ToQColor(ui::look::kTitleShadow));
    painter.drawText(ui::look::kTitleShadowDepth, baseline + ui::look::kTitleShadowDepth, text_);
  }
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(0, baseline, text_);
}


// ------------------------------------------------------------------ TListBox

// The lines of a list box: their bytes end to end, and where each one ends.
class AnsiLineModel : public QAbstractListModel {
 public:
  explicit AnsiLineModel(QObject* parent) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // A list is flat: only the invalid root index has rows, and a line has none below it.
    return parent.isValid() ? 0 : static_cast<int>(ends_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !Valid(index)) return {};
    return AnsiToQString(Line(index.row()));
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!Valid(index)) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  }

  // For the lines "ab", "" and "cde", text_ is "abcde" and ends_ is 2, 2, 5: row 1 runs from 2 to
  // 2 and is empty, row 2 from 2 to 5. The row is not checked here, so callers do that first. The
  // view points into text_ and holds only until the next Add or Clear.
  std::string_view Line(int row) const {
    const auto r = static_cast<std::size_t>(row);
    const std::uint32_t begin = r == 0 ? 0 : ends_[r - 1];
    return std::string_view(text_).substr(begin, ends_[r] - begin);
  }

  void Add(std::string_view line) {
    const int row = static_cast<int>(ends_.size());
    // The view must be told before the row exists and again after, so both vectors of data change
    // between the two calls. Ends are 32-bit, which limits all lines together to 4 GiB.
    beginInsertRows(QModelIndex(), row, row);
    text_.append(line);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    endInsertRows();
  }

  void Clear() {
    beginResetModel();
    // The storage of a long list goes with it.
    std::string().swap(text_);
    std::vector<std::uint32_t>().swap(ends_);
    endResetModel();
  }

 private:
  bool Valid(const QModelIndex& index) const {
    return index.isValid() && index.column() == 0 && index.row() >= 0 &&
           static_cast<std::size_t>(index.row()) < ends_.size();
  }

  std::string text_;
  std::vector<std::uint32_t> ends_;
};

// Model and delegate are children of the list box and are deleted with it. Uniform sizes let the
// view measure one line for all, which spares long lists and fits the delegate's fixed height.
TListBox::TListBox(int itemHeight, QWidget* parent)
    : QListView(parent), itemHeight_(itemHeight), lines_(new AnsiLineModel(this)) {
  setModel(lines_);
  setItemDelegate(new FixedHeightDelegate(itemHeight, this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void TListBox::Clear() {
  // Comes before the lines go, because a model reset drops the selection without a signal. This
  // way itemSelectionChanged is emitted if a line was selected; its receivers see ItemIndex() as
  // -1 but still the old Count().
  selectionModel()->clear();
  lines_->Clear();
}

void TListBox::AddLine(std::string_view ansi) { lines_->Add(ansi); }

int TListBox::Count() const { return lines_->rowCount(); }

// Returns a copy. An index out of range gives an empty string, just as an empty line does.
std::string TListBox::Line(int index) const {
  return index < 0 || index >= Count() ? std::string() : std::string(lines_->Line(index));
}

// Goes by the selected line, not the current one, as a line can be current without being selected.
int TListBox::ItemIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

// Any index out of range, such as -1, leaves no line selected and none current.
void TListBox::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) {
    clearSelection();
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::ClearAndSelect);
    return;
  }
  selectionModel()->setCurrentIndex(lines_->index(index), QItemSelectionModel::ClearAndSelect);
}

// Emitted for changes by the user and by the program alike, also when the selection becomes empty,
// so receivers must expect ItemIndex() to be -1.
void TListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QListView::selectionChanged(selected, deselected);
  emit itemSelectionChanged();
}

void TListBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
    // Accepted even with nothing selected, so that Enter does not travel on to the parent widget.
    event->accept();
    if (ItemIndex() >= 0) emit enterPressed();
    return;
  }
  // With no line selected the first line is current but not selected: the
  // view would move on from it (Down to the second line) or stay without
  // selecting it (Up, Home, Page Up). The first such key selects it.
  const bool towardsTheFirst = key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Home || key == Qt::Key_PageUp;
  // In an unselected list of ten, the first Down selects row 0; at the second, ItemIndex() is 0
  // and the view itself moves to row 1. An empty list leaves the key to the view.
  if (towardsTheFirst && ItemIndex() < 0 && Count() > 0) {
    event->accept();
    // The line becomes current anew, not only selected, so that a screen
    // reader is told of the focused line as when the keys move on.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    SetItemIndex(0);
    return;
  }
  QListView::keyPressEvent(event);
}


// ----------------------------------------------------------------- TOvcMeter

TOvcMeter::TOvcMeter(QWidget* parent) : QWidget(parent) {}

void TOvcMeter::SetValue(int value) {
  if (value == value_) return;
  // Stored as given and clamped only where it is used, so a value of 120 shows and is reported as
  // 100.
  value_ = value;
  update();
  // A screen reader follows the share it fills.
  QAccessibleValueChangeEvent changed(this, std::clamp(value, 0, 100));
  QAccessible::updateAccessibility(&changed);
}

// Multiplies before dividing, as percent / 100 would be 0 below 100. An inner width of 50 at 33
// percent gives 1650 / 100 = 16; rounding down means the bar is full only at 100. A widget
// narrower than its two borders counts as width 0.
int TOvcMeter::FilledWidth() const {
  const int inner = std::max(0, width() - 2 * ui::look::kMeterBorder);
  const int percent = std::clamp(value_, 0, 100);
  return inner * percent / 100;
}

void TOvcMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  constexpr int kBorder = ui::look::kMeterBorder;
  const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
  painter.fillRect(inner, palette().color(QPalette::Base));
  const int filled = FilledWidth();
  if (filled > 0) painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), ToQColor(ui::look::kMeterFill));
  // Single border with a 3-D look: darker at the top left, lighter at the bottom right.
  qDrawShadePanel(&painter, rect(), palette(), /*sunken=*/true, kBorder);
}

// --------------------------------------------------------------- TSeamButton

TSeamButton::TSeamButton(QWidget* parent) : QPushButton(parent) {
  // Keeps Enter pressed elsewhere in a dialog from triggering this button.
  setAutoDefault(false);
  setDefault(false);
}

// Handles Enter on the focused button directly, since auto-default is off. A disabled button
// swallows the key without a click; Space and repeats go to QPushButton.
void TSeamButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    event->accept();
    if (isEnabled()) click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

}  // namespace veridon::qt
