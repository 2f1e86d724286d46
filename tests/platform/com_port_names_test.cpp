// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/com_port_names.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A sysfs of our own: each /class/tty entry a directory, with device/driver
// a link to the driver's directory when a driver is bound.
class FakeSysfs {
 public:
  // The process id keeps test programs running side by side apart, and the counter keeps two trees
  // of one process apart, so no test sees the entries of another.
  FakeSysfs() {
    root = fs::temp_directory_path() / ("jt605-sysfs-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter++));
    fs::create_directories(root / "drivers");
    // Made even when a test adds no tty: System() iterates this directory, and the iterator throws
    // on a missing one.
    fs::create_directories(root / "class" / "tty");
  }
  ~FakeSysfs() {
    // With an error_code, remove_all reports a failed removal there instead of throwing, which in
    // a destructor would end the whole test program. It removes the driver links themselves and
    // does not follow them.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // An empty `driver` leaves a device directory without a driver link, which is how the cases
  // describe entries such as tty0 or ptmx. Several ttys may name the same driver, since
  // create_directories accepts a directory that exists already.
  void Add(const std::string& tty, const std::string& driver = "") {
    fs::path entry = root / "class" / "tty" / tty;
    fs::create_directories(entry / "device");
    if (driver.empty()) return;
    fs::create_directories(root / "drivers" / driver);
    fs::create_directory_symlink(root / "drivers" / driver, entry / "device" / "driver");
  }
  // An attribute file of a tty, as the serial core shows it.
  void Attribute(const std::string& tty, const std::string& name, const std::string& value) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything reads it. Call Add() for the tty first: a stream does not create directories, and a
    // failed open here goes unreported.
    std::ofstream(root / "class" / "tty" / tty / name) << value << "\n";
  }
  // ttyS ports in `uarts` get the type of a 16550A, the others PORT_UNKNOWN.
  PortSystem System(std::map<std::string, std::string> env = {},
                    std::set<std::string> uarts = {}) {
    // Only entries present now get a type file, so every Add() has to come before System().
    for (fs::directory_iterator it(root / "class" / "tty"), end; it != end; ++it) {
      const std::string name = it->path().filename().string();
      // rfind with position 0 matches only at the start of the name, a prefix test. The keys in
      // `uarts` are full device paths, so ttyS1 is looked up as /dev/ttyS1.
      if (name.rfind("ttyS", 0) == 0) Attribute(name, "type", uarts.count("/dev/" + name) ? "4" : "0");
    }
    PortSystem system;
    system.sysfsRoot = root.string();
    system.devDir = "/dev";
    // The map is captured by value because the PortSystem outlives this call. A missing name gives
    // nullopt while a name set to "" gives an empty string, so the tests can tell unset from
    // empty. The tree itself is known only by its path, so the FakeSysfs must live as long as the
    // PortSystem is used.
    system.getEnv = [env](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    return system;
  }
  const fs::path& Root() const { return root; }

 private:
  static inline int counter = 0;
  fs::path root;
};

struct Tty {
  const char* name;
  const char* driver;  // "" = none bound
};

// One row of the table: the ttys to create, the environment, the /dev paths that count as UARTs,
// and the result for each slot. Element i of `expected` belongs to COM(i+1), and slots past its
// end are not checked.
struct ResolveCase {
  const char* what;
  std::vector<Tty> ttys;
  std::map<std::string, std::string> env;
  std::set<std::string> uarts;
  std::vector<std::string> expected;  // COM1, COM2, ... ("" = nothing)
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// a dump of its bytes.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.what; }

class ResolveComPortTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveComPortTest, MapsComSlotsToDevices) {
  const ResolveCase& c = GetParam();
  FakeSysfs sysfs;
  for (const Tty& tty : c.ttys) sysfs.Add(tty.name, tty.driver);
  PortSystem system = sysfs.System(c.env, c.uarts);
  for (size_t i = 0; i < c.expected.size(); ++i) {
    int n = static_cast<int>(i) + 1;
    std::optional<std::string> device = ResolveComPort(n, system);
    // Folds "no device" into "", the way the table writes an empty slot.
    std::string got = device.value_or("");
    EXPECT_EQ(got, c.expected[i]) << "COM" << n << ": expected \"" << c.expected[i]
                                  << "\", got \"" << got << "\"";
  }
}

// `what` also becomes the test's name through the lambda at the end, so it has to be unique and
// made of letters, digits and underscores. In OnBoardPortsOnlyWithAUart, System() writes type 4
// for ttyS1 and ttyS10 and 0 for ttyS0 and ttyS2, so after the USB adapter only those two take
// slots, COM2 and COM3.
INSTANTIATE_TEST_SUITE_P(
    Names, ResolveComPortTest,
    ::testing::Values(
        ResolveCase{"NothingListed", {}, {}, {}, {"", ""}},
        // ACM boards reset when an open raises DTR, so AUTO reaches them last
        // among the USB devices.
        ResolveCase{"UsbAdaptersThenAcmBoardsInNameOrder",
                    {{"ttyAMA0", "uart-pl011"}, {"ttyUSB1", "ftdi_sio"}, {"ttyACM0", "cdc_acm"},
                     {"ttyUSB0", "ch341-uart"}, {"ttyACM1", "cdc_acm"}},
                    {},
                    {},
                    {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyAMA0", ""}},
        ResolveCase{"NumbersInNamesCountAsNumbers",
                    {{"ttyUSB10", "ftdi_sio"}, {"ttyUSB2", "ftdi_sio"}, {"ttyUSB1", "ftdi_sio"}},
                    {},
                    {},
                    {"/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB10"}},
        ResolveCase{"EntriesWithoutADriverAreNotPorts",
                    {{"tty0", ""}, {"console", ""}, {"ptmx", ""}, {"ttyAMA0", "uart-pl011"}},
                    {},
                    {},
                    {"/dev/ttyAMA0", ""}},
        ResolveCase{"OnBoardPortsOnlyWithAUart",
                    {{"ttyS0", "serial8250"}, {"ttyS1", "serial8250"}, {"ttyS2", "port"},
                     {"ttyS10", "port"}, {"ttyUSB0", "pl2303"}},
                    {},
                    {"/dev/ttyS1", "/dev/ttyS10"},
                    {"/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyS10", ""}},
        ResolveCase{"EnvironmentWinsForItsSlotOnly",
                    {{"ttyUSB0", "ftdi_sio"}, {"ttyUSB1", "ftdi_sio"}},
                    {{"JT605FW_COM1", "/dev/pts/7"}, {"JT605FW_COM3", "/tmp/cam"}},
                    {},
                    {"/dev/pts/7", "/dev/ttyUSB1", "/tmp/cam", ""}},
        ResolveCase{"EmptyEnvironmentValueIsUnset",
                    {{"ttyUSB0", "ftdi_sio"}},
                    {{"JT605FW_COM1", ""}},
                    {},
                    {"/dev/ttyUSB0"}}),
    [](const auto& info) { return std::string(info.param.what); });

// Variables for COM0 and COM10 are set on purpose: a resolver that looked at the environment
// before checking the range would return them.
TEST(ResolveComPort, OnlyComOneToNine) {
  FakeSysfs sysfs;
  sysfs.Add("ttyUSB0", "ftdi_sio");
  PortSystem system = sysfs.System({{"JT605FW_COM0", "/dev/x"}, {"JT605FW_COM10", "/dev/y"}});
  for (int n : {-1, 0, 10}) EXPECT_FALSE(ResolveComPort(n, system).has_value()) << n;
}

// No `uarts` are passed, so ttyS0 gets type 0 and takes no slot. That leaves COM2 to COM8 empty,
// while COM9 is still filled from its variable.
TEST(ListComPorts, GivesEverySlotItsDevice) {
  FakeSysfs sysfs;
  sysfs.Add("ttyUSB0", "ftdi_sio");
  sysfs.Add("ttyS0", "serial8250");
  auto ports = ListComPorts(sysfs.System({{"JT605FW_COM9", "/dev/pts/2"}}));
  // An ASSERT, because the lines below index up to ports[8] and must not run on a shorter list.
  ASSERT_EQ(ports.size(), 9u);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(ports[n - 1].number, n);
  EXPECT_EQ(ports[0].device.value_or(""), "/dev/ttyUSB0");
  for (int n = 2; n <= 8; ++n) EXPECT_FALSE(ports[n - 1].device.has_value()) << n;
  EXPECT_EQ(ports[8].device.value_or(""), "/dev/pts/2");
}

// 0 stands for "not a port name", so COM0 cannot be told from a malformed one. The match is
// case-sensitive and takes the whole name: com1 and COM10 both give 0.
TEST(ComPortNumber, AcceptsComAndOneDigit) {
  const std::pair<const char*, int> cases[] = {
      {"COM1", 1}, {"COM9", 9}, {"COM0", 0}, {"COM10", 0}, {"com1", 0}, {"COM", 0}, {"/dev/ttyS0", 0}};
  for (const auto& [name, number] : cases) EXPECT_EQ(ComPortNumber(name), number) << name;
}

// Which on-board ports count, from sysfs alone (nothing is opened).
TEST(OnBoardPortIsReal, FromTheSerialCoreAttributes) {
  // The rows fix the precedence: a numeric type decides alone, so type 0 loses even with port
  // 0x2F8. With no type, a nonzero port or memory address is enough, and with neither the port
  // does not count.
  const struct {
    const char* what;
    std::map<std::string, std::string> attributes;
    bool real;
  } cases[] = {
      {"16550A", {{"type", "4"}, {"port", "0x3F8"}, {"iomem_base", "0x0"}}, true},
      {"PortUnknownAtALegacyAddress", {{"type", "0"}, {"port", "0x2F8"}}, false},
      {"MemoryMappedUart", {{"type", "1"}, {"port", "0x0"}, {"iomem_base", "0xFE215040"}}, true},
      {"NoTypeButAnIoPort", {{"port", "0x3E8"}}, true},
      {"NoTypeButMemory", {{"port", "0x0"}, {"iomem_base", "0xFE201000"}}, true},
      {"NoTypeNoAddress", {{"port", "0x0"}, {"iomem_base", "0x0"}}, false},
      {"NoAttributesAtAll", {}, false},
      {"UnreadableType", {{"type", "garbage"}, {"port", "0x3F8"}}, true},
  };
  for (const auto& c : cases) {
    // A new tree for each row, so an attribute written for one row cannot linger in the next,
    // where its absence may be the point.
    FakeSysfs sysfs;
    sysfs.Add("ttyS3", "port");
    for (const auto& [name, value] : c.attributes) sysfs.Attribute("ttyS3", name, value);
    EXPECT_EQ(OnBoardPortIsReal((sysfs.Root() / "class" / "tty" / "ttyS3").string()), c.real) << c.what;
  }
}

// sysfsRoot points nowhere, so the device can be found only if JT605FW_SYSFS replaces it. ttyUSB4
// still becomes COM1: slots follow the position in the list, not the number in the name.
TEST(ResolveComPort, SysfsRootFromTheEnvironment) {
  FakeSysfs sysfs;
  sysfs.Add("ttyUSB4", "ftdi_sio");
  PortSystem system = sysfs.System({{"JT605FW_SYSFS", sysfs.Root().string()}});
  system.sysfsRoot = "/nonexistent";
  EXPECT_EQ(ResolveComPort(1, system).value_or(""), "/dev/ttyUSB4");
}

TEST(PortLockPlaces, EnvironmentOverridesTheSystemDirectories) {
  const struct {
    // nullopt keeps the system directories, whereas an empty string replaces them with an empty
    // list. Empty parts between or after colons are dropped.
    std::optional<std::string> variable;
    std::vector<std::string> dirs;
  } cases[] = {
      {std::nullopt, {"/var/lock", "/run/lock"}},
      {"/tmp/a:/tmp/b", {"/tmp/a", "/tmp/b"}},
      {"/tmp/a::/tmp/b:", {"/tmp/a", "/tmp/b"}},
      {"", {}},  // set and empty: no lock files
  };
  for (const auto& c : cases) {
    PortSystem system;
    system.lockDirs = SystemLockDirs();
    // Capturing the row by reference is fine here because `system` does not outlive the loop pass.
    // Other variable names read as unset.
    system.getEnv = [&](const std::string& name) -> std::optional<std::string> {
      return name == "JT605FW_LOCK_DIRS" ? c.variable : std::nullopt;
    };
    EXPECT_EQ(PortLockPlaces(system).dirs, c.dirs) << c.variable.value_or("(unset)");
  }
}

}  // namespace
