/*
 * Describes the toolkit's own widgets to screen readers and other assistive tools through Qt's
 * accessibility interfaces. AccessibleOfToolkitWidget picks an adapter by the widget's runtime
 * type, and the adapter answers from the live widget at each query, keeping no copy of its text or
 * value. Whatever an adapter does not handle goes on to QAccessibleWidget, so the usual Qt
 * properties still work.
 */
#include "platform/qt/qt_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QStringList>

#include <algorithm>

#include "platform/qt/qt_toolkit.h"
#include "platform/qt/qt_widgets.h"

namespace veridon::qt {
namespace {

QAccessible::Role RoleOf(ui::FormRole role) {
  switch (role) {
    case ui::FormRole::Window: return QAccessible::Window;
    case ui::FormRole::Dialog: return QAccessible::Dialog;
    case ui::FormRole::Alert: return QAccessible::AlertMessage;
  }
  // Reached only by a value outside the listed roles, which is then announced as a plain window.
  return QAccessible::Window;
}

// A form: its role from its description, its caption as its name, and its
// description (an alert's message).
class FormAccessible : public QAccessibleWidget {
 public:
  explicit FormAccessible(FormWidget* form) : QAccessibleWidget(form, RoleOf(form->Role())) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description) {
      const QString description = static_cast<FormWidget*>(widget())->Description();
      // An empty description falls through to the base class, which can still supply the widget's
      // accessible description.
      if (!description.isEmpty()) return description;
    }
    return QAccessibleWidget::text(t);
  }
};

// The link label: a link whose one action opens it, named by its text.
class LinkAccessible : public QAccessibleWidget {
 public:
  explicit LinkAccessible(TOvcURL* link) : QAccessibleWidget(link, QAccessible::Link) {}
  QString text(QAccessible::Text t) const override {
    // A name set with setAccessibleName wins; the visible text only fills in when none was set.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Link()->text();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.linked = true;
    s.traversed = false;
    return s;
  }
  QStringList actionNames() const override {
    // Press comes first as the main action; the base class's actions follow, without repeating a
    // name already listed.
    QStringList names{pressAction()};
    for (const QString& name : QAccessibleWidget::actionNames()) {
      if (!names.contains(name)) names << name;
    }
    return names;
  }
  void doAction(const QString& actionName) override {
    if (actionName == pressAction()) {
      // The press is used up even when the link is disabled: nothing opens, and the base class is
      // not asked.
      if (Link()->isEnabled()) Link()->Open();
      return;
    }
    QAccessibleWidget::doAction(actionName);
  }
  QStringList keyBindingsForAction(const QString& actionName) const override {
    if (actionName == pressAction()) return {QStringLiteral("Return"), QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
  }

 private:
  TOvcURL* Link() const { return static_cast<TOvcURL*>(widget()); }
};

// The meter: a progress bar from 0 to 100 whose value is the share it fills.
class MeterAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit MeterAccessible(TOvcMeter* meter) : QAccessibleWidget(meter, QAccessible::ProgressBar) {}
  void* interface_cast(QAccessible::InterfaceType t) override {
    // The cast matters because the result is a bare void pointer: with two base classes, the value
    // interface lies at its own address within the object, and the caller converts the pointer
    // straight back to that type.
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    // Spoken from the same clamped number as currentValue, so text and value agree: 42 gives
    // "42%".
    if (t == QAccessible::Value) return QString::number(Percent()) + QLatin1Char('%');
    return QAccessibleWidget::text(t);
  }
  QVariant currentValue() const override { return Percent(); }
  void setCurrentValue(const QVariant&) override {}  // the reader watches it, never sets it
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  // Keeps the value within the announced minimum and maximum: 130 is reported as 100, and -5 as 0.
  int Percent() const { return std::clamp(static_cast<TOvcMeter*>(widget())->Value(), 0, 100); }
};

// The shadowed title: a text named by what it shows.
class TitleAccessible : public QAccessibleWidget {
 public:
  explicit TitleAccessible(TOvcPictureLabel* title) : QAccessibleWidget(title, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    if ((t == QAccessible::Name || t == QAccessible::Value) && widget()->accessibleName().isEmpty()) {
      return static_cast<TOvcPictureLabel*>(widget())->text();
    }
    return QAccessibleWidget::text(t);
  }
};

}  // namespace

// Has the form of a Qt accessibility factory: the new adapter passes to the caller, and null means
// that the object is not one of these types, which leaves it to Qt's other factories. The class
// name Qt passes is ignored, since qobject_cast also matches derived classes.
QAccessibleInterface* AccessibleOfToolkitWidget(const QString&, QObject* object) {
  if (auto* form = qobject_cast<FormWidget*>(object)) return new FormAccessible(form);
  if (auto* link = qobject_cast<TOvcURL*>(object)) return new LinkAccessible(link);
  if (auto* meter = qobject_cast<TOvcMeter*>(object)) return new MeterAccessible(meter);
  if (auto* title = qobject_cast<TOvcPictureLabel*>(object)) return new TitleAccessible(title);
  if (auto* panel = qobject_cast<TPanel*>(object)) return new QAccessibleWidget(panel, QAccessible::Pane);
  return nullptr;
}

}  // namespace veridon::qt
