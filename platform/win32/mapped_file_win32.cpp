#include "platform/files.h"

namespace veridon {

// No mapping here: the index is read the ordinary way.
TMappedFile::TMappedFile(const std::filesystem::path&) {}
TMappedFile::~TMappedFile() = default;
void TMappedFile::ReleasePages() const {}

}  // namespace veridon
