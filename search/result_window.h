// What the two search result windows share: their buttons show the pictures
// of their actions, and their open and print commands act on the proclamation
// of the selected result line.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/ui/glyphs.h"
#include "platform/ui/layout.h"

namespace veridon {

class TAbUnZipper;

// Gives each button named in pictures the glyph of its image index.
void SetButtonGlyphs(ui::FormDesc& desc, const ui::ImageList& images,
                     std::initializer_list<std::pair<const char*, int>> pictures);

// Opens the revelation page of number; nothing when number is empty (no line
// is selected).
void OpenSelectedRevelation(const std::string& number);

// Prints the proclamation number from unzip; nothing when number is empty.
void PrintSelectedProclamation(TAbUnZipper& unzip, const std::string& number);

}  // namespace veridon
