#include "app/documents.h"

#include "app/state.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/shell.h"

namespace veridon {

DocumentRequest MakeDocumentRequest(const NativePath& currentDir, std::string_view path) {
  const NativePath full = ResolvePathIn(currentDir, path);
  DocumentRequest request;
  // The folder is the full path up to its last separator; a path without a
  // folder of its own therefore lands in the current directory.
  request.workingDir = full.parent_path() / "";
  request.name = full.filename();
  return request;
}

void OpenDocument(std::string_view path) {
  if (IsInstallationFailed()) {
    GetApplication().Terminate();
    return;
  }
  const DocumentRequest request = MakeDocumentRequest(CurrentFolder(), path);
  GetShell().Execute("open", request.name, request.workingDir);
}

}  // namespace veridon
