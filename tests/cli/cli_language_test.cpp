// SPDX-License-Identifier: GPL-2.0-or-later
// jt605fw-cli in other languages, against jt605sim on a pseudo-terminal:
// German through a connection and a refused file, and the pseudo-language,
// under which no English text of the catalogue may be left in what the
// program says. The JSON lines stay English.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/cli/port_holders.h"
#include "tests/simproc/sim_process.h"
#include "tests/support/catalogue_pieces.h"
#include "tests/support/state_home.h"
#include "tests/support/test_lock_dir.h"
#include "tests/support/test_environment.h"
#include "tests/workflow/temp_files.h"
#include "workflow/firmware_file.h"
#include "workflow/sha256.h"
#include "workflow/sha256_sums.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kStateHome =
    ::testing::AddGlobalTestEnvironment(new StateHomeEnvironment);

// The language settings of the runs, put back afterwards.
class LanguageSettings {
 public:
  LanguageSettings(const std::string& language, const std::string& locale) {
    for (const char* name : kNames) saved.push_back(GetEnvironment(name));
    SetEnvironment("LANGUAGE", language);
    SetEnvironment("LC_ALL", std::nullopt);
    SetEnvironment("LC_MESSAGES", std::nullopt);
    SetEnvironment("LANG", locale);
  }
  ~LanguageSettings() {
    for (size_t i = 0; i < saved.size(); ++i) SetEnvironment(kNames[i], saved[i]);
  }

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved;
};

class CliLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Start({"--ident", "JT605 ZOOM"})) << sim.Error();
  }
  std::vector<std::string> Update(const std::string& file, bool json = false) const {
    std::vector<std::string> args{"update", "--port", sim.DevicePath(), file};
    if (json) args.insert(args.begin() + 1, "--json");
    return args;
  }
  TempDir dir;
  SimProcess sim;
};

bool Holds(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST_F(CliLanguage, GermanInfoAndRefusedFileWithEnglishJson) {
  const LanguageSettings german("", "de_DE.UTF-8");
  const Result info = RunCli(dir, {"info", "--port", sim.DevicePath()});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(Holds(info.out, "Kamera-ID: JT605 ZOOM\nFirmware-Version: ")) << info.out;
  EXPECT_TRUE(Holds(info.out, "Bildgröße: ")) << info.out;

  const std::string file = dir.Write("short.fw", FirmwareBytes("0102", 100));
  const Result text = RunCli(dir, Update(file));
  EXPECT_EQ(text.status, 2) << text.err;
  EXPECT_TRUE(Holds(text.out, "Die Norvo Lumiscape Prism JT605 Zoom Camera wird gesucht ...\n")) << text.out;
  EXPECT_TRUE(Holds(text.out, "Kamera-ID: JT605 ZOOM     Firmware-Version: ")) << text.out;
  EXPECT_TRUE(Holds(text.err, "Die gewählte Datei ist falsch.")) << text.err;
  EXPECT_TRUE(Holds(text.err, file + ": Größe: erwartet 524416 Bytes, erhalten 100\n")) << text.err;

  // The lines for programs keep the English message whatever the user reads.
  const Result json = RunCli(dir, Update(file, true));
  EXPECT_EQ(json.status, 2) << json.err;
  EXPECT_TRUE(Holds(json.out, "\"message\":\"Selected file is wrong.")) << json.out;
  EXPECT_TRUE(Holds(json.out, "\"problem\":\"size: expected 524416 bytes, got 100\"")) << json.out;
  EXPECT_FALSE(Holds(json.out, "Datei")) << json.out;
  EXPECT_TRUE(Holds(json.err, "Die gewählte Datei ist falsch.")) << json.err;

  // The history of those runs, and a usage error, told the same way.
  const Result history = RunCli(dir, {"history"});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_TRUE(Holds(history.out, "  Kamera: JT605 ZOOM  Version ")) << history.out;
  EXPECT_TRUE(Holds(history.out, "  bestätigte Blöcke: 0 von ")) << history.out;
  const Result usage = RunCli(dir, {"--json", "flash"});
  EXPECT_EQ(usage.status, 64);
  EXPECT_TRUE(Holds(usage.err, "jt605fw-cli: unbekannter Befehl \"flash\"\n")) << usage.err;
  EXPECT_TRUE(Holds(usage.err, "zeigt 'jt605fw-cli --help'.")) << usage.err;
  EXPECT_TRUE(Holds(usage.out, "\"message\":\"unknown command \\\"flash\\\"\"")) << usage.out;
  const std::string trace = dir.Path("no/such/folder/trace");
  const Result unwritable = RunCli(dir, {"--json", "update", "--trace", trace, "--port", sim.DevicePath(), file});
  EXPECT_EQ(unwritable.status, 64);
  EXPECT_EQ(unwritable.err, "jt605fw-cli: die Trace-Datei " + trace + " lässt sich nicht schreiben\n");
  EXPECT_TRUE(Holds(unwritable.out, "\"message\":\"cannot write the trace file " + trace + "\"")) << unwritable.out;
}

TEST_F(CliLanguage, PseudoLanguageLeavesNoEnglishTextOfTheCatalogue) {
  const LanguageSettings pseudo("qps", "C.UTF-8");
  const std::string wrong = dir.Write("short.fw", FirmwareBytes("0102", 100));
  const std::string same = dir.Write("same.fw", FirmwareBytes("0105"));
  std::vector<uint8_t> bytes = FirmwareBytes("0105");
  bytes[0] = 'X';
  const std::string header = dir.Write("header.fw", bytes);
  // Files beside lists that do not list them, list them with damaged lines
  // around, or have a digest of their own.
  const std::string other(64, 'a');
  const std::vector<uint8_t> good = FirmwareBytes("0105");
  const std::string own = Sha256Text(*SystemSha256(good).digest);
  std::vector<std::string> listed;
  for (const std::string& list : {other + "  other.fw\n", std::string("garbage\n"), std::string("garbage\nmore\n"),
                                  other + "  same.fw\n", own + "  same.fw\n"}) {
    const std::string folder = "listed" + std::to_string(listed.size());
    std::filesystem::create_directories(dir.Path(folder));
    std::ofstream(dir.Path(folder + "/SHA256SUMS")) << list;
    listed.push_back(dir.Write(folder + "/same.fw", good));
  }
  std::filesystem::create_directories(dir.Path("unreadable/SHA256SUMS"));
  const std::string unreadable = dir.Write("unreadable/same.fw", FirmwareBytes("0105"));
  std::string said;
  using Args = std::vector<std::string>;
  for (const Args& args :
       {Args{"history"}, Args{"info", "--port", sim.DevicePath()}, Update(wrong), Update(same), Args{"check", same},
        Args{"history"}, Args{"ports"}, Args{"flash"}, Args{"update"}, Args{"update", "--port", "COM10", same},
        Args{"check", wrong}, Args{"check", header}, Args{"check", listed[0]}, Args{"check", listed[1]},
        Args{"check", listed[2]}, Args{"check", listed[3]}, Args{"check", "--sha256", own, listed[4]},
        Args{"check", unreadable},
        Args{"check", "--sha256", other, same}, Args{"update", "--port", sim.DevicePath(), "--sha256", other, same},
        Args{"update", "--trace", dir.Path("no/such/folder/trace"), "--port", sim.DevicePath(), same}}) {
    const Result run = RunCli(dir, args);
    said += run.out + run.err;
  }
  // A usage error repeats the synopsis, which stays English (as --help does).
  for (size_t at; (at = said.find("Usage:\n")) != std::string::npos;) {
    const std::string last = "--help | --version\n";
    const size_t end = said.find(last, at);
    ASSERT_NE(end, std::string::npos) << said;
    said.erase(at, end + last.size() - at);
  }
  // A wrong header is shown beside the one expected, which is the file's text, not the program's.
  const std::string headerText(firmware_file::kHeaderText + 1, firmware_file::kHeaderTextLength - 1);
  for (size_t at; (at = said.find(headerText)) != std::string::npos;) said.erase(at, headerText.size());
  ASSERT_TRUE(Holds(said, "[")) << said;
  for (const std::string& english : EnglishCataloguePieces()) EXPECT_FALSE(Holds(said, english)) << english << "\n" << said;
}

// A run over several cameras: the parent's own lines, the words of each
// port's events and outcome, the summary's headings, all through the
// catalogue; --port all where no port is there, for the summary alone and
// its notice that no camera was found; and where the one port is locked,
// for the holder it names.
TEST_F(CliLanguage, PseudoLanguageLeavesNoEnglishInARunOverSeveralCameras) {
  UseTestLockDir();
  SimProcess second;
  ASSERT_TRUE(second.Start({"--ident", "JT605 ZOOM"})) << second.Error();
  const LanguageSettings pseudo("qps", "C.UTF-8");
  const std::string wrong = dir.Write("short.fw", FirmwareBytes("0102", 100));
  const Result both = RunCli(dir, {"update", "--port", sim.DevicePath(), "--port", second.DevicePath(), wrong});
  EXPECT_EQ(both.status, 2) << both.out << both.err;
  std::filesystem::create_directories(dir.Path("sys/class/tty"));
  setenv("JT605FW_SYSFS", dir.Path("sys").c_str(), 1);
  const Result none = RunCli(dir, {"update", "--port", "all", wrong});
  EXPECT_EQ(none.status, 1) << none.out << none.err;
  LockingProgram locker(second.DevicePath());
  second.MapToCom(1);
  const Result locked = RunCli(dir, {"update", "--port", "all", wrong});
  unsetenv("JT605FW_COM1");
  unsetenv("JT605FW_SYSFS");
  EXPECT_TRUE(Holds(locked.out, "sleep (")) << locked.out << locked.err;
  const std::string said = both.out + both.err + none.out + none.err + locked.out + locked.err;
  ASSERT_TRUE(Holds(both.out, sim.DevicePath() + ": [")) << said;
  for (const std::string& english : EnglishCataloguePieces()) EXPECT_FALSE(Holds(said, english)) << english << "\n" << said;
}

}  // namespace
