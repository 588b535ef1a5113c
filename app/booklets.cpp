/*
 * Turns the edition's booklet rows into a catalogue of objects and opens a booklet by its place in
 * it. Row order fixes the 1-based positions that menu items carry, so BuildBookletCatalogue must
 * run before the menu is filled.
 */
#include "app/booklets.h"

#include <vector>

#include "app/autorun_resource.h"
#include "app/documents.h"
#include "app/edition.h"
#include "app/state.h"
#include "platform/cdpath.h"
#include "platform/debuglog.h"

namespace veridon {

std::unique_ptr<DArray> BookletCatalogue;

singleBook::singleBook(std::string number, std::string title, std::string fileName)
    : Number(std::move(number)), Title(std::move(title)) {
  // The path is relative, so both this check and later opening depend on the current directory.
  Path = LoadResString(resDataFolder) + LoadResString(resThemeBookletsFolder) + fileName;
  if (!FileExists(Path)) DebugLog.MessageWithData("Missing Theme Booklet!", Path);
}

const TClass& singleBook::StaticClass() {
  // Never read from a stream, so no factory.
  static const TClass cls{"singleBook", nullptr, nullptr};
  return cls;
}

const TClass& singleBook::ClassType() const { return StaticClass(); }

void BuildBookletCatalogue() {
  BookletCatalogue = std::make_unique<DArray>();
  std::vector<StreamValue> entries;
  entries.reserve(edition::kBookletCount);
  for (const edition::BookletRow& row : edition::Booklets()) {
    entries.push_back(StreamValue::FromObject(std::make_shared<singleBook>(
        std::string(row.number), std::string(row.title), std::string(row.fileName))));
  }
  BookletCatalogue->Append(std::move(entries));
}

const singleBook* BookletAt(const DArray& catalogue, int position) {
  // Testing for values below 1 first keeps a negative position from turning into a huge unsigned
  // number. Position 1 reads index 0.
  if (position < 1 || static_cast<std::size_t>(position) > catalogue.Size()) return nullptr;
  const StreamValue& value = catalogue.At(static_cast<std::size_t>(position) - 1);
  if (value.Kind() != ValueKind::Object) return nullptr;
  return dynamic_cast<const singleBook*>(value.AsObject().get());
}

void OpenThemeBooklet(const DArray& catalogue, int position) {
  // OpenDocument would terminate the program in this state; returning here makes a booklet click
  // do nothing instead.
  if (IsInstallationFailed()) return;
  const singleBook* book = BookletAt(catalogue, position);
  if (book == nullptr) return;
  // Checked again because the constructor only logs a missing file and keeps the entry.
  if (!FileExists(book->Path)) {
    DebugLog.Error("Datei " + book->Path + " nicht gefunden!");
    return;
  }
  OpenDocument(book->Path);
}

}  // namespace veridon
