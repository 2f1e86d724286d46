// SPDX-License-Identifier: GPL-2.0-or-later
// The system's SHA-256 (Nettle on Linux, CNG on Windows, under Wine in the
// Windows tests) on the standard test messages and on a firmware file read
// as the programs read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/workflow/temp_files.h"
#include "workflow/firmware_image.h"
#include "workflow/sha256.h"
#include "workflow/sha256_sums.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

struct VectorCase {
  const char* name;
  std::vector<uint8_t> message;
  const char* sha256;
  bool asFile = false;  // written to a file and digested as the loader holds it
};
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name; }

class SystemSha256Vectors : public ::testing::TestWithParam<VectorCase> {};

TEST_P(SystemSha256Vectors, GivesTheKnownDigest) {
  const VectorCase& c = GetParam();
  std::span<const uint8_t> bytes = c.message;
  TempDir dir;
  std::unique_ptr<FirmwareImage> image;
  if (c.asFile) {
    int32_t size = 0;
    image = FirmwareImage::Load(dir.Write("firmware.fw", c.message), &size);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Held(), c.message.size());
    bytes = std::span<const uint8_t>(image->Bytes(), image->Held());
  }
  const Sha256Result result = SystemSha256(bytes);
  ASSERT_TRUE(result.digest) << result.error;
  EXPECT_EQ(Sha256Text(*result.digest), c.sha256);
}

// The first four are the messages of FIPS 180-2: none, one block, a 448-bit
// message that leaves no room for the length in its first block, and a
// two-block message of 896 bits. The last is the tests' firmware file of
// 524,416 bytes, read from disk (its digest as sha256sum gives it).
INSTANTIATE_TEST_SUITE_P(
    Messages, SystemSha256Vectors,
    ::testing::Values(
        VectorCase{"Empty", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        VectorCase{"Abc", Bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        VectorCase{"Bits448", Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        VectorCase{"Bits896",
                   Bytes("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
                         "lmnopqrsmnopqrstnopqrstu"),
                   "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        VectorCase{"FirmwareFile", FirmwareBytes("0102"),
                   "fa4fa1895b003408aeabb2e0e3c86288b9f5c0f4972af2ba911f4b72b5fb98dc", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
