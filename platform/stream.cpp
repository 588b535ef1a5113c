// The streams that are the same everywhere: memory streams, the file
// stream's reading and writing loops and the whole-file helpers.
#include "platform/stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/ansi.h"
#include "platform/cdpath.h"

namespace veridon {
namespace {

std::int64_t ClampedSeek(std::int64_t base, std::int64_t offset) {
  if (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return std::max<std::int64_t>(0, base + offset);
}

}  // namespace

// ---------------------------------------------------------------- TFileStream

TFileStream::TFileStream(std::string_view path, Mode mode) : TFileStream(ResolvePath(path), path, mode) {}

// "Cannot open file "<name>". <reason>" and its relatives: the name as the
// caller gave it, the reason from the system.
void TFileStream::Fail(std::string_view what, int err) const {
  std::string message(what);
  message += " \"";
  message += name_;
  message += "\". ";
  message += Utf8ToAnsi(std::strerror(err));
  throw EFileError(message);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  // A regular file that has been read to its end stays there until a seek
  // (a CD does not grow): the read that delivers nothing costs no system call.
  if (atEnd_) return 0;
  while (done < count) {
    const std::size_t n = ReadSome(out + done, count - done);
    if (n == 0) {
      atEnd_ = regular_;
      break;
    }
    done += n;
  }
  return done;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) done += WriteSome(in + done, count - done);
}

// -------------------------------------------------------------- TMemoryStream

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (pos_ >= data_.size()) return 0;
  const std::size_t n = std::min(count, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  if (pos_ > data_.size()) data_.resize(pos_, '\0');  // a seek past the end leaves a gap of zeros
  const std::size_t overlap = std::min(count, data_.size() - pos_);
  std::memcpy(data_.data() + pos_, buffer, overlap);
  data_.append(static_cast<const char*>(buffer) + overlap, count - overlap);
  pos_ += count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) base = static_cast<std::int64_t>(pos_);
  if (origin == SeekOrigin::End) base = static_cast<std::int64_t>(data_.size());
  pos_ = static_cast<std::size_t>(ClampedSeek(base, offset));
  return static_cast<std::int64_t>(pos_);
}

void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)), '\0');
  pos_ = std::min(pos_, data_.size());
}

// ------------------------------------------------------------ whole-file helpers

std::string ReadWholeFile(std::string_view path) {
  TFileStream file(path, TFileStream::Mode::OpenRead);
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const std::size_t n = file.Read(chunk, sizeof chunk);
    if (n == 0) break;
    bytes.append(chunk, n);
  }
  return bytes;
}

void WriteWholeFile(std::string_view path, std::string_view bytes) {
  TFileStream file(path, TFileStream::Mode::Create);
  file.Write(bytes.data(), bytes.size());
}

}  // namespace veridon
