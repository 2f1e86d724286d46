#include "platform/com_port_names.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A /sys/class/tty of our own: each entry a directory, with device/driver
// a link to the driver's directory when a driver is bound.
class FakeSysfs {
 public:
  FakeSysfs() {
    root = fs::temp_directory_path() / ("jt605-sysfs-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter++));
    fs::create_directories(root / "drivers");
    fs::create_directories(root / "class");
  }
  ~FakeSysfs() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Add(const std::string& tty, const std::string& driver = "") {
    fs::path entry = root / "class" / tty;
    fs::create_directories(entry / "device");
    if (driver.empty()) return;
    fs::create_directories(root / "drivers" / driver);
    fs::create_directory_symlink(root / "drivers" / driver, entry / "device" / "driver");
  }
  PortSystem System(std::map<std::string, std::string> env = {},
                    std::set<std::string> uarts = {}) const {
    PortSystem system;
    system.sysfsTty = (root / "class").string();
    system.devDir = "/dev";
    system.getEnv = [env](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    system.hasUart = [uarts](const std::string& path) { return uarts.count(path) != 0; };
    return system;
  }

 private:
  static inline int counter = 0;
  fs::path root;
};

struct Tty {
  const char* name;
  const char* driver;  // "" = none bound
};

struct ResolveCase {
  const char* what;
  std::vector<Tty> ttys;
  std::map<std::string, std::string> env;
  std::set<std::string> uarts;
  std::vector<std::string> expected;  // COM1, COM2, ... ("" = nothing)
};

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
    std::string got = device.value_or("");
    EXPECT_EQ(got, c.expected[i]) << "COM" << n << ": expected \"" << c.expected[i]
                                  << "\", got \"" << got << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ResolveComPortTest,
    ::testing::Values(
        ResolveCase{"NothingListed", {}, {}, {}, {"", ""}},
        ResolveCase{"UsbAdaptersFirstInNameOrder",
                    {{"ttyAMA0", "uart-pl011"}, {"ttyUSB1", "ftdi_sio"}, {"ttyACM0", "cdc_acm"},
                     {"ttyUSB0", "ch341-uart"}},
                    {},
                    {},
                    {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyAMA0", ""}},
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

TEST(ResolveComPort, OnlyComOneToNine) {
  FakeSysfs sysfs;
  sysfs.Add("ttyUSB0", "ftdi_sio");
  PortSystem system = sysfs.System({{"JT605FW_COM0", "/dev/x"}, {"JT605FW_COM10", "/dev/y"}});
  for (int n : {-1, 0, 10}) EXPECT_FALSE(ResolveComPort(n, system).has_value()) << n;
}

TEST(ListComPorts, GivesEverySlotItsDevice) {
  FakeSysfs sysfs;
  sysfs.Add("ttyUSB0", "ftdi_sio");
  sysfs.Add("ttyS0", "serial8250");
  auto ports = ListComPorts(sysfs.System({{"JT605FW_COM9", "/dev/pts/2"}}));
  ASSERT_EQ(ports.size(), 9u);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(ports[n - 1].number, n);
  EXPECT_EQ(ports[0].device.value_or(""), "/dev/ttyUSB0");
  for (int n = 2; n <= 8; ++n) EXPECT_FALSE(ports[n - 1].device.has_value()) << n;
  EXPECT_EQ(ports[8].device.value_or(""), "/dev/pts/2");
}

TEST(ComPortNumber, AcceptsComAndOneDigit) {
  const std::pair<const char*, int> cases[] = {
      {"COM1", 1}, {"COM9", 9}, {"COM0", 0}, {"COM10", 0}, {"com1", 0}, {"COM", 0}, {"/dev/ttyS0", 0}};
  for (const auto& [name, number] : cases) EXPECT_EQ(ComPortNumber(name), number) << name;
}

}  // namespace
