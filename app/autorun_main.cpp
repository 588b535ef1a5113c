#include "app/autorun_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <exception>

#include "app/autorun_resource.h"
#include "app/booklets.h"
#include "app/documents.h"
#include "app/kwtools.h"
#include "app/proclamation.h"
#include "app/state.h"
#include "app/widgets/ActionList.h"
#include "app/widgets/Controls.h"
#include "app/widgets/Glyphs.h"
#include "app/widgets/JpegImage.h"
#include "app/widgets/TOvcURL.h"
#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/dialogs.h"
#include "platform/qt/qt_text.h"
#include "verify/autorun_check.h"

// The window's pictures are compiled into the static library; a reference from
// here keeps the linker from dropping them. Must stand outside any namespace.
static void InitialiseAutorunMainResources() { Q_INIT_RESOURCE(autorun_main); }

namespace veridon {

namespace {

constexpr int kClientWidth = 579;
constexpr int kClientHeight = 433;
constexpr int kTimerInterval = 50;  // ms
constexpr char kEnterKey = 13;

bool IsWindowSwitch(const QFocusEvent& event) {
  return event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason;
}

// The system's scroll-bar colour, the background of the edit fields.
QColor ScrollBarColour() { return QApplication::palette("QScrollBar").color(QPalette::Button); }

QFont WindowFont() { return PixelFont(QStringLiteral("MS Sans Serif"), 11); }

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int left, int top) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, QRect geometry, const QList<QIcon>& glyphs, int glyph) {
  QPushButton* button = MakePushButton(parent, QString::fromLatin1(name), geometry, glyphs.at(glyph));
  button->setIconSize(QSize(16, 16));
  return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, QRect geometry) {
  auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(geometry);
  edit->setCursorPosition(0);  // a field without the focus shows its text from the start
  QPalette colours = edit->palette();
  colours.setColor(QPalette::Base, ScrollBarColour());
  edit->setPalette(colours);
  return edit;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(AnsiToQString(kApplicationTitle));
  setFont(WindowFont());
  setFixedSize(kClientWidth, kClientHeight);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  setAutoFillBackground(true);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));
  }

  InitialiseAutorunMainResources();
  imageList_ = MakeImageList();
  setWindowIcon(imageList_.at(glyphProclamations));
  CreateControls();
  CreateActions();
  CreateMenu();
  SetTabOrder();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kTimerInterval);
  connect(Timer1, &QTimer::timeout, this, [this] { RunHandler([this] { Timer1Timer(); }); });
  Timer1->start();

  FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::CreateControls() {
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Panel1->setLineWidth(1);
  Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);
  Panel1->setAutoFillBackground(true);
  QWidget* p = Panel1;

  imgBackground = new QLabel(p);
  imgBackground->setObjectName(QStringLiteral("imgBackground"));
  imgBackground->setGeometry(8, 8, 353, 417);
  QFile picture(QStringLiteral(":/autorun_main/background.jpg"));
  if (picture.open(QIODevice::ReadOnly)) imgBackground->setPixmap(QPixmap::fromImage(DecodeJpeg(picture.readAll())));

  Label1 = MakeLabel(p, "Label1", "Contents", 392, 19);
  QFont heading = PixelFont(QStringLiteral("Arial"), 29);
  heading.setBold(true);
  heading.setItalic(true);
  heading.setUnderline(true);
  Label1->setFont(heading);
  Label1->adjustSize();
  Label2 = MakeLabel(p, "Label2", "June 2009", 511, 56);

  const QList<QIcon>& g = imageList_;
  btnInstallAcrobat = MakeButton(p, "btnInstallAcrobat", {384, 89, 177, 25}, g, glyphInstall);
  btnInstallSoftware = MakeButton(p, "btnInstallSoftware", {384, 113, 177, 25}, g, glyphSoftware);
  btnContent = MakeButton(p, "btnContent", {384, 143, 177, 25}, g, glyphDocument);
  btnIntroduction = MakeButton(p, "btnIntroduction", {384, 167, 177, 25}, g, glyphDocument);
  btnBestellformular = MakeButton(p, "btnBestellformular", {384, 191, 177, 25}, g, glyphDocument);

  QFont boldUnderlined = WindowFont();
  boldUnderlined.setBold(true);
  boldUnderlined.setUnderline(true);
  lblKundgaben = MakeLabel(p, "lblKundgaben", "Proclamations of Kalvenor", 376, 224);
  lblKundgaben->setFont(boldUnderlined);
  lblKundgaben->adjustSize();
  btnHefte = MakeButton(p, "btnHefte", {384, 244, 177, 25}, g, glyphProclamations);
  Label4 = MakeLabel(p, "Label4", "Theme Booklets", 376, 279);
  Label4->setFont(boldUnderlined);
  Label4->adjustSize();
  btnThemenhefteUebersicht = MakeButton(p, "btnThemenhefteUebersicht", {384, 301, 177, 25}, g, glyphWebPage);
  btnThemenSeite = MakeButton(p, "btnThemenSeite", {384, 325, 177, 25}, g, glyphBooklets);
  btnThemenSeite->setText(QStringLiteral("Theme Booklets"));
  btnClose = MakeButton(p, "btnClose", {423, 379, 97, 25}, g, glyphClose);

  Label5 = MakeLabel(p, "Label5", "Search Theme Booklets", 16, 324);
  SucheThemen = MakeEdit(p, "SucheThemen", "Enter search word(s)", {157, 322, 111, 21});
  btnSearchThemes = MakeButton(p, "btnSearchThemes", {267, 321, 70, 22}, g, glyphSearch);
  Label6 = MakeLabel(p, "Label6", "Search Full Text:", 16, 352);
  SucheVolltext = MakeEdit(p, "SucheVolltext", "Enter search word(s)", {157, 347, 111, 21});
  btnSearchFulltext = MakeButton(p, "btnSearchFulltext", {267, 346, 70, 22}, g, glyphSearch);
  Label3 = MakeLabel(p, "Label3", "Open Proclamation", 17, 376);
  SucheKundgabe = MakeEdit(p, "SucheKundgabe", "0182", {157, 372, 47, 21});
  btnSearchRevelation = MakeButton(p, "btnSearchRevelation", {202, 371, 65, 22}, g, glyphSearch);
  btnPrintRevelation = MakeButton(p, "btnPrintRevelation", {266, 371, 71, 22}, g, glyphPrint);

  OvcURL1 = new TOvcURL(QStringLiteral("Help"), p);
  OvcURL1->setObjectName(QStringLiteral("OvcURL1"));
  OvcURL1->move(31, 401);
  connect(OvcURL1, &TOvcURL::clicked, this, [this] { RunHandler([this] { OvcURL1Click(); }); });

  for (QLineEdit* field : {SucheThemen, SucheVolltext, SucheKundgabe}) field->installEventFilter(this);
  connect(btnThemenSeite, &QPushButton::clicked, this, [this] { RunHandler([this] { btnThemenSeiteClick(); }); });
  SucheKundgabe->setFocus();
}

void TfrmMain::CreateActions() {
  MainFormActionList = new TActionList(imageList_, this);
  MainFormActionList->setObjectName(QStringLiteral("MainFormActionList"));
  TActionList& list = *MainFormActionList;
  auto open = [](int resource) { return [resource] { OpenDocument(LoadResString(resource)); }; };

  cmdInstallAcrobat = list.Add("cmdInstallAcrobat", "Install Adobe Reader", glyphInstall, open(resAdobeInstallerPath),
                               [this](QAction& action) { cmdInstallAcrobatUpdate(action); });
  cmdInstallSoftware = list.Add("cmdInstallSoftware", "Install CD on Hard Disk", glyphInstall, {});
  cmdContent = list.Add("cmdContent", "CD Contents", glyphDocument, open(resContentPath));
  cmdIntroduction = list.Add("cmdIntroduction", "Introduction", glyphDocument, open(resIntroductionPath));
  cmdShowOrderForm = list.Add("cmdShowOrderForm", "Print Order Form", glyphDocument, open(resOrderFormPath));
  cmdOpenKundgaben = list.Add("cmdOpenKundgaben", "All Translated Proclamations", -1, [] {
    OpenDocument(LoadResString(resDataFolder) + "\\" + LoadResString(resAllProclamationsFile));
  });
  cmdShowThemenuebersicht =
      list.Add("cmdShowThemenuebersicht", "Index of Theme Booklets", glyphWebPage, open(resThemesOverviewPath));
  cmdClose = list.Add("cmdClose", "Close", -1, [this] { close(); });
  cmdSearchRevelation = list.Add("cmdSearchRevelation", "Search", glyphSearch, [this] { cmdSearchRevelationExecute(); });
  cmdPrintRevelation = list.Add("cmdPrintRevelation", "Print", glyphPrint, [this] { cmdPrintRevelationExecute(); });
  cmdSearchThemes = list.Add("cmdSearchThemes", "Search", glyphSearch, [this] { cmdSearchThemesExecute(); });
  cmdSearchFulltext = list.Add("cmdSearchFulltext", "Search", glyphSearch, [this] { cmdSearchFulltextExecute(); });
  // Bound to no button: the booklet menu items call its handler with themselves.
  cmdOpenThemeBooklet = list.Add("cmdOpenThemeBooklet", "Theme Booklets", -1, [] {});

  BindButton(*btnInstallAcrobat, *cmdInstallAcrobat);
  BindButton(*btnInstallSoftware, *cmdInstallSoftware);
  BindButton(*btnContent, *cmdContent);
  BindButton(*btnIntroduction, *cmdIntroduction);
  BindButton(*btnBestellformular, *cmdShowOrderForm);
  BindButton(*btnHefte, *cmdOpenKundgaben);
  BindButton(*btnThemenhefteUebersicht, *cmdShowThemenuebersicht);
  BindButton(*btnClose, *cmdClose);
  BindButton(*btnSearchThemes, *cmdSearchThemes);
  BindButton(*btnSearchFulltext, *cmdSearchFulltext);
  BindButton(*btnSearchRevelation, *cmdSearchRevelation);
  BindButton(*btnPrintRevelation, *cmdPrintRevelation);
}

void TfrmMain::CreateMenu() {
  mnuThemenhefte = new QMenu(this);
  mnuThemenhefte->setObjectName(QStringLiteral("mnuThemenhefte"));
  mnuSubThemeBooklets1 = mnuThemenhefte->addMenu(QStringLiteral("Theme Booklets Part 1"));
  mnuSubThemeBooklets1->setObjectName(QStringLiteral("mnuSubThemeBooklets1"));
  mnuSubThemeBooklets2 = mnuThemenhefte->addMenu(QStringLiteral("Theme Booklets Part 2"));
  mnuSubThemeBooklets2->setObjectName(QStringLiteral("mnuSubThemeBooklets2"));
}

void TfrmMain::SetTabOrder() {
  const QWidget* order[] = {btnInstallAcrobat, btnInstallSoftware, btnContent,        btnIntroduction,
                            btnBestellformular, btnHefte,          btnThemenhefteUebersicht, btnThemenSeite,
                            btnClose,           SucheThemen,       btnSearchThemes,   SucheVolltext,
                            btnSearchFulltext,  SucheKundgabe,     btnSearchRevelation, btnPrintRevelation};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    QWidget::setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
  }
}

void TfrmMain::FormCreate() {
  MenuBuilt = false;
  try {
    Unzip_.SetBaseDirectory(GetTempDir());
  } catch (const std::exception& error) {
    // Without a temporary folder of our own nothing is extracted anywhere.
    GetDialogs().ErrorReport(error.what());
  }
  try {
    Unzip_.SetFileName(AddBackslash(GetCurrentDirWithBackslash()) + LoadResString(resDataFolder) + "\\data.zip");
  } catch (const std::exception& error) {
    GetDialogs().ErrorBox(kApplicationTitle, error.what());
  }
  if (!FileExists("setup.exe")) {
    btnInstallAcrobat->move(btnInstallAcrobat->x(), btnInstallSoftware->y());
    btnInstallSoftware->setVisible(false);
  }
  if (!FileExists(LoadResString(resAdobeInstallerPath))) btnInstallAcrobat->setVisible(false);
  ThemeTable.reset();
  SucheKundgabe->selectAll();
  FieldSelected = false;
  // The verification thread (TCheckInstallation), detached: the window keeps
  // no reference to it and never waits for it. Its first report waits for the
  // message loop, by which time the progress window exists.
  StartVerification();
}

void TfrmMain::FormActivate() {
  if (MenuBuilt) return;
  if (BookletCatalogue) {
    int position = 0;
    for (const StreamValue& value : *BookletCatalogue) {
      ++position;
      const auto* book = dynamic_cast<const singleBook*>(value.AsObject().get());
      if (book == nullptr) continue;
      QMenu* target = position <= 30 ? mnuSubThemeBooklets1 : mnuSubThemeBooklets2;
      auto* item = new QAction(AnsiToQString(book->Number + " - " + book->Title), target);
      item->setData(position);
      connect(item, &QAction::triggered, this, [this, item] { RunHandler([this, item] { cmdOpenThemeBookletExecute(item); }); });
      target->addAction(item);
    }
  }
  MenuBuilt = true;
}

void TfrmMain::FormClose() {
  formCloseRan_ = true;
  if (!Unzip_.FileName().empty()) Unzip_.SetFileName({});
  std::string tempDir;
  try {
    tempDir = AddBackslash(GetTempDir());
  } catch (const std::exception&) {
    return;  // no temporary folder of ours, so no print files either
  }
  // Also catches print files that earlier runs left behind; one still open
  // elsewhere cannot be deleted and stays.
  for (const std::string& name : FindFiles(tempDir + "kw*.pdf")) DeleteFile(tempDir + name);
}

void TfrmMain::Timer1Timer() {
  if (!IsInstallationFailed()) return;
  Timer1->stop();
  if (errorWindow_) errorWindow_->show();
}

void TfrmMain::OnSuchfeldEnter(QLineEdit* field) {
  if (FieldSelected) return;
  field->selectAll();
  FieldSelected = true;
  SelectOnNextClick = true;
}

void TfrmMain::OnSuchfeldExit(QLineEdit*) { FieldSelected = false; }

void TfrmMain::OnSuchfeldClick(QLineEdit* field) {
  if (!SelectOnNextClick) return;
  field->selectAll();
  FieldSelected = true;
  SelectOnNextClick = false;
}

void TfrmMain::KeyPress(QLineEdit* field, QAction* command, char key) {
  if (key != kEnterKey) return;
  field->selectAll();
  command->trigger();
}

void TfrmMain::SucheKundgabeKeyPress(char key) { KeyPress(SucheKundgabe, cmdSearchRevelation, key); }
void TfrmMain::SucheThemenKeyPress(char key) { KeyPress(SucheThemen, cmdSearchThemes, key); }
void TfrmMain::SucheVolltextKeyPress(char key) { KeyPress(SucheVolltext, cmdSearchFulltext, key); }

QPoint TfrmMain::ThemenMenuPosition() const {
  return {x() + btnThemenSeite->x() + 8, y() + btnThemenSeite->y() + btnThemenSeite->height() - 2};
}

void TfrmMain::btnThemenSeiteClick() {
  // The menu is filled at the window's first activation. Where the window
  // system has not activated the window yet (X without a window manager),
  // the click must not open two empty submenus: fill it now.
  FormActivate();
  mnuThemenhefte->popup(ThemenMenuPosition());
}

void TfrmMain::OvcURL1Click() { OpenDocument("09_data\\index.html"); }

void TfrmMain::cmdOpenThemeBookletExecute(QAction* sender) {
  if (sender == nullptr || !BookletCatalogue) return;
  OpenThemeBooklet(*BookletCatalogue, sender->data().toInt());
}

void TfrmMain::cmdSearchRevelationExecute() { ShowProclamation(QStringToAnsi(SucheKundgabe->text())); }

void TfrmMain::cmdPrintRevelationExecute() { PrintProclamation(Unzip_, QStringToAnsi(SucheKundgabe->text())); }

void TfrmMain::cmdInstallAcrobatUpdate(QAction& action) {
  action.setEnabled(FileExists(LoadResString(resAdobeInstallerPath)));
}

QLineEdit* TfrmMain::SearchField(QObject* object) const {
  for (QLineEdit* field : {SucheThemen, SucheVolltext, SucheKundgabe}) {
    if (object == field) return field;
  }
  return nullptr;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  QLineEdit* field = SearchField(watched);
  if (field == nullptr) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    // Another window taking the focus (a message box, the booklet menu) does
    // not make the field leave: it is still the window's focused control, and
    // getting the focus back is no entering.
    case QEvent::FocusIn:
      if (!IsWindowSwitch(*static_cast<QFocusEvent*>(event)) || focusedField_ != field) {
        focusedField_ = field;
        OnSuchfeldEnter(field);
      }
      break;
    case QEvent::FocusOut:
      if (!IsWindowSwitch(*static_cast<QFocusEvent*>(event))) {
        focusedField_ = nullptr;
        OnSuchfeldExit(field);
      }
      break;
    case QEvent::MouseButtonRelease:
      // The line edit has already placed the caret on the press; selecting
      // now lets the selection survive the click.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) OnSuchfeldClick(field);
      break;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        RunHandler([this, field] {
          if (field == SucheKundgabe) SucheKundgabeKeyPress(kEnterKey);
          if (field == SucheThemen) SucheThemenKeyPress(kEnterKey);
          if (field == SucheVolltext) SucheVolltextKeyPress(kEnterKey);
        });
      }
      break;
    }
    default: break;
  }
  return false;  // every event goes on to the field unchanged
}

bool TfrmMain::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) RunHandler([this] { FormActivate(); });
  return QWidget::event(event);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  RunHandler([this] { FormClose(); });
  event->accept();
  // Closing the main window ends the program, also while other windows
  // (the defective-CD window) are open.
  QCoreApplication::exit(0);
}

}  // namespace veridon
