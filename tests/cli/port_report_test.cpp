// SPDX-License-Identifier: GPL-2.0-or-later
// The words for port problems, from what the run saw and the port facts.
#include "cli/port_report.h"

#include <cerrno>
#include <map>

#include <gtest/gtest.h>

#include "cli/ports_command.h"
#include "res/catalogue.h"

namespace {

// Checks the sentences a user reads when a port cannot be used: why no camera was found, why an
// update broke off, and the list of ports. A test records failures by port name in a PortReport,
// and the text functions join them with the facts an inspector returns for the port's number.
// Those facts are made up here, so no device is touched. This helper lets a device resolve to its
// own path; a test that needs a link changes that afterwards.
PortDetails Port(int n, std::optional<std::string> device, PortState state = PortState::Free,
                 std::optional<PortHolder> holder = std::nullopt) {
  PortDetails details;
  details.number = n;
  details.device = std::move(device);
  details.resolved = details.device.value_or("");
  details.state = state;
  details.holder = std::move(holder);
  return details;
}

struct CauseCase {
  const char* what;
  // In the order they happened, which is also the order of the lines expected.
  std::vector<PortEvent> events;
  // True for a search over the ports, where a slot without a device gets no line of its own; false
  // when the user named the port, so that even an empty slot must be explained.
  bool scanned;
  std::string expected;
};

void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.what; }

class NotFoundCausesTest : public ::testing::TestWithParam<CauseCase> {};

TEST_P(NotFoundCausesTest, SaysWhatTheUserCanActOn) {
  // COM1 an adapter locked by minicom, COM2 one held by screen (no lock
  // file), COM3 a device that went, COM4 a board; COM5..COM9 nothing.
  const std::map<int, PortDetails> ports = {
      {1, Port(1, "/dev/ttyUSB0", PortState::Locked, PortHolder{4242, "minicom"})},
      {2, Port(2, "/dev/ttyUSB1", PortState::InUse, PortHolder{77, "screen"})},
      {3, Port(3, "/dev/ttyUSB2", PortState::Missing)},
      {4, Port(4, "/dev/ttyACM0")},
  };
  // A number outside the table is a slot with no device path. That is what sets COM7, where the
  // user is told how to name a port, apart from COM3, whose path is known and whose adapter may be
  // unplugged.
  const PortInspector inspect = [&](int n) {
    auto it = ports.find(n);
    return it == ports.end() ? Port(n, std::nullopt, PortState::NotPresent) : it->second;
  };
  PortReport report;
  for (const PortEvent& event : GetParam().events) {
    // The same code means different things before and after the open: EIO on opening says that the
    // device does not answer, EIO later that it went away during the search.
    if (event.afterOpen)
      report.DeviceFailed(event.name, event.error);
    else
      report.OpenFailed(event.name, event.error);
  }
  EXPECT_EQ(NotFoundCauses(report, GetParam().scanned, inspect), GetParam().expected);
}

// Marks the number as an errno value. The texts depend on that as well as on the number, as the
// Windows cases show.
SystemError Err(int code) { return SystemError::Errno(code); }

// Expected once, after the lines of all refused ports, however many there are.
const std::string kAdvice =
    "To use the serial port, add yourself to the dialout group\n"
    "  (sudo usermod -aG dialout $USER, then log out and in again),\n"
    "or add a udev rule that gives your user access to the device.\n";

// For EBUSY the error alone does not tell who has the port; the name and pid come from the port
// facts. COM4 has no holder there, so its line can only speak of another program. A call refused
// with EINVAL after the open gives no text, and the same failure reported twice for a port gives
// one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotFoundCausesTest,
    ::testing::Values(
        CauseCase{"LockedByName", {{"COM1", Err(EBUSY), false}}, false,
                  "COM1 (/dev/ttyUSB0): in use by minicom (pid 4242).\n"},
        CauseCase{"HeldOpenByName", {{"COM2", Err(EBUSY), false}}, false,
                  "COM2 (/dev/ttyUSB1): in use by screen (pid 77).\n"},
        CauseCase{"BusyHolderUnknown", {{"COM4", Err(EBUSY), false}}, false,
                  "COM4 (/dev/ttyACM0): in use by another program.\n"},
        CauseCase{"UnpluggedAdapter", {{"COM3", Err(ENOENT), false}}, false,
                  "COM3 (/dev/ttyUSB2): no such device (is the adapter plugged in?).\n"},
        CauseCase{"NothingBehindTheName", {{"COM7", Err(ENOENT), false}}, false,
                  "COM7: no such device (no serial port of this computer is COM7; name one with --port DEVICE or "
                  "JT605FW_COM7).\n"},
        CauseCase{"NoDeviceOtherErrnos", {{"COM3", Err(ENXIO), false}, {"COM4", Err(ENODEV), false}}, false,
                  "COM3 (/dev/ttyUSB2): no such device (is the adapter plugged in?).\n"
                  "COM4 (/dev/ttyACM0): no such device (is the adapter plugged in?).\n"},
        CauseCase{"Permission", {{"COM4", Err(EACCES), false}}, false,
                  "Permission denied opening COM4 (/dev/ttyACM0).\n" + kAdvice},
        CauseCase{"NotPermitted", {{"COM4", Err(EPERM), false}}, false,
                  "Permission denied opening COM4 (/dev/ttyACM0).\n" + kAdvice},
        CauseCase{"AdviceOnceForSeveralRefusals", {{"COM1", Err(EACCES), false}, {"COM4", Err(EPERM), false}}, true,
                  "Permission denied opening COM1 (/dev/ttyUSB0).\n"
                  "Permission denied opening COM4 (/dev/ttyACM0).\n" + kAdvice},
        CauseCase{"NotATty", {{"COM4", Err(ENOTTY), false}}, false,
                  "COM4 (/dev/ttyACM0): cannot be opened (not a serial device).\n"},
        CauseCase{"NoUartBehindIt", {{"COM4", Err(EIO), false}}, false,
                  "COM4 (/dev/ttyACM0): the device does not answer (unplugged, or no hardware behind it).\n"},
        CauseCase{"GoneWhileSearching", {{"COM4", Err(EIO), true}}, false,
                  "COM4 (/dev/ttyACM0): the device went away while the camera was being searched for (unplugged?).\n"},
        CauseCase{"RefusedCallOnAWorkingDeviceIsNotACause", {{"COM4", Err(EINVAL), true}}, false, ""},
        // The same numbers from Windows mean other things: 1 is not EPERM,
        // 5 is not EIO, and neither earns Linux advice.
        CauseCase{"WindowsCodesAreNotErrnoValues",
                  {{"COM4", SystemError::Windows(1), false}, {"COM1", SystemError::Windows(5), false}}, false,
                  "COM4 (/dev/ttyACM0): cannot be opened (Windows error 1).\n"
                  "COM1 (/dev/ttyUSB0): cannot be opened (Windows error 5).\n"},
        // AUTO: slots without a device are not worth a line each...
        CauseCase{"ScanSkipsEmptySlots",
                  {{"COM1", Err(EBUSY), false}, {"COM5", Err(ENOENT), false}, {"COM6", Err(ENOENT), false}}, true,
                  "COM1 (/dev/ttyUSB0): in use by minicom (pid 4242).\n"},
        // ...unless there is no port at all.
        CauseCase{"ScanWithoutAnyPort", {{"COM5", Err(ENOENT), false}, {"COM6", Err(ENOENT), false}}, true,
                  "No serial port is present: COM1 to COM9 lead to no device.\n"},
        CauseCase{"OneLinePerPort", {{"COM1", Err(EBUSY), false}, {"COM1", Err(EBUSY), false}}, true,
                  "COM1 (/dev/ttyUSB0): in use by minicom (pid 4242).\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(VanishedCause, SaysAtWhichBlockAndWhatToDo) {
  const PortInspector inspect = [](int n) { return Port(n, "/dev/ttyUSB0"); };
  // With no block acknowledged there is no block number to give, so 0 has words of its own; from 1
  // on the text names the block out of 2048.
  const struct {
    int blocks;
    std::string when;
  } cases[] = {{0, "before the first block"}, {1, "at block 1 of 2048"}, {313, "at block 313 of 2048"}};
  for (const auto& c : cases) {
    // A new report for each case, so that no failure is carried over from the case before.
    PortReport report;
    report.DeviceFailed("COM1", Err(EIO));
    EXPECT_EQ(VanishedCause(report, c.blocks, inspect),
              "COM1 (/dev/ttyUSB0) went away during the update, " + c.when +
                  " (the cable or adapter was unplugged, or the camera switched off).\n"
                  "Connect it again, then follow the RETRY PROCEDURE in the camera's ReadMe file.\n");
  }
  PortReport quiet;
  // A port that was busy on opening never worked in this run, so it cannot explain an update that
  // stopped, even with 5 blocks given.
  quiet.OpenFailed("COM1", Err(EBUSY));
  EXPECT_EQ(VanishedCause(quiet, 5, inspect), "") << "only a device that went away while open";
}

TEST(PortsText, OneLinePerPortAndTheFactsBelow) {
  PortDetails usb = Port(1, "/dev/ttyUSB0");
  usb.driver = "ftdi_sio";
  usb.usbId = "0403:6001";
  usb.serial = "A50285BI";
  usb.manufacturer = "FTDI";
  usb.product = "FT232R USB UART";
  usb.byId = {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"};
  PortDetails linked = Port(2, "/tmp/camera", PortState::Locked, PortHolder{12, "minicom"});
  linked.resolved = "/dev/pts/4";
  PortDetails onboard = Port(3, "/dev/ttyS0", PortState::InUse, PortHolder{13, ""});
  onboard.driver = "port";
  EXPECT_EQ(PortsText({usb, linked, onboard, Port(4, "/dev/ttyUSB9", PortState::Missing),
                       Port(5, std::nullopt, PortState::NotPresent)}),
            "COM1  /dev/ttyUSB0  free\n"
            "      driver ftdi_sio, USB 0403:6001, serial number A50285BI, \"FTDI FT232R USB UART\"\n"
            "      /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
            "COM2  /tmp/camera -> /dev/pts/4  locked by minicom (pid 12)\n"
            "COM3  /dev/ttyS0  in use by pid 13\n"
            "      driver port\n"
            "COM4  /dev/ttyUSB9  missing\n"
            "COM5  -  no device\n");
}

// The states, the facts' words and the advice are the user's language; the
// names, paths, numbers and the device's own texts are as the system gives them.
TEST(PortsText, StatesInTheUsersLanguage) {
  res::UseLanguage("de");
  PortDetails usb = Port(1, "/dev/ttyUSB0");
  usb.driver = "ftdi_sio";
  usb.usbId = "0403:6001";
  usb.serial = "A50285BI";
  usb.product = "FT232R USB UART";
  const std::string text = PortsText({usb, Port(2, "/tmp/camera", PortState::Locked, PortHolder{12, "minicom"}),
                                      Port(3, "/dev/ttyS0", PortState::InUse), Port(5, std::nullopt, PortState::NotPresent)});
  PortReport report;
  report.OpenFailed("COM4", Err(EACCES));
  report.OpenFailed("COM1", Err(ENOTTY));
  report.OpenFailed("COM2", Err(EBUSY));
  const std::string causes = NotFoundCauses(report, false, [](int n) {
    return n == 2 ? Port(n, "/tmp/camera", PortState::Locked, PortHolder{12, ""}) : Port(n, "/dev/ttyACM0");
  });
  res::UseLanguage("");
  EXPECT_EQ(text, "COM1  /dev/ttyUSB0  frei\n"
                  "      Treiber ftdi_sio, USB 0403:6001, Seriennummer A50285BI, \"FT232R USB UART\"\n"
                  "COM2  /tmp/camera  gesperrt von minicom (PID 12)\n"
                  "COM3  /dev/ttyS0  von einem anderen Programm belegt\n"
                  "COM5  -  kein Gerät\n");
  EXPECT_EQ(causes.rfind("Keine Berechtigung, COM4 (/dev/ttyACM0) zu öffnen.\n", 0), 0u) << causes;
  EXPECT_NE(causes.find("\nCOM1 (/dev/ttyACM0): lässt sich nicht öffnen (kein serielles Gerät).\n"), std::string::npos)
      << causes;
  EXPECT_NE(causes.find("\nCOM2 (/tmp/camera): belegt von PID 12.\n"), std::string::npos) << causes;
  EXPECT_NE(causes.find("\nUm den seriellen Anschluss zu nutzen, treten Sie der Gruppe dialout bei\n"), std::string::npos)
      << causes;
}

}  // namespace
