// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/sim_options.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace {

using Args = std::vector<std::string>;

// One long command line sets many options to values that can be told apart, so one stored in the
// wrong field shows up. It mixes "--option value" with "--option=value" and decimal with hex
// numbers, as the parser must take them all. Parsing is an ASSERT because the checks below mean
// nothing if it failed.
TEST(SimOptionsTest, EveryOptionReachesTheCamera) {
  SimArgs a;
  std::string error;
  ASSERT_TRUE(ParseSimArgs({"--ident", "CAM X", "--version", "2.10", "--state", "4", "--link-flag=1",
                            "--clock", "0x10", "--counts", "1,2,3,4", "--count-selector", "3", "--no-counts",
                            "--size-flag", "0", "--start-update-mode", "--silent", "--refuse", "0x7F",
                            "--refuse", "141", "--not-ready", "2", "--busy", "3", "--resend", "4",
                            "--bad-status-checksum", "5", "--abandon-status=6", "--stop-at-block", "1000",
                            "--fail-completion", "0x21", "--fail-completion", "0xAE:0x09", "--bad-handshake",
                            "--realtime", "--image-out", "img", "--summary", "sum", "--exit-after-end",
                            "--idle-exit", "2.5", "--link", "/tmp/x", "--answer-delay-us", "2500000",
                            "--erase-delay-us", "0x10"},
                           a, error))
      << error;
  const CameraOptions& c = a.camera;
  EXPECT_EQ(c.status.ident, "CAM X");
  EXPECT_EQ(c.status.versionHigh, 0x02);
  // The version's decimal digits are packed two to a byte: the 10 of 2.10 becomes 0x10, not 0x0A.
  EXPECT_EQ(c.status.versionLow, 0x10);
  EXPECT_EQ(c.status.stateCode, 4);
  EXPECT_EQ(c.status.linkFlag, 1);
  EXPECT_EQ(c.status.clock, 16u);
  EXPECT_EQ(c.status.primaryCount, 1);
  // The first of the four values is the primary count and the other three fill counts, so index 2
  // holds the fourth value.
  EXPECT_EQ(c.status.counts[2], 4);
  EXPECT_EQ(c.status.countSelector, 3);
  EXPECT_FALSE(c.status.countsValid);
  EXPECT_EQ(c.status.sizeFlag, 0);
  EXPECT_TRUE(c.startInUpdateMode);
  EXPECT_TRUE(c.faults.silent);
  // A repeated --refuse adds to the set instead of replacing it; 141 is 0x8D.
  EXPECT_EQ(c.faults.refuse, (std::set<uint8_t>{0x7F, 0x8D}));
  EXPECT_EQ(c.faults.notReady, 2);
  EXPECT_EQ(c.faults.busy, 3);
  EXPECT_EQ(c.faults.resend, 4);
  EXPECT_EQ(c.faults.badStatusChecksum, 5);
  EXPECT_EQ(c.faults.abandonStatus, 6);
  EXPECT_EQ(c.faults.stopAtBlock, 1000);
  // Without a second number the operation gets the default completion byte; the one after the
  // colon replaces it.
  EXPECT_EQ(c.faults.failCompletion, (std::map<uint8_t, uint8_t>{{0x21, kDefaultFailedCompletion}, {0xAE, 0x09}}));
  EXPECT_TRUE(c.faults.badHandshake);
  EXPECT_TRUE(a.realtime);
  EXPECT_EQ(a.imageOut, "img");
  EXPECT_EQ(a.summaryFile, "sum");
  EXPECT_TRUE(a.exitAfterEnd);
  EXPECT_DOUBLE_EQ(a.idleExitSeconds, 2.5);
  EXPECT_EQ(a.linkPath, "/tmp/x");
  EXPECT_EQ(c.timings.acceptDelayUs, 2'500'000u);
  // One --answer-delay-us sets three timings: accept, completion and handshake. The begin delay
  // comes from --erase-delay-us, where 0x10 is 16.
  EXPECT_EQ(c.timings.completionDelayUs, 2'500'000u);
  EXPECT_EQ(c.timings.handshakeDelayUs, 2'500'000u);
  EXPECT_EQ(c.timings.beginDelayUs, 16u);
}

TEST(SimOptionsTest, AbandonStatusAloneMeansAlways) {
  SimArgs a;
  std::string error;
  ASSERT_TRUE(ParseSimArgs({"--abandon-status"}, a, error)) << error;
  EXPECT_EQ(a.camera.faults.abandonStatus, kAlways);
}

TEST(SimOptionsTest, VersionIsTheFileVersionWhenWritingDemoFirmware) {
  SimArgs a;
  std::string error;
  ASSERT_TRUE(ParseSimArgs({"--version", "1.07", "--write-demo-firmware", "f.fw"}, a, error)) << error;
  // Here the version is four characters, two for each part with leading zeros, unlike the packed
  // bytes of the status.
  EXPECT_EQ(std::string(a.fileVersion.begin(), a.fileVersion.end()), "0107");
}

// Used against both the parser and the built program. Several entries sit just past a limit: 256
// and 0x100 for a byte, 0x100000000 for 32 bits. Each entry needs at least one argument, because
// args[0] labels the failure.
const Args kBadCommandLines[] = {
    {"--bogus"},
    {"extra"},
    {"--state"},
    {"--state", "256"},
    {"--state", "-1"},
    {"--state", "3x"},
    {"--busy", ""},
    {"--refuse", "0x100"},
    {"--fail-completion", "0x21:0x100"},
    {"--fail-completion", "0x21:1:2"},
    {"--counts", "1,2,3"},
    {"--version", "1.5"},
    {"--version-bytes", "12"},
    {"--ident", "0123456789012345678901234567890123"},
    {"--idle-exit", "0"},
    {"--silent=1"},
    {"--abandon-status=many"},
    {"--clock", "0x100000000"},
    {"--answer-delay-us", "60000001"},
};

TEST(SimOptionsTest, BadCommandLinesAreRefusedWithAReason) {
  for (const auto& args : kBadCommandLines) {
    // Fresh for each command line, so nothing a failed parse has set carries over to the next.
    SimArgs a;
    std::string error;
    EXPECT_FALSE(ParseSimArgs(args, a, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

int RunSim(const Args& args, const std::string& output = "/dev/null") {
  std::string command = JT605SIM_PATH;
  // The single quotes keep spaces and empty arguments whole, as in --busy with an empty value. An
  // argument must not itself contain a single quote.
  for (const auto& a : args) command += " '" + a + "'";
  // The order counts: stderr is joined to stdout after stdout has been redirected, so both reach
  // the output file.
  command += " >" + output + " 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimProgramTest, BadOptionsExitWith64) {
  for (const auto& args : kBadCommandLines) EXPECT_EQ(RunSim(args), kUsageExitCode) << args[0];
}

TEST(SimProgramTest, HelpAndDemoFirmware) {
  std::string out = testing::TempDir() + "/sim_help.txt";
  EXPECT_EQ(RunSim({"--help"}, out), 0);
  std::ifstream help(out);
  std::string first;
  std::getline(help, first);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(first.rfind("usage: jt605sim", 0), 0u) << first;

  std::string fw = testing::TempDir() + "/sim_demo.fw";
  EXPECT_EQ(RunSim({"--write-demo-firmware", fw, "--version", "1.09"}), 0);
  std::ifstream f(fw, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file.size(), 524416u);
  EXPECT_EQ(file.substr(61, 4), "0109");
  std::remove(fw.c_str());
  std::remove(out.c_str());
}

}  // namespace
