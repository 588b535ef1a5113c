#include "tools/mastering/disc_image.h"

extern "C" {
#include <libisofs/libisofs.h>
}

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "app/state.h"
#include "formats/Containers.h"
#include "platform/ansi.h"
#include "platform/debuglog.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/tempdir.h"
#include "verify/autorun_check.h"
#include "verify/cdwalk.h"

namespace veridon::edition {
namespace fs = std::filesystem;
namespace {

// The permission bits of others in a Rock Ridge mode (POSIX).
constexpr unsigned kOthersRead = 04;
constexpr unsigned kOthersSearch = 01;

std::string IsoMessage(int code) {
  const char* text = iso_error_to_msg(code);
  return text != nullptr ? text : "error " + std::to_string(code);
}

// libisofs once per process, its names handed over as UTF-8 whatever the
// locale, and its messages kept off the terminal.
void InitLibisofs() {
  static std::once_flag once;
  static int status = 0;
  std::call_once(once, [] {
    status = iso_init();
    if (status < 0) return;
    char utf8[] = "UTF-8";
    iso_set_local_charset(utf8, 0);
    char never[] = "NEVER", none[] = "";
    iso_set_msgs_severities(never, never, none);
  });
  if (status < 0) throw EFileError("Cannot read disc images: " + IsoMessage(status));
}

// One entry of the tree, read once when the image is opened.
struct Node {
  std::string name;  // Windows-1252
  CdEntryKind kind = CdEntryKind::Missing;
  mode_t mode = 0;
  IsoFile* file = nullptr;  // for a file, owned by the image
  std::vector<std::size_t> children;  // for a folder, in the image's order
};

// A stream over one file's data in the image.
class ImageFileStream : public TStream {
 public:
  ImageFileStream(IsoStream* stream, std::string name) : stream_(stream), name_(std::move(name)) {
    const int opened = iso_stream_open(stream_);
    if (opened < 0) throw EFileError("Cannot open file \"" + name_ + "\". " + IsoMessage(opened));
  }
  ~ImageFileStream() override { iso_stream_close(stream_); }
  std::size_t Read(void* buffer, std::size_t count) override {
    if (failed_ || count == 0) return 0;
    const int got = iso_stream_read(stream_, buffer, count);
    if (got < 0) {
      // A read that fails delivers nothing, as on a damaged disc.
      failed_ = true;
      return 0;
    }
    return static_cast<std::size_t>(got);
  }
  void Write(const void*, std::size_t) override { throw EFileError("Cannot write file \"" + name_ + "\" on a disc"); }
  std::int64_t Seek(std::int64_t, SeekOrigin) override {
    throw EFileError("Cannot seek in file \"" + name_ + "\" of a disc image");
  }
  void SetSize(std::int64_t) override { throw EFileError("Cannot write file \"" + name_ + "\" on a disc"); }

 private:
  IsoStream* stream_;
  std::string name_;
  bool failed_ = false;
};

class DiscImageSource : public CdSource {
 public:
  DiscImageSource(const fs::path& path, DiscTree tree) : tree_(tree) {
    InitLibisofs();
    const std::string shown = MessagePath(path);
    if (!IsIsoImage(path)) throw EFileError("The file " + shown + " is not an ISO 9660 image");
    int status = iso_data_source_new_from_file(path.c_str(), &data_);
    if (status < 0) throw EFileError("Cannot open the image " + shown + ": " + IsoMessage(status));
    IsoReadOpts* opts = nullptr;
    status = iso_read_opts_new(&opts, 0);
    if (status < 0) throw EFileError("Cannot read the image " + shown + ": " + IsoMessage(status));
    iso_read_opts_set_no_iso1999(opts, 1);
    iso_read_opts_set_no_aaip(opts, 1);
    iso_read_opts_set_no_md5(opts, 1);
    if (tree == DiscTree::Joliet) {
      iso_read_opts_set_no_rockridge(opts, 1);
      iso_read_opts_set_preferjoliet(opts, 1);
      iso_read_opts_set_joliet_map(opts, 1);  // without the version ";1", as Windows shows the names
    } else {
      iso_read_opts_set_no_joliet(opts, 1);
    }
    IsoReadImageFeatures* features = nullptr;
    status = iso_image_new("image", &image_);
    if (status >= 0) status = iso_image_import(image_, data_, opts, &features);
    iso_read_opts_free(opts);
    if (status < 0) throw EFileError("Cannot read the image " + shown + ": " + IsoMessage(status));
    const bool has = tree == DiscTree::Joliet ? iso_read_image_features_has_joliet(features) != 0
                                              : iso_read_image_features_has_rockridge(features) != 0;
    iso_read_image_features_destroy(features);
    if (!has) {
      throw EFileError("The image " + shown + " has no " +
                       std::string(tree == DiscTree::Joliet ? "Joliet" : "Rock Ridge") + " tree");
    }
    nodes_.push_back(Node{"", CdEntryKind::Folder, 0555, nullptr, {}});
    AddChildren(0, iso_image_get_root(image_));
  }

  ~DiscImageSource() override {
    if (image_ != nullptr) iso_image_unref(image_);
    if (data_ != nullptr) iso_data_source_unref(data_);
  }

  CdEntryKind Kind(std::string_view path) override {
    const Node* node = Find(path);
    return node == nullptr ? CdEntryKind::Missing : node->kind;
  }

  std::unique_ptr<TStream> Open(std::string_view path) override {
    const Node* node = Find(path);
    const std::string name(path);
    if (node == nullptr) throw EFileError("Cannot open file \"" + name + "\". No such file or directory");
    if (node->kind != CdEntryKind::File) throw EFileError("Cannot open file \"" + name + "\". Not a regular file");
    if (!MayOthers(*node, kOthersRead)) throw EFileError("Cannot open file \"" + name + "\". Permission denied");
    return std::make_unique<ImageFileStream>(iso_file_get_stream(node->file), name);
  }

  std::vector<std::string> Walk() override {
    std::vector<std::string> out;
    WalkFolder(0, "", out);
    return out;
  }

 private:
  void AddChildren(std::size_t parent, IsoDir* dir) {
    IsoDirIter* iter = nullptr;
    if (iso_dir_get_children(dir, &iter) != 1) return;
    IsoNode* child = nullptr;
    while (iso_dir_iter_next(iter, &child) == 1) {
      Node node;
      const char* raw = iso_node_get_name(child);
      node.name = Utf8ToAnsi(raw != nullptr ? raw : "");
      node.mode = iso_node_get_permissions(child);
      switch (iso_node_get_type(child)) {
        case LIBISO_DIR: node.kind = CdEntryKind::Folder; break;
        case LIBISO_FILE:
          node.kind = CdEntryKind::File;
          node.file = reinterpret_cast<IsoFile*>(child);
          break;
        default: node.kind = CdEntryKind::Other; break;  // a link, a device, a FIFO
      }
      const std::size_t index = nodes_.size();
      nodes_.push_back(std::move(node));
      nodes_[parent].children.push_back(index);
      if (nodes_[index].kind == CdEntryKind::Folder) AddChildren(index, reinterpret_cast<IsoDir*>(child));
    }
    iso_dir_iter_free(iter);
  }

  // Joliet has no permissions: Windows reads every name and every file.
  bool MayOthers(const Node& node, unsigned bit) const { return tree_ == DiscTree::Joliet || (node.mode & bit) != 0; }

  const Node* Find(std::string_view path) {
    const auto cached = found_.find(std::string(path));
    if (cached != found_.end()) return cached->second;
    const Node* node = &nodes_[0];
    for (std::string_view part : SplitPathParts(path)) {
      if (node->kind != CdEntryKind::Folder || !MayOthers(*node, kOthersSearch)) {
        node = nullptr;
        break;
      }
      const Node* exact = nullptr;
      const Node* variant = nullptr;
      for (std::size_t i : node->children) {
        if (nodes_[i].name == part) {
          exact = &nodes_[i];
          break;
        }
        if (variant == nullptr && AnsiSameText(nodes_[i].name, part)) variant = &nodes_[i];
      }
      // A name of another letter case is found by listing the folder.
      if (exact == nullptr && !MayOthers(*node, kOthersRead)) variant = nullptr;
      node = exact != nullptr ? exact : variant;
      if (node == nullptr) break;
    }
    found_.emplace(std::string(path), node);
    return node;
  }

  void WalkFolder(std::size_t folder, const std::string& rel, std::vector<std::string>& out) const {
    if (!MayOthers(nodes_[folder], kOthersRead) || !MayOthers(nodes_[folder], kOthersSearch)) return;
    for (std::size_t i : nodes_[folder].children) {
      const Node& node = nodes_[i];
      if (WalkSkips(node.name)) continue;
      std::string path = rel.empty() ? node.name : rel + "\\" + node.name;
      if (node.kind != CdEntryKind::Folder) {
        out.push_back(std::move(path));
        continue;
      }
      out.push_back(">" + path);
      WalkFolder(i, path, out);
    }
  }

  DiscTree tree_;
  IsoDataSource* data_ = nullptr;
  IsoImage* image_ = nullptr;
  std::vector<Node> nodes_;
  std::unordered_map<std::string, const Node*> found_;
};

// The verification's progress, not shown.
class QuietStatus : public StatusSink {
 public:
  void UpdateStatus(const std::u16string&, std::int32_t) override {}
  void HideStatusDialog() override {}
};

// The verification's diagnostic messages, kept as lines.
class KeptDiagnostics : public DebugTransport {
 public:
  void Send(const DebugRecord& record) override {
    if (record.kind != DebugKind::Message && record.kind != DebugKind::Error) return;
    lines.push_back(record.hasData ? record.text + ": " + record.data : record.text);
  }
  std::vector<std::string> lines;
};

}  // namespace

std::string_view DiscTreeName(DiscTree tree) {
  return tree == DiscTree::Joliet ? "Joliet tree (as Windows reads it)" : "Rock Ridge tree (as Linux reads it)";
}

bool IsIsoImage(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char id[6] = {};
  in.seekg(0x8000);
  in.read(id, sizeof id);
  return in && std::string_view(id + 1, 5) == "CD001";
}

std::unique_ptr<CdSource> OpenDiscImage(const fs::path& image, DiscTree tree) {
  return std::make_unique<DiscImageSource>(image, tree);
}

std::vector<std::string> VerifyImageTrees(const fs::path& image) {
  RegisterContainerClasses();
  std::vector<std::string> failures;
  const fs::path base = TempBase();
  for (DiscTree tree : {DiscTree::Joliet, DiscTree::RockRidge}) {
    const fs::path folder = CreateUniqueFolder(base, "veridon-readback-");
    TRemoveOnInterrupt removeOnInterrupt(folder);
    auto diagnostics = std::make_shared<KeptDiagnostics>();
    std::shared_ptr<DebugTransport> previous;
    std::string failure;
    try {
      const std::unique_ptr<CdSource> source = OpenDiscImage(image, tree);
      SetTempBase(folder);
      previous = DebugLog.SetTransport(diagnostics);
      InstallationFailed = false;
      QuietStatus status;
      CheckOptions options;
      options.hashAll = true;
      options.source = source.get();
      TCheckInstallation check(status, options);
      check.Execute();
      if (IsInstallationFailed()) {
        for (const std::string& line : diagnostics->lines) failure += (failure.empty() ? "" : "; ") + AnsiToUtf8(line);
        if (failure.empty()) failure = "it does not verify";
      }
    } catch (const std::exception& e) {
      failure = AnsiToUtf8(e.what());
    }
    if (previous) DebugLog.SetTransport(previous);
    else DebugLog.SetTransport(nullptr);
    SetTempBase(base);
    InstallationFailed = false;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!failure.empty()) failures.push_back(std::string(DiscTreeName(tree)) + ": " + failure);
  }
  return failures;
}

}  // namespace veridon::edition
