// SPDX-License-Identifier: GPL-2.0-or-later
// The one-line JSON writer and reader: escaping checked against python3's
// json module, and the reader against what the writer writes and against
// damaged lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/workflow/temp_files.h"
#include "workflow/json_line.h"

namespace {

struct TextCase {
  const char* name;
  std::string value;
  std::string written;  // the JSON string as the writer must write it
  std::string readBack;  // what a JSON parser must read (UTF-8)
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

const std::vector<TextCase>& TextCases() {
  static const std::vector<TextCase> cases = {
      {"Plain", "NORVO JT605", "\"NORVO JT605\"", "NORVO JT605"},
      {"Empty", "", "\"\"", ""},
      {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
      {"LineBreaks", "one\ntwo\r\tthree", "\"one\\ntwo\\r\\tthree\"", "one\ntwo\r\tthree"},
      {"OtherControls", std::string("\x01\x1f\b\f\x7f", 5), "\"\\u0001\\u001f\\b\\f\\u007f\"",
       std::string("\x01\x1f\b\f\x7f", 5)},
      {"Nul", std::string("a\0b", 3), "\"a\\u0000b\"", std::string("a\0b", 3)},
      {"Utf8PassesThrough", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7\"",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7"},
      // A Latin-1 byte from the camera is no UTF-8: it is written as the
      // character of its value.
      {"StrayByteAsLatin1", "caf\xe9", "\"caf\\u00e9\"", "caf\xc3\xa9"},
      {"CutSequence", "\xe2\x82", "\"\\u00e2\\u0082\"", "\xc3\xa2\xc2\x82"},
      {"OverlongSlash", "\xc0\xaf", "\"\\u00c0\\u00af\"", "\xc3\x80\xc2\xaf"},
      {"Surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\"", "\xc3\xad\xc2\xa0\xc2\x80"},
      {"Slash", "/dev/ttyUSB0", "\"/dev/ttyUSB0\"", "/dev/ttyUSB0"},
  };
  return cases;
}

class JsonText : public ::testing::TestWithParam<TextCase> {};

TEST_P(JsonText, WrittenEscapedAndReadBack) {
  const TextCase& c = GetParam();
  EXPECT_EQ(JsonQuoted(c.value), c.written);
  const std::string line = JsonLine().Text("v", c.value).Line();
  EXPECT_EQ(line, "{\"v\":" + c.written + "}\n");
  JsonObject object;
  std::string why;
  ASSERT_TRUE(ParseJsonLine(line, object, why)) << why;
  EXPECT_EQ(object.TextOr("v", "missing"), c.readBack);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonText, ::testing::ValuesIn(TextCases()),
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

// The same lines through a JSON parser that is not ours.
TEST(JsonLineWriter, PythonReadsEveryLineAsWritten) {
  TempDir dir;
  const std::string path = dir.Path("lines.jsonl");
  {
    std::ofstream out(path, std::ios::binary);
    for (const TextCase& c : TextCases()) out << JsonLine().Text("v", c.value).Number("n", -42).Flag("b", true).Null("z").Line();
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

TEST(JsonLineWriter, MembersInOrderAndNumbersWhole) {
  const std::string line = JsonLine()
                               .Text("event", "progress")
                               .Number("percent", 48)
                               .Number("big", INT64_MIN)
                               .Flag("ok", false)
                               .Null("none")
                               .Line();
  EXPECT_EQ(line, "{\"event\":\"progress\",\"percent\":48,\"big\":-9223372036854775808,\"ok\":false,\"none\":null}\n");
  JsonObject object;
  std::string why;
  ASSERT_TRUE(ParseJsonLine(line, object, why)) << why;
  ASSERT_EQ(object.members.size(), 5u);
  EXPECT_EQ(object.members[1].first, "percent");
  EXPECT_EQ(object.NumberOf("percent"), 48);
  EXPECT_EQ(object.NumberOf("big"), INT64_MIN);
  EXPECT_EQ(object.FlagOf("ok"), false);
  EXPECT_EQ(object.Find("none")->kind, JsonValue::Kind::Null);
  EXPECT_EQ(object.NumberOf("event"), std::nullopt);
  EXPECT_EQ(JsonLine().Line(), "{}\n");
}

TEST(JsonLineReader, EscapesOfOtherWriters) {
  JsonObject object;
  std::string why;
  ASSERT_TRUE(ParseJsonLine(R"( { "a" : "\u00e9\ud83d\udcf7\/" , "b":true } )", object, why)) << why;
  EXPECT_EQ(object.TextOr("a"), "\xc3\xa9\xf0\x9f\x93\xb7/");
  EXPECT_EQ(object.FlagOf("b"), true);
}

struct BadCase {
  const char* name;
  std::string line;
  std::string why;  // the start of the reason
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class JsonBadLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(JsonBadLine, RefusedWithTheColumn) {
  JsonObject object;
  std::string why;
  EXPECT_FALSE(ParseJsonLine(GetParam().line, object, why));
  EXPECT_EQ(why.substr(0, GetParam().why.size()), GetParam().why) << why;
  EXPECT_TRUE(object.members.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonBadLine,
    ::testing::Values(BadCase{"Empty", "", "expected '{' at column 1, got the end of the line"},
                      BadCase{"CutInText", "{\"when\":\"2026-12-", "expected '\"' (the end of the text) at column 18"},
                      BadCase{"CutAfterComma", "{\"a\":1,", "expected '\"' (a key) at column 8"},
                      BadCase{"TwoObjects", "{\"a\":1}{\"b\":2}", "expected the end of the line at column 8, got '{'"},
                      BadCase{"Nested", "{\"a\":{\"b\":1}}", "expected a value"},
                      BadCase{"Fraction", "{\"a\":1.5}", "expected a whole number at column 7"},
                      BadCase{"TooBig", "{\"a\":9223372036854775808}", "expected a number that fits 64 bits"},
                      BadCase{"RawControl", "{\"a\":\"x\ty\"}", "expected an escaped control character at column 8"},
                      BadCase{"BadUtf8", "{\"a\":\"\xff\"}", "expected UTF-8 at column 7, got 0xff"},
                      BadCase{"LoneLowSurrogate", "{\"a\":\"\\udc00\"}", "expected a high surrogate first"},
                      BadCase{"BadEscape", "{\"a\":\"\\x\"}", "expected an escape"},
                      BadCase{"NulByte", std::string("{\"a\":1}\0", 8), "expected the end of the line at column 8"},
                      BadCase{"Garbage", "\x01\x02\x03", "expected '{' at column 1, got 0x01"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
