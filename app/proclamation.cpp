#include "app/proclamation.h"

#include "app/autorun_resource.h"
#include "app/documents.h"
#include "app/kwtools.h"
#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/zip_reader.h"

namespace veridon {

namespace {

// The title of the platform's error message dialog.
constexpr std::string_view kErrorTitle = "Error";

// A number or entry name that could climb out of its folder or name a
// subfolder is never used to build a path.
bool IsPlainName(std::string_view name) {
  return name.find("..") == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find('/') == std::string_view::npos;
}

}  // namespace

std::string NormaliseProclamationNumber(std::string_view text) {
  std::string number(text);
  while (number.size() < 4) number.insert(number.begin(), '0');
  if (number.size() < 5 && (number.back() == 'a' || number.back() == 'b')) number.insert(number.begin(), '0');
  return number;
}

std::string RevelationPagePath(std::string_view number) {
  if (number.empty() || !IsPlainName(number)) return {};
  std::string path = "07_HTML\\";
  path += number.front();
  path += '\\';
  path += number;
  path += ".html";
  return path;
}

void ShowProclamation(std::string_view typedText) {
  const std::string typed = Trim(typedText);
  const std::string page = RevelationPagePath(NormaliseProclamationNumber(typed));
  if (page.empty() || !FileExists(page)) {
    GetDialogs().ErrorBox(kErrorTitle, FormatResString(resRevelationNotFound, typed));
    return;
  }
  OpenDocument(page);
}

void PrintProclamation(TAbUnZipper& unzip, std::string_view entryName) {
  if (entryName.empty() || !IsPlainName(entryName)) return;
  if (unzip.FindFile(entryName) < 0) return;
  const NativePath tempDir = GetTempDir();
  unzip.ExtractFile(entryName);
  const NativePath printFile = ResolvePathIn(tempDir, "kw" + std::string(entryName) + ".pdf");
  // Fails, unreported, when an earlier print left a file of that name: that
  // file is printed then.
  RenameNativeFile(ResolvePathIn(tempDir, entryName), printFile);
  GetShell().Execute("print", printFile, tempDir);
}

}  // namespace veridon
