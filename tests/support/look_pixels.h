// Where a colour of the windows' own look (platform/ui/look.h) lies among the
// pixels a toolkit drew: the toolkits' tests hold the link, the title's
// shadow and the meter against the named values with it.
#pragma once

#include <functional>

#include "platform/ui/look.h"

namespace veridon::test {

// The pixels of exactly colour c: whether there are any, and how far right
// and down they reach.
struct ColourExtent {
  bool any = false;
  int right = -1;
  int bottom = -1;
};

inline ColourExtent ExtentOf(int width, int height, const std::function<ui::Rgb(int, int)>& pixel, ui::Rgb c) {
  ColourExtent e;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (pixel(x, y) != c) continue;
      e.any = true;
      if (x > e.right) e.right = x;
      if (y > e.bottom) e.bottom = y;
    }
  }
  return e;
}

}  // namespace veridon::test
