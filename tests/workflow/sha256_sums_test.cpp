// SPDX-License-Identifier: GPL-2.0-or-later
// Digests as people give them, the SHA256SUMS list read for one file, and the
// digest part of the file check (on a stand-in for the system's SHA-256).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "res/catalogue.h"
#include "tests/workflow/temp_files.h"
#include "workflow/firmware_check.h"
#include "workflow/firmware_image.h"
#include "workflow/sha256_sums.h"
#include "workflow/update_controller.h"

namespace {

using Strings = std::vector<std::string>;

// Sixty-four hex digits, so 32 bytes, built from one run of sixteen digits repeated four times.
// They are lower case, the form in which a digest is compared with the published ones, and
// AlwaysOne further down computes this same value.
const std::string kOne = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// Just as well formed as kOne but different in value, so a row that uses it tests a mismatch or a
// second listing and not a parse failure.
const std::string kTwo = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";
// The value of kOne in capitals. Rows that give it expect kOne back, which pins down that parsing
// also lowers the case.
const std::string kOneUpper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

// One text as a person might give it, and what the parser must make of it: the digest in lower
// case, or nullopt for a refusal.
struct HexCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and made of
  // letters, digits or underscores.
  const char* name;
  std::string text;
  std::optional<std::string> parsed;
};
// GoogleTest finds this by argument-dependent lookup and then names the row in a failure, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }

class Sha256TextParse : public ::testing::TestWithParam<HexCase> {};

TEST_P(Sha256TextParse, TakesSixtyFourHexDigitsInEitherCase) {
  EXPECT_EQ(ParseSha256Text(GetParam().text), GetParam().parsed);
}

// The length is tested with 63 and 65 digits. The rows NotHex, Blank and Prefixed each swap
// characters at the front and stay at 64, so only the characters themselves can get them refused:
// "0x" plus 62 digits has the right length, but x is no hex digit. Blanks are not trimmed either.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sha256TextParse,
    ::testing::Values(HexCase{"LowerCase", kOne, kOne}, HexCase{"UpperCase", kOneUpper, kOne},
                      HexCase{"MixedCase", kOneUpper.substr(0, 32) + kOne.substr(32), kOne},
                      HexCase{"OneDigitShort", kOne.substr(1), std::nullopt},
                      HexCase{"OneDigitLong", kOne + "0", std::nullopt},
                      HexCase{"NotHex", "g" + kOne.substr(1), std::nullopt},
                      HexCase{"Blank", " " + kOne.substr(1), std::nullopt},
                      HexCase{"Prefixed", "0x" + kOne.substr(2), std::nullopt},
                      HexCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The list -----------------------------------------------------------------

struct SumsCase {
  const char* name;
  // The whole content of the list, line ends included. Rows with NUL bytes must give the length to
  // std::string, or the text would stop at the first NUL.
  std::string text;
  std::string file;  // the base name looked for
  // Listed as soon as one good line names the file, even with damaged lines around it. Without
  // such a line, a damaged one makes it Malformed and otherwise it is NotListed.
  SumsListing::State state;
  // In the order of the lines and in lower case. A file listed twice keeps both digests, and no
  // row expects digests without the state Listed.
  Strings digests;
  std::string noteHas;  // empty: no note at all
};
void PrintTo(const SumsCase& c, std::ostream* os) { *os << c.name; }

class SumsParse : public ::testing::TestWithParam<SumsCase> {};

TEST_P(SumsParse, FindsTheFilesLines) {
  const SumsCase& c = GetParam();
  // The text is handed in directly; the path is there to be named in the note, which the expected
  // texts below repeat.
  const SumsListing listing = ParseSums(c.text, c.file, "/fw/SHA256SUMS");
  EXPECT_EQ(listing.state, c.state);
  EXPECT_EQ(listing.digests, c.digests);
  // The empty case needs its own comparison: find("") succeeds at position 0 in any string, so the
  // search below would accept an unwanted note.
  if (c.noteHas.empty()) {
    EXPECT_EQ(listing.note, "");
  } else {
    EXPECT_NE(listing.note.find(c.noteHas), std::string::npos) << listing.note;
  }
}

using State = SumsListing::State;
// The complete note for a good list without the file. Rows that expect it all look for fw.fw,
// since the name is part of the text.
const std::string kNotListed = "/fw/SHA256SUMS does not list \"fw.fw\"; the file is not checked against it";
// Only the start of a note. What follows depends on the rest of the list: a count of further
// damaged lines, the remark that no other line lists the file, or both.
const std::string kLine1Damaged = "/fw/SHA256SUMS: line 1 is not \"HEX  NAME\" or \"HEX *NAME\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, SumsParse,
    ::testing::Values(
        // The forms sha256sum writes.
        SumsCase{"TextMode", kOne + "  fw.fw\n", "fw.fw", State::Listed, {kOne}, ""},
        SumsCase{"BinaryMode", kOne + " *fw.fw\n", "fw.fw", State::Listed, {kOne}, ""},
        SumsCase{"Tagged", "SHA256 (fw.fw) = " + kOne + "\n", "fw.fw", State::Listed, {kOne}, ""},
        SumsCase{"EscapedName", "\\" + kOne + "  back\\\\slash\\nline.fw\n", "back\\slash\nline.fw",
                 State::Listed, {kOne}, ""},
        SumsCase{"NameWithSpaces", kOne + "  my  fw .fw\n", "my  fw .fw", State::Listed, {kOne}, ""},
        SumsCase{"UpperCaseDigest", kOneUpper + "  fw.fw\n", "fw.fw", State::Listed, {kOne}, ""},
        SumsCase{"DotSlash", kOne + "  ./fw.fw\n", "fw.fw", State::Listed, {kOne}, ""},
        SumsCase{"NoLineEndAtTheEnd", kOne + "  fw.fw", "fw.fw", State::Listed, {kOne}, ""},
        // What lists made elsewhere hold.
        SumsCase{"CommentsBlankLinesCrLf", "# release 1.06\r\n\r\n   \r\n" + kTwo + "  other.fw\r\n" + kOne + "  fw.fw\r\n",
                 "fw.fw", State::Listed, {kOne}, ""},
        SumsCase{"ByteOrderMark", "\xEF\xBB\xBF" + kOne + "  fw.fw\n", "fw.fw", State::Listed, {kOne}, ""},
        SumsCase{"ListedTwice", kOne + "  fw.fw\n" + kTwo + " *fw.fw\n", "fw.fw", State::Listed, {kOne, kTwo}, ""},
        // Other files.
        SumsCase{"OtherFilesOnly", kTwo + "  other.fw\n", "fw.fw", State::NotListed, {}, kNotListed},
        SumsCase{"EmptyList", "", "fw.fw", State::NotListed, {}, kNotListed},
        SumsCase{"InASubfolder", kOne + "  sub/fw.fw\n", "fw.fw", State::NotListed, {}, kNotListed},
        SumsCase{"LongerName", kOne + "  fw.fw.bak\n", "fw.fw", State::NotListed, {}, kNotListed},
        SumsCase{"NameInOtherCase", kOne + "  FW.FW\n", "fw.fw", State::NotListed, {}, kNotListed},
        // Damaged lines.
        SumsCase{"OneBlankOnly", kOne + " fw.fw\n", "fw.fw", State::Malformed, {},
                 kLine1Damaged + ", and no other line lists \"fw.fw\"; the file is not checked against it"},
        SumsCase{"DigestOneShort", kOne.substr(1) + "  fw.fw\n", "fw.fw", State::Malformed, {}, kLine1Damaged},
        SumsCase{"Sha512Line", kOne + kTwo + "  fw.fw\n", "fw.fw", State::Malformed, {}, kLine1Damaged},
        SumsCase{"NoName", kOne + "  \n", "fw.fw", State::Malformed, {}, kLine1Damaged},
        SumsCase{"UnknownEscape", "\\" + kOne + "  a\\qb.fw\n", "a\\qb.fw", State::Malformed, {}, kLine1Damaged},
        SumsCase{"Binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), "fw.fw", State::Malformed, {},
                 kLine1Damaged},
        SumsCase{"DamagedLinesAroundTheListing", "garbage\n" + kOne + "  fw.fw\nmore\nand more\n", "fw.fw",
                 State::Listed, {kOne}, kLine1Damaged + " (nor are 2 more)"},
        SumsCase{"DamagedLaterLine", kTwo + "  other.fw\n\nnot a line\n", "fw.fw", State::Malformed, {},
                 "/fw/SHA256SUMS: line 3 is not"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a German user reads of each kind of note: the words translated, the
// path, the line numbers and the file's name as they are.
TEST(SumsNote, ShownInTheUsersLanguage) {
  // The ending shared by each note that leaves the file unchecked. The two rows where a good line
  // lists fw.fw beside damaged ones must not show it.
  const std::string kNotChecked = "; die Datei wird nicht damit abgeglichen";
  const std::string kDamaged = "/fw/SHA256SUMS: Zeile 1 ist weder \"HEX  NAME\" noch \"HEX *NAME\"";
  const struct {
    const char* what;
    std::string text;
    std::string german;
  } cases[] = {
      {"not listed", kTwo + "  other.fw\n", "/fw/SHA256SUMS führt \"fw.fw\" nicht auf" + kNotChecked},
      {"damaged line", "garbage\n" + kOne + "  fw.fw\n", kDamaged},
      {"damaged lines", "garbage\n" + kOne + "  fw.fw\nmore\nand more\n", kDamaged + " (2 weitere ebenso wenig)"},
      {"damaged, not listed", "garbage\n",
       kDamaged + ", und keine andere Zeile führt \"fw.fw\" auf" + kNotChecked},
      {"damaged lines, not listed", "garbage\nmore\n" + kTwo + "  other.fw\n",
       kDamaged + " (1 weitere ebenso wenig), und keine andere Zeile führt \"fw.fw\" auf" + kNotChecked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SumsListing listing = ParseSums(c.text, "fw.fw", "/fw/SHA256SUMS");
    // The note is made before the language changes and translated only when shown. The language
    // outlives the call, so it is set back before anything is compared and other tests still see
    // their own texts.
    res::UseLanguage("de");
    const std::string shown = ShownSumsNote(listing.note);
    res::UseLanguage("");
    EXPECT_EQ(shown, c.german);
  }
  // A list that cannot be read: this program's words for why are
  // translated, the system's own stay as they are.
  TempDir dir;
  const std::string firmware = dir.Write("fw.fw", FirmwareBytes());
  // A folder with the list's name exists but cannot be read as a file, which gives the Unreadable
  // state without relying on file permissions.
  std::filesystem::create_directory(dir.Path("SHA256SUMS"));
  const SumsListing folder = ReadSumsBeside(firmware);
  EXPECT_EQ(folder.state, State::Unreadable);
  res::UseLanguage("de");
  const std::string shownFolder = ShownSumsNote(folder.note);
  // Written by hand, so no file that really fails this way is needed. The reason in brackets is in
  // the system's words and has to come through unchanged, unlike the one for the folder above.
  const std::string shownSystem = ShownSumsNote("cannot read /fw/SHA256SUMS (Permission denied)" +
                                                std::string("; the file is not checked against it"));
  res::UseLanguage("");
  // The temporary folder has a random name, so the expected text takes the path from the listing.
  EXPECT_EQ(shownFolder, folder.path + " lässt sich nicht lesen (keine gewöhnliche Datei)" + kNotChecked);
  EXPECT_EQ(shownSystem, "/fw/SHA256SUMS lässt sich nicht lesen (Permission denied)" + kNotChecked);
}

// --- The digest part of the file check ---------------------------------------

// A stand-in for the system's SHA-256: every file has the digest kOne.
Sha256Result AlwaysOne(std::span<const uint8_t>) {
  Sha256Digest digest{};
  // Steps of 0x22 from 0x01 give 01, 23, 45, 67, 89, ab, cd, ef for i = 0 to 7; the remainder by 8
  // then repeats them four times over the 32 bytes, which is kOne.
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>((i % 8) * 0x22 + 0x01);
  return Sha256Result{digest, {}};
}
// No digest, only a reason. The check puts that reason behind "SHA-256 not computed: " if a digest
// was published, and otherwise drops it and lets the file pass.
Sha256Result NeverComputes(std::span<const uint8_t>) { return Sha256Result{std::nullopt, "no provider (0xC0000225)"}; }

struct DigestCheckCase {
  const char* name;
  Sha256Function sha256;
  // Who published each digest, and the digest. The order matters, as differing ones are reported
  // in it.
  std::vector<ExpectedDigest> expected;
  std::vector<uint8_t> file;
  bool good;
  // Empty when no digest was computed, be it that the function failed or that a wrong header or
  // size ended the check earlier.
  std::string sha256Text;
  std::string problem;  // as the records and the JSON lines keep it
  std::string german;   // as a German user reads it
};
void PrintTo(const DigestCheckCase& c, std::ostream* os) { *os << c.name; }

class DigestInTheFileCheck : public ::testing::TestWithParam<DigestCheckCase> {};

TEST_P(DigestInTheFileCheck, ComparesWithEveryPublishedDigest) {
  const DigestCheckCase& c = GetParam();
  ASSERT_EQ(Sha256Text(*AlwaysOne({}).digest), kOne);
  UpdateController controller(nullptr);
  const FirmwareImage image(c.file);
  const DigestCheck digests{c.sha256, c.expected};
  // The size is passed apart from the image and compared with kFileSize by itself. The digests go
  // in as a pointer, and a null one would skip the digest part.
  const FirmwareFileCheck check = CheckFirmwareFile(controller, image, static_cast<int32_t>(c.file.size()), &digests);
  EXPECT_EQ(check.Good(), c.good);
  EXPECT_EQ(check.sha256, c.sha256Text);
  EXPECT_EQ(check.problem, c.problem);
  res::UseLanguage("de");
  // The German text is recovered from the finished English one by matching it against the known
  // formats, so a changed wording in the check has to keep fitting them.
  const std::string shown = ShownFileProblem(check.problem);
  res::UseLanguage("");
  EXPECT_EQ(shown, c.german);
}

// Cut to the length the check compares and quotes, so the expected messages follow the constants.
const std::string kHeader = std::string(firmware_file::kHeaderText, firmware_file::kHeaderTextLength);

// One differing digest is enough to fail the file, and a source that agrees is not mentioned: in
// ListAgreesGivenDiffers only --sha256 appears. When both differ, the two parts are joined by "; "
// and each is translated by itself. The two-byte file has a wrong size as well, yet only its
// header is reported, because the first problem found ends the check.
INSTANTIATE_TEST_SUITE_P(
    Cases, DigestInTheFileCheck,
    ::testing::Values(
        DigestCheckCase{"NothingPublishedOnlyShown", AlwaysOne, {}, FirmwareBytes(), true, kOne, "", ""},
        DigestCheckCase{"GivenAgrees", AlwaysOne, {{"--sha256", kOne}}, FirmwareBytes(), true, kOne, "", ""},
        DigestCheckCase{"GivenDiffers", AlwaysOne, {{"--sha256", kTwo}}, FirmwareBytes(), false, kOne,
                        "--sha256: expected " + kTwo + ", got " + kOne, "--sha256: erwartet " + kTwo + ", erhalten " + kOne},
        DigestCheckCase{"ListAgreesGivenDiffers", AlwaysOne, {{"--sha256", kTwo}, {"SHA256SUMS", kOne}},
                        FirmwareBytes(), false, kOne, "--sha256: expected " + kTwo + ", got " + kOne,
                        "--sha256: erwartet " + kTwo + ", erhalten " + kOne},
        DigestCheckCase{"BothDiffer", AlwaysOne, {{"--sha256", kTwo}, {"SHA256SUMS", kTwo}}, FirmwareBytes(), false,
                        kOne,
                        "--sha256: expected " + kTwo + ", got " + kOne + "; SHA256SUMS: expected " + kTwo +
                            ", got " + kOne,
                        "--sha256: erwartet " + kTwo + ", erhalten " + kOne + "; SHA256SUMS: erwartet " + kTwo +
                            ", erhalten " + kOne},
        DigestCheckCase{"NotComputedNothingPublished", NeverComputes, {}, FirmwareBytes(), true, "", "", ""},
        DigestCheckCase{"NotComputedButPublished", NeverComputes, {{"SHA256SUMS", kOne}}, FirmwareBytes(), false, "",
                        "SHA-256 not computed: no provider (0xC0000225)",
                        "SHA-256 nicht berechnet: no provider (0xC0000225)"},
        // The header and the size come first; such a file is not digested.
        DigestCheckCase{"WrongSizeIsTheProblem", AlwaysOne, {{"--sha256", kTwo}},
                        FirmwareBytes("0102", firmware_file::kFileSize - 1), false, "",
                        "size: expected 524416 bytes, got 524415", "Größe: erwartet 524416 Bytes, erhalten 524415"},
        DigestCheckCase{"WrongHeaderIsTheProblem", AlwaysOne, {{"--sha256", kTwo}}, {'N', 'o'}, false, "",
                        "header: expected \"" + kHeader + "\", got \"No\"",
                        "Dateikopf: erwartet \"" + kHeader + "\", erhalten \"No\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
