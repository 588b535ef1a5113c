// The window seam on Qt Widgets: each FormDesc becomes a top-level QWidget
// whose controls are Qt widgets named as the description names them
// (objectName), so that a test or a screenshot script finds them.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/toolkit.h"

class QEventLoop;

namespace veridon::qt {

class QtForm;

// The top-level widget of a QtForm.
class FormWidget : public QWidget {
  Q_OBJECT
 public:
  FormWidget(QtForm& form, QWidget* parent, Qt::WindowFlags flags);
  // What the form is to a screen reader, and what it reads after the caption.
  ui::FormRole Role() const;
  QString Description() const;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QtForm& form_;
};

class QtForm : public ui::Form {
 public:
  QtForm(const ui::FormDesc& desc, ui::Form* owner);
  ~QtForm() override;

  const std::string& Name() const override { return desc_.name; }
  std::string Caption() const override;
  void SetCaption(const std::string& text) override;
  void SetBackground(const ui::Colour& colour) override;
  void Show() override;
  void Hide() override;
  bool Visible() const override;
  void ShowModal() override;
  void Close() override;
  ui::Rect Bounds() const override;
  ui::Size ClientSize() const override;
  double Scale() const override { return scale_; }
  void MoveTo(int left, int top) override;
  ui::Control* FindControl(const std::string& name) override;

  // The window itself, and the widget the controls lie on (its client area).
  QWidget* Widget() const { return widget_; }
  QWidget* Client() const { return client_; }
  // The Qt widget of a control; nullptr when there is none of that name.
  QWidget* ControlWidget(const std::string& name) const;
  const ui::FormDesc& Desc() const { return desc_; }

  // From FormWidget.
  void Activated();
  bool Closing();  // false: the close is refused
  void FirstShown();
  void FrameMayBeKnown();

 private:
  static double FitScale(const ui::FormDesc& desc);
  // The described size at the form's scale.
  QSize ScaledSize() const;
  void Build();
  void HidePicturesBehindText();
  void Place();
  void FitFrame();

  ui::FormDesc desc_;
  double scale_ = 1.0;  // FitScale
  FormWidget* widget_ = nullptr;
  QWidget* client_ = nullptr;
  bool placed_ = false;          // placed at the first show
  bool framed_ = false;          // placed again once the frame was known
  bool movedByProgram_ = false;  // MoveTo: the program places it itself
  QEventLoop* modalLoop_ = nullptr;
  std::vector<std::unique_ptr<ui::Control>> controls_;
  std::map<std::string, ui::Control*> byName_;
  std::map<std::string, QWidget*> widgets_;
};

class QtToolkit : public ui::Toolkit {
 public:
  // Created on the main thread once the QApplication exists.
  QtToolkit();
  ~QtToolkit() override;

  std::unique_ptr<ui::Form> CreateForm(const ui::FormDesc& desc, ui::Form* owner) override;
  std::unique_ptr<ui::Timer> CreateTimer() override;
  std::unique_ptr<ui::PopupMenu> CreatePopupMenu(ui::Form& owner) override;
  ui::Rect ScreenRect() const override;
  ui::Rect DesktopRect() const override;
  std::optional<ui::Rect> WorkArea() const override;
  int AddIdleHandler(std::function<void()> handler) override;
  void RemoveIdleHandler(int id) override;
  int RunMessageLoop() override;

 private:
  void RunIdle();

  QObject* receiver_;
  std::map<int, std::function<void()>> idle_;
  int nextIdle_ = 0;
};

// The main window's background picture decoded on another thread while the
// program starts. ClaimBackgroundPicture, on the main thread before that
// thread starts, makes the picture control wait for the result of
// DecodeBackgroundPicture, run once on that thread, instead of decoding the
// file itself. Without a claim the picture control decodes it when created.
void ClaimBackgroundPicture();
void DecodeBackgroundPicture();

// The windows name the Windows fonts they were laid out with. Where those are
// missing, the metric-compatible free fonts stand in, so that texts fit their
// fields as designed. Called once the application object exists.
void SubstituteWindowsFonts();

// The Qt widget of a control of a form built by the Qt toolkit.
QWidget* WidgetOf(ui::Form& form, const std::string& control);

}  // namespace veridon::qt
