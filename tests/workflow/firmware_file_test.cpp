// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "res/string_table.h"
#include "tests/workflow/scripted_ui.h"
#include "tests/workflow/temp_files.h"
#include "workflow/firmware_check.h"
#include "workflow/firmware_file.h"
#include "workflow/firmware_image.h"
#include "workflow/update_controller.h"
#include "workflow/utf8_path.h"

namespace {

// Exercises the firmware file path from choosing a file to judging it: counted text comparison,
// filter parsing, the file dialog's result, bounded loading and the header and size check. Table
// rows feed the parameterised tests, and a PrintTo overload for each row type keeps listings
// readable. Tests of the workflow build a fresh UpdateController; where it would talk to the user,
// a ScriptedUi supplies prepared answers and records what was shown and called, so order can be
// asserted. Files that are really read live in a TempDir. Loading accepts files of the wrong
// length, and only the check at the end turns a wrong length or header into a refusal.
struct CompareCase {
  const char* name;
  std::string text;
  std::string expected;
  // Signed, so that a row can pass a negative count; zero and below compare nothing and give 0.
  int16_t count;
  // 0 for equal, 1 for any difference: unlike strncmp, the sign does not tell which text sorts
  // first.
  int16_t result;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class CompareTextTest : public ::testing::TestWithParam<CompareCase> {};

// A NUL inside the counted range makes the texts differ even when both have it at the same place,
// so "equal" means that count real characters matched. A NUL just past the count does no harm.
TEST_P(CompareTextTest, ComparesCountedCharacters) {
  const CompareCase& c = GetParam();
  UpdateController controller(nullptr);
  // Compare buffers that hold the NULs of the case (std::string keeps them).
  EXPECT_EQ(controller.CompareText(c.text.c_str(), c.expected.c_str(), c.count), c.result);
}

using namespace std::string_literals;
// "abcxyz" against "abcdef" is equal for 3 characters and differs for 4, where 'x' meets 'd'. The
// s suffix on "ab\0d" matters: a plain literal would become a std::string that ends at the NUL,
// and the row would no longer hold the 'd' behind it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTextTest,
    ::testing::Values(CompareCase{"Equal", "abcdef", "abcdef", 6, 0},
                      CompareCase{"EqualPrefix", "abcxyz", "abcdef", 3, 0},
                      CompareCase{"DiffersInCount", "abcxyz", "abcdef", 4, 1},
                      CompareCase{"CaseMatters", "Abc", "abc", 3, 1},
                      CompareCase{"CountZero", "abc", "xyz", 0, 0},
                      CompareCase{"CountNegative", "abc", "xyz", -5, 0},
                      CompareCase{"BothNulInRange", "ab\0d"s, "ab\0d"s, 4, 1},
                      CompareCase{"TextEndsEarly", "ab", "abc", 3, 1},
                      CompareCase{"ExpectedEndsEarly", "abc", "ab", 3, 1},
                      CompareCase{"NulJustPastCount", "ab", "ab", 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScanCase {
  const char* name;
  std::string filter;
  // What the file dialog starts with in its name field; empty when the filter has no pattern other
  // than *.*.
  std::string initialName;
  std::string description;
  std::string pattern;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class FilterTest : public ::testing::TestWithParam<ScanCase> {};

// Both functions get the same raw filter and read it independently: the initial name is the first
// specific pattern found, while the file type is the text before the first bar and the text after
// it.
TEST_P(FilterTest, InitialNameAndFileType) {
  const ScanCase& c = GetParam();
  EXPECT_EQ(InitialFileName(c.filter), c.initialName);
  const FileFilter type = ParseFileFilter(c.filter);
  EXPECT_EQ(type.description, c.description);
  EXPECT_EQ(type.pattern, c.pattern);
}

// In "*.*|*.bin||" the initial name passes over "*.*" and becomes "*.bin", yet the description is
// still "*.*". For the program's own filter the initial name keeps the blank after "*.fw" that the
// description shows, while the pattern has none. Without bars the whole text is the description
// and the pattern stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTest,
    ::testing::Values(
        ScanCase{"ProgramFilter", LoadString(strings::kFileFilter), "*.fw ", "Firmware Files (*.fw )   ", "*.fw"},
        ScanCase{"OnlyStarDotStar", "All (*.*)|*.*||", "", "All (*.*)", "*.*"},
        ScanCase{"SkipsStarDotStar", "*.*|*.bin||", "*.bin", "*.*", "*.bin"},
        ScanCase{"ShortAtEnd", "x|*.f", "*.f", "x", "*.f"},
        ScanCase{"StarDotAtEnd", "x|*.", "*.", "x", "*."},
        ScanCase{"NoBars", "Firmware", "", "Firmware", ""},
        ScanCase{"Empty", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Loader

struct LoadCase {
  const char* name;
  long size;  // -1: no file at all
  bool loads;
  // Bytes kept in memory, which can be fewer than the file's size.
  size_t held;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoaderTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoaderTest, LoadsOrTellsTheUser) {
  const LoadCase& c = GetParam();
  TempDir dir;
  std::string path = dir.Path("file.fw");
  if (c.size >= 0) path = dir.Write("file.fw", FirmwareBytes("0102", static_cast<size_t>(c.size)));
  UpdateController controller(nullptr);
  ScriptedUi ui(controller);
  // A value that no row expects from a load, so an untouched size can be told from a reported 0.
  int32_t size = -7;
  std::unique_ptr<FirmwareImage> image = controller.LoadFirmwareFile(ui, path, &size);

  ASSERT_EQ(image != nullptr, c.loads);
  if (c.size >= 0) EXPECT_EQ(size, c.size);
  else EXPECT_EQ(size, -7);  // never opened, so never sized
  // Every wait must be ended, on failure too, and waits must not nest: depth back at 0, never
  // deeper than 1.
  EXPECT_EQ(ui.waitDepth, 0);
  EXPECT_EQ(ui.deepestWait, 1);
  if (c.loads) {
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(image->Held(), c.held);
    // Generated at the held length, not the file's: for a file two bytes too long this relies on
    // FirmwareBytes giving the same leading bytes whatever length is asked for.
    const std::vector<uint8_t> expected = FirmwareBytes("0102", c.held);
    EXPECT_EQ(std::memcmp(image->Bytes(), expected.data(), c.held), 0);
  } else {
    // The box comes after the cursor is back.
    EXPECT_EQ(ui.shown, std::vector<std::string>{"box File open or read error! / Norvo JT605 Zoom Camera Update Software"});
    // Keeps the index below from wrapping around when fewer calls were recorded.
    ASSERT_GE(ui.calls.size(), 3u);
    EXPECT_EQ(ui.calls[ui.calls.size() - 2], "wait-");
  }
}

constexpr long kGood = firmware_file::kFileSize;
// A good file is 524416 bytes and at most 524417 are held: the one extra byte is enough to show
// that a file is too long without reading the rest. So a file of 524418 bytes reports its true
// size but holds 524417. Only an empty or missing file fails to load here.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderTest,
    ::testing::Values(LoadCase{"Good", kGood, true, static_cast<size_t>(kGood)},
                      LoadCase{"OneByteShort", kGood - 1, true, static_cast<size_t>(kGood - 1)},
                      LoadCase{"OneByteLong", kGood + 1, true, static_cast<size_t>(kGood + 1)},
                      LoadCase{"TwoBytesLong", kGood + 2, true, static_cast<size_t>(kGood + 1)},
                      LoadCase{"Tiny", 10, true, 10},
                      LoadCase{"Empty", 0, false, 0},
                      LoadCase{"Missing", -1, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Loader, HugeFileIsSizedButHeldBounded) {
  // A sparse file far beyond 32 bits: its size must not wrap to something
  // that passes, and only one byte more than a good file is held.
  TempDir dir;
  const std::string path = dir.Write("huge.fw", FirmwareBytes());
  // With an error_code, resize_file reports failure instead of throwing, so a file system that
  // cannot hold such a file skips the test rather than failing it.
  std::error_code error;
  std::filesystem::resize_file(path, (1ull << 32) + firmware_file::kFileSize, error);
  if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
  int32_t size = 0;
  std::unique_ptr<FirmwareImage> image = FirmwareImage::Load(path, &size);
  ASSERT_NE(image, nullptr);
  // The size saturates at the largest int32_t; cut to its low 32 bits it would be 524416, the good
  // size.
  EXPECT_EQ(size, INT32_MAX);
  EXPECT_EQ(image->Held(), static_cast<size_t>(firmware_file::kMostHeld));
}

// The size pointer may be null. The exact reason is left open because POSIX systems can let a
// directory be opened and fail only when it is read.
TEST(Loader, DirectoryIsAReadError) {
  TempDir dir;
  FirmwareImage::LoadError why = FirmwareImage::LoadError::None;
  EXPECT_EQ(FirmwareImage::Load(dir.path, nullptr, &why), nullptr);
  EXPECT_NE(why, FirmwareImage::LoadError::None);
}

TEST(Loader, LongPathWorks) {
  TempDir dir;
  std::string folder = dir.path;
  // Six names of 60 characters plus a separator add 366 characters, while each single name stays
  // within the usual limit of 255.
  for (int i = 0; i < 6; ++i) folder += "/" + std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/firmware.fw";
  ASSERT_GT(path.size(), 300u);
  {
    // The inner scope closes the stream, so that all bytes are on disk before the file is loaded.
    std::ofstream out(path, std::ios::binary);
    const auto bytes = FirmwareBytes();
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  UpdateController controller(nullptr);
  ScriptedUi ui(controller);
  ui.files.push_back({kDialogOk, path});
  std::string chosen = "left alone";
  // The path goes through the dialog result first and is then loaded from what came back, so a
  // shortening at either step would show.
  ASSERT_EQ(controller.ChooseFirmwareFile(ui, 1, chosen, LoadString(strings::kFileFilter)), 0);
  EXPECT_EQ(chosen, path);
  int32_t size = 0;
  EXPECT_NE(controller.LoadFirmwareFile(ui, chosen, &size), nullptr);
  EXPECT_EQ(size, firmware_file::kFileSize);
}

TEST(FileSize, LeavesThePositionAlone) {
  TempDir dir;
  const std::string path = dir.Write("f", std::vector<uint8_t>(1000, 1));
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file.is_open());
  file.seekg(123);
  // Counted from the read position the answer would be 877, not 1000.
  EXPECT_EQ(FileSize(file), 1000);
  EXPECT_EQ(file.tellg(), 123);
}

// A C `long` is 32 bits on Windows: a size past 4 GiB must never wrap into
// the good size (4 GiB + 524,416 bytes would read as exactly 524,416).
TEST(FileSize, SizesPast32BitsNeverPassForAGoodSize) {
  struct Case {
    int64_t bytes;
    int32_t reported;
  };
  // The shift needs a 64-bit operand; shifting a 32-bit int by 32 is undefined.
  const int64_t fourGiB = int64_t{1} << 32;
  // A failed measurement, -1, passes through unchanged. Sizes are exact up to INT32_MAX, and one
  // byte more already saturates.
  const Case cases[] = {
      {-1, -1},
      {0, 0},
      {firmware_file::kFileSize, firmware_file::kFileSize},
      {INT32_MAX, INT32_MAX},
      {int64_t{INT32_MAX} + 1, INT32_MAX},
      {fourGiB + firmware_file::kFileSize, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportedFileSize(c.bytes), c.reported) << c.bytes;
}

TEST(Loader, NamesOutsideAsciiOpen) {
  TempDir dir;
  // UTF-8, as the program keeps every name: Latin, Greek, CJK and an emoji.
  const std::string name = "Firmw\xC3\xA4re-\xCE\xB1\xCE\xB2-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x93\xB7.fw";
  const std::string path = dir.path + "/" + name;
  {
    // The test converts the name itself to create the file, but hands Load the UTF-8 text, so the
    // conversion inside Load is what is tested.
    std::ofstream out(PathFromUtf8(path), std::ios::binary);
    const auto bytes = FirmwareBytes("0107");
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
  }
  int32_t size = 0;
  std::unique_ptr<FirmwareImage> image = FirmwareImage::Load(path, &size);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(size, firmware_file::kFileSize);
  // Four characters taken by explicit length; finding "0107" shows that this very file was read.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->Bytes()) + firmware_file::kVersionOffset, 4), "0107");
}

// ---------------------------------------------------------------------------
// File choice

struct ChoiceCase {
  const char* name;
  int dialogResult;
  // 0 when a file was chosen, 100 when the user cancelled, 11 for any other dialog result.
  int16_t result;
  bool message;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChooseTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseTest, MapsTheDialogResult) {
  const ChoiceCase& c = GetParam();
  UpdateController controller(nullptr);
  ScriptedUi ui(controller);
  // The scripted dialog offers a path even when it is cancelled or fails, so the test can show
  // that the caller's path is replaced only on success.
  ui.files.push_back({c.dialogResult, "/some/file.fw"});
  std::string path = "as the caller set it";
  EXPECT_EQ(controller.ChooseFirmwareFile(ui, 1, path, LoadString(strings::kFileFilter)), c.result);
  EXPECT_EQ(path, c.result == 0 ? "/some/file.fw" : "as the caller set it");
  EXPECT_EQ(ui.lastInitialName, "*.fw ");
  EXPECT_EQ(ui.lastDescription, "Firmware Files (*.fw )   ");
  EXPECT_EQ(ui.lastPattern, "*.fw");
  // The dialog is recorded first; a cancel adds nothing, since the user already knows, while a
  // failure adds the message box.
  std::vector<std::string> expected{"file"};
  if (c.message) expected.push_back("box File not found error! / Norvo JT605 Zoom Camera Update Software");
  EXPECT_EQ(ui.shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooseTest,
                         ::testing::Values(ChoiceCase{"Ok", 1, 0, false},
                                           ChoiceCase{"Cancel", 2, 100, false},
                                           ChoiceCase{"Failed", -1, 11, true},
                                           ChoiceCase{"Other", 3, 11, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The one file check behind `check`, the terminal update and the desktop
// program: what it accepts, what it reports, and the version it reads.
struct CheckCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int32_t size;  // the file's true size as the loader reported it
  bool good;
  // Empty for a good file, otherwise the part at fault with the expected and the found value.
  std::string problem;
  std::string version;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Works on its own copy, so calls can be nested to change several bytes. The position must lie
// inside the bytes, as it is not checked.
std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, JudgesHeaderAndSize) {
  const CheckCase& c = GetParam();
  UpdateController controller(nullptr);
  const FirmwareImage image(c.bytes);
  // The size is passed beside the image because the image may hold fewer bytes than the file has.
  const FirmwareFileCheck check = CheckFirmwareFile(controller, image, c.size);
  EXPECT_EQ(check.Good(), c.good);
  EXPECT_EQ(check.problem, c.problem);
  // The version counts only for a good file; for a refused one the length 0 gives an empty text to
  // compare.
  EXPECT_EQ(std::string(check.version, c.good ? 4 : 0), c.version);
}

const std::string kExpectedHeader =
    std::string(firmware_file::kHeaderText, firmware_file::kHeaderTextLength);

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckTest,
    ::testing::Values(
        CheckCase{"Good", FirmwareBytes("0102"), firmware_file::kFileSize, true, "", "0102"},
        CheckCase{"LowerCaseLetterNormalised", FirmwareBytes("010a"), firmware_file::kFileSize, true, "",
                  "010A"},
        CheckCase{"OneByteLong", FirmwareBytes("0102", firmware_file::kFileSize + 1),
                  firmware_file::kFileSize + 1, false,
                  "size: expected 524416 bytes, got 524417", ""},
        CheckCase{"HeaderDiffersInItsLastCompared", WithByte(FirmwareBytes(), 47, 'x'),
                  firmware_file::kFileSize, false,
                  "header: expected \"" + kExpectedHeader + "\", got \"" + kExpectedHeader.substr(0, 47) +
                      "x\"",
                  ""},
        CheckCase{"NulAndControlShownAsQuestionMarks", WithByte(WithByte(FirmwareBytes(), 0, 0), 1, '\n'),
                  firmware_file::kFileSize, false,
                  "header: expected \"" + kExpectedHeader + "\", got \"??" + kExpectedHeader.substr(2) + "\"",
                  ""},
        CheckCase{"ShorterThanTheHeaderText", {'N', 'o', 'r'}, 3, false,
                  "header: expected \"" + kExpectedHeader + "\", got \"Nor\"", ""}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });
