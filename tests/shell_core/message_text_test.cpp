// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "camera/camera_link.h"
#include "shell/core/message_text.h"

namespace {

// Checks the texts shown in dialogs and the progress window. FormatCharacters puts characters into
// the %c places in turn and stops early at a NUL, at a missing argument or when the buffer is
// full. The later tests compare the finished messages exactly, including line breaks and trailing
// spaces.
struct FormatCase {
  const char* format;
  const char* characters;
  // Given separately because the characters may include a NUL, at which strlen would stop
  // counting.
  int count;
  size_t buffer;
  std::string expected;
};
void PrintTo(const FormatCase& f, std::ostream* os) { *os << '"' << f.format << "\" in " << f.buffer; }

class FormatCharactersTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatCharactersTest, AsTheWindowsFormatterWould) {
  const FormatCase& f = GetParam();
  EXPECT_EQ(FormatCharacters(f.format, f.characters, f.count, f.buffer), f.expected);
}

// The literal "1\0" "2" is split on purpose: written as one, \02 would be read as a single octal
// escape and the third character would be lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatCharactersTest,
    ::testing::Values(FormatCase{"Firmware %c.%c%c was installed", "102", 3, 150, "Firmware 1.02 was installed"},
                      FormatCase{"v%c.%c%c!", "1\0" "2", 3, 150, "v1."},  // a NUL ends the text
                      FormatCase{"100%% done", nullptr, 0, 150, "100% done"},
                      FormatCase{"abcdef", nullptr, 0, 4, "abc"},            // bufferSize - 1 characters
                      FormatCase{"%c%c", "x", 1, 150, "x"}));                 // missing arguments end it

TEST(ProgressTextLineTest, EachKindItsLineAndNoneForOthers) {
  EXPECT_STREQ(ProgressTextLine(ReportStart), "Downloading firmware ...");
  EXPECT_STREQ(ProgressTextLine(ReportProgress), "Downloading firmware ...");
  EXPECT_STREQ(ProgressTextLine(ReportDone), "Downloading firmware completed.");
  EXPECT_STREQ(ProgressTextLine(ReportFailed), "Downloading firmware failed.");
  // A kind without a line gives null, not an empty string, so the result must be checked before it
  // is used as text.
  EXPECT_EQ(ProgressTextLine(7), nullptr);
  EXPECT_EQ(ProgressTextLine(-1), nullptr);
}

}  // namespace

namespace {

TEST(DialogMessagesTest, SuccessShowsTheSecondToFourthVersionCharacters) {
  // Exactly four characters with no terminating NUL, so this is not a C string. Characters 1, 2
  // and 3 make 1.02; the leading 0 is not shown.
  const char version[4] = {'0', '1', '0', '2'};
  EXPECT_EQ(SuccessMessage(version),
            "Firmware 1.02 was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!");
  // No controller: the text ends where the version would stand.
  EXPECT_EQ(SuccessMessage(nullptr), "Firmware ");
}

TEST(DialogMessagesTest, EachDialogItsString) {
  EXPECT_EQ(FileCheckMessage(0), "\nSelected file is wrong.\nTo select correct file, click Continue button.");
  EXPECT_EQ(FileCheckMessage(1), "\nSelected firmware matches camera version.");
  // A value that has no message gives an empty text.
  EXPECT_EQ(FileCheckMessage(2), "");
  EXPECT_EQ(CancelMessage(), "File selection was canceled !");
  EXPECT_EQ(UpdateFailedMessage(), "Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. ");
  EXPECT_EQ(NotFoundMessage(),
            "Camera can not be found. Please exit and verify that\nthe camera is on and has been properly connected.");
}

}  // namespace
