// The control archive that the signed control file carries: the manifest as
// its one entry, "registry.raw", under the archive password.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veridon::edition {

// The archive's bytes: "registry.raw" deflated and enciphered with the
// traditional PKWARE cipher under `password`. The cipher's 12 header bytes
// come from `seed` (with the password check byte last) instead of from a
// random source, so that the same manifest, password, time and seed give
// the same archive. The entry has no data descriptor: its header holds the
// CRC and the sizes, and the check byte is the CRC's high byte, which no
// reader's clock or time zone can change. `unixTime` (seconds since 1970)
// is stored as the DOS time and date of that moment in UTC. The layout is
// the plain one of PKWARE's APPNOTE that every ZIP reader takes: local
// header, data, central directory, end record; no ZIP64 fields (the manifest
// is far below 4 GiB).
std::string ControlArchive(std::string_view manifest, std::string_view password, std::int64_t unixTime,
                           std::string_view seed);

}  // namespace veridon::edition
