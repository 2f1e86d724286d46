// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/version_text.h"

#include <gtest/gtest.h>

namespace {

// Runs the version-text helpers over fixed tables. Each DigitsCase row sends one 32-bit value
// through CameraVersionCharacters, and the four characters it yields go on to ShownVersion, so
// both steps are tested on the same data. A separate table tries NormaliseVersionCharacter at the
// edges of its range.
struct DigitsCase {
  uint32_t digits;
  std::string characters;
  std::string shown;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DigitsCase& c, std::ostream* os) { *os << c.characters << " shows " << c.shown; }

class CameraVersionTest : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(CameraVersionTest, DigitsBecomeCharacters) {
  char out[4] = {};
  CameraVersionCharacters(GetParam().digits, out);
  // The array has no terminating NUL, so the length is given.
  EXPECT_EQ(std::string(out, 4), GetParam().characters);
  EXPECT_EQ(ShownVersion(out), GetParam().shown);
}

// Each byte gives one character, highest byte first; 0x0A becomes ':' in the first two places but
// 'A' in the last.
INSTANTIATE_TEST_SUITE_P(Cases, CameraVersionTest,
                         ::testing::Values(DigitsCase{0x00010005, "0105", "1.05"},
                                           DigitsCase{0x0000040A, "004A", "0.4A"},
                                           DigitsCase{0x0102030F, "123F", "2.3F"},
                                           DigitsCase{0x010A0000, "1:00", ":.00"},
                                           DigitsCase{0x0A000009, ":009", "0.09"},
                                           DigitsCase{0x00000000, "0000", "0.00"}));

TEST(NormaliseVersionCharacter, OnlyTheLowerRangeMoves) {
  const struct {
    unsigned char in, out;
  } table[] = {{'a', 'A'}, {'f', 'F'}, {'z', 'Z'}, {0x60, 0x60}, {0x7F, 0x5F},
               {0x80, 0x80}, {'A', 'A'}, {'5', '5'}, {0x00, 0x00}};
  for (const auto& row : table) {
    // Compared as unsigned, since 0x80 would be negative where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(NormaliseVersionCharacter(static_cast<char>(row.in))), row.out)
        << "for 0x" << std::hex << int(row.in);
  }
}

}  // namespace
