#include "verify/autorun_status.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <qdrawutil.h>

#include <algorithm>

#include "app/autorun_resource.h"
#include "app/widgets/Controls.h"
#include "platform/ansi.h"
#include "platform/qt/qt_text.h"

namespace veridon {

TOvcMeter::TOvcMeter(QWidget* parent) : QWidget(parent) {}

void TOvcMeter::SetValue(int value) {
  if (value == value_) return;
  value_ = value;
  update();
}

int TOvcMeter::FilledWidth() const {
  const int inner = std::max(0, width() - 2 * kBorder);
  const int percent = std::clamp(value_, 0, 100);
  return inner * percent / 100;
}

void TOvcMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
  painter.fillRect(inner, palette().color(QPalette::Base));
  const int filled = FilledWidth();
  if (filled > 0) painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), QColor(0, 255, 0));
  // Single border with a 3-D look: darker at the top left, lighter at the bottom right.
  qDrawShadePanel(&painter, rect(), palette(), /*sunken=*/true, kBorder);
}

TfrmStatusDialog::TfrmStatusDialog(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmStatusDialog");
  // The menu keeps the focus while this window is up.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(kClientWidth + 2 * kInnerBorder, kClientHeight + 2 * kInnerBorder);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setFont(PixelFont(QStringLiteral("Tahoma"), 11));
  setWindowOpacity(192.0 / 255.0);

  client_ = new QWidget(this);
  client_->setGeometry(kInnerBorder, kInnerBorder, kClientWidth, kClientHeight);

  Hinweis = MakeTextLabel(client_, "Hinweis", {8, 8, 300, 33});

  Fortschritt = new TOvcMeter(client_);
  Fortschritt->setObjectName("Fortschritt");
  Fortschritt->setGeometry(8, 48, 300, 8);

  FormCreate();
  show();
}

TfrmStatusDialog::~TfrmStatusDialog() {
  if (StatusDialog() == this) SetStatusDialog(nullptr);
}

void TfrmStatusDialog::FormCreate() {
  Fortschritt->SetValue(0);
  // Bottom-left corner of the work area: left 16 whatever the work area's
  // left edge, bottom 16 pixels above the work area's bottom edge.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect work = screen->availableGeometry();
    move(16, work.y() + work.height() - height() - 16);
  } else {
    move(50, 50);
  }
  setWindowTitle(AnsiToQString(LoadResString(resCheckingGenuineCd)));
}

void TfrmStatusDialog::UpdateStatus(const std::u16string& text, std::int32_t percent) {
  Hinweis->setText(QString::fromStdU16String(text));
  Hinweis->repaint();
  Fortschritt->SetValue(percent);
  Fortschritt->repaint();
  repaint();
}

void TfrmStatusDialog::HideStatusDialog() { hide(); }

}  // namespace veridon
