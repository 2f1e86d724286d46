// SPDX-License-Identifier: GPL-2.0-or-later
// A camera left waiting for firmware, through jt605fw-cli against jt605sim on
// a pseudo-terminal: what the program says after connecting, and which
// earlier attempt of the history it names (by port or by the adapter's USB
// serial number). A run killed in the middle of the transfer:
// cli_killed_run.cpp.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "tests/cli/cli_process.h"
#include "tests/cli/json_output.h"
#include "tests/simproc/sim_process.h"
#include "tests/support/state_home.h"
#include "tests/workflow/temp_files.h"
#include "workflow/json_line.h"
#include "workflow/update_history.h"

namespace fs = std::filesystem;

namespace {

const std::string kWaiting = "The camera is waiting for firmware: an earlier update did not finish.\n";
constexpr const char* kSerial = "A50285BI";

// The record an attempt cut off at block 832 leaves: no outcome.
std::string UnfinishedRecord(const std::string& port, const std::string& device, const std::string& serial) {
  HistoryRecord r;
  r.when = "2026-12-21T04:05:06.789Z";
  r.program = "jt605fw-cli";
  r.programVersion = "1.0.0";
  r.device = device;
  r.serial = serial;
  r.attempt.id = "0123456789abcdef";
  r.attempt.portChosen = port;
  r.attempt.port = port;
  r.attempt.filePath = "/home/user/jt605-106.fw";
  r.attempt.fileVersion = "1.06";
  r.attempt.fileChecked = true;
  r.attempt.checkValue = 0xEACC;
  r.attempt.downloadStarted = true;
  r.attempt.blocksAcknowledged = 832;
  r.attempt.durationMs = 88000;
  Json line = Json::object();
  AddRecordMembers(line, r);
  return JsonLine(line);
}

// A sysfs tree in which the pty `device` is a USB adapter with `serial`.
void FakeUsbAdapter(const fs::path& sys, const std::string& device, const std::string& serial) {
  const fs::path usb = sys / "devices/pci0000:00/usb1/1-1";
  fs::create_directories(usb / "1-1:1.0");
  std::ofstream(usb / "idVendor") << "0403\n";
  std::ofstream(usb / "idProduct") << "6001\n";
  std::ofstream(usb / "serial") << serial << "\n";
  const fs::path tty = sys / "class/tty" / fs::canonical(device).filename();
  fs::create_directories(tty);
  fs::create_directory_symlink(usb / "1-1:1.0", tty / "device");
}

struct WaitingCase {
  const char* name;
  bool cameraWaiting;
  // The history before the run, given the device the camera is on.
  std::function<std::string(const std::string& device)> history;
  bool usbAdapter;    // the camera's port is a USB adapter with kSerial
  bool json;
  std::string earlier;  // the line about the earlier attempt (DEVICE: the camera's); empty: none
};

const std::string kEarlierHere =
    "Earlier update: 2026-12-21T04:05:06.789Z on COM1 (DEVICE), unfinished at block 832 of 2048.";

void PrintTo(const WaitingCase& c, std::ostream* os) { *os << c.name; }

class CliCameraWaiting : public ::testing::TestWithParam<WaitingCase> {
 protected:
  TempDir dir;
  SimProcess sim;
};

// With a file of the wrong size the run ends right after connecting: what
// it says about the camera comes before.
TEST_P(CliCameraWaiting, SaysSoAfterConnecting) {
  const WaitingCase& c = GetParam();
  ScopedStateHome state;
  ASSERT_TRUE(sim.Start(c.cameraWaiting ? std::vector<std::string>{"--start-update-mode"} : std::vector<std::string>{}))
      << sim.Error();
  const std::string device = sim.DevicePath();
  fs::create_directories(state.path + "/jt605fw");
  std::ofstream(state.HistoryPath(), std::ios::binary) << c.history(device);
  if (c.usbAdapter) {
    FakeUsbAdapter(dir.Path("sys"), device, kSerial);
    setenv("JT605FW_SYSFS", dir.Path("sys").c_str(), 1);
  }
  const std::string file = dir.Write("short.fw", FirmwareBytes("0102", 100));
  std::vector<std::string> args{"update", "--port", device, file};
  if (c.json) args.insert(args.begin() + 1, "--json");
  const Result result = RunCli(dir, args);
  unsetenv("JT605FW_SYSFS");
  EXPECT_EQ(result.status, 2) << result.err;

  // Text: on standard output, or with --json on standard error.
  const std::string& text = c.json ? result.err : result.out;
  std::string earlier = c.earlier;
  if (const size_t at = earlier.find("DEVICE"); at != std::string::npos) earlier.replace(at, 6, device);
  const std::string said = earlier.empty() ? kWaiting : kWaiting + earlier + "\n";
  if (c.cameraWaiting) {
    EXPECT_NE(text.find("Searching for Norvo Lumiscape Prism JT605 Zoom Camera ...\n" + said), std::string::npos)
        << text;
  } else {
    EXPECT_EQ(text.find("waiting for firmware"), std::string::npos) << text;
  }
  const size_t first = text.find("Earlier update");
  EXPECT_EQ(first != std::string::npos, !earlier.empty()) << text;
  if (first != std::string::npos) {
    EXPECT_EQ(text.find("Earlier update", first + 1), std::string::npos) << text;
  }

  if (!c.json) return;
  const std::vector<Json> lines = JsonLines(result.out);
  std::vector<std::string> expected{"connected", "camera"};
  if (c.cameraWaiting) expected.push_back("waiting");
  if (!c.earlier.empty()) expected.push_back("earlier_attempt");
  expected.insert(expected.end(), {"file", "outcome"});
  ASSERT_EQ(Events(lines), expected) << result.out;
  if (c.cameraWaiting) {
    EXPECT_EQ(lines[2].value("message", ""), kWaiting.substr(0, kWaiting.size() - 1));
    EXPECT_EQ(lines[2].value("port", ""), "COM1");
    EXPECT_EQ(lines[2].value("device", ""), device);
  }
  if (!c.earlier.empty()) {
    EXPECT_EQ(lines[3].value("outcome", ""), "unfinished");
    EXPECT_EQ(JsonNumberMember(lines[3], "blocks_acknowledged"), 832);
    EXPECT_EQ(lines[3].value("attempt", ""), "0123456789abcdef");
  }
}

std::string NoHistory(const std::string&) { return ""; }

INSTANTIATE_TEST_SUITE_P(
    Cases, CliCameraWaiting,
    ::testing::Values(
        WaitingCase{"UnfinishedOnThePort", true, [](const std::string& d) { return UnfinishedRecord("COM1", d, ""); },
                    false, false, kEarlierHere},
        WaitingCase{"UnfinishedOnThePortJson", true,
                    [](const std::string& d) { return UnfinishedRecord("COM1", d, ""); }, false, true, kEarlierHere},
        // The adapter was on another port then: its serial number finds it.
        WaitingCase{"UnfinishedOnTheAdapterElsewhere", true,
                    [](const std::string&) { return UnfinishedRecord("COM3", "/dev/ttyUSB7", kSerial); }, true, false,
                    "Earlier update: 2026-12-21T04:05:06.789Z on COM3 (/dev/ttyUSB7), unfinished at block 832 of 2048."},
        // Another adapter on this device: its attempt is not this camera's.
        WaitingCase{"UnfinishedOnAnotherAdapter", true,
                    [](const std::string& d) { return UnfinishedRecord("COM1", d, "FT0THER1"); }, true, false, ""},
        WaitingCase{"NoRecord", true, NoHistory, false, false, ""},
        WaitingCase{"NoRecordJson", true, NoHistory, false, true, ""},
        WaitingCase{"OrdinaryCamera", false, [](const std::string& d) { return UnfinishedRecord("COM1", d, ""); },
                    false, false, ""},
        WaitingCase{"OrdinaryCameraJson", false,
                    [](const std::string& d) { return UnfinishedRecord("COM1", d, ""); }, false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
