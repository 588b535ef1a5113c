// The theme booklet catalogue: the booklets of the edition in their fixed
// order, built before any window exists and read-only afterwards.
#pragma once

#include <memory>
#include <string>

#include "formats/Containers.h"
#include "formats/TObject.h"

namespace veridon {

// One booklet of the catalogue; held in the catalogue as an Object value.
class singleBook : public TObject {
 public:
  // Path := "05_Veridon" + "\Theme Booklets\" + fileName. A booklet whose file
  // is missing is reported to the diagnostic channel and created all the same.
  singleBook(std::string number, std::string title, std::string fileName);

  static const TClass& StaticClass();
  const TClass& ClassType() const override;

  std::string Number;  // as shown: "12", "90/1", "E03", "S2"
  std::string Title;
  std::string Path;    // CD path of the booklet's PDF
};

// The process-wide catalogue (none before BuildBookletCatalogue).
extern std::unique_ptr<DArray> BookletCatalogue;

// Creates BookletCatalogue from the edition's booklet table (replacing an
// earlier one) and adds all its entries in one call.
void BuildBookletCatalogue();

// The entry at a 1-based catalogue position, nullptr outside the catalogue.
const singleBook* BookletAt(const DArray& catalogue, int position);

// Opens the booklet at a 1-based position with OpenDocument. Does nothing
// after a failed verification; a missing file is only reported to the
// diagnostic channel.
void OpenThemeBooklet(const DArray& catalogue, int position);

}  // namespace veridon
