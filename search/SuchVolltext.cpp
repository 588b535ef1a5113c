#include "search/SuchVolltext.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/autorun_main.h"
#include "app/autorun_resource.h"
#include "app/proclamation.h"
#include "app/widgets/ActionList.h"
#include "app/widgets/Controls.h"
#include "app/widgets/TListBox.h"
#include "app/widgets/TOvcPictureLabel.h"
#include "platform/ansi.h"
#include "platform/qt/qt_text.h"
#include "search/query.h"
#include "search/revelation.h"

namespace veridon {

TfrmSuchVolltext::TfrmSuchVolltext(TfrmMain& owner)
    : TResultWindow(&owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      owner_(owner) {
  setObjectName("frmSuchVolltext");
  setWindowTitle("Suchergebnis");
  setFont(PixelFont("MS Sans Serif", 11));
  setFixedSize(kClientWidth, kClientHeight);
  CreateActions();
  CreateControls();
  FormCreate();
}

TfrmSuchVolltext::~TfrmSuchVolltext() = default;

void TfrmSuchVolltext::CreateActions() {
  ActionList = new TActionList(owner_.ImageList(), this);
  ActionList->setObjectName("ActionList");
  cmdOpenRevelation =
      ActionList->Add("cmdOpenRevelation", "Anzeigen", 10, [this] { cmdOpenRevelationExecute(); });
  cmdPrintRevelation =
      ActionList->Add("cmdPrintRevelation", "Drucken", 6, [this] { cmdPrintRevelationExecute(); });
  cmdClose = ActionList->Add("cmdClose", QString::fromUtf8("Schließen"), 8, [this] { cmdCloseExecute(); });
}

void TfrmSuchVolltext::CreateControls() {
  txtTitle = new TOvcPictureLabel(this);
  txtTitle->setObjectName("txtTitle");
  txtTitle->setFont(PixelFont("Arial", 21));
  txtTitle->move(24, 8);

  // Plain text: the search text is shown as typed.
  txtNotify = MakeTextLabel(this, "txtNotify", {16, 40, 313, 81});
  QFont notifyFont = font();
  notifyFont.setPixelSize(13);
  txtNotify->setFont(notifyFont);

  BegriffBox = new TListBox(13, this);
  BegriffBox->setObjectName("BegriffBox");
  BegriffBox->setGeometry(8, 136, 321, 273);
  connect(BegriffBox, &QListWidget::itemDoubleClicked, this, [this] { BegriffBoxDblClick(); });

  BitBtn1 = MakeActionButton(this, "BitBtn1", {8, 416, 97, 25}, *cmdOpenRevelation);
  BitBtn2 = MakeActionButton(this, "BitBtn2", {120, 416, 97, 25}, *cmdPrintRevelation);
  BitBtn3 = MakeActionButton(this, "BitBtn3", {232, 416, 99, 25}, *cmdClose);
}

void TfrmSuchVolltext::FormCreate() {
  setWindowTitle(AnsiToQString(LoadResString(resSearchResultCaption)));
  txtTitle->setText(AnsiToQString(LoadResString(resFullTextSearchTitle)));
  BitBtn1->setText(AnsiToQString(LoadResString(resOpen)));
  BitBtn2->setText(AnsiToQString(LoadResString(resPrint)));
  BitBtn3->setText(AnsiToQString(LoadResString(resClose)));
}

void TfrmSuchVolltext::FormClose() { ResultList_.reset(); }

void TfrmSuchVolltext::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TfrmSuchVolltext::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (placed_) return;
  placed_ = true;
  if (const QScreen* screen = this->screen()) {
    QRect outer = frameGeometry();
    outer.moveCenter(screen->geometry().center());
    move(outer.topLeft());
  }
}

void TfrmSuchVolltext::SetSearchText(const std::string& text) {
  SearchText_ = text;
  txtNotify->setText(AnsiToQString(FormatResString(resFullTextNotice, text)));
}

void TfrmSuchVolltext::SetResultList(std::unique_ptr<std::vector<std::string>> list) {
  ResultList_ = std::move(list);
  BegriffBox->clear();
  if (!ResultList_) return;
  for (const std::string& line : *ResultList_) BegriffBox->addItem(AnsiToQString(line));
  BegriffBox->SetItemIndex(-1);
}

void TfrmSuchVolltext::BegriffBoxDblClick() { cmdOpenRevelation->trigger(); }

std::string TfrmSuchVolltext::SelectedNumber() const { return NumberOfResultLine(BegriffBox->SelectedText()); }

void TfrmSuchVolltext::cmdOpenRevelationExecute() {
  // Nothing is selected right after opening: nothing to do.
  const std::string number = SelectedNumber();
  if (number.empty()) return;
  OpenRevelationPage(number);
}

void TfrmSuchVolltext::cmdPrintRevelationExecute() {
  const std::string number = SelectedNumber();
  if (number.empty()) return;
  PrintProclamation(owner_.Unzip(), number);
}

void TfrmSuchVolltext::cmdCloseExecute() { reject(); }

}  // namespace veridon
