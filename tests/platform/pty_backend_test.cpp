// SPDX-License-Identifier: GPL-2.0-or-later
// The production serial backend on a real pseudo-terminal: the test plays
// the camera on the master side, the link opens the slave as COM1.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "link/packet_link.h"
#include "link/protocol.h"
#include "platform/port_lock.h"
#include "link/clock.h"
#include "platform/posix_serial_backend.h"
#include "platform/posix_waiter.h"
#include "tests/support/test_lock_dir.h"

extern char** environ;

namespace {

// Lock files of these tests go to a directory of their own.
const std::string lockDir = UseTestLockDir();

// However the test goes, no wait on the master lasts longer than this.
constexpr int kGuardMs = 10000;

class Pty {
 public:
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::ptsname(master);
  }
  ~Pty() { CloseMaster(); }
  bool Ok() const { return master >= 0 && !slave.empty(); }
  const std::string& SlavePath() const { return slave; }

  void CloseMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }

  // Everything the host sends next, `count` bytes; fewer if the guard ran out.
  std::vector<uint8_t> Receive(size_t count) {
    std::vector<uint8_t> bytes;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd entry{master, POLLIN, 0};
      if (::poll(&entry, 1, 100) <= 0) continue;
      uint8_t buffer[512];
      ssize_t n = ::read(master, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }

  bool Send(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // The line settings the host applied to the slave, as the far end sees them.
  bool Settings(termios2& settings) const { return ::ioctl(master, TCGETS2, &settings) == 0; }

 private:
  int master = -1;
  std::string slave;
};

class PtyBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Ok()) << "no pseudo-terminal: " << strerror(errno);
    ::setenv("JT605FW_COM1", pty.SlavePath().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("JT605FW_COM1"); }

  Pty pty;
  PosixSerialBackend backend;
};

std::vector<uint8_t> StatusPacket() {
  std::vector<uint8_t> packet(protocol::kPacketSize);
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < packet.size(); ++i) {
    packet[i] = static_cast<uint8_t>(i * 13 + 1);
    sum ^= packet[i];
  }
  packet.back() = sum;
  return packet;
}

TEST_F(PtyBackendTest, CommandReplyPacketAcknowledgementAndSpeedChange) {
  PacketLink link(backend);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok) << link.lastOpenError;

  termios2 line{};
  ASSERT_TRUE(pty.Settings(line));
  EXPECT_EQ(line.c_ospeed, 9600u);
  EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t{CS8});
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(line.c_lflag & ICANON, 0u);

  const std::vector<uint8_t> packet = StatusPacket();
  std::vector<uint8_t> block, acknowledgement;
  std::thread camera([&] {
    block = pty.Receive(protocol::kCommandBlockSize);
    if (block.size() != protocol::kCommandBlockSize) return;
    pty.Send({protocol::kAccept});
    pty.Send(packet);
    acknowledgement = pty.Receive(1);
  });

  link.ClearCommand();
  link.commandBlock[0] = protocol::kOpStatus;
  LinkResult sent = link.SendCommand();
  uint8_t data[protocol::kStatusBlockSize] = {};
  LinkResult received = sent == LinkResult::Ok
                            ? link.ReceiveData(data, protocol::kStatusBlockSize, protocol::kPacketSize)
                            : sent;
  camera.join();

  EXPECT_EQ(sent, LinkResult::Ok);
  EXPECT_EQ(received, LinkResult::Ok);
  EXPECT_EQ(block, (std::vector<uint8_t>{0x7F, 0, 0, 0, 0, 0, 0, 0x1A}));
  EXPECT_TRUE(std::equal(data, data + sizeof data, packet.begin()));
  EXPECT_EQ(acknowledgement, std::vector<uint8_t>{protocol::kPacketOk});

  ASSERT_EQ(link.SetHostSpeed(4), LinkResult::Ok);
  ASSERT_TRUE(pty.Settings(line));
  EXPECT_EQ(line.c_cflag & CBAUD, tcflag_t{BOTHER});
  EXPECT_EQ(line.c_ospeed, 57600u);
  EXPECT_EQ(line.c_ispeed, 57600u);
  EXPECT_EQ(link.hostSpeedCode, 4);
  EXPECT_EQ(link.ClosePort(), LinkResult::Ok);
}

TEST_F(PtyBackendTest, SecondOpenOfTheSameSlotIsRefused) {
  PacketLink first(backend), second(backend);
  ASSERT_EQ(first.OpenPort(1), LinkResult::Ok);
  EXPECT_EQ(second.OpenPort(1), LinkResult::PortError);
  EXPECT_EQ(second.lastOpenError, SystemError::Errno(EBUSY)) << second.lastOpenError;
  EXPECT_EQ(first.ClosePort(), LinkResult::Ok);
  EXPECT_EQ(second.OpenPort(1), LinkResult::Ok) << "the lock must go with the port";
  EXPECT_EQ(second.ClosePort(), LinkResult::Ok);
}

TEST_F(PtyBackendTest, VanishedDeviceIsAPortErrorNotAHang) {
  SystemError error;
  auto device = backend.Open("COM1", error);
  ASSERT_NE(device, nullptr) << error;
  LineSettings settings;
  ASSERT_TRUE(device->SetSettings(settings));
  Timeouts timeouts;
  timeouts.readInterval = 30;
  timeouts.readTotalConstant = kGuardMs;  // a hang would end here, as a short read
  ASSERT_TRUE(device->SetTimeouts(timeouts));
  pty.CloseMaster();
  uint8_t buffer[4];
  size_t got = 0;
  EXPECT_FALSE(device->Read(buffer, sizeof buffer, got));
  EXPECT_EQ(device->LastError(), SystemError::Errno(EIO));
  device.reset();

  // Through the link: the command cannot be written, which is a port error
  // at once rather than three silent reply waits.
  Pty other;
  ASSERT_TRUE(other.Ok());
  ::setenv("JT605FW_COM1", other.SlavePath().c_str(), 1);
  PacketLink link(backend);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  other.CloseMaster();
  link.ClearCommand();
  link.commandBlock[0] = protocol::kOpStatus;
  EXPECT_EQ(link.SendCommand(), LinkResult::PortError);
  EXPECT_EQ(link.ClosePort(), LinkResult::Ok);
}

TEST(PosixSerialBackend, OpenFailuresKeepTheirReason) {
  namespace fs = std::filesystem;
  fs::path plainFile = fs::temp_directory_path() / ("jt605-not-a-tty-" + std::to_string(getpid()));
  std::ofstream(plainFile) << "x";
  const struct {
    const char* device;  // JT605FW_COM2, or none
    int expected;
  } cases[] = {
      {nullptr, ENOENT},  // nothing listed for COM2 (a pty never is; no env)
      {"/dev/jt605-no-such-device", ENOENT},
      {plainFile.c_str(), ENOTTY},
  };
  PosixSerialBackend backend;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device ? c.device : "(unset)");
    if (c.device) {
      ::setenv("JT605FW_COM2", c.device, 1);
    } else {
      ::unsetenv("JT605FW_COM2");
      if (ResolveComPort(2)) continue;  // this machine has two serial ports
    }
    SystemError error;
    EXPECT_EQ(backend.Open("COM2", error), nullptr);
    EXPECT_EQ(error, SystemError::Errno(c.expected)) << "expected " << strerror(c.expected) << ", got " << error;
  }
  ::unsetenv("JT605FW_COM2");
  fs::remove(plainFile);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text, '\0');
  return text;
}

TEST_F(PtyBackendTest, LockFileWhileOpenGoneAfterClose) {
  const std::string file = lockDir + "/" + LockFileName(pty.SlavePath());
  PacketLink link(backend);
  ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(::getpid()));
  EXPECT_EQ(ReadFile(file), expected);
  EXPECT_EQ(link.ClosePort(), LinkResult::Ok);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PtyBackendTest, PortLockedByALiveProgramIsRefusedUntilItDies) {
  pid_t sleeper = -1;
  char sleep[] = "sleep", sixty[] = "60";
  char* argv[] = {sleep, sixty, nullptr};
  ASSERT_EQ(posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ), 0);
  const std::string file = lockDir + "/" + LockFileName(pty.SlavePath());
  std::ofstream(file) << std::to_string(sleeper) << "\n";
  // The settings show whether the port was opened (the open makes it raw).
  termios2 before{}, after{};
  ASSERT_TRUE(pty.Settings(before));

  PacketLink link(backend);
  EXPECT_EQ(link.OpenPort(1), LinkResult::PortError);
  EXPECT_EQ(link.lastOpenError, SystemError::Errno(EBUSY)) << link.lastOpenError;
  ASSERT_TRUE(pty.Settings(after));
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "a locked port is not opened at all";
  EXPECT_EQ(ReadFile(file), std::to_string(sleeper) + "\n");

  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
  EXPECT_EQ(link.OpenPort(1), LinkResult::Ok) << "a stale lock is taken over";
  EXPECT_EQ(link.ClosePort(), LinkResult::Ok);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// A /dev/serial/by-id name is a link: the lock is named after the device.
TEST_F(PtyBackendTest, LinkedDeviceIsLockedUnderItsRealName) {
  namespace fs = std::filesystem;
  const fs::path link = fs::path(lockDir) / ("usb-Norvo_Camera_Cable-if00-port0-" + std::to_string(getpid()));
  fs::create_symlink(pty.SlavePath(), link);
  ::setenv("JT605FW_COM1", link.c_str(), 1);
  SystemError error;
  auto device = backend.Open("COM1", error);
  ASSERT_NE(device, nullptr) << error;
  EXPECT_TRUE(fs::exists(lockDir + "/" + LockFileName(pty.SlavePath())));
  EXPECT_EQ(LockFileName(pty.SlavePath()).rfind("LCK..pts_", 0), 0u);
  device.reset();
  EXPECT_FALSE(fs::exists(lockDir + "/" + LockFileName(pty.SlavePath())));
  fs::remove(link);
}

}  // namespace

namespace {

long VoluntarySwitches() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  }
  return -1;
}

class CountingHost final : public WaitHost {
 public:
  bool Woken() override { return ++calls > 0 && stop; }
  bool stop = true;
  int calls = 0;
};

class PtyWaitTest : public PtyBackendTest {
 protected:
  void SetUp() override {
    PtyBackendTest::SetUp();
    SetSystemWaiter(&waiter);
    SystemError error;
    device = backend.Open("COM1", error);
    ASSERT_NE(device, nullptr) << SystemErrorLabel(error);
  }
  void TearDown() override {
    device.reset();
    SetSystemWaiter(nullptr);
    PtyBackendTest::TearDown();
  }
  void ReadTimeout(uint32_t ms) {
    Timeouts t;
    t.readInterval = 30;
    t.readTotalConstant = ms;
    ASSERT_TRUE(device->SetTimeouts(t));
  }

  PosixWaiter waiter;
  std::unique_ptr<SerialDevice> device;
};

// A read of a silent line sleeps once: the process is not woken until the
// read's end (the kernel may add a switch or two of its own).
TEST_F(PtyWaitTest, AQuietReadWakesTheProcessOnlyAtItsEnd) {
  ReadTimeout(2000);
  const long before = VoluntarySwitches();
  const uint64_t returnsBefore = waiter.Returns();
  uint8_t byte = 0;
  size_t got = 1;
  EXPECT_TRUE(device->Read(&byte, 1, got));
  EXPECT_EQ(got, 0u);
  EXPECT_LE(waiter.Returns() - returnsBefore, 1u) << "one sleep to the deadline";
  EXPECT_LE(VoluntarySwitches() - before, 3) << "a quiet wait does not wake the process";
}

// A wake-up (as a signal handler gives it) ends the read at once once the
// host calls it a stop, and only then.
TEST_F(PtyWaitTest, AWakeUpEndsTheReadOnlyByAStop) {
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "a stop" : "a repaint");
    CountingHost host;
    host.stop = stop;
    waiter.SetHost(&host);
    ReadTimeout(stop ? 5000 : 300);
    std::thread waker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      waiter.Wake();
    });
    const auto start = std::chrono::steady_clock::now();
    uint8_t byte = 0;
    size_t got = 1;
    EXPECT_TRUE(device->Read(&byte, 1, got));
    const auto took = std::chrono::steady_clock::now() - start;
    waker.join();
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(host.calls, 1);
    EXPECT_EQ(waiter.Stopping(), stop);
    // The stop ends a 5 s read at the wake-up; a repaint lets a 300 ms one run out.
    if (stop) EXPECT_LT(took, std::chrono::milliseconds(2000));
    else EXPECT_GE(took, std::chrono::milliseconds(300));
    waiter.SetHost(nullptr);
    waiter.Resume();
  }
}

}  // namespace
