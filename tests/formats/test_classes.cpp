/*
 * Provides the stream classes used by the object stream tests: each class gets a static TClass
 * descriptor linked to its parent, and the transfer procedures move one class's own fields in
 * either direction. RegisterTestClasses ties procedures and version numbers to three of the
 * descriptors and has to run before a stream meets those classes.
 */
#include "test_classes.h"

#include <memory>
#include <mutex>

#include "formats/Containers.h"
#include "formats/ObjStream.h"

namespace veridon::test {

namespace {

template <typename T>
std::unique_ptr<TObject> Create() {
  return std::make_unique<T>();
}

void TransferBase(TObject& object, TObjStream& stream, StreamDirection direction, std::int32_t version, bool&) {
  auto& base = dynamic_cast<TTestBase&>(object);
  if (direction == StreamDirection::Write) {
    stream.WriteInt32(base.baseValue);
    return;
  }
  // The version is kept only on reading, so a test can compare it with the number given at
  // registration.
  base.baseVersionRead = version;
  base.baseValue = stream.ReadInt32();
}

void TransferLeaf(TObject& object, TObjStream& stream, StreamDirection direction, std::int32_t version, bool&) {
  auto& leaf = dynamic_cast<TTestLeaf&>(object);
  // The text travels as a tagged value, so one TransferValue call serves both directions; on
  // reading, the initial content is replaced and then copied back.
  StreamValue text = StreamValue::FromString(leaf.leafText);
  TransferValue(stream, text, direction);
  if (direction == StreamDirection::Read) {
    leaf.leafText = text.AsString();
    leaf.leafVersionRead = version;
  }
}

void TransferStopper(TObject&, TObjStream&, StreamDirection, std::int32_t, bool& continueChain) {
  continueChain = false;
}

}  // namespace

const TClass& TTestBase::StaticClass() {
  static const TClass c{"TTestBase", nullptr, &Create<TTestBase>};
  return c;
}
// The null creator means no instance can be made from this descriptor. The class also inherits
// ClassType from TTestBase, so an instance would report itself as TTestBase.
const TClass& TTestMiddle::StaticClass() {
  static const TClass c{"TTestMiddle", &TTestBase::StaticClass(), nullptr};
  return c;
}
const TClass& TTestLeaf::StaticClass() {
  static const TClass c{"TTestLeaf", &TTestMiddle::StaticClass(), &Create<TTestLeaf>};
  return c;
}
const TClass& TTestStopper::StaticClass() {
  static const TClass c{"TTestStopper", &TTestBase::StaticClass(), &Create<TTestStopper>};
  return c;
}
const TClass& TTestUnregistered::StaticClass() {
  static const TClass c{"TTestUnregistered", nullptr, &Create<TTestUnregistered>};
  return c;
}

void RegisterTestClasses() {
  // Every fixture may call this again; the static flag lets only the first call register. The
  // versions 3, 7 and 2 differ, so a mix-up between classes shows.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterContainerClasses();
    RegisterStreamClass(TTestBase::StaticClass(), &TransferBase, 3);
    RegisterStreamClass(TTestLeaf::StaticClass(), &TransferLeaf, 7);
    RegisterStreamClass(TTestStopper::StaticClass(), &TransferStopper, 2);
  });
}

}  // namespace veridon::test
