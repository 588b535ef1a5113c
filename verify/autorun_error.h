// The defective-CD window: tells the reader that the CD failed its
// verification and offers to print an order form for a new copy, to install
// Adobe Reader from the CD, or to close the program. Created hidden; the main
// window's timer shows it once InstallationFailed is set.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace veridon {

class TfrmError : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmError(QWidget* parent = nullptr);

  static constexpr int kClientWidth = 775;
  static constexpr int kClientHeight = 446;
  static constexpr int kPictureWidth = 248;
  static constexpr int kPictureHeight = 369;

  QLabel* TntLabel1 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Information = nullptr;
  QLabel* txtProblems = nullptr;
  QPushButton* btnAcrobat = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnClose = nullptr;

 public slots:
  void btnCloseClick();
  void btnPrintClick();
  void btnAcrobatClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void CentreOnDesktop();
  bool placed_ = false;
};

}  // namespace veridon
