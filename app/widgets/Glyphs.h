// The small pictures of the windows' commands, drawn at start: the image list
// of the main window, whose indexes the actions of every window use.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace veridon {

enum GlyphIndex : int {
  glyphInstall = 0,      // a disc with an arrow into it
  glyphSoftware = 1,     // a disc and a hard disk
  glyphDocument = 2,     // a PDF page
  glyphDocumentText = 3, // a page with lines
  glyphWebPage = 4,      // a page with a globe
  glyphBooklets = 5,     // a stack of booklets
  glyphPrint = 6,        // a printer
  glyphSearch = 7,       // a magnifying glass
  glyphClose = 8,        // a door with an arrow out
  glyphProclamations = 9,// an open book
  glyphOpen = 10,        // an opened folder with a page
  glyphCount = 11,
};

// The 16 x 16 picture of one index (a blank picture outside 0 to glyphCount - 1).
QImage DrawGlyph(int index);
// Every picture, index for index.
QList<QIcon> MakeImageList();

}  // namespace veridon
