// SPDX-License-Identifier: GPL-2.0-or-later
// A run killed in the middle of the transfer, by both runners (the native
// program and the Windows one under Wine, cli_scenarios.h): it leaves its
// attempt unfinished at the block of its last record, and the camera,
// switched off and on, comes back waiting for firmware: `info` (which leaves
// it so) and the next `update` name that attempt.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <nlohmann/json.hpp>

#include "tests/cli/cli_process.h"
#include "tests/cli/cli_scenarios.h"
#include "tests/cli/json_output.h"
#include "tests/support/state_home.h"
#include "tests/workflow/temp_files.h"
#include "workflow/json_line.h"
#include "workflow/update_history.h"

namespace {

class CliKilledRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = runner->Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override { runner->CleanUp(); }

  // The camera, on the same port each time it is started.
  void StartSim(std::vector<std::string> args) {
    if (!runner->IsWine()) args.insert(args.end(), {"--link", dir.Path("camera")});
    ASSERT_TRUE(runner->StartSim(sim, args)) << sim.Error();
    port = runner->IsWine() ? runner->Port(sim) : dir.Path("camera");
  }
  Result Run(std::vector<std::string> args) {
    const std::vector<std::string> prefix = runner->Prefix();
    args.insert(args.begin(), prefix.begin(), prefix.end());
    Result result = RunCli(dir, args, runner->Program());
    result.out = runner->Text(result.out);
    result.err = runner->Text(result.err);
    return result;
  }

  std::unique_ptr<CliRunner> runner = MakeCliRunner();
  ScopedStateHome state;  // the native program's history (Wine keeps its prefix's)
  TempDir dir;
  SimProcess sim;
  std::string port;
};

TEST_F(CliKilledRun, LeavesAnUnfinishedAttemptThatTheNextRunNames) {
  constexpr int kPerRecord = UpdateHistory::kBlocksPerRecord;
  StartSim({});
  {
    const std::string before = runner->HistoryPath().empty() ? "" : ReadAll(runner->HistoryPath());
    std::vector<std::string> args = runner->Prefix();
    args.insert(args.end(), {"update", "--port", port, dir.Write("good.fw", FirmwareBytes("0102"))});
    CliProcess cli(dir, runner->Program());
    ASSERT_TRUE(cli.Start(args));
    ASSERT_TRUE(cli.AwaitOutput("Sending the firmware", runner->Patience(30))) << cli.Out() << cli.Err();
    // Killed once the first record of the transfer is in the file.
    const std::string recorded = "\"blocks_acknowledged\":" + std::to_string(kPerRecord) + ",";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(runner->Patience(30));
    while (std::chrono::steady_clock::now() < end) {
      const std::string path = runner->HistoryPath();
      if (!path.empty() && ReadAll(path).find(recorded, before.size()) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    cli.Signal(SIGKILL);
    EXPECT_EQ(cli.Wait(), -1);
  }
  ASSERT_TRUE(sim.Stop());
  EXPECT_GE(sim.Summary().Number("blocks_accepted"), kPerRecord) << sim.Summary().text;

  // The newest attempt is the killed one.
  const Result json = Run({"history", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  Json last;
  for (const Json& object : JsonLines(json.out)) {
    if (object.value("event", "") == "record") last = object;
  }
  EXPECT_EQ(last.value("outcome", ""), "unfinished") << json.out;
  EXPECT_EQ(JsonFlagMember(last, "download_started"), true);
  const int blocks = static_cast<int>(JsonNumberMember(last, "blocks_acknowledged").value_or(-1));
  EXPECT_GE(blocks, kPerRecord);
  EXPECT_EQ(blocks % kPerRecord, 0) << "a record every " << kPerRecord << " blocks";
  const Result text = Run({"history"});
  EXPECT_NE(text.out.find("  unfinished: no outcome was recorded (the program was killed"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  blocks acknowledged: at least " + std::to_string(blocks) + " of 2048"),
            std::string::npos)
      << text.out;

  StartSim({"--start-update-mode"});
  const std::string said = "The camera is waiting for firmware: an earlier update did not finish.\nEarlier update: " +
                           last.value("when", "") + " on COM1" +
                           (last.value("device", "").empty() ? "" : " (" + last.value("device", "") + ")") +
                           ", unfinished at block " + std::to_string(blocks) + " of 2048.\n";
  const Result info = Run({"info", "--port", port});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, "Port: COM1\n" + said);
  const Result update = Run({"update", "--port", port, dir.Write("short.fw", FirmwareBytes("0102", 100))});
  EXPECT_EQ(update.status, 2) << update.err;
  EXPECT_NE(update.out.find("Searching for Norvo Lumiscape Prism JT605 Zoom Camera ...\n" + said), std::string::npos)
      << update.out;
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().Commands(0xAE), 1) << "only the update ended the connection";
}

}  // namespace
