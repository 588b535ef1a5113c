// Small CD trees and in-memory indexes for the search tests.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/Containers.h"
#include "formats/ObjStream.h"
#include "platform/application.h"
#include "platform/debuglog.h"
#include "platform/dialogs.h"
#include "platform/stream.h"
#include "search/indexes.h"
#include "support/containers.h"
#include "support/native_path.h"
#include "support/recording_application.h"
#include "support/temp_folder.h"

namespace veridon::test {

// Serves DMap and DSet alike, in the container's own order, so a comparison with a literal list
// checks the order as well.
inline std::vector<std::string> KeysOf(const DInternalMap& c) {
  std::vector<std::string> keys;
  for (const auto& e : c) keys.push_back(e.key.AsString());
  return keys;
}

// The same for an index, whether read in place or set as a map, since it uses only Size and Key.
// The keys are copied into strings of their own.
inline std::vector<std::string> KeysOf(const SearchIndex& index) {
  std::vector<std::string> keys;
  for (std::size_t k = 0; k < index.Size(); ++k) keys.emplace_back(index.Key(k));
  return keys;
}

// A temporary folder that is the current directory (the CD root) while the
// object lives; the recording dialogs, application and diagnostic channel are
// installed and the indexes are none.
class SearchTest : public ::testing::Test {
 public:
  // The classes are registered before any test writes or reads an object file, and the old
  // directory is noted before it is changed. Plain pointers to the dialogs and the application are
  // taken before ownership moves away with the unique_ptr. Releasing the indexes clears what an
  // earlier test may have loaded.
  void SetUp() override {
    RegisterContainerClasses();
    previousDir_ = std::filesystem::current_path();
    folder_.emplace("veridon-search");
    root_ = folder_->path();
    std::filesystem::current_path(root_);
    auto dialogs = std::make_unique<RecordingDialogs>();
    dialogs_ = dialogs.get();
    SetDialogs(std::move(dialogs));
    auto app = std::make_unique<RecordingApplication>();
    app_ = app.get();
    SetApplication(std::move(app));
    recorder_ = std::make_shared<DebugRecorder>();
    previousTransport_ = DebugLog.SetTransport(recorder_);
    ReleaseSearchIndexes();
  }

  // The indexes go first, as they may have been read in place from files in the folder. The old
  // directory is restored before the folder object is destroyed, so the process is no longer
  // inside it.
  void TearDown() override {
    ReleaseSearchIndexes();
    DebugLog.SetTransport(previousTransport_);
    std::filesystem::current_path(previousDir_);
    folder_.reset();
  }

  // A file of the CD, its path given with "\".
  std::filesystem::path Native(const std::string& cdPath) const { return root_ / NativeRelative(cdPath); }

  // Writes the bytes as given, which lets a test put a damaged file in an index's place. It is
  // const so that callbacks holding a const fixture can call it.
  void WriteFile(const std::string& cdPath, const std::string& bytes) const {
    const auto path = Native(cdPath);
    std::filesystem::create_directories(path.parent_path());
    WriteWholeFile(path.string(), bytes);
  }

  // The object stays the caller's, and null is allowed: it writes a stream that holds a null
  // object.
  void WriteObject(const std::string& cdPath, const TObject* object) const {
    const auto path = Native(cdPath);
    std::filesystem::create_directories(path.parent_path());
    TObjStream::WriteObjectToFile(path.string(), object, 0);
  }

  // The three index files of a small CD.
  void WriteIndexes(Pairs words, Pairs titles, std::initializer_list<std::string> stopWords) const {
    WriteObject(std::string(kWordIndexPath), MakeMap(words).get());
    WriteObject(std::string(kTitleIndexPath), MakeMap(titles).get());
    WriteObject(std::string(kStopWordsPath), MakeSet(stopWords).get());
  }

  // Indexes set directly, without files.
  static void SetIndexes(Pairs words, Pairs titles, std::initializer_list<std::string> stopWords) {
    // Drops all earlier indexes first, so none outlives the change. An empty list gives an index
    // without keys, which is not the same as no index.
    ReleaseSearchIndexes();
    WordIndex = MakeMap(words);
    TitleIndex = MakeMap(titles);
    StopWords = MakeSet(stopWords);
  }

  // Message texts in the order recorded, without their data; a test that needs the data reads the
  // recorder itself.
  std::vector<std::string> DiagnosticTexts() const {
    std::vector<std::string> texts;
    for (const auto& r : recorder_->Records()) texts.push_back(r.text);
    return texts;
  }

  std::filesystem::path root_;
  // Not owned: these point into the objects handed over in SetUp and let tests read what was
  // recorded.
  RecordingDialogs* dialogs_ = nullptr;
  RecordingApplication* app_ = nullptr;
  std::shared_ptr<DebugRecorder> recorder_;

 private:
  // Optional so that the folder begins in SetUp and ends in TearDown, not with the fixture object.
  std::optional<TempFolder> folder_;
  std::filesystem::path previousDir_;
  std::shared_ptr<DebugTransport> previousTransport_;
};

}  // namespace veridon::test
