// The document launcher: every CD document is handed to the desktop's verb
// "open" in its own folder; nothing is rendered by the program itself.
#pragma once

#include <string_view>

#include "platform/native_path.h"

namespace veridon {

// Where the shell is asked to open a document: its bare name and its folder
// (with a trailing separator) as the working directory, native.
struct DocumentRequest {
  NativePath name;
  NativePath workingDir;
  bool operator==(const DocumentRequest&) const = default;
};

// The request for the CD path `path` ("02_Contents\Content.pdf") below the
// current directory `currentDir` (native: "D:\" at a drive root, "/media/cd"
// on Linux), resolved there as every CD path is.
DocumentRequest MakeDocumentRequest(const NativePath& currentDir, std::string_view path);

// Opens the CD document at `path` through the shell's verb "open". After a
// failed verification it requests the immediate end of the program instead
// and opens nothing. Neither the document's existence nor the shell's result
// is examined.
void OpenDocument(std::string_view path);

}  // namespace veridon
