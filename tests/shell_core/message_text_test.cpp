#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "camera/camera_link.h"
#include "shell/core/message_text.h"

namespace {

struct FormatCase {
  const char* format;
  const char* characters;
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
  EXPECT_EQ(ProgressTextLine(7), nullptr);
  EXPECT_EQ(ProgressTextLine(-1), nullptr);
}

}  // namespace
