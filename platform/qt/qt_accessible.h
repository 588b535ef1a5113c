// What a screen reader learns of the windows over Qt's accessibility (AT-SPI
// on Linux) where Qt's own description of a widget does not say it: the form
// as a plain window, dialog or alert with its description, the link label as
// a link that opens, the meter as a progress bar with its value, the shadowed
// title as a text with its name.
#pragma once

class QObject;
class QString;
class QAccessibleInterface;

namespace veridon::qt {

// The interface for one of the toolkit's own widgets; nullptr for any other
// object (Qt's own then describes it). Installed once with
// QAccessible::installFactory.
QAccessibleInterface* AccessibleOfToolkitWidget(const QString& className, QObject* object);

}  // namespace veridon::qt
