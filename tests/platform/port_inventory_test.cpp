// SPDX-License-Identifier: GPL-2.0-or-later
// The port listing on a fake system: sysfs, /dev, /proc and a lock
// directory in a temporary tree; only the pids are real.
#include "platform/port_inventory.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

// Builds a small imitation of a Linux system in a temporary tree and checks what the port listing
// reports from it. FakeSystem writes the sysfs entries, device files, process entries and lock
// files, and System() hands their places to the code under test together with a made-up
// environment. Sleeper supplies real child processes, because a holder has to be alive to count. A
// test first fills the tree, then calls the listing, and compares the details and the state text
// of the ports.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Holds a live pid for as long as the object exists. The tests check that Pid() is above 0 where
// they need the process, since a failed start leaves -1.
class Sleeper {
 public:
  Sleeper() {
    // posix_spawnp takes pointers to writable characters, so the arguments are arrays and not
    // string literals.
    char sleep[] = "sleep", sixty[] = "60";
    char* argv[] = {sleep, sixty, nullptr};
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) pid = -1;
  }
  ~Sleeper() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    // Reaping matters: a killed child that nobody waited for stays as a zombie, and its pid would
    // still look alive.
    waitpid(pid, nullptr, 0);
  }
  long Pid() const { return pid; }

 private:
  pid_t pid = -1;
};

class FakeSystem {
 public:
  FakeSystem() {
    // Links in the temporary path are resolved first, so paths built from `root` can be compared
    // as text with resolved ones. The pid keeps test programs apart, the counter keeps the objects
    // within one program apart.
    root = fs::weakly_canonical(fs::temp_directory_path()) /
           ("jt605-inventory-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    for (const char* dir : {"sys/class/tty", "sys/bus/drivers", "dev/serial/by-id", "proc", "lock"})
      fs::create_directories(root / dir);
  }
  ~FakeSystem() {
    // The overload with an error code does not throw on a file system error, which a destructor
    // must not do.
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // A tty whose sysfs device is `devicePath` (below sys/devices), bound to `driver`.
  void Tty(const std::string& name, const std::string& driver, const std::string& devicePath) {
    const fs::path device = root / "sys/devices" / devicePath;
    fs::create_directories(device);
    // Several ttys may share a driver, as ttyS0 and ttyS1 do: making a folder that exists is no
    // error. The links below would throw if they existed, so a tty name is set up once per tree.
    fs::create_directories(root / "sys/bus/drivers" / driver);
    fs::create_directory_symlink(root / "sys/bus/drivers" / driver, device / "driver");
    fs::create_directories(root / "sys/class/tty" / name);
    fs::create_directory_symlink(device, root / "sys/class/tty" / name / "device");
  }
  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  // `path` is a folder above the tty's device, so the listing has to climb to find these facts.
  // The id "0403:6001" is split into "0403" and "6001" around the colon. An empty serial writes no
  // file, like a device that has none.
  void UsbDevice(const std::string& path, const std::string& id, const std::string& serial,
                 const std::string& product) {
    const fs::path device = root / "sys/devices" / path;
    Write(device / "idVendor", id.substr(0, 4));
    Write(device / "idProduct", id.substr(5));
    if (!serial.empty()) Write(device / "serial", serial);
    Write(device / "product", product);
  }
  // An ordinary empty file stands in for the device node; what counts is that the path exists.
  fs::path Dev(const std::string& name) {
    std::ofstream(root / "dev" / name) << "";
    return root / "dev" / name;
  }
  // A process (a real, live pid) with a name in the fake /proc.
  void Process(long pid, const std::string& name) { Write(root / "proc" / std::to_string(pid) / "comm", name); }
  // Imitates an open descriptor as /proc shows it, a link from fd/3 to the device. The name in
  // `comm` is written separately by Process.
  void HoldsOpen(long pid, const fs::path& device) {
    fs::create_directories(root / "proc" / std::to_string(pid) / "fd");
    fs::create_symlink(device, root / "proc" / std::to_string(pid) / "fd" / "3");
  }
  void Lock(const fs::path& device, long pid) { Write(root / "lock" / LockFileName(device.string()), std::to_string(pid)); }

  PortSystem System(std::map<std::string, std::string> env) const {
    PortSystem system;
    system.sysfsRoot = (root / "sys").string();
    system.devDir = (root / "dev").string();
    system.procDir = (root / "proc").string();
    system.lockDirs = {(root / "lock").string()};
    // The map is captured by value, because the function is called after System() has returned. A
    // name not in the map counts as unset, whatever the real environment holds.
    system.getEnv = [env](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    return system;
  }
  fs::path root;

 private:
  static inline int counter = 0;
};

struct Expected {
  std::string device, driver, usbId, serial, product, state;
};

TEST(InspectComPorts, DeviceDriverUsbFactsAndWhoHoldsIt) {
  Sleeper minicom, screen;
  ASSERT_GT(minicom.Pid(), 0);
  ASSERT_GT(screen.Pid(), 0);
  FakeSystem fake;
  fake.Tty("ttyUSB0", "ftdi_sio", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
  fake.UsbDevice("pci0/usb1/1-1", "0403:6001", "A50285BI", "FT232R USB UART");
  fake.Tty("ttyUSB1", "ch341-uart", "pci0/usb1/1-2/1-2:1.0/ttyUSB1");
  fake.UsbDevice("pci0/usb1/1-2", "1a86:7523", "", "USB Serial");
  fake.Tty("ttyACM0", "cdc_acm", "pci0/usb1/1-3/1-3:1.0");
  fake.UsbDevice("pci0/usb1/1-3", "2341:0043", "85736323838351F0E1B1", "Arduino Uno");
  fake.Tty("ttyS0", "port", "platform/serial8250/ttyS0");
  // The two serial ports differ in this value, and the one with 0 is left out of the listing.
  fake.Write(fake.root / "sys/class/tty/ttyS0/type", "4");
  fake.Tty("ttyS1", "port", "platform/serial8250/ttyS1");
  fake.Write(fake.root / "sys/class/tty/ttyS1/type", "0");

  // ttyS0 gets no device file, which makes its state "missing" although sysfs knows it.
  const fs::path usb0 = fake.Dev("ttyUSB0"), usb1 = fake.Dev("ttyUSB1"), acm0 = fake.Dev("ttyACM0");
  fs::create_symlink(usb0, fake.root / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  fake.Process(minicom.Pid(), "minicom");
  // One port is held through a lock file and another through an open descriptor, so that both
  // wordings, "locked by" and "in use by", are seen.
  fake.Lock(usb1, minicom.Pid());
  fake.Process(screen.Pid(), "screen");
  fake.HoldsOpen(screen.Pid(), acm0);

  const std::string gone = (fake.root / "dev/jt605-camera").string();
  // COM5 is mapped to a path that does not exist. COM6 is mapped to the device that is already
  // COM1, and is expected to show the same facts a second time.
  const auto ports = InspectComPorts(fake.System({{"JT605FW_COM5", gone}, {"JT605FW_COM6", usb0.string()}}));
  ASSERT_EQ(ports.size(), 9u);
  const std::string dev = (fake.root / "dev").string() + "/";
  const Expected expected[] = {
      {dev + "ttyUSB0", "ftdi_sio", "0403:6001", "A50285BI", "FT232R USB UART", "free"},
      {dev + "ttyUSB1", "ch341-uart", "1a86:7523", "", "USB Serial", "locked by minicom (pid " + std::to_string(minicom.Pid()) + ")"},
      {dev + "ttyACM0", "cdc_acm", "2341:0043", "85736323838351F0E1B1", "Arduino Uno",
       "in use by screen (pid " + std::to_string(screen.Pid()) + ")"},
      {dev + "ttyS0", "port", "", "", "", "missing"},  // ttyS1 has no UART: not listed
      {gone, "", "", "", "", "missing"},
      {usb0.string(), "ftdi_sio", "0403:6001", "A50285BI", "FT232R USB UART", "free"},
      {"", "", "", "", "", "no device"},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const PortDetails& port = ports[i];
    const Expected& e = expected[i];
    SCOPED_TRACE("COM" + std::to_string(port.number));
    EXPECT_EQ(port.device.value_or(""), e.device);
    EXPECT_EQ(port.driver, e.driver);
    EXPECT_EQ(port.usbId, e.usbId);
    EXPECT_EQ(port.serial, e.serial);
    EXPECT_EQ(port.product, e.product);
    EXPECT_EQ(PortStateText(port), e.state);
  }
  EXPECT_EQ(ports[0].byId,
            std::vector<std::string>{(fake.root / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string()});
  // No manufacturer file was written: the fact stays empty and the port is listed all the same.
  EXPECT_EQ(ports[0].manufacturer, "");
}

TEST(InspectComPort, StaleLockAndOwnProcessDoNotCount) {
  FakeSystem fake;
  const fs::path usb0 = fake.Dev("ttyUSB0");
  long dead = 0;
  {
    // The inner block ends the process and reaps it, so `dead` is a pid that was real a moment
    // ago.
    Sleeper done;
    dead = done.Pid();
  }
  fake.Lock(usb0, dead);
  fake.HoldsOpen(::getpid(), usb0);  // this very process: never "another program"
  // The port comes from the environment alone; this tree has no sysfs entry for it.
  const PortDetails port = InspectComPort(1, fake.System({{"JT605FW_COM1", usb0.string()}}));
  EXPECT_EQ(PortStateText(port), "free");
}

TEST(HolderText, NameWhenKnown) {
  EXPECT_EQ(HolderText(PortHolder{42, "minicom"}), "minicom (pid 42)");
  EXPECT_EQ(HolderText(PortHolder{42, ""}), "pid 42");
}

}  // namespace
