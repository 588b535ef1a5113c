// veridon-cd dump FILE: the object of an object stream file as JSON.
#include <iostream>
#include <string>
#include <vector>

#include "formats/Containers.h"
#include "formats/JsonDump.h"
#include "formats/ObjStream.h"
#include "platform/ansi.h"
#include "tools/veridon_cd/verbs.h"

namespace veridon::cd {
namespace {

int RunDump(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"dump: expected one FILE"};
  RegisterContainerClasses();
  const std::unique_ptr<TObject> object = TObjStream::ReadObjectFromFile(PathArgument(args[0]), 0);
  const std::string json = ObjectToJson(object.get());
  std::cout.write(json.data(), static_cast<std::streamsize>(json.size()));
  std::cout << '\n';
  std::cout.flush();
  return std::cout ? 0 : 1;
}

const VerbRegistration kDump(Verb{"dump", "dump FILE",
                                  "print the object of an object stream file (.od, the manifest) as JSON", &RunDump});

}  // namespace
}  // namespace veridon::cd
