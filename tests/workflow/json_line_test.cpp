// SPDX-License-Identifier: GPL-2.0-or-later
// The project's JSON on the library: text written by the project's rule
// (checked against the library's own writer where the rules agree, and
// against python3's json module), read back by the library, and damaged
// lines refused with where they went wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/workflow/temp_files.h"
#include "workflow/json_line.h"

namespace {

struct TextCase {
  const char* name;
  std::string value;
  std::string written;   // the JSON string as the project writes it
  std::string readBack;  // what a JSON reader reads from that (UTF-8)
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// The rows whose text is well-formed UTF-8 without DEL are the ones where
// the project's rule and the library's agree.
const std::vector<TextCase>& TextCases() {
  static const std::vector<TextCase> cases = {
      {"Plain", "NORVO JT605", "\"NORVO JT605\"", "NORVO JT605"},
      {"Empty", "", "\"\"", ""},
      {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
      {"Slash", "/dev/ttyUSB0", "\"/dev/ttyUSB0\"", "/dev/ttyUSB0"},
      {"LineBreaks", "one\ntwo\r\tthree", "\"one\\ntwo\\r\\tthree\"", "one\ntwo\r\tthree"},
      {"OtherControls", std::string("\x01\x1f\b\f", 4), "\"\\u0001\\u001f\\b\\f\"", std::string("\x01\x1f\b\f", 4)},
      {"Nul", std::string("a\0b", 3), "\"a\\u0000b\"", std::string("a\0b", 3)},
      // The library writes DEL as it is; the project has always escaped it.
      {"Delete", "a\x7f", "\"a\\u007f\"", "a\x7f"},
      {"TwoThreeAndFourBytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7\"", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7"},
      {"HighestCharacter", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\"", "\xf4\x8f\xbf\xbf"},
      // A Latin-1 byte from the camera is no UTF-8: it is written as the
      // character of its value.
      {"StrayByteAsLatin1", "caf\xe9", "\"caf\\u00e9\"", "caf\xc3\xa9"},
      {"LoneContinuationBytes", "\x80x\xbf", "\"\\u0080x\\u00bf\"", "\xc2\x80x\xc2\xbf"},
      {"CutTwoByteSequence", "\xc3", "\"\\u00c3\"", "\xc3\x83"},
      {"CutThreeByteSequence", "\xe2\x82", "\"\\u00e2\\u0082\"", "\xc3\xa2\xc2\x82"},
      {"CutFourByteSequenceBeforeText", "\xf0\x9f\x93x", "\"\\u00f0\\u009f\\u0093x\"", "\xc3\xb0\xc2\x9f\xc2\x93x"},
      {"OverlongSlash", "\xc0\xaf", "\"\\u00c0\\u00af\"", "\xc3\x80\xc2\xaf"},
      {"OverlongThreeBytes", "\xe0\x80\xaf", "\"\\u00e0\\u0080\\u00af\"", "\xc3\xa0\xc2\x80\xc2\xaf"},
      {"OverlongFourBytes", "\xf0\x80\x80\xaf", "\"\\u00f0\\u0080\\u0080\\u00af\"",
       "\xc3\xb0\xc2\x80\xc2\x80\xc2\xaf"},
      {"Surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\"", "\xc3\xad\xc2\xa0\xc2\x80"},
      {"BeyondTheLastCharacter", "\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\"",
       "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
      {"NeverALeadByte", "\xff\xfe", "\"\\u00ff\\u00fe\"", "\xc3\xbf\xc3\xbe"},
      {"GoodAfterBad", "\xe9\xc3\xa9", "\"\\u00e9\xc3\xa9\"", "\xc3\xa9\xc3\xa9"},
  };
  return cases;
}

bool LibraryRuleAgrees(const std::string& text) {
  if (text.find('\x7f') != std::string::npos) return false;
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error&) {  // not UTF-8
    return false;
  }
}

class JsonString : public ::testing::TestWithParam<TextCase> {};

TEST_P(JsonString, WrittenByTheRuleAndReadBackByTheLibrary) {
  const TextCase& c = GetParam();
  EXPECT_EQ(JsonQuoted(c.value), c.written);
  const std::string line = JsonLine(Json{{"v", c.value}});
  EXPECT_EQ(line, "{\"v\":" + c.written + "}\n");
  if (LibraryRuleAgrees(c.value)) {
    EXPECT_EQ(line, Json({{"v", c.value}}).dump() + "\n") << "the library writes it so too";
  }
  Json object;
  std::string why;
  ASSERT_TRUE(ParseJsonLine(line, object, why)) << why;
  EXPECT_EQ(JsonTextMember(object, "v"), c.readBack);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonString, ::testing::ValuesIn(TextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Hex(const std::string& bytes) {
  std::string text;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    text += two;
  }
  return text;
}

// The same lines through a JSON reader that is neither ours nor the library.
TEST(JsonLineWriter, PythonReadsEveryLineAsWritten) {
  TempDir dir;
  const std::string path = dir.Path("lines.jsonl");
  {
    std::ofstream out(path, std::ios::binary);
    for (const TextCase& c : TextCases()) out << JsonLine(Json{{"v", c.value}, {"n", -42}, {"b", true}, {"z", nullptr}});
  }
  const std::string command =
      "python3 -c \"import json,sys\n"
      "for l in open(sys.argv[1], encoding='utf-8'):\n"
      "  o = json.loads(l)\n"
      "  assert o['n'] == -42 and o['b'] is True and o['z'] is None\n"
      "  print(o['v'].encode('utf-8', 'surrogatepass').hex())\" " + path;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  ASSERT_EQ(pclose(pipe), 0) << output;
  std::string expected;
  for (const TextCase& c : TextCases()) expected += Hex(c.readBack) + "\n";
  EXPECT_EQ(output, expected);
}

// Members stay in the order they were set, and numbers, flags, null, nested
// objects and lists come out as the library writes them.
TEST(JsonLineWriter, MembersInOrderAndValuesAsTheLibraryWritesThem) {
  Json line{{"event", "progress"}, {"percent", 48}, {"big", INT64_MIN}, {"huge", UINT64_MAX}, {"ok", false}};
  line["none"] = nullptr;
  line["commands"] = Json{{"0x7F", 2}, {"0x1D", 2048}};
  line["list"] = Json::array({1, "two", Json::object(), Json::array()});
  line["ratio"] = 1.0047;
  const std::string expected =
      "{\"event\":\"progress\",\"percent\":48,\"big\":-9223372036854775808,\"huge\":18446744073709551615,"
      "\"ok\":false,\"none\":null,\"commands\":{\"0x7F\":2,\"0x1D\":2048},\"list\":[1,\"two\",{},[]],"
      "\"ratio\":1.0047}";
  EXPECT_EQ(JsonText(line), expected);
  EXPECT_EQ(JsonText(line), line.dump());
  EXPECT_EQ(JsonLine(Json::object()), "{}\n");
  // A key is text like any other.
  EXPECT_EQ(JsonText(Json{{"caf\xe9\n", 1}}), "{\"caf\\u00e9\\n\":1}");
}

TEST(JsonLineReader, EscapesOfOtherWritersAndSpaceAround) {
  Json object;
  std::string why;
  ASSERT_TRUE(ParseJsonLine(" { \"a\" : \"\\u00e9\\ud83d\\udcf7\\/\" , \"b\":true, \"n\":{\"x\":[1]} } \r\n", object, why))
      << why;
  EXPECT_EQ(JsonTextMember(object, "a"), "\xc3\xa9\xf0\x9f\x93\xb7/");
  EXPECT_EQ(JsonFlagMember(object, "b"), true);
  EXPECT_EQ(object.begin().key(), "a") << "read in the order written";
}

struct BadCase {
  const char* name;
  std::string line;
  std::string why;  // the start of the reason
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class JsonBadLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(JsonBadLine, RefusedWithTheColumn) {
  Json object = Json{{"left", "over"}};
  std::string why;
  EXPECT_FALSE(ParseJsonLine(GetParam().line, object, why));
  EXPECT_EQ(why.substr(0, GetParam().why.size()), GetParam().why) << why;
  EXPECT_TRUE(object.is_null()) << "nothing of a refused line is kept";
  // The reason goes into a warning line: none of the line's own bytes that
  // are not text.
  for (unsigned char c : why) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonBadLine,
    ::testing::Values(BadCase{"Empty", "", "column 1: unexpected end of input"},
                      BadCase{"CutInText", "{\"when\":\"2026-12-", "column 18: invalid string: missing closing quote"},
                      BadCase{"CutAfterComma", "{\"a\":1,", "column 8: unexpected end of input; expected string literal"},
                      BadCase{"TwoObjects", "{\"a\":1}{\"b\":2}", "column 8: unexpected '{'; expected end of input"},
                      BadCase{"RawControl", "{\"a\":\"x\ty\"}", "column 8: invalid string: control character U+0009"},
                      BadCase{"BadUtf8", "{\"a\":\"\xff\"}", "column 7: invalid string: ill-formed UTF-8 byte"},
                      BadCase{"LoneLowSurrogate", "{\"a\":\"\\udc00\"}", "column 12: invalid string: surrogate"},
                      BadCase{"BadEscape", "{\"a\":\"\\x\"}", "column 8: invalid string: forbidden character after backslash"},
                      BadCase{"NulAfterTheObject", std::string("{\"a\":1}\0", 8), "column 8: a NUL byte"},
                      BadCase{"NulInText", std::string("{\"a\":\"x\0\"}", 10), "column 8: a NUL byte"},
                      BadCase{"Garbage", "\x01\x02\x03", "column 1: invalid literal"},
                      BadCase{"NumberBeyondDoubles", "{\"a\":1e999}", "number overflow"},
                      BadCase{"NotAnObject", "[1,2]", "expected an object, got array"},
                      BadCase{"Text", "\"when\"", "expected an object, got string"}),
    [](const auto& info) { return std::string(info.param.name); });

// A line of another version may hold a member of any kind: read by name and
// kind, never by assumption.
TEST(JsonMembers, OnlyOfTheirKind) {
  Json object;
  std::string why;
  ASSERT_TRUE(ParseJsonLine("{\"t\":\"x\",\"n\":-7,\"u\":18446744073709551615,\"f\":1.5,\"b\":false,\"z\":null}", object,
                            why))
      << why;
  const struct {
    const char* key;
    std::optional<std::string> text;
    std::optional<int64_t> number;
    std::optional<bool> flag;
  } rows[] = {
      {"t", "x", std::nullopt, std::nullopt},
      {"n", std::nullopt, -7, std::nullopt},
      {"u", std::nullopt, std::nullopt, std::nullopt},  // beyond 64 bits with a sign
      {"f", std::nullopt, std::nullopt, std::nullopt},  // not whole
      {"b", std::nullopt, std::nullopt, false},
      {"z", std::nullopt, std::nullopt, std::nullopt},
      {"missing", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(JsonTextMember(object, row.key), row.text);
    EXPECT_EQ(JsonNumberMember(object, row.key), row.number);
    EXPECT_EQ(JsonFlagMember(object, row.key), row.flag);
  }
  EXPECT_EQ(JsonTextMember(Json::array({"t"}), "t"), std::nullopt) << "a list has no members";
}

}  // namespace
