// The document launcher: every CD document is handed to the desktop's verb
// "open" in its own folder; nothing is rendered by the program itself.
#pragma once

#include <string>
#include <string_view>

namespace veridon {

// Where the shell is asked to open a document: its bare name and its folder
// (with a trailing "\") as the working directory.
struct DocumentRequest {
  std::string name;
  std::string workingDir;
  bool operator==(const DocumentRequest&) const = default;
};

// The request for the CD path `path` ("02_Contents\Content.pdf") below the
// current directory `currentDir` ("D:\" at a drive root, "/media/cd" on Linux).
DocumentRequest MakeDocumentRequest(std::string_view currentDir, std::string_view path);

// Opens the CD document at `path` through the shell's verb "open". After a
// failed verification it requests the immediate end of the program instead
// and opens nothing. Neither the document's existence nor the shell's result
// is examined.
void OpenDocument(std::string_view path);

}  // namespace veridon
