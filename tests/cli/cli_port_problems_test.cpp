// SPDX-License-Identifier: GPL-2.0-or-later
// jt605fw-cli as a program against a missing, a locked and a held device,
// against jt605sim when a signal ends the run or the device goes away, and
// its port listing on a fake sysfs.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/port_lock.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/port_holders.h"
#include "tests/cli/slave_line.h"
#include "tests/simproc/sim_process.h"
#include "tests/support/state_home.h"
#include "tests/support/test_lock_dir.h"
#include "tests/workflow/temp_files.h"
#include "workflow/json_line.h"

namespace fs = std::filesystem;

namespace {

// Runs the command-line program as a child process, against a simulated camera or a device path
// that does not exist, and judges it by its exit status, its output, the lock file and what the
// simulator recorded. RunCli serves the runs that end by themselves. Where a signal or a kill has
// to land at a certain moment, CliProcess is used, and the test first waits for a sign of progress
// in the output, the trace or the line settings. A simulator's summary is read after its Stop().
// Output files lie in the fixture's dir, so a second run in a test overwrites those of the first.
class CliPortProblems : public ::testing::Test {
 protected:
  void StartSim(const std::vector<std::string>& args = {}) { ASSERT_TRUE(sim.Start(args)) << sim.Error(); }
  std::string File() { return dir.Write("firmware.fw", FirmwareBytes("0102")); }

  TempDir dir;
  SimProcess sim;
};

TEST_F(CliPortProblems, MissingDeviceSaysNoSuchDevice) {
  UseTestLockDir();
  const Result result = RunCli(dir, {"info", "--port", "/dev/jt605-no-such-device"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Camera can not be found."), std::string::npos) << result.err;
  // A path given with --port is reported under the name COM1, with the path in parentheses.
  EXPECT_NE(result.err.find("COM1 (/dev/jt605-no-such-device): no such device (is the adapter plugged in?).\n"),
            std::string::npos)
      << result.err;
}

TEST_F(CliPortProblems, LockedPortIsRefusedNamingTheProgramUntilItDies) {
  StartSim();
  LockingProgram other(sim.DevicePath());
  ASSERT_GT(other.Pid(), 0);
  // Built from the live pid, so a match proves that the message names this very process and not
  // just some holder.
  const std::string holder = "in use by sleep (pid " + std::to_string(other.Pid()) + ").\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"info", "--port", sim.DevicePath()},
        std::vector<std::string>{"update", "--port", sim.DevicePath(), File()}}) {
    const Result result = RunCli(dir, args);
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_NE(result.err.find("Camera can not be found."), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("COM1 (" + sim.DevicePath() + "): " + holder), std::string::npos) << result.err;
  }
  // The lock file holds six spaces, the pid and a newline. Finding it unchanged shows that neither
  // refused run rewrote or removed it.
  EXPECT_EQ(ReadAll(other.file), "      " + std::to_string(other.Pid()) + "\n") << "their lock stays";

  other.Stop();  // now the lock is stale: taken over, and gone after the run
  const Result result = RunCli(dir, {"info", "--port", sim.DevicePath()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::exists(other.file));
  ASSERT_TRUE(sim.Stop());
  // One info run accounts for both commands; they are not one each from two runs. An attempt by a
  // refused run would raise the count.
  EXPECT_EQ(sim.Summary().Commands(0x7F), 2) << "only the last run talked to the camera";
}

// AUTO passes a locked port by without opening it and finds the camera on
// the next one.
TEST_F(CliPortProblems, AutoSkipsALockedPort) {
  StartSim();
  SimProcess camera;
  ASSERT_TRUE(camera.Start({"--ident", "SECOND CAMERA"})) << camera.Error();
  LockingProgram other(sim.DevicePath());
  // The locked device gets the lower number, so the search has to get past it before it reaches
  // the camera that answers.
  sim.MapToCom(1);
  camera.MapToCom(2);
  const Result result = RunCli(dir, {"info"});
  // Unset before the checks: a failing ASSERT returns from the test at once, and variables left
  // set would be inherited by the programs that later tests start.
  unsetenv("JT605FW_COM1");
  unsetenv("JT605FW_COM2");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Port: COM2\nCamera ID: SECOND CAMERA"), std::string::npos) << result.out;
  ASSERT_TRUE(sim.Stop());
  EXPECT_TRUE(sim.Summary().commands.empty()) << "the locked port saw nothing: " << sim.Summary().text;
}

TEST_F(CliPortProblems, HeldPortIsRefusedNamingTheProgram) {
  StartSim();
  HoldingProgram other(sim.DevicePath());
  // The run may start only once the device is really held, or it could find the port free. No lock
  // file is expected in this test, so the holder has to be found by its open device.
  ASSERT_TRUE(other.Holding());
  const Result result = RunCli(dir, {"update", "--port", sim.DevicePath(), File()});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("COM1 (" + sim.DevicePath() + "): in use by cam-holder (pid " +
                            std::to_string(other.Pid()) + ").\n"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(LockFileOf(sim.DevicePath()))) << "no lock is left behind";
}

// SIGTERM or SIGHUP before the transfer: as a Ctrl+C, the run ends at once;
// the line has the settings it was found with and the lock is gone.
TEST_F(CliPortProblems, TerminationWhileSearchingRestoresTheLineAndReleasesTheLock) {
  const std::pair<int, const char*> cases[] = {{SIGTERM, "update"}, {SIGHUP, "update"}, {SIGTERM, "info"}};
  for (const auto& [signal, command] : cases) {
    SCOPED_TRACE(std::string(signal == SIGTERM ? "SIGTERM " : "SIGHUP ") + command);
    // A camera that never answers keeps the program searching, so the signal falls before any
    // transfer. Each case has its own simulator and so starts from a fresh line.
    SimProcess silent;
    ASSERT_TRUE(silent.Start({"--silent"})) << silent.Error();
    // The line must start with ICANON set, and its settings be recorded, before the program runs.
    // Otherwise a cleared ICANON would not show that the program has taken the line, and there
    // would be nothing to compare with afterwards.
    ASSERT_TRUE(CookSlave(silent.DevicePath()));
    const std::optional<SlaveLine> before = SlaveSettings(silent.DevicePath());
    ASSERT_TRUE(before);
    // Declared after the simulator and so destroyed before it: when an ASSERT ends the test early,
    // the program is killed while its device still exists.
    CliProcess cli(dir);
    std::vector<std::string> args{command, "--port", silent.DevicePath()};
    if (std::string(command) == "update") args.push_back(File());
    ASSERT_TRUE(cli.Start(args));
    // The search has the port, its lock, and the line in raw mode.
    auto raw = [&] {
      const std::optional<SlaveLine> now = SlaveSettings(silent.DevicePath());
      return now && !(now->lflag & ICANON);
    };
    // Polls for up to 5 seconds (250 times 20 ms) and stops as soon as the line is raw. A signal
    // sent earlier could arrive before there are any settings to restore.
    for (int i = 0; i < 250 && !raw(); ++i) usleep(20000);
    ASSERT_TRUE(raw());
    ASSERT_TRUE(fs::exists(LockFileOf(silent.DevicePath())));
    cli.Signal(signal);
    // This is 128 + 2, the shell's status for SIGINT, and it is expected for SIGTERM and SIGHUP as
    // well. Wait() gives -1 for a program killed by a signal, so 130 also shows that it caught the
    // signal and exited by itself.
    EXPECT_EQ(cli.Wait(), 130);
    EXPECT_NE(cli.Err().find(std::string("Ended by ") + (signal == SIGTERM ? "SIGTERM" : "SIGHUP") + "."),
              std::string::npos)
        << cli.Err();
    EXPECT_FALSE(fs::exists(LockFileOf(silent.DevicePath())));
    const std::optional<SlaveLine> after = SlaveSettings(silent.DevicePath());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->lflag, before->lflag) << std::hex << after->lflag << " " << before->lflag;
    EXPECT_EQ(after->iflag, before->iflag);
    EXPECT_EQ(after->ospeed, 4800u);
  }
}

// The two presses during the transfer, through the real program and line:
// the first warns at once and the download goes on, the second stops it.
TEST_F(CliPortProblems, TwoCtrlCsDuringTheTransferStopItAfterTheWarning) {
  // Has to be in place before the program starts, as the history read at the end is the one this
  // run writes.
  ScopedStateHome state;
  StartSim();
  CliProcess cli(dir);
  ASSERT_TRUE(cli.Start({"update", "--port", sim.DevicePath(), File()}));
  // The moment matters: a signal during the search ends the run with 130, while one during the
  // transfer leads to 4.
  ASSERT_TRUE(cli.AwaitOutput("Sending the firmware", 30)) << cli.Err();
  cli.Interrupt();
  // The warning goes to standard error, hence the last argument. Waiting for it also keeps the
  // presses apart: a second SIGINT sent while the first is still pending would merge with it and
  // count as one.
  ASSERT_TRUE(cli.AwaitOutput("Press Ctrl+C again within 5 seconds", 5, true)) << cli.Err();
  cli.Interrupt();
  EXPECT_EQ(cli.Wait(), 4) << cli.Out() << cli.Err();
  EXPECT_NE(cli.Err().find("Stopping the download."), std::string::npos) << cli.Err();
  EXPECT_FALSE(fs::exists(LockFileOf(sim.DevicePath())));
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().outcome, "incomplete");
  EXPECT_EQ(sim.Summary().commands.count(0xAE), 0u) << "no end command after a stopped transfer";
  std::ifstream history(state.HistoryPath());
  std::string last;
  // History has one JSON record a line with the newest last, so the line left over after the loop
  // is this run's.
  for (std::string line; std::getline(history, line);) last = line;
  EXPECT_EQ(nlohmann::json::parse(last, nullptr, false).value("outcome", ""), "failed") << last;
}

// SIGHUP while connecting (a closed terminal): the record says so.
TEST_F(CliPortProblems, HangUpWhileSearchingLeavesAnInterruptedRecord) {
  ScopedStateHome state;
  SimProcess silent;
  ASSERT_TRUE(silent.Start({"--silent"})) << silent.Error();
  CliProcess cli(dir);
  ASSERT_TRUE(cli.Start({"update", "--port", silent.DevicePath(), File()}));
  // Without this wait the signal could arrive before the program is ready to handle it, and the
  // run would end without a record.
  ASSERT_TRUE(cli.AwaitOutput("Searching for", 10)) << cli.Err();
  cli.Signal(SIGHUP);
  EXPECT_EQ(cli.Wait(), 130) << cli.Err();
  EXPECT_EQ(cli.Err().find("Camera can not be found"), std::string::npos) << "the stop is what is told: " << cli.Err();
  EXPECT_FALSE(fs::exists(LockFileOf(silent.DevicePath())));
  std::ifstream history(state.HistoryPath());
  std::string last;
  for (std::string line; std::getline(history, line);) last = line;
  const nlohmann::json record = nlohmann::json::parse(last, nullptr, false);
  EXPECT_EQ(record.value("outcome", ""), "interrupted") << last;
  // The record carries the same sentence that a terminated search prints on standard error.
  EXPECT_EQ(record.value("message", ""), "Ended by SIGHUP.") << last;
}

// One SIGTERM is enough here, where a first Ctrl+C only warns. The status is 4 and not 130 because
// the transfer has already begun.
TEST_F(CliPortProblems, TerminationDuringTheTransferStopsItLikeAConfirmedCtrlC) {
  StartSim();
  CliProcess cli(dir);
  ASSERT_TRUE(cli.Start({"update", "--port", sim.DevicePath(), File()}));
  ASSERT_TRUE(cli.AwaitOutput("Sending the firmware", 30)) << cli.Err();
  cli.Signal(SIGTERM);
  EXPECT_EQ(cli.Wait(), 4) << cli.Out() << cli.Err();
  EXPECT_NE(cli.Err().find("Stopping the download (SIGTERM)."), std::string::npos) << cli.Err();
  EXPECT_NE(cli.Err().find("Camera update failed."), std::string::npos);
  EXPECT_FALSE(fs::exists(LockFileOf(sim.DevicePath())));
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().outcome, "incomplete");
}

TEST_F(CliPortProblems, DeviceGoneDuringTheTransferSaysAtWhichBlockAndWhatToDo) {
  StartSim();
  const std::string device = sim.DevicePath();
  const std::string trace = dir.Path("line.trace");
  CliProcess cli(dir);
  ASSERT_TRUE(cli.Start({"update", "--port", device, "--trace", trace, File()}));
  // A few firmware blocks (command 0x1D) have gone out.
  auto blocksSent = [&] {
    const std::string text = ReadAll(trace);
    int count = 0;
    for (size_t at = text.find("TX 1d"); at != std::string::npos; at = text.find("TX 1d", at + 1)) ++count;
    return count;
  };
  // Allows up to 30 seconds (1500 times 20 ms). Three blocks sent put the loss of the device well
  // inside the transfer, where the message has a block to name.
  for (int i = 0; i < 1500 && blocksSent() < 3; ++i) usleep(20000);
  ASSERT_GE(blocksSent(), 3) << cli.Err();
  // SIGKILL leaves the simulator no chance to end the session in order; its side of the line
  // closes with the process.
  kill(sim.Pid(), SIGKILL);  // the far end goes, as an unplugged adapter does
  EXPECT_EQ(cli.Wait(), 4) << cli.Out() << cli.Err();
  const std::string err = cli.Err();
  EXPECT_NE(err.find("Camera update failed."), std::string::npos) << err;
  EXPECT_NE(err.find("COM1 (" + device + ") went away during the update, "), std::string::npos) << err;
  // The message is matched in pieces around the block number, which depends on when the kill
  // lands.
  EXPECT_NE(err.find("went away during the update, at block "), std::string::npos) << err;
  EXPECT_NE(err.find(" of 2048 (the cable or adapter was unplugged"), std::string::npos) << err;
  EXPECT_NE(err.find("Connect it again, then follow the RETRY PROCEDURE in the camera's ReadMe file."),
            std::string::npos)
      << err;
}

// A sysfs tree of our own with one FTDI adapter and an on-board port that
// has no UART; COM5..COM8 named by the environment.
TEST_F(CliPortProblems, PortsListsDevicesDriversAndWhoHoldsThem) {
  StartSim();
  SimProcess second;
  ASSERT_TRUE(second.Start()) << second.Error();
  const fs::path sys = dir.Path("sys");
  const fs::path usb = sys / "devices/pci0000:00/usb1/1-1";
  // Laid out as sysfs has it: the tty lies in the interface folder 1-1:1.0, and the USB attributes
  // lie two levels above the tty, in 1-1. The class entry's device link leads to the tty folder,
  // so the ids are found by climbing from there.
  fs::create_directories(usb / "1-1:1.0/ttyUSB0");
  fs::create_directories(sys / "bus/usb-serial/drivers/ftdi_sio");
  fs::create_directory_symlink(sys / "bus/usb-serial/drivers/ftdi_sio", usb / "1-1:1.0/ttyUSB0/driver");
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"idVendor", "0403"}, {"idProduct", "6001"}, {"serial", "A50285BI"}, {"product", "FT232R USB UART"}})
    std::ofstream(usb / name) << value << "\n";
  fs::create_directories(sys / "class/tty/ttyUSB0");
  fs::create_directory_symlink(usb / "1-1:1.0/ttyUSB0", sys / "class/tty/ttyUSB0/device");
  fs::create_directories(sys / "class/tty/ttyS1/device");
  // This port gets a device and a driver as a real one would, which leaves its type of 0 as the
  // reason it is not listed.
  fs::create_directory_symlink(sys / "bus/usb-serial/drivers/ftdi_sio", sys / "class/tty/ttyS1/device/driver");
  std::ofstream(sys / "class/tty/ttyS1/type") << "0\n";

  LockingProgram locker(sim.DevicePath());
  HoldingProgram holder(second.DevicePath());
  ASSERT_TRUE(holder.Holding());
  const fs::path link = dir.Path("camera");
  // The lock was taken on the device's own path, while COM5 names this link. Reporting COM5 as
  // locked therefore requires resolving the link first.
  fs::create_symlink(sim.DevicePath(), link);
  setenv("JT605FW_SYSFS", sys.c_str(), 1);
  setenv("JT605FW_COM5", link.c_str(), 1);
  setenv("JT605FW_COM6", second.DevicePath().c_str(), 1);
  setenv("JT605FW_COM7", "/dev/jt605-unplugged", 1);
  const Result result = RunCli(dir, {"ports"});
  const Result json = RunCli(dir, {"ports", "--json"});
  // Both runs need the same environment, so it is cleared only after the second, and before any
  // check can end the test.
  for (const char* name : {"JT605FW_SYSFS", "JT605FW_COM5", "JT605FW_COM6", "JT605FW_COM7"}) unsetenv(name);

  EXPECT_EQ(result.status, 0) << result.err;
  const std::string& out = result.out;
  // /dev/ttyUSB0 of the fake tree is not on this machine: missing.
  EXPECT_NE(out.find("COM1  /dev/ttyUSB0  missing\n"
                     "      driver ftdi_sio, USB 0403:6001, serial number A50285BI, \"FT232R USB UART\"\n"
                     "COM2  -  no device\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("COM5  " + link.string() + " -> " + sim.DevicePath() + "  locked by sleep (pid " +
                     std::to_string(locker.Pid()) + ")\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("COM6  " + second.DevicePath() + "  in use by cam-holder (pid " + std::to_string(holder.Pid()) +
                     ")\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("COM7  /dev/jt605-unplugged  missing\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("ttyS1"), std::string::npos) << "an on-board port without a UART is not listed";

  // The same facts as JSON lines: one object a port, then the outcome.
  EXPECT_EQ(json.status, 0) << json.err;
  std::vector<Json> lines;
  std::istringstream jsonText(json.out);
  for (std::string line; std::getline(jsonText, line);) {
    Json object;
    std::string why;
    ASSERT_TRUE(ParseJsonLine(line, object, why)) << why << "\n" << line;
    lines.push_back(object);
  }
  // Nine ports and the outcome. Port N is at index N - 1, so COM5 is lines[4] and the outcome is
  // lines[9].
  ASSERT_EQ(lines.size(), 10u) << json.out;
  EXPECT_EQ(lines[0].value("port", ""), "COM1");
  EXPECT_EQ(lines[0].value("device", ""), "/dev/ttyUSB0");
  EXPECT_EQ(lines[0].value("state", ""), "missing");
  EXPECT_EQ(lines[0].value("driver", ""), "ftdi_sio");
  EXPECT_EQ(lines[0].value("usb_id", ""), "0403:6001");
  EXPECT_EQ(lines[0].value("serial", ""), "A50285BI");
  EXPECT_EQ(lines[1].value("state", ""), "no-device");
  // The member must be present and null, not left out. This is asserted first because at() throws
  // when the key is missing.
  ASSERT_TRUE(lines[1].contains("device"));
  EXPECT_TRUE(lines[1].at("device").is_null());
  EXPECT_EQ(lines[4].value("state", ""), "locked");
  EXPECT_EQ(lines[4].value("resolved", ""), sim.DevicePath());
  EXPECT_EQ(JsonNumberMember(lines[4], "holder_pid"), std::optional<int64_t>(locker.Pid()));
  EXPECT_EQ(lines[4].value("holder", ""), "sleep");
  EXPECT_EQ(lines[5].value("state", ""), "in-use");
  EXPECT_EQ(JsonNumberMember(lines[5], "holder_pid"), std::optional<int64_t>(holder.Pid()));
  EXPECT_EQ(lines[6].value("state", ""), "missing");
  EXPECT_EQ(lines[9].value("event", ""), "outcome");
  EXPECT_EQ(JsonNumberMember(lines[9], "exit_status"), std::optional<int64_t>(0));
  EXPECT_TRUE(json.err.empty()) << json.err;
}

}  // namespace
