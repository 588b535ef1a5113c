/*
 * Decides class ancestry by walking parent pointers and comparing descriptor addresses, never
 * names.
 */
#include "formats/TObject.h"

namespace veridon {

bool InheritsFrom(const TClass& cls, const TClass& ancestor) {
  for (const TClass* c = &cls; c != nullptr; c = c->parent) {
    if (c == &ancestor) return true;
  }
  return false;
}

}  // namespace veridon
