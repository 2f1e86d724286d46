// SPDX-License-Identifier: GPL-2.0-or-later
// jt605fw-cli --json ended every way a run can end, by both runners
// (cli_scenarios.h): each run leaves standard output with JSON lines alone,
// the last of them its one outcome line, which carries the exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/cli/cli_scenarios.h"
#include "tests/cli/port_holders.h"
#include "tests/support/test_lock_dir.h"
#include "tests/workflow/temp_files.h"

namespace {

enum class Camera {
  None,             // no simulator
  Ordinary,         // jt605sim --version 1.05
  Silent,           // a port with no camera: jt605sim --silent
  LockedByAnother,  // the camera's port, locked by another program
  HeldByAnother,    // the camera's port, held open by another program
};

struct JsonEnd {
  const char* name;
  Camera camera;
  // "@port": the camera's port; "@absent": a port with no device behind it;
  // "@NAME": NAME in the test's folder (good.fw 1.02, same.fw 1.05 as the
  // camera, short.fw, `folder` where a file is expected; no missing.fw).
  std::vector<std::string> args;
  // A signal sent once standard error holds `signalAfter` ("@lock": once
  // the camera's port has the program's lock file); 0 for none.
  int signal;
  const char* signalAfter;
  const char* outcome;
  int status;
  // Windows has no SIGTERM or SIGHUP, and another program holds a port
  // there only by having it open: those rows are for Linux alone.
  bool underWine;
};

void PrintTo(const JsonEnd& c, std::ostream* os) { *os << c.name; }

const std::vector<JsonEnd>& Rows() {
  static const std::vector<JsonEnd> rows = {
      // Refused before anything runs.
      {"BadOption", Camera::None, {"--bogus", "--json", "check", "@good.fw"}, 0, "", "usage-error", 64, true},
      {"UnknownCommand", Camera::None, {"flash", "--json"}, 0, "", "usage-error", 64, true},
      {"MissingArgument", Camera::None, {"update", "--json"}, 0, "", "usage-error", 64, true},
      {"OptionWithoutItsValue", Camera::None, {"info", "--json", "--port"}, 0, "", "usage-error", 64, true},
      {"JsonGivenAValue", Camera::None, {"check", "--json=yes", "@good.fw"}, 0, "", "usage-error", 64, true},
      {"TraceNotWritable", Camera::None, {"info", "--json", "--trace", "@folder/none/line.trace"}, 0, "",
       "trace-unwritable", 64, true},
      // Nothing to end, but standard output is still for JSON alone.
      {"Help", Camera::None, {"--json", "--help"}, 0, "", "ok", 0, true},
      {"Version", Camera::None, {"--version", "--json"}, 0, "", "ok", 0, true},
      // The file, without a camera and with one.
      {"CheckMissingFile", Camera::None, {"check", "--json", "@missing.fw"}, 0, "", "file-unreadable", 5, true},
      {"CheckUnreadableFile", Camera::None, {"check", "--json", "@folder"}, 0, "", "file-unreadable", 5, true},
      {"CheckWrongFile", Camera::None, {"check", "--json", "@short.fw"}, 0, "", "wrong-file", 2, true},
      {"UpdateMissingFile", Camera::Ordinary, {"update", "--json", "--port", "@port", "@missing.fw"}, 0, "",
       "file-not-found", 5, true},
      {"UpdateUnreadableFile", Camera::Ordinary, {"update", "--json", "--port", "@port", "@folder"}, 0, "",
       "file-unreadable", 5, true},
      {"UpdateWrongFile", Camera::Ordinary, {"update", "--json", "--port", "@port", "@short.fw"}, 0, "", "wrong-file",
       2, true},
      // The question that --json never asks.
      {"SameVersionWithoutYes", Camera::Ordinary, {"update", "--json", "--port", "@port", "@same.fw"}, 0, "",
       "same-version", 3, true},
      // The port.
      {"UpdateNoSuchPort", Camera::None, {"update", "--json", "--port", "@absent", "@good.fw"}, 0, "", "not-found", 1,
       true},
      {"InfoNoSuchPort", Camera::None, {"info", "--json", "--port", "@absent"}, 0, "", "not-found", 1, true},
      {"LockedPort", Camera::LockedByAnother, {"update", "--json", "--port", "@port", "@good.fw"}, 0, "", "not-found",
       1, false},
      {"HeldPort", Camera::HeldByAnother, {"info", "--json", "--port", "@port"}, 0, "", "not-found", 1, false},
      {"PortWithoutCamera", Camera::Silent, {"update", "--json", "--port", "@port", "@good.fw"}, 0, "", "not-found", 1,
       true},
      // Told to stop.
      {"SigtermWhileConnecting", Camera::Silent, {"update", "--json", "--port", "@port", "@good.fw"}, SIGTERM,
       "Searching for", "interrupted", 130, false},
      {"SighupDuringInfo", Camera::Silent, {"info", "--json", "--port", "@port"}, SIGHUP, "@lock", "interrupted", 130,
       false},
      {"CtrlCWhileConnecting", Camera::Silent, {"update", "--json", "--port", "@port", "@good.fw"}, SIGINT,
       "Searching for", "interrupted", 130, true},
      {"SigtermDuringTheTransfer", Camera::Ordinary, {"update", "--json", "--port", "@port", "@good.fw"}, SIGTERM,
       "Sending the firmware", "failed", 4, false},
  };
  return rows;
}

// Every line of `out` parses as a JSON object with an "event"; exactly one
// is an outcome, the last, with the row's outcome and the exit status the
// program ended with; what a person reads went to `err`, and no question
// was asked.
void ExpectOnlyJsonAndOneOutcome(const JsonEnd& c, int status, const std::string& out, const std::string& err) {
  EXPECT_EQ(status, c.status) << out << err;
  ASSERT_FALSE(out.empty()) << err;
  EXPECT_EQ(out.back(), '\n') << "the last line has its end";
  std::istringstream lines(out);
  int number = 0, outcomes = 0;
  nlohmann::json last;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(object.is_object()) << "line " << number << " is not a JSON object: " << line;
    ASSERT_TRUE(object.contains("event") && object["event"].is_string()) << line;
    if (object["event"] == "outcome") ++outcomes;
    last = object;
  }
  EXPECT_EQ(outcomes, 1) << out;
  EXPECT_EQ(last.value("event", ""), "outcome") << "the outcome is the last line:\n" << out;
  EXPECT_EQ(last.value("outcome", ""), c.outcome) << out;
  ASSERT_TRUE(last.contains("exit_status") && last["exit_status"].is_number_integer()) << out;
  EXPECT_EQ(last["exit_status"].get<int>(), status) << "the outcome line carries the exit status";
  EXPECT_TRUE(last.contains("message") && last["message"].is_string()) << out;
  if (c.status != 0) {
    EXPECT_FALSE(err.empty()) << "what went wrong is told on standard error";
  }
  if (std::string(c.outcome) == "same-version") {
    EXPECT_NE(last.value("reason", "").find("--yes"), std::string::npos) << "why it was declined: " << out;
  }
  EXPECT_EQ((out + err).find("[y/N]"), std::string::npos) << "no question is asked with --json:\n" << err;
}

class CliJsonEnd : public CliRunnerTest<JsonEnd> {
 protected:
  void SetUp() override {
    CliRunnerTest::SetUp();
    if (IsSkipped()) return;
    UseTestLockDir();
    dir.Write("good.fw", FirmwareBytes("0102"));
    dir.Write("same.fw", FirmwareBytes("0105"));
    dir.Write("short.fw", FirmwareBytes("0102", firmware_file::kFileSize - 1));
    std::filesystem::create_directory(dir.Path("folder"));
  }

  std::string Arg(const std::string& arg) const {
    if (arg == "@port") return port;
    if (arg == "@absent") return runner->AbsentPort();
    if (arg.rfind("@", 0) == 0) return dir.Path(arg.substr(1));
    return arg;
  }

  // Waits until standard error holds `text`, or for "@lock" until the
  // camera's port has its lock file.
  bool Await(const CliProcess& cli, const std::string& text) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(runner->Patience(30));
    while (std::chrono::steady_clock::now() < end) {
      if (text == "@lock" ? std::filesystem::exists(LockFileOf(port)) : cli.Err().find(text) != std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

TEST_P(CliJsonEnd, OnlyJsonLinesAndOneOutcomeLast) {
  const JsonEnd& c = GetParam();
  if (c.camera != Camera::None) {
    ASSERT_TRUE(runner->StartSim(sim, c.camera == Camera::Silent ? std::vector<std::string>{"--silent"}
                                                                 : std::vector<std::string>{"--version", "1.05"}))
        << sim.Error();
    port = runner->Port(sim);
  }
  std::optional<LockingProgram> locker;
  std::optional<HoldingProgram> holder;
  if (c.camera == Camera::LockedByAnother) locker.emplace(port);
  if (c.camera == Camera::HeldByAnother) {
    holder.emplace(port);
    ASSERT_TRUE(holder->Holding());
  }
  std::vector<std::string> args = runner->Prefix();
  for (const std::string& arg : c.args) args.push_back(Arg(arg));
  CliProcess cli(dir, runner->Program());
  ASSERT_TRUE(cli.Start(args));
  if (c.signal) {
    ASSERT_TRUE(Await(cli, c.signalAfter)) << cli.Err();
    cli.Signal(c.signal);
  }
  const int status = cli.Wait();
  // A Windows program's CR LF: JSON reads the CR as space.
  ExpectOnlyJsonAndOneOutcome(c, status, cli.Out(), runner->Text(cli.Err()));
}

std::vector<JsonEnd> ForThisRunner() {
  std::vector<JsonEnd> rows = Rows();
  if (MakeCliRunner()->IsWine()) std::erase_if(rows, [](const JsonEnd& c) { return !c.underWine; });
  return rows;
}

INSTANTIATE_TEST_SUITE_P(JsonEnds, CliJsonEnd, ::testing::ValuesIn(ForThisRunner()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
