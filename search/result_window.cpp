/*
 * Stateless helpers that set glyphs in a form description and forward a non-empty number to page
 * opening or printing.
 */
#include "search/result_window.h"

#include "app/proclamation.h"
#include "search/revelation.h"

namespace veridon {

void SetButtonGlyphs(ui::FormDesc& desc, const ui::ImageList& images,
                     std::initializer_list<std::pair<const char*, int>> pictures) {
  for (const auto& [button, image] : pictures) {
    for (ui::ControlDesc& c : desc.controls) {
      // The scan goes on after a match, so every control of that name gets the glyph; an unmatched
      // name changes nothing.
      if (c.name == button) c.glyph = images.Glyph(image);
    }
  }
}

void OpenSelectedRevelation(const std::string& number) {
  if (number.empty()) return;
  OpenRevelationPage(number);
}

void PrintSelectedProclamation(TAbUnZipper& unzip, const std::string& number) {
  // Returns before unzip is used.
  if (number.empty()) return;
  PrintProclamation(unzip, number);
}

}  // namespace veridon
