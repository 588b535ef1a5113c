/*
 * A single-selection list whose rows share one fixed height, supplied by a delegate. Reading goes
 * through ItemIndex(), which SelectedText() builds on.
 */
#include "app/widgets/TListBox.h"

#include "platform/qt/qt_text.h"

#include <QStyledItemDelegate>

namespace veridon {

namespace {

class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

}  // namespace

TListBox::TListBox(int itemHeight, QWidget* parent) : QListWidget(parent), itemHeight_(itemHeight) {
  // The view does not own its delegate, so the list is made its parent and deletes it.
  setItemDelegate(new FixedHeightDelegate(itemHeight, this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

std::string TListBox::SelectedText() const {
  const int index = ItemIndex();
  return index < 0 ? std::string() : QStringToAnsi(item(index)->text());
}

// Asks the selection, not currentRow(), because a row can be current without being selected.
int TListBox::ItemIndex() const {
  const auto selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.front());
}

void TListBox::SetItemIndex(int index) {
  if (index < 0 || index >= count()) {
    clearSelection();
    // Clearing the selection alone would leave the old row current for keyboard navigation.
    setCurrentRow(-1);
    return;
  }
  setCurrentRow(index);
}

}  // namespace veridon
