// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/firmware_check.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "res/catalogue.h"
#include "workflow/firmware_file.h"
#include "workflow/firmware_image.h"
#include "workflow/sha256_sums.h"
#include "workflow/update_controller.h"
#include "workflow/version_text.h"

namespace {

// The problems in the words of the records and the JSON lines; a person
// reads them through ShownFileProblem.
constexpr const char* kHeaderProblem = N_("header: expected \"%s\", got \"%s\"");
constexpr const char* kSizeProblem = N_("size: expected %s bytes, got %s");
constexpr const char* kNotComputedProblem = N_("SHA-256 not computed: %s");
// TRANSLATORS: the first %s is who published the digest: --sha256 or SHA256SUMS.
constexpr const char* kDigestProblem = N_("%s: expected %s, got %s");
// Between the digests that differ, when more than one does.
constexpr std::string_view kBetweenDigests = "; ";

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
  if (!digests.sha256) return;
  const Sha256Result result = digests.sha256(std::span<const uint8_t>(image.Bytes(), image.Held()));
  if (!result.digest) {
    // Without it nothing published can be confirmed.
    if (digests.expected.empty()) return;
    check.digestRight = false;
    check.problem = res::Filled(kNotComputedProblem, {result.error});
    return;
  }
  check.sha256 = Sha256Text(*result.digest);
  for (const ExpectedDigest& expected : digests.expected) {
    if (expected.sha256 == check.sha256) continue;
    check.digestRight = false;
    if (!check.problem.empty()) check.problem += kBetweenDigests;
    check.problem += res::Filled(kDigestProblem, {expected.source, expected.sha256, check.sha256});
  }
}

}  // namespace

FirmwareFileCheck CheckFirmwareFile(UpdateController& controller, const FirmwareImage& image,
                                    int32_t size, const DigestCheck* digests) {
  using namespace firmware_file;
  FirmwareFileCheck check;
  check.headerRight = image.Held() >= static_cast<size_t>(kHeaderTextLength) &&
                      controller.CompareText(reinterpret_cast<const char*>(image.Bytes()), kHeaderText,
                                             kHeaderTextLength) == 0;
  check.sizeRight = size == kFileSize;
  if (!check.headerRight) {
    const size_t shown = std::min<size_t>(image.Held(), kHeaderTextLength);
    check.problem =
        res::Filled(kHeaderProblem, {std::string(kHeaderText, kHeaderTextLength), Printable(image.Bytes(), shown)});
  } else if (!check.sizeRight) {
    check.problem = res::Filled(kSizeProblem, {std::to_string(kFileSize), std::to_string(size)});
  } else {
    std::memcpy(check.version, image.Bytes() + kVersionOffset, kVersionLength);
    check.version[3] = NormaliseVersionCharacter(check.version[3]);
    // The header and the size are right, so the image holds the whole file.
    if (digests) CheckDigest(*digests, image, check);
  }
  return check;
}

std::string ShownFileProblem(const std::string& problem) {
  for (const char* format : {kHeaderProblem, kSizeProblem, kNotComputedProblem}) {
    if (const auto values = res::FilledValues(format, problem)) return res::Filled(res::Tr(format), *values);
  }
  // The digests that differ, each in its own words.
  std::string shown;
  for (size_t start = 0;;) {
    const size_t end = problem.find(kBetweenDigests, start);
    shown += res::TrFilled(problem.substr(start, end - start), {kDigestProblem});
    if (end == std::string::npos) return shown;
    shown += kBetweenDigests;
    start = end + kBetweenDigests.size();
  }
}
