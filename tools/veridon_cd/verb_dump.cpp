// veridon-cd dump FILE: the object of an object stream file as JSON.
#include <memory>
#include <string>

#include "formats/Containers.h"
#include "formats/JsonDump.h"
#include "formats/ObjStream.h"
#include "platform/ansi.h"
#include "tools/veridon_cd/verbs.h"

namespace veridon::cd {
namespace {

VerbRun DefineDump(cli::Command& line) {
  // Shared with the returned closure, because the parser fills the string only after this function
  // has returned.
  auto file = std::make_shared<std::string>();
  line.Argument("FILE", *file, "an object stream file: 09_data\\*.od, a manifest");
  return [file] {
    const std::string path = PathArgument(*file);
    RegisterContainerClasses();
    std::unique_ptr<TObject> object;
    try {
      object = TObjStream::ReadObjectFromFile(path, 0);
    } catch (const std::exception& e) {
      // Main ends UnreadableData with kExitTrouble, whereas another std::exception would end with
      // kExitFailure. It also prints this message unconverted, hence the change to UTF-8 here.
      throw UnreadableData(AnsiToUtf8(e.what()));
    }
    Print(ObjectToJson(object.get()) + "\n");
    return cli::kExitSuccess;
  };
}

}  // namespace

const Verb kDumpVerb{"dump", "dump FILE", "prints the object of an object stream file (.od, the manifest) as JSON",
                     &DefineDump, false};

}  // namespace veridon::cd
