// Mastering: the CD root of an edition from its source tree (cd_tree.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Containers.h"
#include "tools/mastering/page_text.h"

namespace veridon::edition {

struct MasterOptions {
  // A word found in at least this share of the proclamations is a stop word.
  double stopShare = 0.8;
  // Also an ISO 9660 image with Joliet and Rock Ridge names (xorriso).
  std::filesystem::path iso;
  unsigned threads = 0;  // 0: one per core
  // An existing CD root (a folder that mastering wrote) and an existing image
  // may be replaced.
  bool force = false;
  // Menu programs to put at the disc's root, each under its own name, which
  // must be one the autorun files start ("veridon.exe", "veridon"); one
  // named here takes the place of the source root's file of that name.
  std::vector<std::filesystem::path> programs;
  // The passphrase of a signing key that is protected by one (an encrypted
  // PEM key); none: the key must be a plain one.
  std::optional<std::string> keyPassphrase;
  // The image's volume id (ValidVolumeId).
  std::string volumeId = "VERIDON";
  // The disc's date, in seconds since 1970 (UTC): the image's dates and those
  // of its files, and the time of the control archive's entry. With a date,
  // the same source, key and options give the same CD root and image, byte
  // for byte. None: the time of mastering.
  std::optional<std::int64_t> date;
  // Called now and then: the step ("index", "archive", ...), items done, items in all.
  std::function<void(std::string_view step, std::size_t done, std::size_t total)> progress;
};

// A volume id that the image's ISO 9660 and Joliet names both hold: 1 to 16
// characters of A-Z, 0-9 and "_" (Windows shows the Joliet one, which keeps
// 16).
bool ValidVolumeId(std::string_view id);

// The date of --date: seconds since 1970 (as SOURCE_DATE_EPOCH gives them), or
// a UTC date "YYYY-MM-DD" with an optional time "Thh:mm" or "Thh:mm:ss"; none
// when the text is neither or lies before 1980 or after 2099.
std::optional<std::int64_t> ParseDiscDate(std::string_view text);

// Builds the CD root `out` from `src`, signing the manifest with the PEM key
// pair at `keyPem`. `out` must not exist (or be an empty folder, or with
// `force` a CD root); it is built in a temporary folder beside it and renamed
// into place when complete, so it never holds half a CD. Neither `out` nor the
// image may lie inside the source or be the key; the source may hold no link,
// no copy of the key, no private key and no empty PDF, and must have a theme
// table that the menu can use, the files the menu opens, and only names that
// Windows readers find on the disc as they are. The whole source is checked
// before anything is written: EMasteringError with every fault of the
// source tree (and of the key, and a missing xorriso for an image), each
// with the file named (UTF-8); EOutputError for an output that may not be
// written; other errors as they arise. An image is read back once written,
// both its Joliet and its Rock Ridge tree, and must verify against the
// manifest as the CD root does (EMasteringError otherwise).
void MasterCd(const std::filesystem::path& src, const std::filesystem::path& out,
              const std::filesystem::path& keyPem, const MasterOptions& options = {});

// The manifest as registry.raw holds it; EMasteringError when the menu would
// refuse to unpack it (verify/autorun_check.h, kMaxManifestBytes).
std::string ManifestFileBytes(const DMap& manifest);

// The index of a set of revelation pages, before it is written.
struct WordIndexData {
  std::vector<std::pair<std::string, std::string>> words;   // word -> number list, ascending words
  std::vector<std::pair<std::string, std::string>> titles;  // number -> title, ascending numbers
  std::vector<std::string> stopWords;                       // ascending
};

// Pages in ascending number order. A word in at least ceil(stopShare * pages)
// pages is a stop word and is left out of the word index.
WordIndexData BuildWordIndex(const std::vector<std::pair<std::string, PageText>>& pages, double stopShare);

}  // namespace veridon::edition
