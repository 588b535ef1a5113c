// The window seam's pictures, named: the 16 x 16 glyphs of the buttons and
// commands, and the larger pictures of the windows. Each toolkit draws them
// (their look is the toolkit's; their meaning and size are fixed here).
#pragma once

namespace veridon::ui {

// The main window's image list, index for index (the result windows' actions
// use it too), followed by the defective-CD window's three button glyphs.
enum GlyphId : int {
  glyphInstall = 0,        // a disc with an arrow into it
  glyphSoftware = 1,       // a disc and a hard disk
  glyphDocument = 2,       // a PDF page
  glyphDocumentText = 3,   // a page with lines
  glyphWebPage = 4,        // a page with a globe
  glyphBooklets = 5,       // a stack of booklets
  glyphPrint = 6,          // a printer
  glyphSearch = 7,         // a magnifying glass
  glyphClose = 8,          // a door with an arrow out
  glyphProclamations = 9,  // an open book (also the main window's icon)
  glyphOpen = 10,          // an opened folder with a page
  glyphImageListCount = 11,
  glyphErrorAcrobat = 11,  // a red document with a fold
  glyphErrorPrint = 12,    // a printer with a sheet
  glyphErrorClose = 13,    // a red cross
  glyphCount = 14,
};

enum class PictureId {
  None,
  Background,   // the main window's background, a JPEG picture of 353 x 417 decoded with libjpeg
  DefectiveCd,  // the defective-CD window's picture, drawn by DrawPicture (glyph_canvas.h): a CD with a crack across it
};

// A window's image list: the pictures its commands' image indexes refer to.
// The main window's holds the glyphs 0 to glyphImageListCount - 1; the result
// windows are given it and show its pictures on their buttons.
class ImageList {
 public:
  int Count() const { return glyphImageListCount; }
  // The glyph of an image index; -1 (no picture) outside 0 to Count() - 1.
  int Glyph(int index) const { return index >= 0 && index < Count() ? index : -1; }
};

}  // namespace veridon::ui
