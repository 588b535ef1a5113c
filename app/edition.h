// Data of this CD edition: the theme booklet catalogue and the configuration
// texts of the defective-CD message. One table that the program and
// veridon-cd's sample edition both use.
#pragma once

#include <array>
#include <string_view>

namespace veridon::edition {

struct BookletRow {
  std::string_view number;    // "12", "90/1", "E03", "S2"
  std::string_view title;     // as shown in the menu (Windows-1252)
  std::string_view fileName;  // "12 Title.pdf": number with "/" as "_", blank, title as a file name
};

inline constexpr std::size_t kBookletCount = 67;
// The catalogue in its fixed order (position = index + 1).
const std::array<BookletRow, kBookletCount>& Booklets();

// The rights holder's name, street, postal code and town, country.
struct Address {
  std::string_view holder;
  std::string_view street;
  std::string_view town;
  std::string_view country;
};
const Address& RightsHolder();
std::string_view PublishersGroup();  // paragraphs 3 and 4 of the message
std::string_view SignatoryOne();
std::string_view SignatoryTwo();

}  // namespace veridon::edition
