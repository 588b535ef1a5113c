// The root of the system's class tree, with the run-time class information
// that the object stream needs: a class name, the parent class, and a factory
// for a blank object (none for abstract classes and for classes that are never
// read from a stream).
#pragma once

#include <memory>
#include <string>

namespace veridon {

class TObject;

struct TClass {
  std::string name;                       // exactly as registered, letter case matters
  const TClass* parent = nullptr;         // nearest ancestor, nullptr at the root
  std::unique_ptr<TObject> (*create)() = nullptr;  // blank object; nullptr when abstract
};

class TObject {
 public:
  virtual ~TObject() = default;
  // The object's own class (the most derived one).
  virtual const TClass& ClassType() const = 0;
};

// True when cls is ancestor or cls itself.
bool InheritsFrom(const TClass& cls, const TClass& ancestor);

}  // namespace veridon
