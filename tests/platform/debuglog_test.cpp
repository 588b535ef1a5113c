/*
 * Checks the debug channel at three levels: DebugLog with a recorder in memory, the encoding and
 * decoding of one datagram, and the socket transport with a DebugReceiver bound to a path in a
 * scratch folder. DebugLog is shared by the whole process, so whoever installs a transport has to
 * put the former one back, the fixture in TearDown and the burst test by hand. In the socket tests
 * a message goes from Send through the socket to Receive, and the receiver's lifetime decides
 * whether anybody listens at the path.
 */
#include "platform/debuglog.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/debugwire.h"
#include "platform/stream.h"
#include "scratch.h"

namespace veridon {
namespace {

// Installs a recorder for one test and puts the previous transport back.
class DebugLogTest : public ::testing::Test {
 protected:
  // SetTransport returns the transport it displaces. Since TearDown reinstalls that one, a test
  // body may install others without undoing it.
  void SetUp() override { previous_ = DebugLog.SetTransport(recorder_); }
  void TearDown() override { DebugLog.SetTransport(previous_); }
  // The fixture shares ownership, so the records stay readable after a test has given DebugLog
  // another transport.
  std::shared_ptr<DebugRecorder> recorder_ = std::make_shared<DebugRecorder>();
  std::shared_ptr<DebugTransport> previous_;
};

TEST_F(DebugLogTest, OperationsAndTheirKinds) {
  const auto before = std::chrono::system_clock::now();
  DebugLog.Message("Critical Error! registry.sig not found!");
  DebugLog.Error("failed");
  DebugLog.MessageWithData("Critical Error! Unerasable file exists in temp directory!", "/tmp/x\\registry.zip");
  // Empty data still counts as data: hasData tells this call from a plain Message, whose data is
  // empty too.
  DebugLog.MessageWithData("empty data", "");
  DebugLog.EnterScope("Execute");
  DebugLog.LeaveScope("Execute");
  const auto records = recorder_->Records();
  // An ASSERT, because the loop below runs over the records and would index past the six expected
  // entries if there were more.
  ASSERT_EQ(records.size(), 6u);
  struct Expected {
    DebugKind kind;
    const char* text;
    bool hasData;
    const char* data;
  } expected[] = {
      {DebugKind::Message, "Critical Error! registry.sig not found!", false, ""},
      {DebugKind::Error, "failed", false, ""},
      {DebugKind::Message, "Critical Error! Unerasable file exists in temp directory!", true, "/tmp/x\\registry.zip"},
      {DebugKind::Message, "empty data", true, ""},
      {DebugKind::EnterScope, "Execute", false, ""},
      {DebugKind::LeaveScope, "Execute", false, ""},
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].kind, expected[i].kind) << i;
    EXPECT_EQ(records[i].text, expected[i].text) << i;
    EXPECT_EQ(records[i].hasData, expected[i].hasData) << i;
    EXPECT_EQ(records[i].data, expected[i].data) << i;
    EXPECT_GE(records[i].time, before) << i;
  }
  EXPECT_EQ(TDebugChannel::kName, "General");
  EXPECT_EQ(TDebugChannel::kDescription, "All nonspecific messages");
}

// The main thread swaps transports after its message number 250 while the worker may be sending.
// How the messages split is left to chance, so only the sum is fixed: 500 + 500 = 1000, none lost
// and none recorded twice.
TEST_F(DebugLogTest, TwoThreadsAndATransportSwap) {
  constexpr int kPerThread = 500;
  auto other = std::make_shared<DebugRecorder>();
  std::thread worker([] {
    for (int i = 0; i < kPerThread; ++i) DebugLog.Message("worker");
  });
  for (int i = 0; i < kPerThread; ++i) {
    DebugLog.Message("main");
    if (i == kPerThread / 2) DebugLog.SetTransport(other);
  }
  // Both counts are final only once the worker has ended.
  worker.join();
  EXPECT_EQ(recorder_->Records().size() + other->Records().size(), 2u * kPerThread);
}

TEST_F(DebugLogTest, NoTransportAndAThrowingTransportAreSilent) {
  struct Throwing : DebugTransport {
    void Send(const DebugRecord&) override { throw std::runtime_error("down"); }
  };
  DebugLog.SetTransport(nullptr);
  DebugLog.Message("nowhere");
  DebugLog.SetTransport(std::make_shared<Throwing>());
  EXPECT_NO_THROW(DebugLog.Error("nowhere either"));
}

TEST(DebugWire, RoundTrip) {
  DebugDatagram d;
  d.channel = "General";
  d.pid = 4242;
  d.record.kind = DebugKind::Message;
  // The literal is split before "e" because a hex escape takes in every hex digit that follows:
  // "\xDFe" would be one escape. The two high bytes are no valid UTF-8, so the text has to travel
  // byte for byte.
  d.record.text = "Gr\xFC\xDF" "e";
  // The explicit length of 8 (4 + 1 + 3) keeps the zero byte and what follows; without it the
  // string would end at "with".
  d.record.data = std::string("with\0nul", 8);
  d.record.hasData = true;
  // A whole number of microseconds, so the exact comparison below asks for no finer resolution.
  d.record.time = std::chrono::system_clock::time_point(std::chrono::microseconds(1'244'000'000'123'456));
  const auto back = DecodeDebugDatagram(EncodeDebugDatagram(d));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->channel, d.channel);
  EXPECT_EQ(back->pid, d.pid);
  EXPECT_EQ(back->record.kind, d.record.kind);
  EXPECT_EQ(back->record.text, d.record.text);
  EXPECT_EQ(back->record.data, d.record.data);
  EXPECT_TRUE(back->record.hasData);
  EXPECT_EQ(back->record.time, d.record.time);
}

TEST(DebugWire, RejectsDamagedDatagrams) {
  DebugDatagram d;
  d.channel = "General";
  d.record.text = "text";
  const std::string good = EncodeDebugDatagram(d);
  std::string badKind = good;
  badKind[5] = 2;
  std::string badLength = good;
  // The data is empty here, so its four length bytes end the datagram. With the first of them set
  // to 1 the length is above zero in either byte order, yet no data follows.
  badLength[good.size() - 4] = 1;  // the data's length, now past the end
  std::string badTime = good;
  badTime[14] = 0x7F;  // a time far beyond what the clock holds
  // Dropping the last byte and adding an "x" show that the length must match exactly: bytes left
  // over are refused just like missing ones.
  for (const std::string& bad : {std::string(), good.substr(0, 4), good.substr(0, good.size() - 1), good + "x",
                                 "XDBG" + good.substr(4), badKind, badLength, badTime}) {
    EXPECT_FALSE(DecodeDebugDatagram(bad)) << bad.size();
  }
}

// Text over the limit is no error: 100 characters too many go in, and what comes out still
// decodes, with exactly kDebugTextLimit characters.
TEST(DebugWire, LongTextsAreCut) {
  DebugDatagram d;
  d.record.text = std::string(kDebugTextLimit + 100, 'a');
  const auto back = DecodeDebugDatagram(EncodeDebugDatagram(d));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->record.text.size(), kDebugTextLimit);
}

TEST(DebugSocket, ReachesAViewerAndIsSilentWithoutOne) {
  test::ScratchDir cd;
  const std::string path = (cd.root() / "debugview.sock").string();
  // A transport can be made while nothing exists at its path. Listening() then starts out true and
  // turns false only after a Send has found nobody.
  auto transport = MakeSocketTransport(path);
  DebugRecord record;
  record.text = "before the viewer";
  EXPECT_TRUE(transport->Listening());
  EXPECT_NO_THROW(transport->Send(record));  // nobody listens: dropped
  // and the channel skips building records for a moment
  EXPECT_FALSE(transport->Listening());
  {
    DebugReceiver viewer(path);
    record.kind = DebugKind::Error;
    record.text = "Error while decrypting";
    record.data = "bad key";
    record.hasData = true;
    record.time = std::chrono::system_clock::now();
    // Listening() was false a moment ago, yet a direct Send gets through: the flag advises callers
    // and does not hold back Send itself.
    transport->Send(record);
    const auto got = viewer.Receive(5000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->channel, "General");
    EXPECT_EQ(got->record.text, "Error while decrypting");
    EXPECT_EQ(got->record.data, "bad key");
    const std::string line = FormatDebugLine(*got);
    EXPECT_NE(line.find("General Error(3): Error while decrypting | data: bad key"), std::string::npos) << line;
    // One Send gave one datagram, and nothing else is waiting.
    EXPECT_FALSE(viewer.Receive(0));
  }
  // The viewer removed its socket on leaving; a new one binds again.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_NO_THROW(transport->Send(record));
  DebugReceiver again(path);
}

// A burst far beyond what the viewer's socket queues at once: every message
// arrives, in order, while the viewer reads.
TEST(DebugSocket, ABurstArrivesWholeAndInOrder) {
  constexpr int kBurst = 5000;
  test::ScratchDir cd;
  const std::string path = (cd.root() / "debugview.sock").string();
  // The viewer is bound before the transport is installed, so no message of the burst can be
  // dropped for want of a listener.
  DebugReceiver viewer(path);
  auto previous = DebugLog.SetTransport(MakeSocketTransport(path));
  std::vector<std::string> texts;
  std::thread reader([&] {
    // A lost message would keep the count below kBurst for good; the deadline, looked at between
    // short waits, ends the loop all the same.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (texts.size() < kBurst && std::chrono::steady_clock::now() < deadline) {
      if (auto got = viewer.Receive(100)) texts.push_back(got->record.text);
    }
  });
  for (int i = 0; i < kBurst; ++i) DebugLog.Message("Adding Result " + std::to_string(i));
  // The texts have no lock: the reader alone touches them until this join, the main thread alone
  // afterwards.
  reader.join();
  DebugLog.SetTransport(previous);
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(kBurst));
  // A notice of lost messages would arrive as a record too and break this comparison.
  for (int i = 0; i < kBurst; ++i) ASSERT_EQ(texts[i], "Adding Result " + std::to_string(i)) << i;
  EXPECT_FALSE(viewer.Receive(0));
}

// A viewer that reads nothing holds up no caller: Send returns, what does
// not fit is dropped and counted, and once the viewer reads it learns how
// many were lost, in their place.
TEST(DebugSocket, SendReturnsWhileNobodyReadsAndCountsTheLost) {
  constexpr int kSent = 20000;  // more than the transport queues
  test::ScratchDir cd;
  const std::string path = (cd.root() / "debugview.sock").string();
  DebugReceiver viewer(path);
  auto transport = MakeSocketTransport(path);
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
  // Sending has its own thread so that a Send that blocks shows up as a timeout instead of hanging
  // the test.
  std::thread sender([&] {
    DebugRecord record;
    for (int i = 0; i < kSent; ++i) {
      record.text = std::to_string(i);
      transport->Send(record);
    }
    std::lock_guard lock(mutex);
    done = true;
    doneChanged.notify_all();
  });
  bool returned = false;
  {
    // The inner block releases the mutex before the join further down. After a timeout the sender
    // still needs it to set done, and would wait forever if this lock lived on.
    std::unique_lock lock(mutex);
    returned = doneChanged.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
  }
  // Read in any case, so that a sender that does wait can end. Each notice
  // of lost messages stands where they would have been.
  int next = 0;
  std::uint64_t lost = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (next < kSent && std::chrono::steady_clock::now() < deadline) {
    const auto got = viewer.Receive(100);
    if (!got) continue;
    if (got->record.kind == DebugKind::Error) {
      const std::string& text = got->record.text;
      ASSERT_EQ(text.substr(text.find(' ')), " messages lost: the diagnostic channel's queue was full") << text;
      // stoi reads the leading digits and stops at the space.
      const int count = std::stoi(text);
      EXPECT_GT(count, 0);
      // The notice takes the place of the numbers it stands for. After "41" next is 42; a notice
      // of 10 lost messages moves it to 52, and the next ordinary text must be "52".
      next += count;
      lost += static_cast<std::uint64_t>(count);
    } else {
      ASSERT_EQ(got->record.text, std::to_string(next)) << "out of order or lost without a word";
      ++next;
    }
  }
  sender.join();
  EXPECT_TRUE(returned) << "Send waited for the viewer";
  EXPECT_EQ(next, kSent);
  // Without any loss the queue never filled and the test proved nothing; with all lost, nothing
  // would have been delivered.
  EXPECT_GT(lost, 0u);
  EXPECT_LT(lost, static_cast<std::uint64_t>(kSent));
  // Later messages follow the notice.
  DebugRecord last;
  last.text = "after";
  transport->Send(last);
  const auto got = viewer.Receive(30000);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->record.text, "after");
}

TEST(DebugSocket, ReplacesOnlyASocketNobodyListensOn) {
  test::ScratchDir cd;
  const std::string path = (cd.root() / "debugview.sock").string();
  {
    // A second viewer leaves the channel to the one listening...
    DebugReceiver first(path);
    EXPECT_THROW(DebugReceiver second(path), EDebugViewerRunning);
    // ...which still gets the messages.
    auto transport = MakeSocketTransport(path);
    DebugRecord record;
    record.text = "still the first";
    transport->Send(record);
    const auto got = first.Receive(30000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->record.text, "still the first");
  }
  {
    // A viewer that was killed leaves its socket behind, bound by nobody.
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte less than the array, so that the zero from the initialisation still ends the path.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_NO_THROW(DebugReceiver replacing(path));
  }
  // The name is free again, since the replacing viewer took its socket away when its scope ended.
  cd.Write("debugview.sock", "a file");
  try {
    DebugReceiver third(path);
    // ADD_FAILURE does not leave the function, so the file's contents are still checked below.
    ADD_FAILURE() << "listened at a regular file";
  } catch (const EFileError& e) {
    // Not bind's "Address already in use": the message says what is there.
    EXPECT_NE(std::string(e.what()).find("a file that is no socket has that name"), std::string::npos) << e.what();
  }
  EXPECT_EQ(test::ScratchDir::Read(path), "a file");
}

// Line breaks are written as the visible characters \r and \n, and the single byte E4 comes out as
// the UTF-8 pair C3 A4.
TEST(DebugSocket, FormatKeepsOneLine) {
  DebugDatagram d;
  d.channel = "General";
  d.record.kind = DebugKind::EnterScope;
  d.record.text = "two\r\nlines \xE4";
  const std::string line = FormatDebugLine(d);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_NE(line.find("EnterScope(6): two\\r\\nlines \xC3\xA4"), std::string::npos) << line;
}

}  // namespace
}  // namespace veridon
