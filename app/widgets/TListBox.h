// A list box of text lines with a fixed item height, as the result windows
// use them. ItemIndex is the selected line, -1 while none is selected.
#pragma once

#include <QListWidget>

#include <string>

namespace veridon {

class TListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TListBox(int itemHeight, QWidget* parent = nullptr);

  int ItemHeight() const { return itemHeight_; }
  // The selected line, -1 when none is.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // The selected line's text (Windows-1252), empty when none is selected.
  std::string SelectedText() const;

 private:
  int itemHeight_;
};

}  // namespace veridon
