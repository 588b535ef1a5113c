// Classes registered only for the object stream tests: a chain with an
// unregistered class in the middle, payloads on both ends, and a class that
// ends the chain early.
//   TTestBase (registered, payload Int) <- TTestMiddle (not registered)
//     <- TTestLeaf (registered, payload String value)
//   TTestBase <- TTestStopper (registered, clears the continue flag)
//   TTestUnregistered (never registered)
#pragma once

#include <cstdint>
#include <string>

#include "formats/TObject.h"

namespace veridon::test {

class TTestBase : public TObject {
 public:
  static const TClass& StaticClass();
  const TClass& ClassType() const override { return StaticClass(); }
  std::int32_t baseValue = 0;
  std::int32_t baseVersionRead = 0;
};

class TTestMiddle : public TTestBase {
 public:
  static const TClass& StaticClass();
};

class TTestLeaf : public TTestMiddle {
 public:
  static const TClass& StaticClass();
  const TClass& ClassType() const override { return StaticClass(); }
  std::string leafText;
  std::int32_t leafVersionRead = 0;
};

class TTestStopper : public TTestBase {
 public:
  static const TClass& StaticClass();
  const TClass& ClassType() const override { return StaticClass(); }
};

class TTestUnregistered : public TObject {
 public:
  static const TClass& StaticClass();
  const TClass& ClassType() const override { return StaticClass(); }
};

// Registers the container classes and the test classes above, once.
void RegisterTestClasses();

}  // namespace veridon::test
