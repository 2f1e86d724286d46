// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in catalogues: which language a user's settings choose, the
// lookup, and that every text of the resource tables is translated in
// every language with its printf directives kept.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_language.h"
#include "res/catalogue.h"
#include "res/dialog_templates.h"
#include "res/string_table.h"

namespace {

using Strings = std::vector<std::string>;

// One row of the settings table: a faked environment and the language it must lead to.
struct LanguageCase {
  // Becomes the test's name suffix through the generator below, so it has to be unique and made of
  // letters, digits and underscores.
  const char* name;
  // A variable left out of the map counts as unset, not as empty.
  std::map<std::string, std::string> environment;
  const char* chosen;  // "" for English
};

// Holds no state of its own; it only ties the rows to the test body.
class LanguageFromEnvironment : public ::testing::TestWithParam<LanguageCase> {};

// Runs both steps a start goes through: the environment gives an ordered list of preferences, and
// that list is matched against the catalogues.
TEST_P(LanguageFromEnvironment, ChoosesTheFirstLanguageWithACatalogue) {
  const LanguageCase& c = GetParam();
  // The lambda stands in for getenv, with nullptr for an unset variable. The pointers it returns
  // point into the row's own map, which outlives the call.
  const Strings preferences = PosixLanguagePreferences([&](const char* name) -> const char* {
    const auto found = c.environment.find(name);
    return found == c.environment.end() ? nullptr : found->second.c_str();
  });
  EXPECT_EQ(res::ChooseLanguage(preferences, res::BuiltInCatalogues()), c.chosen);
}

// The rows fix the precedence: LANGUAGE, then LC_ALL, LC_MESSAGES, LANG. With LANGUAGE "fr:it:de"
// and LANG "ja_JP.UTF-8", fr and it have no catalogue, so de wins before LANG counts. English ends
// the search although it has no catalogue: "en:de" gives "". A locale of exactly C or POSIX
// switches LANGUAGE off, while C.UTF-8 leaves it in force.
INSTANTIATE_TEST_SUITE_P(
    Settings, LanguageFromEnvironment,
    ::testing::Values(
        LanguageCase{"nothing_set", {}, ""},
        LanguageCase{"lang_german", {{"LANG", "de_DE.UTF-8"}}, "de"},
        LanguageCase{"lang_japanese_other_charset", {{"LANG", "ja_JP.eucJP"}}, "ja"},
        LanguageCase{"lang_with_modifier", {{"LANG", "de_AT@euro"}}, "de"},
        LanguageCase{"lang_without_translation", {{"LANG", "fr_FR.UTF-8"}}, ""},
        LanguageCase{"lang_english", {{"LANG", "en_GB.UTF-8"}}, ""},
        LanguageCase{"lc_messages_before_lang", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, "ja"},
        LanguageCase{"lc_all_before_lc_messages", {{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, "de"},
        LanguageCase{"language_list_before_locale", {{"LANGUAGE", "ja:de"}, {"LANG", "de_DE.UTF-8"}}, "ja"},
        LanguageCase{"language_list_skips_untranslated", {{"LANGUAGE", "fr:it:de"}, {"LANG", "ja_JP.UTF-8"}}, "de"},
        LanguageCase{"language_list_english_first", {{"LANGUAGE", "en:de"}, {"LANG", "de_DE.UTF-8"}}, ""},
        LanguageCase{"language_list_empty_items", {{"LANGUAGE", "::ja:"}, {"LANG", "en_US.UTF-8"}}, "ja"},
        LanguageCase{"language_without_locale", {{"LANGUAGE", "de"}}, "de"},
        LanguageCase{"c_locale_ignores_language", {{"LANGUAGE", "de"}, {"LC_ALL", "C"}}, ""},
        LanguageCase{"posix_locale_ignores_language", {{"LANGUAGE", "ja"}, {"LANG", "POSIX"}}, ""},
        LanguageCase{"c_utf8_is_a_locale_of_its_own", {{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, "de"},
        LanguageCase{"untranslated_locale_after_language", {{"LANGUAGE", "fr"}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
        LanguageCase{"pseudo_language", {{"LANGUAGE", "qps"}, {"LANG", "C.UTF-8"}}, "qps"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// Windows names join language and region with a hyphen, and only the language part has to match.
// English ahead of a translated language must stop the search, or an English user with German
// second would get German.
TEST(ChooseLanguage, WindowsNamesAndTheFirstWantedWins) {
  const auto& all = res::BuiltInCatalogues();
  EXPECT_EQ(res::ChooseLanguage({"de-DE"}, all), "de");
  EXPECT_EQ(res::ChooseLanguage({"fr-FR", "ja-JP"}, all), "ja");
  EXPECT_EQ(res::ChooseLanguage({"en-US", "de-DE"}, all), "");
  // An empty name ends the search as English does, so the "de" after it is not reached.
  EXPECT_EQ(res::ChooseLanguage({"", "de"}, all), "");
  // A language part that only starts like a translated one.
  EXPECT_EQ(res::ChooseLanguage({"dex", "jav_ID"}, all), "");
}

// Every text of the string table and the dialog templates a user can see.
// String 2 (the document template) never is, and the port names are names.
Strings ResourceTexts() {
  Strings texts;
  // The list is kept by hand: a new string id is not covered by the tests below until it is added
  // here.
  for (int id : {strings::kCaption, strings::kFirmwareMatches, strings::kCameraHoldsImages, strings::kCameraNotFound,
                 strings::kUpdateFailed, strings::kFileFilter, strings::kFileReadError, strings::kFileNotFound,
                 strings::kSelectionCanceled, strings::kSelectPort, strings::kCameraIdLabel,
                 strings::kFirmwareVersionLabel, strings::kFileWrong, strings::kInstalled, strings::kSearching,
                 strings::kApplicationTitle}) {
    texts.push_back(LoadString(id));
  }
  for (int id : {res::kAboutDialog, res::kFileCheckDialog, res::kSuccessDialog, res::kCancelDialog, res::kPortDialog,
                 res::kProgressDialog, res::kImagesDialog, res::kUpdateFailedDialog, res::kNotFoundDialog}) {
    const res::DialogTemplate* t = res::FindDialogTemplate(id);
    texts.push_back(t->caption);
    for (size_t i = 0; i < t->controlCount; ++i) {
      const res::ControlTemplate& c = t->controls[i];
      // Radio buttons carry the port names. Controls with an empty text are left out too, since
      // the empty key finds no translation.
      if (c.kind == res::ControlKind::AutoRadioButton || *c.text == '\0') continue;
      texts.push_back(c.text);
    }
  }
  // Repeats are kept, so a text used in two dialogs is checked twice.
  return texts;
}

// The printf directives of `text`, in order ("%c", "%%", "%4d", ...).
Strings Directives(const std::string& text) {
  Strings found;
  // The search resumes behind the directive just found. In "%s%% (%s blocks)" this gives "%s",
  // "%%", "%s"; the second sign of "%%" is not taken for the start of another directive.
  for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i)) {
    // Flags and widths lie between the sign and the letter that ends the directive: "%4d" starting
    // at 0 has its end at 2, so three characters are cut out.
    const size_t end = text.find_first_of("diouxXcsfeEgGp%", i + 1);
    found.push_back(text.substr(i, end - i + 1));
    i = end + 1;
  }
  return found;
}

// The order matters as well as the set: the LookUp test takes the first catalogue for the German
// one.
TEST(BuiltInCatalogues, GermanJapaneseAndThePseudoLanguage) {
  Strings languages;
  for (const res::Catalogue& c : res::BuiltInCatalogues()) languages.push_back(c.language);
  EXPECT_EQ(languages, (Strings{"de", "ja", "qps"}));
}

TEST(BuiltInCatalogues, EveryResourceTextTranslatedWithItsDirectivesInOrder) {
  for (const res::Catalogue& catalogue : res::BuiltInCatalogues()) {
    for (const std::string& english : ResourceTexts()) {
      const char* text = res::LookUp(catalogue, english.c_str());
      // Fatal, because the checks after it read through the pointer.
      ASSERT_NE(text, nullptr) << catalogue.language << " lacks \"" << english << "\"";
      // Values are filled in by position, so a translation that swaps or drops a directive would
      // show them in the wrong place.
      EXPECT_EQ(Directives(text), Directives(english)) << catalogue.language << ": " << text;
      // A dialog text's blank first line is layout, and stays.
      EXPECT_EQ(text[0] == '\n', english[0] == '\n') << catalogue.language << ": " << text;
    }
  }
}

// Starts from the catalogues' own keys instead of the resource ids, so it also reaches texts that
// are in no resource table. The first catalogue serves as the measure for the others.
TEST(BuiltInCatalogues, EveryLanguageTranslatesEveryText) {
  const auto& all = res::BuiltInCatalogues();
  const Strings english = res::EnglishTexts(all.front());
  // Keeps the test from passing on an empty or nearly empty list, where the loops below would
  // check next to nothing.
  EXPECT_GT(english.size(), ResourceTexts().size() / 2);
  for (const res::Catalogue& catalogue : all) {
    // Compares whole lists, so a key that only one language has fails here, whether it is extra or
    // lacking.
    EXPECT_EQ(res::EnglishTexts(catalogue), english) << catalogue.language;
    for (const std::string& text : english) {
      const char* translated = res::LookUp(catalogue, text.c_str());
      ASSERT_NE(translated, nullptr) << catalogue.language << " lacks \"" << text << "\"";
      EXPECT_EQ(Directives(translated), Directives(text)) << catalogue.language << ": " << translated;
    }
  }
}

// The filter is a label, then '|', then the patterns. Only the label may be translated.
TEST(BuiltInCatalogues, FileFilterKeepsThePatternTheDialogReads) {
  const std::string english = LoadString(strings::kFileFilter);
  // Cut from the first '|' on, with the separator included, so the comparison also covers how the
  // parts are divided.
  const std::string patterns = english.substr(english.find('|'));
  for (const res::Catalogue& catalogue : res::BuiltInCatalogues()) {
    const std::string text = res::LookUp(catalogue, english.c_str());
    ASSERT_NE(text.find('|'), std::string::npos) << catalogue.language;
    EXPECT_EQ(text.substr(text.find('|')), patterns) << catalogue.language;
    EXPECT_NE(text.substr(0, text.find('|')).find("*.fw"), std::string::npos) << catalogue.language;
  }
}

// Counts characters of UTF-8 text by skipping continuation bytes, which have the form 10xxxxxx.
// "é" is the bytes C3 A9: the first counts, the second does not, which makes 1.
size_t CodePoints(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

TEST(PseudoLanguage, BracketedLongerAndNoEnglishLetterLeft) {
  const res::Catalogue* qps = nullptr;
  for (const res::Catalogue& c : res::BuiltInCatalogues()) {
    if (std::string(c.language) == "qps") qps = &c;
  }
  ASSERT_NE(qps, nullptr);
  for (const std::string& english : ResourceTexts()) {
    const std::string text = res::LookUp(*qps, english.c_str());
    // First '[' and last ']', so brackets within the text do no harm and a leading line break may
    // stand outside them.
    const size_t open = text.find('[');
    const size_t close = text.rfind(']');
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos && open < close) << text;
    // At least 1.3 times the English length, in whole numbers: 10 characters need 13 or more, as
    // 13 * 10 >= 10 * 13. Bytes would not do, because accented letters take several and would
    // count as padding.
    EXPECT_GE(CodePoints(text) * 10, CodePoints(english) * 13) << text;
    // Between the brackets only directives and file patterns keep ASCII letters.
    std::string inside = text.substr(open, close - open);
    // "%s" has an ASCII letter of its own and must go before the letter check. Each pass erases
    // one occurrence, so a directive used twice is erased twice.
    for (const std::string& kept : Directives(english)) inside.erase(inside.find(kept), kept.size());
    if (const size_t pattern = inside.find("*.fw"); pattern != std::string::npos) inside.erase(pattern, 4);
    // The cast is needed because isalpha is undefined for negative values, which the bytes of
    // non-ASCII characters are where char is signed.
    for (char c : inside) EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(c))) << text;
  }
}

TEST(LookUp, EnglishKeyUnknownTextAndBrokenData) {
  const res::Catalogue& german = res::BuiltInCatalogues().front();
  EXPECT_STREQ(res::LookUp(german, "Camera ID"), "Kamera-ID");
  EXPECT_EQ(res::LookUp(german, "COM1"), nullptr);
  EXPECT_EQ(res::LookUp(german, ""), nullptr);  // the header entry is no text
  EXPECT_EQ(res::LookUp(german, nullptr), nullptr);
  // A catalogue cut short, one with another magic number, and none.
  for (size_t size : {size_t{0}, size_t{27}, german.size / 2, german.size - 1}) {
    // Shares the full data and only states a smaller size, so the lookup has to go by the size it
    // is given.
    const res::Catalogue cut{"de", german.data, size};
    const char* text = res::LookUp(cut, "Camera ID");
    // Both outcomes are right: the entry may lie beyond the cut or wholly before it. What must not
    // come back is part of a text.
    EXPECT_TRUE(text == nullptr || std::strcmp(text, "Kamera-ID") == 0) << size;
  }
  // A copy, so that the built-in catalogue stays intact for the other tests.
  std::vector<uint8_t> other(german.data, german.data + german.size);
  other[0] ^= 0xFF;
  EXPECT_EQ(res::LookUp(res::Catalogue{"de", other.data(), other.size()}, "Camera ID"), nullptr);
  EXPECT_EQ(res::LookUp(res::Catalogue{"de", nullptr, 0}, "Camera ID"), nullptr);
}

// The language is shared by the whole process. The last switch, to a language without a catalogue,
// falls back to English and so leaves nothing behind for later tests.
TEST(Tr, EnglishUnlessALanguageIsInUse) {
  const char* english = LoadString(strings::kCameraIdLabel);
  res::UseLanguage("");
  EXPECT_EQ(res::Tr(english), english);  // the very text, not a copy
  res::UseLanguage("ja");
  EXPECT_EQ(res::LanguageInUse(), "ja");
  EXPECT_STREQ(res::Tr(english), "カメラ ID");
  EXPECT_STREQ(res::Tr("COM3"), "COM3");  // not in the catalogue: as it is
  res::UseLanguage("fr");
  EXPECT_EQ(res::LanguageInUse(), "");
  EXPECT_EQ(res::Tr(english), english);
}

TEST(Catalogue, FilledPutsTheValuesInOrderAndKeepsAPercentSign) {
  // "%s" takes 37, "%%" becomes a single sign without using up a value, and the next "%s" takes
  // 757.
  EXPECT_EQ(res::Filled("%s%% (%s blocks)", {"37", "757"}), "37% (757 blocks)");
  EXPECT_EQ(res::Filled("\u6b8b\u308a %s", {"2:10"}), "\u6b8b\u308a 2:10");
  EXPECT_EQ(res::Filled("%s and %s", {"one"}), "one and %s") << "a value missing leaves its directive";
}

// Texts kept in English for the records are translated where they are shown
// by taking their values back out of the English format.
TEST(Catalogue, FilledValuesAreTheValuesFilledIn) {
  using Values = std::optional<Strings>;
  const struct {
    const char* format;
    std::string text;
    Values values;
  } cases[] = {
      {"size: expected %s bytes, got %s", "size: expected 524416 bytes, got 1000", Strings{"524416", "1000"}},
      {"%s%% (%s blocks)", "37% (757 blocks)", Strings{"37", "757"}},
      {"%s does not list \"%s\"", "/fw/SHA256SUMS does not list \"\"", Strings{"/fw/SHA256SUMS", ""}},
      {"read error", "read error", Strings{}},
      // A path may hold the words that follow it.
      {"%s: line %s is not", "/tmp/a: line 2/SHA256SUMS: line 7 is not", Strings{"/tmp/a: line 2/SHA256SUMS", "7"}},
      {"%s: line %s is not", "/tmp/a: line 2/SHA256SUMS: line 7 is", std::nullopt},
      {"size: expected %s bytes, got %s", "Size: expected 524416 bytes, got 1000", std::nullopt},
      {"size: expected %s bytes, got %s", "size: expected 524416 bytes", std::nullopt},
      {"read error", "read errors", std::nullopt},
      {"%s (%s)", "(", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(res::FilledValues(c.format, c.text), c.values);
    // The round trip: values taken out of a text must rebuild exactly that text.
    if (c.values) EXPECT_EQ(res::Filled(c.format, *c.values), c.text);
  }
}

TEST(Catalogue, TrFilledPutsTheValuesIntoTheTranslation) {
  res::UseLanguage("de");
  // The first format does not match, the second does and yields 524416 and 1000, which then go
  // into the German form of that second format.
  const std::string size = res::TrFilled("size: expected 524416 bytes, got 1000",
                                         {"header: expected \"%s\", got \"%s\"", "size: expected %s bytes, got %s"});
  const std::string unknown = res::TrFilled("size: 1000", {"size: expected %s bytes, got %s"});
  // Back to English before the checks. The last one relies on it: without a language in use the
  // text comes back unchanged.
  res::UseLanguage("");
  EXPECT_EQ(size, "Größe: erwartet 524416 Bytes, erhalten 1000");
  EXPECT_EQ(unknown, "size: 1000");
  EXPECT_EQ(res::TrFilled("size: expected 1 bytes, got 2", {"size: expected %s bytes, got %s"}),
            "size: expected 1 bytes, got 2");
}

}  // namespace
