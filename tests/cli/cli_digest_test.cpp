// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal program and the published digest of a firmware file: --sha256
// and the SHA256SUMS beside the file, made by sha256sum itself, through
// `check` and `update` as programs, by the native and by the Wine runner
// (cli_scenarios.h); an update refused by a digest never opens a port.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/cli/cli_scenarios.h"
#include "tests/cli/json_output.h"
#include "tests/simproc/sim_process.h"
#include "tests/workflow/temp_files.h"

namespace {

using Strings = std::vector<std::string>;

// A digest that no test file has: that of "abc".
const std::string kWrong = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// The runner's program and the program's own arguments.
class DigestRuns {
 protected:
  Result RunProgram(const Strings& args) const {
    Strings all = runner->Prefix();
    all.insert(all.end(), args.begin(), args.end());
    Result result = RunCli(dir, all, runner->Program());
    result.out = runner->Text(result.out);
    result.err = runner->Text(result.err);
    return result;
  }
  // A path as the program names it: Windows writes what it adds with '\'.
  std::string Shown(const std::string& path) const {
    return runner->IsWine() ? Replaced(path, "/", "\\") : path;
  }

  std::unique_ptr<CliRunner> runner = MakeCliRunner();
  TempDir dir;
};

// What is beside the firmware file.
enum class Sums {
  None,
  Made,        // sha256sum NAME
  MadeBinary,  // sha256sum -b NAME: "HEX *NAME"
  MadeTagged,  // sha256sum --tag NAME
  Wrong,       // lists the file with another digest
  OtherFile,   // lists another file only
  Damaged,     // holds no line of sha256sum's
  Folder,      // a folder of that name
  Pipe,        // a named pipe of that name: never opened
};

struct DigestCase {
  const char* name;
  bool underWine;    // also run by the Wine runner
  const char* file;  // the firmware file's name
  size_t size;
  Sums sums;
  std::string option;  // --sha256: "" none; "@GOOD", "@GOOD_UPPER", "@WRONG" or as written
  int checkStatus;
  int updateStatus;        // against a port without a device: 1 when the file got past the digests
  const char* sumsState;   // the JSON member; null: no list
  std::string errHas;      // "" nothing on standard error
  std::string matchesText;  // what the SHA-256 line says after the digest
};
void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

class CliDigest : public DigestRuns, public ::testing::TestWithParam<DigestCase> {
 protected:
  void SetUp() override {
    const std::string why = runner->Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    const DigestCase& c = GetParam();
    path = dir.Write(c.file, FirmwareBytes("0102", c.size));
    const std::string listed = Sha256sumList(dir.path, "", c.file);
    // "HEX  NAME", or "\HEX  NAME" when sha256sum escaped the name.
    good = listed.substr(listed[0] == '\\' ? 1 : 0, 64);
    sumsPath = dir.Path("SHA256SUMS");
    switch (c.sums) {
      case Sums::None: break;
      case Sums::Made: Write(listed); break;
      case Sums::MadeBinary: Write(Sha256sumList(dir.path, "-b", c.file)); break;
      case Sums::MadeTagged: Write(Sha256sumList(dir.path, "--tag", c.file)); break;
      case Sums::Wrong: Write(kWrong + "  " + c.file + "\n"); break;
      case Sums::OtherFile: Write(good + "  other.fw\n"); break;
      case Sums::Damaged: Write("<html>Not found</html>\n"); break;
      case Sums::Folder: std::filesystem::create_directory(sumsPath); break;
      case Sums::Pipe: ASSERT_EQ(mkfifo(sumsPath.c_str(), 0600), 0); break;
    }
  }
  void TearDown() override { runner->CleanUp(); }
  void Write(const std::string& text) { dir.Write("SHA256SUMS", std::vector<uint8_t>(text.begin(), text.end())); }

  std::string Expand(const std::string& text) const {
    std::string upper = good;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return Replaced(Replaced(Replaced(Replaced(text, "@GOOD_UPPER", upper), "@GOOD", good), "@WRONG", kWrong),
                    "@SUMS", Shown(sumsPath));
  }
  // The command's arguments with the case's --sha256 before the file.
  Strings Args(Strings args) const {
    const std::string file = args.back();
    args.pop_back();
    if (!GetParam().option.empty()) args.insert(args.end(), {"--sha256", Expand(GetParam().option)});
    args.push_back(file);
    return args;
  }

  std::string path, good, sumsPath;
};

TEST_P(CliDigest, CheckText) {
  const DigestCase& c = GetParam();
  const Result result = RunProgram(Args({"check", path}));
  EXPECT_EQ(result.status, c.checkStatus) << result.out << result.err;
  if (c.errHas.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_NE(result.err.find(Expand(c.errHas)), std::string::npos) << result.err;
  }
  if (c.checkStatus == 0) {
    EXPECT_NE(result.out.find("Firmware Version: 1.02\nCheck value: 0x"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nSHA-256: " + good + c.matchesText + "\n"), std::string::npos) << result.out;
  } else {
    EXPECT_EQ(result.out, "");
  }
}

TEST_P(CliDigest, CheckJson) {
  const DigestCase& c = GetParam();
  const Result result = RunProgram(Args({"check", "--json", path}));
  EXPECT_EQ(result.status, c.checkStatus) << result.err;
  const std::vector<Json> lines = JsonLines(result.out);
  if (c.checkStatus == 64) {
    ASSERT_EQ(Events(lines), (Strings{"outcome"})) << result.out;
    EXPECT_EQ(lines[0].value("outcome", ""), "usage-error");
    return;
  }
  ASSERT_EQ(Events(lines), (Strings{"file", "outcome"})) << result.out;
  const Json& file = lines[0];
  EXPECT_EQ(JsonFlagMember(file, "ok"), c.checkStatus == 0);
  if (c.size == firmware_file::kFileSize) {
    EXPECT_EQ(file.value("sha256", ""), good);
  } else {
    EXPECT_TRUE(file.at("sha256").is_null()) << "not digested: the size is wrong";
  }
  if (c.sumsState) {
    EXPECT_EQ(file.value("sha256sums", ""), c.sumsState);
  } else {
    ASSERT_TRUE(file.contains("sha256sums"));
    EXPECT_TRUE(file.at("sha256sums").is_null());
  }
  if (c.checkStatus == 2) {
    EXPECT_NE(Expand(c.errHas).find(file.value("problem", "(none)")), std::string::npos) << file.value("problem", "");
  } else {
    EXPECT_EQ(file.value("file_version", ""), "1.02");
  }
  EXPECT_EQ(JsonNumberMember(lines[1], "exit_status"), c.checkStatus);
}

// A file refused by its digest is refused before the port is opened: here
// the port has no device, so a run that tried it would end "not found".
TEST_P(CliDigest, UpdateJsonBeforeThePort) {
  const DigestCase& c = GetParam();
  const Result result = RunProgram(Args({"update", "--json", "--port", runner->AbsentPort(), path}));
  EXPECT_EQ(result.status, c.updateStatus) << result.out << result.err;
  if (c.updateStatus == 64) return;
  // What `check` says besides a good file (the notes) `update` says too.
  if (c.updateStatus == 2 || c.checkStatus == 0) {
    EXPECT_NE(result.err.find(Expand(c.errHas)), std::string::npos) << result.err;
  }
  const std::vector<Json> lines = JsonLines(result.out);
  if (c.updateStatus == 1) {
    ASSERT_EQ(Events(lines), (Strings{"outcome"})) << result.out;
    EXPECT_EQ(lines[0].value("outcome", ""), "not-found");
    EXPECT_NE(result.err.find("Camera can not be found."), std::string::npos) << result.err;
    return;
  }
  ASSERT_EQ(Events(lines), (Strings{"file", "outcome"})) << result.out;
  // Its full path, as the system writes it.
  const std::string file = lines[0].value("file", "");
  EXPECT_TRUE(file.ends_with(Shown(path))) << file;
  EXPECT_EQ(JsonFlagMember(lines[0], "ok"), false);
  EXPECT_EQ(lines[0].value("sha256", ""), good);
  EXPECT_NE(Expand(c.errHas).find(lines[0].value("problem", "(none)")), std::string::npos);
  EXPECT_EQ(lines[1].value("outcome", ""), "wrong-file");
  EXPECT_EQ(lines[1].value("message", ""), "Selected file is wrong.\nTo select correct file, click Continue button.");
  EXPECT_EQ(JsonNumberMember(lines[1], "exit_status"), 2);
  EXPECT_EQ(result.err.find("Camera can not be found."), std::string::npos) << result.err;
}

// The rows this test program's runner runs.
std::vector<DigestCase> ForThisRunner(std::vector<DigestCase> rows) {
  if (MakeCliRunner()->IsWine()) std::erase_if(rows, [](const DigestCase& c) { return !c.underWine; });
  return rows;
}

const size_t kGood = firmware_file::kFileSize;
const std::string kGivenWrong = "Selected file is wrong. (--sha256: expected @WRONG, got @GOOD)\n";
const std::string kListWrong = "Selected file is wrong. (SHA256SUMS: expected @WRONG, got @GOOD)\n";
const std::string kNotChecked = "; the file is not checked against it.\n";

// Under Wine the program runs on Windows' paths and CNG; the rows there are
// those where either could differ. A usage error, a pipe and a backslash in
// a name are Linux matters.
INSTANTIATE_TEST_SUITE_P(
    Offline, CliDigest,
    ::testing::ValuesIn(ForThisRunner({
        DigestCase{"NothingPublished", false, "fw.fw", kGood, Sums::None, "", 0, 1, nullptr, "", ""},
        DigestCase{"RightDigest", false, "fw.fw", kGood, Sums::None, "@GOOD", 0, 1, nullptr, "", " (matches --sha256)"},
        DigestCase{"RightDigestInUpperCase", true, "fw.fw", kGood, Sums::None, "@GOOD_UPPER", 0, 1, nullptr, "",
                   " (matches --sha256)"},
        DigestCase{"WrongDigest", true, "fw.fw", kGood, Sums::None, "@WRONG", 2, 2, nullptr, kGivenWrong, ""},
        DigestCase{"MalformedDigest", false, "fw.fw", kGood, Sums::None, "ba7816bf", 64, 64, nullptr,
                   "jt605fw-cli: --sha256: expected 64 hexadecimal digits, got \"ba7816bf\"\n", ""},
        DigestCase{"ListMatches", false, "fw.fw", kGood, Sums::Made, "", 0, 1, "listed", "", " (matches SHA256SUMS)"},
        DigestCase{"ListWithBinaryMarker", true, "fw.fw", kGood, Sums::MadeBinary, "", 0, 1, "listed", "",
                   " (matches SHA256SUMS)"},
        DigestCase{"ListInTagForm", false, "fw.fw", kGood, Sums::MadeTagged, "", 0, 1, "listed", "",
                   " (matches SHA256SUMS)"},
        DigestCase{"ListDiffers", true, "fw.fw", kGood, Sums::Wrong, "", 2, 2, "listed", kListWrong, ""},
        DigestCase{"ListNamesOtherFiles", true, "fw.fw", kGood, Sums::OtherFile, "", 0, 1, "not-listed",
                   "Note: @SUMS does not list \"fw.fw\"" + kNotChecked, ""},
        DigestCase{"ListDamaged", false, "fw.fw", kGood, Sums::Damaged, "", 0, 1, "malformed",
                   "Note: @SUMS: line 1 is not \"HEX  NAME\" or \"HEX *NAME\", and no other line lists \"fw.fw\"" +
                       kNotChecked,
                   ""},
        DigestCase{"ListIsAFolder", true, "fw.fw", kGood, Sums::Folder, "", 0, 1, "unreadable",
                   "Note: cannot read @SUMS (not a plain file)" + kNotChecked, ""},
        DigestCase{"ListIsAPipe", false, "fw.fw", kGood, Sums::Pipe, "", 0, 1, "unreadable",
                   "Note: cannot read @SUMS (not a plain file)" + kNotChecked, ""},
        DigestCase{"BothAgree", true, "fw.fw", kGood, Sums::Made, "@GOOD", 0, 1, "listed", "",
                   " (matches --sha256 and SHA256SUMS)"},
        DigestCase{"GivenRightListWrong", false, "fw.fw", kGood, Sums::Wrong, "@GOOD", 2, 2, "listed", kListWrong, ""},
        DigestCase{"GivenWrongListRight", false, "fw.fw", kGood, Sums::Made, "@WRONG", 2, 2, "listed", kGivenWrong, ""},
        DigestCase{"NameWithSpaces", false, "JT605 firmware 1.02.fw", kGood, Sums::Made, "", 0, 1, "listed", "",
                   " (matches SHA256SUMS)"},
        DigestCase{"NameWithSpacesBinaryMarker", true, "JT605 firmware 1.02.fw", kGood, Sums::MadeBinary, "", 0, 1,
                   "listed", "", " (matches SHA256SUMS)"},
        DigestCase{"NameThatSha256sumEscapes", false, "back\\slash.fw", kGood, Sums::Made, "", 0, 1, "listed", "",
                   " (matches SHA256SUMS)"},
        // The header and size come first, and an update leaves them to the
        // run, after it has connected, as for any wrong file.
        DigestCase{"WrongSizeWhateverTheDigest", true, "fw.fw", kGood - 1, Sums::None, "@WRONG", 2, 1, nullptr,
                   "Selected file is wrong. (size: expected 524416 bytes, got 524415)\n", ""}})),
    [](const auto& info) { return std::string(info.param.name); });

// --- Against the simulated camera ---------------------------------------------

class CliDigestAgainstSim : public DigestRuns, public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = runner->Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override { runner->CleanUp(); }
};

// The camera never hears of a file that a digest refuses: not a byte.
TEST_F(CliDigestAgainstSim, ARefusedUpdateSendsNothing) {
  SimProcess sim;
  ASSERT_TRUE(runner->StartSim(sim, {})) << sim.Error();
  const std::string path = dir.Write("fw.fw", FirmwareBytes("0102"));
  const std::string trace = dir.Path("line.trace");
  const Result result = RunProgram({"update", "--port", runner->Port(sim), "--trace", trace, "--sha256", kWrong, path});
  EXPECT_EQ(result.status, 2) << result.out << result.err;
  EXPECT_EQ(result.err, "Selected file is wrong. (--sha256: expected " + kWrong + ", got " + FileSha256(path) + ")\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(trace)) << "nothing was begun";
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().Number("host_bytes"), 0);
  EXPECT_EQ(sim.Summary().Number("handshakes"), 0);
}

// An update shows the file it checked, with its digest, in text and JSON.
// (The camera refuses the download's start, so the run ends soon after; a
// camera for each run, as one left so answers no more.)
TEST_F(CliDigestAgainstSim, UpdateShowsTheFileAndItsDigest) {
  const Strings camera{"--start-update-mode", "--refuse", "0x1e"};
  const std::string path = dir.Write("fw.fw", FirmwareBytes("0102"));
  const std::string sums = Sha256sumList(dir.path, "-b", "fw.fw");
  dir.Write("SHA256SUMS", std::vector<uint8_t>(sums.begin(), sums.end()));
  const std::string good = FileSha256(path);
  const Result check = RunProgram({"check", path});
  const std::string checkValue = check.out.substr(check.out.find("Check value: ") + 13, 6);

  {
    SimProcess sim;
    ASSERT_TRUE(runner->StartSim(sim, camera)) << sim.Error();
    const Result text = RunProgram({"update", "--port", runner->Port(sim), path});
    EXPECT_EQ(text.status, 4) << text.out << text.err;
    EXPECT_NE(text.out.find(Shown(path) + ", version 1.02, check value " + checkValue + "\nSHA-256: " + good +
                            " (matches SHA256SUMS)\nSending the firmware"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\nFile: "), std::string::npos) << text.out;
    ASSERT_TRUE(sim.Stop());
  }

  SimProcess sim;
  ASSERT_TRUE(runner->StartSim(sim, camera)) << sim.Error();
  const Result json = RunProgram({"update", "--json", "--port", runner->Port(sim), "--sha256", good, path});
  EXPECT_EQ(json.status, 4) << json.err;
  const std::vector<Json> lines = JsonLines(json.out);
  // After connected and camera (and, the camera being in its update mode,
  // what it waits for).
  const auto fileLine =
      std::find_if(lines.begin(), lines.end(), [](const Json& o) { return o.value("event", "") == "file"; });
  ASSERT_NE(fileLine, lines.end()) << json.out;
  const Json& file = *fileLine;
  EXPECT_EQ(JsonFlagMember(file, "ok"), true);
  EXPECT_EQ(file.value("check_value", ""), checkValue);
  EXPECT_EQ(file.value("sha256", ""), good);
  EXPECT_EQ(file.value("sha256sums", ""), "listed");
  EXPECT_FALSE(file.contains("problem"));
  EXPECT_EQ(lines.back().value("outcome", ""), "failed");
}

}  // namespace
