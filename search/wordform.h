// The normal form of a full-text word, shared by the query and by the word
// index that veridon-cd masters, so that both sides agree byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace veridon {

// ANSI upper case, then only "A" to "Z", "Ä" (0xC4), "Ö" (0xD6), "Ü" (0xDC)
// and "ß" (0xDF) are kept. The result may be empty.
std::string NormaliseQueryWord(std::string_view word);

}  // namespace veridon
