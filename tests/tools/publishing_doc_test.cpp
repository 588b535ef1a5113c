// The publisher's manual (docs/PUBLISHING.md) and the SOURCE TREE section of
// veridon-cd(1) name every file of the source tree that the menu needs and
// master requires: the important files, the documents of the main window and
// every booklet of the catalogue, which is built into the program. When the
// program's list changes, the documents must follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autorun_resource.h"
#include "app/edition.h"
#include "platform/ansi.h"
#include "platform/stream.h"
#include "verify/autorun_check.h"

namespace veridon {
namespace {

// The roff source as the page reads: "\e" is "\", "\-" is "-", and the two
// letters outside ASCII of the booklets' names are written as escapes.
std::string ManPageText() {
  std::string text = ReadWholeFile(VERIDON_SOURCE_DIR "/cmake/man/veridon-cd.h2m");
  const std::pair<std::string, std::string> escapes[] = {
      {"\\e", "\\"}, {"\\-", "-"}, {"\\(:u", "\xC3\xBC"}, {"\\(:a", "\xC3\xA4"}};
  for (const auto& [from, to] : escapes) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

// CD paths (Windows-1252) of the files the source must have, as UTF-8.
std::vector<std::string> RequiredFiles() {
  std::vector<std::string> files;
  for (const std::string& path : ImportantFiles()) {
    if (!path.starts_with("09_data\\kw")) files.push_back(AnsiToUtf8(path));  // the indexes master writes
  }
  files.push_back(AnsiToUtf8(LoadResString(resOrderFormPath)));
  files.push_back(AnsiToUtf8(LoadResString(resDataFolder) + "\\" + LoadResString(resAllProclamationsFile)));
  for (const edition::BookletRow& row : edition::Booklets()) {
    files.push_back(AnsiToUtf8(LoadResString(resDataFolder) + LoadResString(resThemeBookletsFolder) +
                               std::string(row.fileName)));
  }
  return files;
}

TEST(PublishingManual, NamesEveryFileThatTheSourceMustHave) {
  const std::string manual = ReadWholeFile(VERIDON_SOURCE_DIR "/docs/PUBLISHING.md");
  const std::string page = ManPageText();
  for (const std::string& path : RequiredFiles()) {
    // A file by its name, its folder by its path: the documents list a
    // folder's files together ("07_HTML\IMAGES\" and the seven GIFs).
    const std::size_t cut = path.rfind('\\');
    const std::string folder = path.substr(0, cut);
    const std::string name = path.substr(cut + 1);
    for (const auto& [document, text] : {std::pair{"PUBLISHING.md", &manual}, std::pair{"veridon-cd.h2m", &page}}) {
      EXPECT_NE(text->find(name), std::string::npos) << document << " lacks " << path;
      EXPECT_NE(text->find(folder), std::string::npos) << document << " lacks " << folder;
    }
  }
}

}  // namespace
}  // namespace veridon
