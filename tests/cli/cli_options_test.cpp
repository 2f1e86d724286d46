// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include "res/catalogue.h"

namespace {

using Command = CliOptions::Command;

// One accepted command line and what parsing it must yield. The rows fill the members by position,
// so a new member belongs at the end with a default; put in the middle, it would shift the values
// of every row.
struct GoodCase {
  const char* name;
  std::vector<std::string> args;
  Command command;
  // 0 when no port is named or it is auto, 1 to 9 for COM1 to COM9. A device path gives 1 as well,
  // so this number alone does not tell COM1 from a device: only the path in the next member does.
  int16_t port;
  // The path exactly as typed, and empty for auto and for the COM names.
  std::string device;
  bool yes;
  std::string trace;
  std::string file;
  // From here on the members have defaults, so a row can stop after its file name and still expect
  // no JSON, no digest and no scan.
  bool json = false;
  // Expected in lower case, whichever case the command line used.
  std::string sha256 = "";
  bool scan = false;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

// Empty on purpose: it only ties the test body to its table of rows through the shared suite name.
class GoodCommandLine : public ::testing::TestWithParam<GoodCase> {};

// Compares all the listed options for each row, the untouched ones too, so an option that leaks
// into another one fails here. For example, "update a.fw --port=com9 -y" must give port 9 and yes,
// with the device, trace and digest still empty.
TEST_P(GoodCommandLine, Parses) {
  const GoodCase& c = GetParam();
  const ParsedCommandLine parsed = ParseCommandLine(c.args);
  // Has to be an assertion that ends the test: the lines below read through options, which holds
  // nothing after a refusal. The parser's own message then says why.
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->command, c.command);
  EXPECT_EQ(parsed.options->portIndex, c.port);
  EXPECT_EQ(parsed.options->devicePath, c.device);
  EXPECT_EQ(parsed.options->yes, c.yes);
  EXPECT_EQ(parsed.options->traceFile, c.trace);
  EXPECT_EQ(parsed.options->firmwareFile, c.file);
  EXPECT_EQ(parsed.options->json, c.json);
  EXPECT_EQ(parsed.options->sha256, c.sha256);
  EXPECT_EQ(parsed.options->scan, c.scan);
}

// 64 hexadecimal digits, the length that --sha256 accepts. The refusal rows below cut or alter
// this text to get their bad values.
const std::string kDigest = "37d644a5d75c53297b4dea074f544a885394aef178503ebf97ed3ef627aeb418";
// The same digits in upper case. A row passes this one and expects kDigest back, which shows that
// the parser folds the case.
const std::string kDigestUpper = "37D644A5D75C53297B4DEA074F544A885394AEF178503EBF97ED3EF627AEB418";

// The first string of a row becomes part of the test's name, so it must be unique in its table and
// hold only letters and digits. The rows cover both "--port X" and "--port=X", options before and
// after the file, and "--", after which "-odd.fw" is a file and not an option. HelpWins puts an
// unknown option before --help and still expects help, with no file kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodCommandLine,
    ::testing::Values(
        GoodCase{"UpdateDefaults", {"update", "a.fw"}, Command::Update, 0, "", false, "", "a.fw"},
        GoodCase{"UpdateAll", {"update", "--port", "COM3", "--yes", "--trace", "t.log", "a.fw"}, Command::Update, 3, "",
                 true, "t.log", "a.fw"},
        GoodCase{"OptionsAfterFile", {"update", "a.fw", "--port=com9", "-y"}, Command::Update, 9, "", true, "", "a.fw"},
        GoodCase{"PortAuto", {"update", "--port", "AUTO", "a.fw"}, Command::Update, 0, "", false, "", "a.fw"},
        GoodCase{"PortDevice", {"update", "--port", "/dev/ttyUSB0", "a.fw"}, Command::Update, 1, "/dev/ttyUSB0", false,
                 "", "a.fw"},
        GoodCase{"FileAfterDashes", {"update", "--", "-odd.fw"}, Command::Update, 0, "", false, "", "-odd.fw"},
        GoodCase{"Info", {"info"}, Command::Info, 0, "", false, "", ""},
        GoodCase{"InfoPort", {"info", "--port", "./pty"}, Command::Info, 1, "./pty", false, "", ""},
        GoodCase{"Check", {"check", "b.fw"}, Command::Check, 0, "", false, "", "b.fw"},
        GoodCase{"Ports", {"ports"}, Command::Ports, 0, "", false, "", ""},
        GoodCase{"PortByIdLink", {"info", "--port", "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0"},
                 Command::Info, 1, "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0", false, "", ""},
        GoodCase{"History", {"history"}, Command::History, 0, "", false, "", ""},
        GoodCase{"HistoryJson", {"history", "--json"}, Command::History, 0, "", false, "", "", true},
        GoodCase{"UpdateJson", {"update", "--json", "a.fw"}, Command::Update, 0, "", false, "", "a.fw", true},
        GoodCase{"InfoJson", {"--json", "info"}, Command::Info, 0, "", false, "", "", true},
        GoodCase{"CheckJson", {"check", "b.fw", "--json"}, Command::Check, 0, "", false, "", "b.fw", true},
        GoodCase{"CheckSha256", {"check", "--sha256", kDigest, "b.fw"}, Command::Check, 0, "", false, "", "b.fw",
                 false, kDigest},
        GoodCase{"UpdateSha256UpperCase", {"update", "--sha256=" + kDigestUpper, "a.fw"}, Command::Update, 0, "",
                 false, "", "a.fw", false, kDigest},
        GoodCase{"UpdateScanNamedPort", {"update", "--scan", "--port", "COM4", "a.fw"}, Command::Update, 4, "", false,
                 "", "a.fw", false, "", true},
        GoodCase{"UpdateScanDevice", {"update", "--port", "/dev/ttyUSB2", "a.fw", "--scan"}, Command::Update, 1,
                 "/dev/ttyUSB2", false, "", "a.fw", false, "", true},
        GoodCase{"Help", {"--help"}, Command::Help, 0, "", false, "", ""},
        GoodCase{"HelpWins", {"update", "--bogus", "--help"}, Command::Help, 0, "", false, "", ""},
        GoodCase{"Version", {"--version"}, Command::Version, 0, "", false, "", ""},
        // JSON is asked for wherever --json stands, even after --help.
        GoodCase{"HelpJson", {"--help", "--json"}, Command::Help, 0, "", false, "", "", true},
        GoodCase{"VersionJson", {"--json", "--version"}, Command::Version, 0, "", false, "", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// One refused command line. The text is matched as a part of the English message, so a row can
// name just the words that tell its refusal from the others.
struct BadCase {
  const char* name;
  std::vector<std::string> args;
  std::string error;  // part of the message
  bool json = false;  // the refusal is told as JSON too
};

// GoogleTest finds this overload through the type of its argument, so each case type needs one of
// its own in the same namespace.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Two tests share this fixture, so every row of the table runs twice: once in the default language
// and once in German.
class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLine, IsAUsageError) {
  const ParsedCommandLine parsed = ParseCommandLine(GetParam().args);
  // A refusal leaves options empty; the messages and the JSON flag are therefore read from the
  // parse result itself.
  EXPECT_FALSE(parsed.options);
  // An empty text would be found in any message, so a row without one would check nothing here.
  EXPECT_NE(parsed.error.find(GetParam().error), std::string::npos) << parsed.error;
  // The flag must be right even though parsing failed: with "update --force --json a.fw" the
  // refused option comes first, and --json still counts.
  EXPECT_EQ(parsed.json, GetParam().json);
  // Holds only while the messages are in English, so a test that switches the language has to
  // switch it back.
  EXPECT_EQ(parsed.shownError, parsed.error) << "in English the user reads what the JSON outcome says";
}

// In another language the user reads the error in it, and the JSON outcome
// keeps the English.
TEST_P(BadCommandLine, IsShownInTheUsersLanguage) {
  // Set before parsing, because the parse result already carries the text for the user.
  res::UseLanguage("de");
  const ParsedCommandLine parsed = ParseCommandLine(GetParam().args);
  // Put back straight after the parse, ahead of the checks, which need only the strings already
  // stored in the result.
  res::UseLanguage("");
  EXPECT_NE(parsed.error.find(GetParam().error), std::string::npos) << parsed.error;
  // This makes a translation necessary for every refusal in the table: a new message whose German
  // text equals the English one fails here.
  EXPECT_NE(parsed.shownError, parsed.error);
  // An empty text would also differ from the English, so the check above is not enough alone.
  EXPECT_FALSE(parsed.shownError.empty());
}

// Several rows sit just past a limit. COM0 and COM10 lie on either side of COM1 to COM9.
// Sha256Short drops one digit and has 63, while Sha256NotHex puts a "z" in its place, so the
// length is right and only the character is wrong. SamePortTwice shows that COM names are compared
// without regard to case. In JsonAsAFileName the "--" turns --json into a second file name, so the
// refusal is not told as JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(BadCase{"Nothing", {}, "no command"},
                      BadCase{"UnknownCommand", {"flash", "a.fw"}, "unknown command"},
                      BadCase{"UpdateWithoutFile", {"update"}, "no firmware file"},
                      BadCase{"TwoFiles", {"update", "a.fw", "b.fw"}, "unexpected argument"},
                      BadCase{"InfoWithFile", {"info", "a.fw"}, "unexpected argument"},
                      BadCase{"UnknownOption", {"update", "--force", "a.fw"}, "unknown option --force"},
                      BadCase{"PortMissingValue", {"update", "a.fw", "--port"}, "--port needs a value"},
                      BadCase{"PortCom10", {"update", "--port", "COM10", "a.fw"}, "got \"COM10\""},
                      BadCase{"PortCom0", {"update", "--port", "COM0", "a.fw"}, "got \"COM0\""},
                      BadCase{"PortWord", {"update", "--port", "usb", "a.fw"}, "expected auto, COM1..COM9"},
                      BadCase{"TraceMissing", {"update", "a.fw", "--trace"}, "--trace needs"},
                      BadCase{"CheckWithPort", {"check", "--port", "COM1", "a.fw"}, "check: takes no camera options"},
                      BadCase{"YesWithValue", {"update", "--yes=no", "a.fw"}, "--yes takes no value"},
                      BadCase{"PortsWithArgument", {"ports", "a.fw"}, "ports: unexpected argument"},
                      BadCase{"PortsWithPort", {"ports", "--port", "COM1"}, "ports: takes no options"},
                      BadCase{"JsonWithValue", {"info", "--json=yes"}, "--json takes no value", true},
                      BadCase{"JsonAfterTheRefusal", {"update", "--force", "--json", "a.fw"}, "unknown option", true},
                      BadCase{"JsonWithUnknownCommand", {"flash", "--json"}, "unknown command", true},
                      BadCase{"JsonAsAFileName", {"check", "a.fw", "--", "--json"}, "unexpected argument", false},
                      BadCase{"HistoryWithFile", {"history", "a.fw"}, "unexpected argument"},
                      BadCase{"HistoryWithPort", {"history", "--port", "COM1"}, "history: takes no camera options"},
                      BadCase{"Sha256Missing", {"check", "a.fw", "--sha256"}, "--sha256 needs a value"},
                      BadCase{"Sha256Short", {"check", "--sha256", kDigest.substr(1), "a.fw"},
                              "--sha256: expected 64 hexadecimal digits, got \"" + kDigest.substr(1) + "\""},
                      BadCase{"Sha256NotHex", {"update", "--sha256", "z" + kDigest.substr(1), "a.fw"},
                              "expected 64 hexadecimal digits"},
                      BadCase{"Sha256Empty", {"update", "--sha256=", "a.fw"}, "got \"\""},
                      BadCase{"Sha256WithInfo", {"info", "--sha256", kDigest}, "info: --sha256 goes with a firmware file"},
                      BadCase{"Sha256WithPorts", {"ports", "--sha256", kDigest}, "ports: --sha256 goes with"},
                      BadCase{"Sha256WithHistory", {"history", "--sha256", kDigest}, "history: --sha256 goes with"},
                      BadCase{"SamePortTwice", {"update", "--port", "COM2", "--port", "com2", "a.fw"},
                              "--port com2 is given twice"},
                      BadCase{"SameDeviceTwice", {"update", "--port", "/dev/ttyUSB0", "--port=/dev/ttyUSB0", "a.fw"},
                              "given twice"},
                      BadCase{"AllBesideANamedPort", {"update", "--port", "COM1", "--port", "all", "a.fw"},
                              "--port all stands alone"},
                      BadCase{"AutoBesideANamedPort", {"update", "--port", "auto", "--port", "COM2", "a.fw"},
                              "--port auto stands alone"},
                      BadCase{"SeveralPortsForInfo", {"info", "--port", "COM1", "--port", "COM2"},
                              "info: one --port at a time"},
                      BadCase{"AllForInfo", {"info", "--port", "all"}, "info: one --port at a time"},
                      BadCase{"AllForPorts", {"ports", "--port", "all"}, "ports: one --port at a time"},
                      BadCase{"ScanWithValue", {"update", "--scan=yes", "a.fw"}, "--scan takes no value"},
                      BadCase{"ScanForInfo", {"info", "--port", "COM1", "--scan"}, "info: --scan goes with update"},
                      BadCase{"ScanForCheck", {"check", "--scan", "a.fw"}, "check: --scan goes with update"}),
    [](const auto& info) { return std::string(info.param.name); });

// Several --port: each one kept as given and in order, the last also where
// a single run reads its port; one --port alone is the single run.
struct PortsCase {
  // Used as the test's name, under the same rules as in the tables above.
  const char* name;
  std::vector<std::string> args;
  // The names in the spelling of the command line: "com1" and "ALL" are not changed to another
  // case.
  std::vector<std::string> ports;
  bool all;
  // Not simply a count of the names: "--port ALL" is one name and still expects true, while one
  // COM port or one device expects false.
  bool several;
};

void PrintTo(const PortsCase& c, std::ostream* os) { *os << c.name; }

class PortsOnTheCommandLine : public ::testing::TestWithParam<PortsCase> {};

TEST_P(PortsOnTheCommandLine, AreKeptInOrder) {
  const PortsCase& c = GetParam();
  const ParsedCommandLine parsed = ParseCommandLine(c.args);
  ASSERT_TRUE(parsed.options) << parsed.error;
  // Compares order and spelling as well as number, so sorting the ports or folding their case
  // would fail.
  EXPECT_EQ(parsed.options->ports, c.ports);
  EXPECT_EQ(parsed.options->allPorts, c.all);
  EXPECT_EQ(parsed.options->SeveralPorts(), c.several);
}

// TwoDevicesDifferingInCase is the counterpart of the refused COM2 and com2: device paths are
// compared with their case, so /dev/a and /dev/A both stay. The row named Three mixes both option
// forms and places a port after the file, and expects the order of the command line all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortsOnTheCommandLine,
    ::testing::Values(PortsCase{"None", {"update", "a.fw"}, {}, false, false},
                      PortsCase{"One", {"update", "--port", "COM3", "a.fw"}, {"COM3"}, false, false},
                      PortsCase{"OneDevice", {"update", "--port", "/dev/ttyUSB0", "a.fw"}, {"/dev/ttyUSB0"}, false,
                                false},
                      PortsCase{"Three", {"update", "--port", "COM3", "--port=/dev/pts/4", "a.fw", "--port", "com1"},
                                {"COM3", "/dev/pts/4", "com1"}, false, true},
                      // Two links to one device are two names: the lock file
                      // keeps the second run off the line.
                      PortsCase{"TwoDevicesDifferingInCase", {"update", "--port", "/dev/a", "--port", "/dev/A", "a.fw"},
                                {"/dev/a", "/dev/A"}, false, true},
                      PortsCase{"All", {"update", "--port", "ALL", "--json", "a.fw"}, {"ALL"}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
