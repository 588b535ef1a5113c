#include "verify/autorun_error.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

#include <string>

#include "app/autorun_resource.h"
#include "app/kwtools.h"
#include "app/widgets/Controls.h"
#include "platform/ansi.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/qt/qt_text.h"
#include "platform/shell.h"

namespace veridon {
namespace {

// A message-table text for a caption. The table's line break (line feed,
// carriage return) becomes Qt's line feed.
QString Caption(int id) {
  QString text = AnsiToQString(LoadResString(id));
  text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return text;
}

QFont ArialFont(int pixelSize, bool bold = false) {
  QFont font = PixelFont(QStringLiteral("Arial"), pixelSize);
  font.setBold(bold);
  return font;
}

// The picture beside the message: a CD with a crack across it.
QPixmap DefectiveCdPicture() {
  QPixmap pixmap(TfrmError::kPictureWidth, TfrmError::kPictureHeight);
  pixmap.fill(QColor(250, 239, 216));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, TfrmError::kPictureHeight);
  sky.setColorAt(0, QColor(232, 214, 178));
  sky.setColorAt(1, QColor(250, 239, 216));
  p.fillRect(pixmap.rect(), sky);
  const QPointF centre(120, 140);
  QRadialGradient disc(centre, 100);
  disc.setColorAt(0.0, QColor(235, 235, 245));
  disc.setColorAt(0.6, QColor(190, 200, 225));
  disc.setColorAt(1.0, QColor(150, 160, 190));
  p.setPen(QPen(QColor(110, 110, 130), 2));
  p.setBrush(disc);
  p.drawEllipse(centre, 100, 100);
  p.setBrush(QColor(250, 239, 216));
  p.drawEllipse(centre, 16, 16);
  QPainterPath crack;
  crack.moveTo(60, 62);
  crack.lineTo(95, 110);
  crack.lineTo(82, 128);
  crack.lineTo(130, 175);
  crack.lineTo(118, 196);
  crack.lineTo(168, 236);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(170, 30, 30), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(crack);
  return pixmap;
}

enum class Glyph { Acrobat, Print, Close };

// The 16 x 16 button glyphs.
QIcon ButtonGlyph(Glyph glyph) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  switch (glyph) {
    case Glyph::Acrobat:  // a red document with a fold
      p.fillRect(3, 1, 10, 14, QColor(200, 0, 0));
      p.fillRect(5, 4, 6, 1, Qt::white);
      p.fillRect(5, 7, 6, 1, Qt::white);
      p.fillRect(5, 10, 4, 1, Qt::white);
      break;
    case Glyph::Print:  // a printer with a sheet
      p.fillRect(4, 1, 8, 6, Qt::white);
      p.setPen(Qt::black);
      p.drawRect(4, 1, 7, 5);
      p.fillRect(1, 6, 14, 6, QColor(128, 128, 128));
      p.fillRect(4, 10, 8, 5, Qt::white);
      p.drawRect(4, 10, 7, 4);
      break;
    case Glyph::Close:  // a red cross
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor(192, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(3, 3, 12, 12);
      p.drawLine(12, 3, 3, 12);
      break;
  }
  return QIcon(pixmap);
}

// The shell's "open" on a CD file in its own folder. The result is not
// examined and InstallationFailed is not tested: these files must open even
// on a defective CD.
void OpenCdFile(const std::string& relative) {
  const std::string full = AddBackslash(GetCurrentDir()) + relative;
  GetShell().Execute("open", ExtractFileName(relative), ExtractFilePath(full));
}

}  // namespace

// A tool window: a small caption bar with a close button only.
TfrmError::TfrmError(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmError");
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("Wrong CD"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(ArialFont(11));
  setAutoFillBackground(true);

  TntLabel1 = new QLabel(this);
  TntLabel1->setObjectName("TntLabel1");
  TntLabel1->setGeometry(0, 4, 775, 36);
  TntLabel1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  TntLabel1->setFont(ArialFont(32));

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(16, 48, 241, 297);
  // Drawn unscaled from its top-left corner; the box clips the rest.
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setScaledContents(false);
  Image1->setPixmap(DefectiveCdPicture());

  Information = MakeTextLabel(this, "Information", {272, 48, 489, 305});
  Information->setFont(ArialFont(16, true));

  txtProblems = MakeTextLabel(this, "txtProblems", {16, 352, 241, 41});

  // Created in their tab order (close, print, Adobe Reader): the focus chain
  // follows creation.
  btnClose = MakePushButton(this, "btnClose", {608, 400, 153, 28}, ButtonGlyph(Glyph::Close));
  btnPrint = MakePushButton(this, "btnPrint", {448, 400, 153, 28}, ButtonGlyph(Glyph::Print));
  btnAcrobat = MakePushButton(this, "btnAcrobat", {64, 400, 153, 28}, ButtonGlyph(Glyph::Acrobat));
  for (QPushButton* button : {btnClose, btnPrint, btnAcrobat}) {
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::StrongFocus);
  }
  setTabOrder(btnClose, btnPrint);
  setTabOrder(btnPrint, btnAcrobat);

  connect(btnClose, &QPushButton::clicked, this, &TfrmError::btnCloseClick);
  connect(btnPrint, &QPushButton::clicked, this, &TfrmError::btnPrintClick);
  connect(btnAcrobat, &QPushButton::clicked, this, &TfrmError::btnAcrobatClick);

  CentreOnDesktop();
  FormCreate();
}

// Centred on the whole desktop (all screens), frame included once the
// window manager has given it one.
void TfrmError::CentreOnDesktop() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect outer = frameGeometry();
  outer.moveCenter(screen->virtualGeometry().center());
  move(outer.topLeft());
}

void TfrmError::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  CentreOnDesktop();
}

void TfrmError::FormCreate() {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(250, 239, 216));
  setPalette(pal);
  setWindowTitle(Caption(resCdDefectiveCaption));
  TntLabel1->setText(Caption(resCdDefectiveHeading));
  Information->setText(Caption(resDefectiveMessage));
  txtProblems->setText(Caption(resNeedAdobeReader));
  btnAcrobat->setText(Caption(resErrInstallAcrobat));
  btnPrint->setText(Caption(resErrPrintOrderForm));
  btnClose->setText(Caption(resErrCloseWindow));
}

void TfrmError::btnCloseClick() { GetApplication().Terminate(); }

void TfrmError::btnPrintClick() { OpenCdFile(LoadResString(resOrderFormPath)); }

void TfrmError::btnAcrobatClick() { OpenCdFile(LoadResString(resAdobeInstallerPath)); }

}  // namespace veridon
