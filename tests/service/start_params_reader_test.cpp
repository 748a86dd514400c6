/*
 * Feeds request bodies to readStartParams and checks either the decoded path and arg or the exact
 * error text. The reader returns a variant holding StartParams or a message, and the table drives
 * one test body through both outcomes. Messages are compared in full, including line and column,
 * so a change in how far the reader has advanced when it gives up fails a case even if the wording
 * stays the same.
 */
#include <gtest/gtest.h>

#include "hub/start_params_reader.h"

namespace lumvik {
namespace {

// One row of the table. A success row leaves error empty; a failure row leaves path and arg empty,
// and these are then not compared. Because empty strings are also valid values, error alone
// decides which outcome is expected.
struct ReaderCase {
  const char* fault;  // what a wrong reader would get wrong
  std::string body;
  std::string path;   // expected on success
  std::string arg;
  std::string error;  // expected message; empty means success
};

// Carries no state of its own; it exists to bind the parameter type to the test and the table.
class StartParamsReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(StartParamsReaderTest, ReadsOrExplains) {
  const auto& c = GetParam();
  const auto result = readStartParams(c.body);
  if (c.error.empty()) {
    // The streamed message is evaluated only when the assertion fails, so std::get for the string
    // does not throw on a good result.
    ASSERT_TRUE(std::holds_alternative<StartParams>(result)) << std::get<std::string>(result);
    EXPECT_EQ(std::get<StartParams>(result).path, c.path);
    EXPECT_EQ(std::get<StartParams>(result).arg, c.arg);
  } else {
    // Stops the test on an unexpected success, before std::get would throw for the wrong
    // alternative.
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartParamsReaderTest,
    testing::Values(
        ReaderCase{"object form", R"({"path":"C:\\k.exe","arg":"7890"})", "C:\\k.exe", "7890", ""},
        ReaderCase{"member order", R"({"arg":"1","path":"p"})", "p", "1", ""},
        ReaderCase{"unknown members skipped, nested", R"({"path":"p","x":[1,{"y":[null,true,-2.5e3]}],"arg":"1"})", "p", "1", ""},
        ReaderCase{"array form", R"(["p","1"])", "p", "1", ""},
        ReaderCase{"surrounding whitespace", " \t\r\n[\"p\" , \"1\"]\n ", "p", "1", ""},
        ReaderCase{"empty strings are values", R"({"path":"","arg":""})", "", "", ""},
        ReaderCase{"escapes decoded", R"({"path":"a\"b\\c\/d\u00e9\ud83d\ude00","arg":"\t"})", "a\"b\\c/d\xC3\xA9\xF0\x9F\x98\x80", "\t", ""},
        ReaderCase{"empty body", "", "", "", "EOF while parsing a value at line 1 column 0"},
        ReaderCase{"blank body", "  \n", "", "", "EOF while parsing a value at line 2 column 0"},
        ReaderCase{"missing arg", R"({"path":"x"})", "", "", "missing field `arg` at line 1 column 12"},
        ReaderCase{"missing path first", R"({})", "", "", "missing field `path` at line 1 column 2"},
        ReaderCase{"line counting", "{\n  \"path\": \"a\"\n}", "", "", "missing field `arg` at line 3 column 1"},
        ReaderCase{"duplicate", R"({"path":"a","path":"b","arg":"1"})", "", "", "duplicate field `path` at line 1 column 18"},
        ReaderCase{"integer for string", R"({"path":"a","arg":5})", "", "", "invalid type: integer `5`, expected a string at line 1 column 19"},
        ReaderCase{"negative integer", R"({"path":"a","arg":-3})", "", "", "invalid type: integer `-3`, expected a string at line 1 column 20"},
        ReaderCase{"float", R"({"path":"a","arg":1.5})", "", "", "invalid type: floating point `1.5`, expected a string at line 1 column 21"},
        ReaderCase{"null is no string", R"({"path":"a","arg":null})", "", "", "invalid type: null, expected a string at line 1 column 22"},
        ReaderCase{"boolean", R"({"path":"a","arg":true})", "", "", "invalid type: boolean `true`, expected a string at line 1 column 22"},
        ReaderCase{"sequence, not read", R"({"path":"a","arg":["1"]})", "", "", "invalid type: sequence, expected a string at line 1 column 18"},
        ReaderCase{"string for record", R"("abc")", "", "", "invalid type: string \"abc\", expected struct StartParams at line 1 column 5"},
        ReaderCase{"number for record", "5", "", "", "invalid type: integer `5`, expected struct StartParams at line 1 column 1"},
        ReaderCase{"null for record", "null", "", "", "invalid type: null, expected struct StartParams at line 1 column 4"},
        ReaderCase{"one element", R"(["a"])", "", "", "invalid length 1, expected struct StartParams with 2 elements at line 1 column 5"},
        ReaderCase{"no element", "[]", "", "", "invalid length 0, expected struct StartParams with 2 elements at line 1 column 2"},
        ReaderCase{"third element", R"(["a","1","c"])", "", "", "trailing characters at line 1 column 10"},
        ReaderCase{"after the value", R"({"path":"a","arg":"1"} x)", "", "", "trailing characters at line 1 column 24"},
        ReaderCase{"missing comma", R"({"path":"a" "arg":"1"})", "", "", "expected `,` or `}` at line 1 column 13"},
        ReaderCase{"trailing comma", R"({"path":"a",})", "", "", "trailing comma at line 1 column 13"},
        ReaderCase{"missing colon", R"({"path" "a"})", "", "", "expected `:` at line 1 column 9"},
        ReaderCase{"unterminated object", R"({"path":"a","arg":"1")", "", "", "EOF while parsing an object at line 1 column 21"},
        ReaderCase{"control character", "{\"path\":\"a\x01\"}", "", "", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
        ReaderCase{"not UTF-8", "{\"path\":\"\xff\",\"arg\":\"1\"}", "", "", "invalid unicode code point at line 1 column 11"},
        ReaderCase{"bad literal in skipped value", R"({"x":tru})", "", "", "expected ident at line 1 column 9"},
        ReaderCase{"key must be a string", R"({path:"a"})", "", "", "key must be a string at line 1 column 2"},
        ReaderCase{"unterminated string", R"({"path":"a)", "", "", "EOF while parsing a string at line 1 column 10"}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace lumvik
