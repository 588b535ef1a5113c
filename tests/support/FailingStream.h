// A stream for tests of read and write error paths: it reads from the bytes it
// was given, delivers at most `failAfter` bytes in all and then fails every
// read (returns 0, as a device that fails does), even though data remains.
// Writes are kept in Written() until `failAfter` bytes have been written; the
// write that would pass that limit throws EFileError.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/stream.h"

namespace veridon::test {

class FailingStream : public TStream {
 public:
  FailingStream(std::string data, std::size_t failAfter) : data_(std::move(data)), limit_(failAfter) {}

  std::size_t Read(void* buffer, std::size_t count) override {
    ++reads_;
    const std::size_t available = pos_ < data_.size() ? data_.size() - pos_ : 0;
    const std::size_t allowed = limit_ > delivered_ ? limit_ - delivered_ : 0;
    const std::size_t n = std::min({count, available, allowed});
    if (n > 0) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    delivered_ += n;
    return n;
  }

  void Write(const void* buffer, std::size_t count) override {
    if (written_.size() + count > limit_) throw EFileError("Write error on test stream.");
    written_.append(static_cast<const char*>(buffer), count);
  }

  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    std::int64_t base = origin == SeekOrigin::Begin ? 0
                        : origin == SeekOrigin::Current ? static_cast<std::int64_t>(pos_)
                                                        : static_cast<std::int64_t>(data_.size());
    pos_ = static_cast<std::size_t>(std::max<std::int64_t>(0, base + offset));
    return static_cast<std::int64_t>(pos_);
  }

  void SetSize(std::int64_t size) override { data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size))); }

  std::size_t Delivered() const { return delivered_; }
  std::size_t ReadCalls() const { return reads_; }
  const std::string& Written() const { return written_; }

 private:
  std::string data_;
  std::size_t limit_;
  std::size_t pos_ = 0;
  std::size_t delivered_ = 0;
  std::size_t reads_ = 0;
  std::string written_;
};

}  // namespace veridon::test
