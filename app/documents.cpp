#include "app/documents.h"

#include "app/kwtools.h"
#include "app/state.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/shell.h"

namespace veridon {

DocumentRequest MakeDocumentRequest(std::string_view currentDir, std::string_view path) {
  const std::string fullPath = AddBackslash(currentDir) + std::string(path);
  DocumentRequest request;
  // The folder is the full path up to its last "\"; a path without a folder of
  // its own therefore lands in the current directory.
  request.workingDir = AddBackslash(fullPath.substr(0, fullPath.rfind('\\')));
  const auto slash = path.rfind('\\');
  request.name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
  return request;
}

void OpenDocument(std::string_view path) {
  if (IsInstallationFailed()) {
    GetApplication().Terminate();
    return;
  }
  const DocumentRequest request = MakeDocumentRequest(GetCurrentDir(), path);
  GetShell().Execute("open", request.name, request.workingDir);
}

}  // namespace veridon
