// The windows' own look, where it is not the system's: the colours and sizes
// that every toolkit draws the link label, the shadowed title and the meter
// with (platform/ui/layout.h, ControlKind). A high-contrast or dark scheme
// draws those controls in the system's colours instead; the toolkits say how.
#pragma once

#include <cstdint>

namespace veridon::ui {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

namespace look {

// LinkLabel: navy, red while the mouse is over it.
inline constexpr Rgb kLink{0x00, 0x00, 0x80};
inline constexpr Rgb kLinkHovered{0xFF, 0x00, 0x00};

// PictureLabel: the title drawn first in grey, moved right and down by the
// depth (pixels at 100 %), then in its own colour on top.
inline constexpr Rgb kTitleShadow{0x80, 0x80, 0x80};
inline constexpr int kTitleShadowDepth = 2;

// Meter: the filled share in lime green inside a sunken border of one pixel
// (at 100 %).
inline constexpr Rgb kMeterFill{0x00, 0xFF, 0x00};
inline constexpr int kMeterBorder = 1;

}  // namespace look
}  // namespace veridon::ui
