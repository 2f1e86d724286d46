// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/sha256_sums.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "res/catalogue.h"
#include "workflow/utf8_path.h"

namespace {

// Answers what a published list of SHA-256 digests says about one firmware file. ReadSumsBeside
// looks for the list in the file's folder, settles the cases where it is absent or cannot be read,
// and hands its whole text to ParseSums. That cuts the text into lines, has ParseLine take the
// entries apart and collects the digests of those that name the file. Digests enter a listing only
// through ParseSha256Text, so they are lower case like Sha256Text's output and can be compared
// with it as plain strings.
constexpr size_t kHexLength = 2 * kSha256Size;
constexpr std::string_view kTagStart = "SHA256 (";
constexpr std::string_view kTagEnd = ") = ";

// The notes, in English as SumsListing keeps them; ShownSumsNote gives them
// in the user's language. The first %s of each is the list's path.
constexpr const char* kUnreadableNote = N_("cannot read %s (%s); the file is not checked against it");
constexpr const char* kNotListedNote = N_("%s does not list \"%s\"; the file is not checked against it");
// TRANSLATORS: "HEX  NAME" and "HEX *NAME" are the forms of a line of the list, as sha256sum writes them: keep them.
constexpr const char* kDamagedNote = N_("%s: line %s is not \"HEX  NAME\" or \"HEX *NAME\"");
constexpr const char* kDamagedNotesNote = N_("%s: line %s is not \"HEX  NAME\" or \"HEX *NAME\" (nor are %s more)");
constexpr const char* kMalformedNote = N_(
    "%s: line %s is not \"HEX  NAME\" or \"HEX *NAME\", and no other line lists \"%s\"; the file is not checked "
    "against it");
constexpr const char* kMalformedNotesNote = N_(
    "%s: line %s is not \"HEX  NAME\" or \"HEX *NAME\" (nor are %s more), and no other line lists \"%s\"; the file "
    "is not checked against it");
// Why a list cannot be read, besides the system's own words.
constexpr const char* kNotAPlainFile = N_("not a plain file");
constexpr const char* kCannotBeOpened = N_("cannot be opened");
constexpr const char* kReadError = N_("read error");

// -1 marks a character that is no digit, so test the sign before using the value as an index.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digest is already lower case and the name's escapes are undone, but a leading "./" is still
// there.
struct SumsLine {
  std::string sha256;
  std::string name;
};

// sha256sum's escapes in a name: "\\" a backslash, "\n" a line feed, "\r" a
// carriage return. None for any other.
std::optional<std::string> Unescaped(std::string_view name) {
  std::string text;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      text += name[i];
      continue;
    }
    // A name that ends in a lone backslash has no character to look at next.
    if (++i == name.size()) return std::nullopt;
    switch (name[i]) {
      case '\\': text += '\\'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      default: return std::nullopt;
    }
  }
  return text;
}

// One line of sha256sum's output, its line end already gone.
std::optional<SumsLine> ParseLine(std::string_view line) {
  // The mark stands before either form, so it has to go before the form is told apart. Without it,
  // backslashes in the name stand for themselves.
  const bool escaped = !line.empty() && line.front() == '\\';
  if (escaped) line.remove_prefix(1);
  std::string_view hex;
  std::string_view name;
  if (line.substr(0, kTagStart.size()) == kTagStart) {
    // Searched from the right because a name may hold ") = " itself: "SHA256 (a) = b) = HEX" names
    // "a) = b".
    const size_t end = line.rfind(kTagEnd);
    // An end before the name's start would make the unsigned length below wrap.
    if (end == std::string_view::npos || end < kTagStart.size()) return std::nullopt;
    name = line.substr(kTagStart.size(), end - kTagStart.size());
    hex = line.substr(end + kTagEnd.size());
  } else {
    // The digest, a blank, then a blank (text mode) or '*' (binary mode).
    if (line.size() < kHexLength + 2 || line[kHexLength] != ' ') return std::nullopt;
    if (line[kHexLength + 1] != ' ' && line[kHexLength + 1] != '*') return std::nullopt;
    hex = line.substr(0, kHexLength);
    // The name starts at offset 66; further blanks belong to it.
    name = line.substr(kHexLength + 2);
  }
  // The tag form's digest has not had its length checked until here.
  std::optional<std::string> sha256 = ParseSha256Text(hex);
  if (!sha256 || name.empty()) return std::nullopt;
  std::optional<std::string> plain = escaped ? Unescaped(name) : std::string(name);
  if (!plain) return std::nullopt;
  return SumsLine{std::move(*sha256), std::move(*plain)};
}

bool Blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool Comment(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '#';
}

// The name of a listed file without the "./" that `sha256sum ./NAME` writes.
std::string_view ListedName(std::string_view name) {
  while (name.substr(0, 2) == "./") name.remove_prefix(2);
  return name;
}

// In C++20 u8string() returns a std::u8string, so its bytes are copied into a std::string.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

SumsListing Unreadable(const std::string& path, const std::string& why) {
  SumsListing listing;
  listing.state = SumsListing::State::Unreadable;
  listing.path = path;
  listing.note = res::Filled(kUnreadableNote, {path, why});
  return listing;
}

}  // namespace

std::string Sha256Text(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(kHexLength);
  for (const uint8_t byte : digest) {
    // High half first: 0xA7 becomes "a7".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// Rebuilds each digit from its value, which is what lowers the case. Surrounding blanks are not
// trimmed and make the text fail.
std::optional<std::string> ParseSha256Text(std::string_view text) {
  if (text.size() != kHexLength) return std::nullopt;
  std::string lower;
  lower.reserve(kHexLength);
  for (const char c : text) {
    const int value = HexValue(c);
    if (value < 0) return std::nullopt;
    lower += "0123456789abcdef"[value];
  }
  return lower;
}

SumsListing ParseSums(std::string_view text, std::string_view name, const std::string& path) {
  SumsListing listing;
  listing.path = path;
  // A list saved by a Windows editor may start with a byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t damaged = 0;
  size_t firstDamaged = 0;
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Blank(line) || Comment(line)) continue;
    const std::optional<SumsLine> entry = ParseLine(line);
    if (!entry) {
      if (damaged++ == 0) firstDamaged = number;
      continue;
    }
    if (ListedName(entry->name) == name) listing.digests.push_back(entry->sha256);
  }

  const std::string first = std::to_string(firstDamaged);
  const std::string more = damaged > 1 ? std::to_string(damaged - 1) : "";
  const std::string named(name);
  if (!listing.digests.empty()) {
    listing.state = SumsListing::State::Listed;
    if (damaged == 1) listing.note = res::Filled(kDamagedNote, {path, first});
    if (damaged > 1) listing.note = res::Filled(kDamagedNotesNote, {path, first, more});
  } else if (damaged > 0) {
    listing.state = SumsListing::State::Malformed;
    listing.note = damaged == 1 ? res::Filled(kMalformedNote, {path, first, named})
                                : res::Filled(kMalformedNotesNote, {path, first, more, named});
  } else {
    listing.state = SumsListing::State::NotListed;
    listing.note = res::Filled(kNotListedNote, {path, named});
  }
  return listing;
}

SumsListing ReadSumsBeside(const std::string& firmwarePath) {
  namespace fs = std::filesystem;
  const fs::path firmware = PathFromUtf8(firmwarePath);
  const fs::path sums = firmware.parent_path() / kSumsFileName;
  // As the system writes paths (the folder may have come with '/' on Windows).
  const std::string path = Utf8(fs::path(sums).make_preferred());
  std::error_code error;
  const fs::file_status status = fs::status(sums, error);
  if (status.type() == fs::file_type::not_found) return SumsListing{};
  if (error) return Unreadable(path, error.message());
  // Opening a pipe would wait for a writer that may never come.
  if (status.type() != fs::file_type::regular) return Unreadable(path, kNotAPlainFile);
  errno = 0;
  std::ifstream in(sums, std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    return Unreadable(path, errno ? std::generic_category().message(errno) : std::string(kCannotBeOpened));
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Unreadable(path, kReadError);
  return ParseSums(text, Utf8(firmware.filename()), path);
}

// Absent leaves the switch for the null return. With no default label, compilers can warn about a
// state that has no case.
const char* SumsStateName(SumsListing::State state) {
  switch (state) {
    case SumsListing::State::Absent: break;
    case SumsListing::State::Listed: return "listed";
    case SumsListing::State::NotListed: return "not-listed";
    case SumsListing::State::Malformed: return "malformed";
    case SumsListing::State::Unreadable: return "unreadable";
  }
  return nullptr;
}

std::string ShownSumsNote(const std::string& note) {
  if (std::optional<std::vector<std::string>> values = res::FilledValues(kUnreadableNote, note)) {
    // The cause is one of the texts above or the system's own words, which stay as they are.
    (*values)[1] = res::Tr((*values)[1]);
    return res::Filled(res::Tr(kUnreadableNote), *values);
  }
  return res::TrFilled(note, {kNotListedNote, kDamagedNote, kDamagedNotesNote, kMalformedNote, kMalformedNotesNote});
}
