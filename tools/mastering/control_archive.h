// The control archive that the signed control file carries: the manifest as
// its one entry, "registry.raw", under the archive password.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veridon::edition {

// The archive's bytes, as TZipWriter writes them: "registry.raw" deflated
// and enciphered with the traditional PKWARE cipher under `password`. The
// cipher's header comes from `seed` instead of from a random source, so that
// the same manifest, password, time and seed give the same archive; its
// password check byte is the CRC's high byte, which no reader's clock or
// time zone can change. `unixTime` (seconds since 1970) is stored as the DOS
// time and date of that moment in UTC.
std::string ControlArchive(std::string_view manifest, std::string_view password, std::int64_t unixTime,
                           std::string_view seed);

}  // namespace veridon::edition
