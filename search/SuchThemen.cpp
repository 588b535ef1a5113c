#include "search/SuchThemen.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include "app/autorun_main.h"
#include "app/autorun_resource.h"
#include "app/proclamation.h"
#include "app/widgets/ActionList.h"
#include "app/widgets/Controls.h"
#include "app/widgets/TListBox.h"
#include "app/widgets/TOvcPictureLabel.h"
#include "platform/ansi.h"
#include "platform/qt/qt_text.h"
#include "search/indexes.h"
#include "search/query.h"
#include "search/revelation.h"

namespace veridon {

TfrmSuchThemen::TfrmSuchThemen(TfrmMain& owner)
    : TResultWindow(&owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      owner_(owner) {
  setObjectName("frmSuchThemen");
  setWindowTitle("Suchergebnis");
  setFont(PixelFont("MS Sans Serif", 11));
  resize(kWidth, kHeight);
  CreateActions();
  CreateControls();
  FormCreate();
}

TfrmSuchThemen::~TfrmSuchThemen() = default;

void TfrmSuchThemen::CreateActions() {
  ActionList = new TActionList(owner_.ImageList(), this);
  ActionList->setObjectName("ActionList");
  cmdClose = ActionList->Add("cmdClose", QString::fromUtf8("Schließen"), 8, [this] { cmdCloseExecute(); });
  cmdOpen = ActionList->Add("cmdOpen", QString::fromUtf8("Kundgabe Öffnen"), 10, [this] { cmdOpenExecute(); });
  cmdPrint = ActionList->Add("cmdPrint", "Kundgabe Drucken", 6, [this] { cmdPrintExecute(); });
  cmdSync = ActionList->Add("cmdSync", "cmdSync", -1, [this] { cmdSyncExecute(); });
}

void TfrmSuchThemen::CreateControls() {
  txtTitle = new TOvcPictureLabel(this);
  txtTitle->setObjectName("txtTitle");
  txtTitle->setFont(PixelFont("Arial", 21));
  txtTitle->move(16, 8);

  // Plain text: the search text is shown as typed.
  txtNotify = MakeTextLabel(this, "txtNotify", {8, 40, 329, 97});
  QFont notifyFont = font();
  notifyFont.setPixelSize(13);
  txtNotify->setFont(notifyFont);

  txtDef1 = new QLabel(this);
  txtDef1->setObjectName("txtDef1");
  txtDef1->setTextFormat(Qt::PlainText);
  txtDef1->move(352, 16);

  Subtitle = new QPlainTextEdit(this);
  Subtitle->setObjectName("Subtitle");
  Subtitle->setReadOnly(true);
  Subtitle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Subtitle->setGeometry(352, 32, 321, 105);

  txtDef2 = new QLabel(this);
  txtDef2->setObjectName("txtDef2");
  txtDef2->setTextFormat(Qt::PlainText);
  txtDef2->move(352, 144);

  BegriffBox = new TListBox(13, this);
  BegriffBox->setObjectName("BegriffBox");
  BegriffBox->setGeometry(8, 144, 329, 177);
  connect(BegriffBox, &QListWidget::itemSelectionChanged, this, [this] {
    if (BegriffBox->ItemIndex() >= 0) BegriffBoxClick();
  });

  X = new TListBox(13, this);
  X->setObjectName("X");
  X->setGeometry(352, 160, 321, 161);
  connect(X, &QListWidget::itemDoubleClicked, this, [this] { xDblClick(); });

  BitBtn1 = MakeActionButton(this, "BitBtn1", {120, 336, 97, 25}, *cmdClose);
  BitBtn2 = MakeActionButton(this, "BitBtn2", {352, 336, 145, 25}, *cmdOpen);
  BitBtn3 = MakeActionButton(this, "BitBtn3", {528, 336, 145, 25}, *cmdPrint);
}

void TfrmSuchThemen::FormCreate() {
  setWindowTitle(AnsiToQString(LoadResString(resSearchResultCaption)));
  BitBtn1->setText(AnsiToQString(LoadResString(resClose)));
  BitBtn2->setText(AnsiToQString(LoadResString(resOpen)));
  BitBtn3->setText(AnsiToQString(LoadResString(resPrint)));
  txtTitle->setText(AnsiToQString(LoadResString(resThemeSearchTitle)));
  txtDef1->setText(AnsiToQString(LoadResString(resThemeDescriptionHeading)));
  txtDef1->adjustSize();
  txtDef2->setText(AnsiToQString(LoadResString(resMatchingProclamations)));
  txtDef2->adjustSize();
}

void TfrmSuchThemen::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (placed_) return;
  placed_ = true;
  // 696 x 410 with the frame, whatever the frame adds here.
  const QSize frame = frameGeometry().size() - geometry().size();
  resize(kWidth - frame.width(), kHeight - frame.height());
  if (const QScreen* screen = this->screen()) {
    QRect outer(QPoint(), QSize(kWidth, kHeight));
    outer.moveCenter(screen->geometry().center());
    move(outer.topLeft());
  }
}

void TfrmSuchThemen::SetSearchText(const std::string& text) {
  SearchText_ = text;
  txtNotify->setText(AnsiToQString(FormatResString(resThemeNotice, text)));
}

void TfrmSuchThemen::SetResultList(std::unique_ptr<std::vector<std::string>> list) {
  ResultList_ = std::move(list);
  BegriffBox->clear();
  if (!ResultList_) return;
  for (const std::string& entry : *ResultList_) BegriffBox->addItem(AnsiToQString(SplitThemeEntry(entry).title));
  BegriffBox->SetItemIndex(-1);
}

void TfrmSuchThemen::BegriffBoxClick() { cmdSync->trigger(); }

void TfrmSuchThemen::xDblClick() { cmdOpen->trigger(); }

void TfrmSuchThemen::cmdSyncExecute() {
  const int index = BegriffBox->ItemIndex();
  if (!ResultList_ || index < 0 || static_cast<std::size_t>(index) >= ResultList_->size()) return;
  const ThemeEntryParts parts = SplitThemeEntry((*ResultList_)[static_cast<std::size_t>(index)]);
  Subtitle->clear();
  Subtitle->setPlainText(AnsiToQString(parts.description));
  Subtitle->verticalScrollBar()->setValue(0);
  X->clear();
  if (!LoadSearchIndexes()) return;
  for (const std::string& line : BookletResultLines(parts.numbers)) X->addItem(AnsiToQString(line));
}

std::string TfrmSuchThemen::SelectedNumber() const { return NumberOfResultLine(X->SelectedText()); }

void TfrmSuchThemen::cmdOpenExecute() {
  // Nothing is selected right after opening and after a new booklet: nothing to do.
  const std::string number = SelectedNumber();
  if (number.empty()) return;
  OpenRevelationPage(number);
}

void TfrmSuchThemen::cmdPrintExecute() {
  const std::string number = SelectedNumber();
  if (number.empty()) return;
  PrintProclamation(owner_.Unzip(), number);
}

void TfrmSuchThemen::cmdCloseExecute() { reject(); }

}  // namespace veridon
