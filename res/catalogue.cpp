// SPDX-License-Identifier: GPL-2.0-or-later
#include "res/catalogue.h"

#include <cstring>
#include <optional>

namespace res {
namespace {

// Reads GNU .mo data in place: the magic number settles the byte order, two tables locate the
// English texts and their translations, and a binary search over the first gives the index into
// the second. UseLanguage picks a catalogue by its language code and keeps a pointer to it in the
// file's one shared variable. Tr goes through that pointer and falls back to the English text, so
// a missing or damaged entry shows as English.
constexpr uint32_t kMagic = 0x950412de;
constexpr size_t kHeaderSize = 28;

// Does no bounds check: callers first make sure that the four bytes at `at` lie within the data.
// memcpy is used because they need not be aligned for a uint32_t.
uint32_t Word(const Catalogue& c, size_t at, bool swapped) {
  uint32_t w = 0;
  std::memcpy(&w, c.data + at, sizeof w);
  if (swapped) w = __builtin_bswap32(w);
  return w;
}

// The string the table entry at `at` describes, or null when it lies outside
// the data or lacks its terminating NUL.
const char* StringAt(const Catalogue& c, size_t at, bool swapped) {
  if (at + 8 > c.size) return nullptr;
  const size_t length = Word(c, at, swapped);
  const size_t offset = Word(c, at + 4, swapped);
  // Comparing with c.size - offset leaves room for the NUL and cannot wrap: with size 100 and
  // offset 90, a length of 9 passes if byte 99 is zero, while 10 is refused.
  if (offset >= c.size || length >= c.size - offset || c.data[offset + length] != 0) return nullptr;
  return reinterpret_cast<const char*>(c.data + offset);
}

// Set once at a program's start (UseLanguage), read by every Tr after.
const Catalogue* inUse = nullptr;

// The data's byte order, or nothing when it is no catalogue.
std::optional<bool> Swapped(const Catalogue& c) {
  if (c.data == nullptr || c.size < kHeaderSize) return std::nullopt;
  uint32_t magic = 0;
  std::memcpy(&magic, c.data, sizeof magic);
  if (magic == kMagic) return false;
  if (__builtin_bswap32(magic) == kMagic) return true;
  return std::nullopt;
}

}  // namespace

std::vector<std::string> EnglishTexts(const Catalogue& c) {
  std::vector<std::string> texts;
  const std::optional<bool> swapped = Swapped(c);
  if (!swapped) return texts;
  const uint32_t count = Word(c, 8, *swapped);
  const size_t originals = Word(c, 12, *swapped);
  for (uint32_t i = 0; i < count; ++i) {
    const char* key = StringAt(c, originals + size_t{i} * 8, *swapped);
    if (key == nullptr) break;
    if (*key != '\0') texts.emplace_back(key);
  }
  return texts;
}

const char* LookUp(const Catalogue& c, const char* english) {
  const std::optional<bool> order = Swapped(c);
  // In a .mo file the empty key belongs to the header entry, so looking it up would return the
  // catalogue's metadata as if it were a text.
  if (!order || english == nullptr || *english == '\0') return nullptr;
  const bool swapped = *order;
  const uint32_t count = Word(c, 8, swapped);
  const size_t originals = Word(c, 12, swapped);
  const size_t translations = Word(c, 16, swapped);
  // msgfmt writes the originals sorted byte by byte.
  uint32_t low = 0;
  uint32_t high = count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const char* key = StringAt(c, originals + size_t{middle} * 8, swapped);
    if (key == nullptr) return nullptr;
    const int order = std::strcmp(key, english);
    if (order == 0) {
      const char* text = StringAt(c, translations + size_t{middle} * 8, swapped);
      return text != nullptr && *text != '\0' ? text : nullptr;
    }
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  return nullptr;
}

std::string ChooseLanguage(const std::vector<std::string>& preferences, const std::vector<Catalogue>& catalogues) {
  for (const std::string& wanted : preferences) {
    const std::string code = wanted.substr(0, wanted.find_first_of("_-.@"));
    // This ends the search instead of skipping the entry: "en" followed by "de" gives English even
    // when a German catalogue exists.
    if (code.empty() || code == "C" || code == "POSIX" || code == "en") return {};
    for (const Catalogue& c : catalogues) {
      if (code == c.language) return code;
    }
  }
  return {};
}

void UseLanguage(std::string_view language) {
  // Cleared first, so an unknown code also drops a language set before. The pointer kept below
  // refers into the vector that BuiltInCatalogues returns, so that vector's elements must stay in
  // place.
  inUse = nullptr;
  for (const Catalogue& c : BuiltInCatalogues()) {
    if (language == c.language) inUse = &c;
  }
}

std::string_view LanguageInUse() { return inUse != nullptr ? inUse->language : ""; }

const char* Tr(const char* english) {
  if (inUse == nullptr) return english;
  const char* text = LookUp(*inUse, english);
  return text != nullptr ? text : english;
}

namespace {

template <typename Values>
std::string FillIn(const char* format, const Values& values) {
  std::string text;
  auto next = values.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's' && next != values.end()) {
      text += *next++;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      text += '%';
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

// `format` cut at its %s: the texts around the values, "%%" already one '%'.
std::vector<std::string> FixedParts(const char* format) {
  std::vector<std::string> parts(1);
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      parts.emplace_back();
      ++p;
    } else {
      parts.back() += *p;
      if (p[0] == '%' && p[1] == '%') ++p;
    }
  }
  return parts;
}

// Whether parts[part..] fit `text` from `at` on, a value before each part
// and the last part at the text's end; the values found go to `values`.
// Each value is taken as long as the rest still fits.
bool Fits(const std::vector<std::string>& parts, size_t part, std::string_view text, size_t at,
          std::vector<std::string>& values) {
  const std::string& fixed = parts[part];
  if (part + 1 == parts.size()) {
    if (text.size() < at + fixed.size() || text.substr(text.size() - fixed.size()) != fixed) return false;
    values.emplace_back(text.substr(at, text.size() - fixed.size() - at));
    return true;
  }
  std::vector<size_t> places;
  for (size_t found = text.find(fixed, at); found != std::string_view::npos; found = text.find(fixed, found + 1)) {
    places.push_back(found);
  }
  for (auto place = places.rbegin(); place != places.rend(); ++place) {
    values.emplace_back(text.substr(at, *place - at));
    if (Fits(parts, part + 1, text, *place + fixed.size(), values)) return true;
    values.pop_back();
  }
  return false;
}

}  // namespace

std::string Filled(const char* format, std::initializer_list<std::string> values) { return FillIn(format, values); }

std::string Filled(const char* format, const std::vector<std::string>& values) { return FillIn(format, values); }

std::optional<std::vector<std::string>> FilledValues(const char* format, std::string_view text) {
  const std::vector<std::string> parts = FixedParts(format);
  if (text.substr(0, parts.front().size()) != parts.front()) return std::nullopt;
  std::vector<std::string> values;
  if (parts.size() == 1) {
    if (text.size() != parts.front().size()) return std::nullopt;
    return values;
  }
  if (!Fits(parts, 1, text, parts.front().size(), values)) return std::nullopt;
  return values;
}

std::string TrFilled(const std::string& english, std::initializer_list<const char*> formats) {
  for (const char* format : formats) {
    if (const std::optional<std::vector<std::string>> values = FilledValues(format, english)) {
      return Filled(Tr(format), *values);
    }
  }
  return english;
}

}  // namespace res
