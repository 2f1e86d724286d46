// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/file_digests.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "res/catalogue.h"

namespace {

// Collects the SHA-256 digests a firmware file is expected to have and words the outcome as text
// or JSON. PublishedDigests builds the list before the file is checked; the other two functions
// take the digest which that check computed.
constexpr char kGivenSource[] = "--sha256";

}  // namespace

FileDigests PublishedDigests(const CliOptions& options, std::ostream& err) {
  FileDigests digests;
  digests.check.sha256 = SystemSha256;
  if (!options.sha256.empty()) digests.check.expected.push_back({kGivenSource, options.sha256});
  digests.sums = ReadSumsBeside(options.firmwareFile);
  std::vector<ExpectedDigest>& expected = digests.check.expected;
  for (const std::string& sha256 : digests.sums.digests) {
    // A file listed twice with the same digest is told about once.
    const bool again = std::any_of(expected.begin(), expected.end(), [&](const ExpectedDigest& e) {
      return e.source == kSumsFileName && e.sha256 == sha256;
    });
    if (!again) expected.push_back({kSumsFileName, sha256});
  }
  if (!digests.sums.note.empty()) err << res::Filled(res::Tr("Note: %s."), {ShownSumsNote(digests.sums.note)}) << "\n";
  return digests;
}

std::string Sha256Line(const std::string& sha256, const DigestCheck& check) {
  if (sha256.empty()) return "";
  std::vector<std::string> sources;
  for (const ExpectedDigest& expected : check.expected) {
    if (std::find(sources.begin(), sources.end(), expected.source) == sources.end()) sources.push_back(expected.source);
  }
  if (sources.empty()) return res::Filled(res::Tr("SHA-256: %s"), {sha256}) + "\n";
  std::string matched = sources.front();
  for (size_t i = 1; i < sources.size(); ++i) matched = res::Filled(res::Tr("%s and %s"), {matched, sources[i]});
  return res::Filled(res::Tr("SHA-256: %s (matches %s)"), {sha256, matched}) + "\n";
}

void AddDigestMembers(Json& line, const std::string& sha256, const SumsListing& sums) {
  line["sha256"] = sha256.empty() ? Json() : Json(sha256);
  const char* state = SumsStateName(sums.state);
  // Without a state name the key still appears, as null.
  line["sha256sums"] = state ? Json(state) : Json();
}
