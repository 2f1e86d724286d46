// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/firmware_check.h"

#include <algorithm>
#include <cstring>

#include "workflow/firmware_file.h"
#include "workflow/firmware_image.h"
#include "workflow/sha256_sums.h"
#include "workflow/update_controller.h"
#include "workflow/version_text.h"

namespace {

// The header as it can be shown in one line of text.
std::string Printable(const uint8_t* bytes, size_t count) {
  std::string text(reinterpret_cast<const char*>(bytes), count);
  // Bytes are replaced one for one, so the text keeps the length `count`.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return text;
}

// The file's digest against each published one; the problem, if any.
void CheckDigest(const DigestCheck& digests, const FirmwareImage& image, FirmwareFileCheck& check) {
  // Without a hash function digestRight stays true and sha256 stays empty, so the file can still
  // be good.
  if (!digests.sha256) return;
  const Sha256Result result = digests.sha256(std::span<const uint8_t>(image.Bytes(), image.Held()));
  if (!result.digest) {
    // Without it nothing published can be confirmed.
    if (digests.expected.empty()) return;
    check.digestRight = false;
    check.problem = "SHA-256 not computed: " + result.error;
    return;
  }
  check.sha256 = Sha256Text(*result.digest);
  // One match does not outweigh a mismatch elsewhere, and the comparison is exact, so upper-case
  // hex would count as different.
  for (const ExpectedDigest& expected : digests.expected) {
    if (expected.sha256 == check.sha256) continue;
    check.digestRight = false;
    if (!check.problem.empty()) check.problem += "; ";
    check.problem += expected.source + ": expected " + expected.sha256 + ", got " + check.sha256;
  }
}

}  // namespace

// The stages run in the order header, size, digest, and `problem` describes only the first that
// fails, though headerRight and sizeRight are both set whatever the outcome.
FirmwareFileCheck CheckFirmwareFile(UpdateController& controller, const FirmwareImage& image,
                                    int32_t size, const DigestCheck* digests) {
  using namespace firmware_file;
  FirmwareFileCheck check;
  // The length test comes first, so that an image shorter than 48 bytes never reaches the
  // comparison.
  check.headerRight = image.Held() >= static_cast<size_t>(kHeaderTextLength) &&
                      controller.CompareText(reinterpret_cast<const char*>(image.Bytes()), kHeaderText,
                                             kHeaderTextLength) == 0;
  // Tests `size` rather than Held(), which stops at 524417 bytes however long the file is.
  check.sizeRight = size == kFileSize;
  if (!check.headerRight) {
    const size_t shown = std::min<size_t>(image.Held(), kHeaderTextLength);
    check.problem = "header: expected \"" + std::string(kHeaderText, kHeaderTextLength) + "\", got \"" +
                    Printable(image.Bytes(), shown) + "\"";
  } else if (!check.sizeRight) {
    check.problem = "size: expected " + std::to_string(kFileSize) + " bytes, got " + std::to_string(size);
  } else {
    // With a size of 524416 the bytes at 61 to 64 are present; no NUL follows them in `version`.
    std::memcpy(check.version, image.Bytes() + kVersionOffset, kVersionLength);
    // A file version ending in 'f' then matches the 'F' that CameraVersionCharacters gives for
    // digit 15 when RunUpdate compares the two.
    check.version[3] = NormaliseVersionCharacter(check.version[3]);
    // The header and the size are right, so the image holds the whole file.
    if (digests) CheckDigest(*digests, image, check);
  }
  return check;
}
