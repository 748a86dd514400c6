/*
 * Holds a fast JSON writer and reader to the results of nlohmann's general ones. The writer must
 * give the same bytes, even for control characters, long texts and invalid UTF-8. The reader must
 * either give the same value with the same key order or return nothing, which leaves the text to
 * the general parser. The write test also reads its own output back, so the two halves are checked
 * together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/preferences_json.h"

namespace {

std::string nlohmannDump(const Json& json) {
  std::string out;
  // The replace handler turns bytes that are not UTF-8 into U+FFFD. The library's default strict
  // handler would throw on the malformed texts.
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                            Json::error_handler_t::replace);
  writer.dump(json, false, false, 0);
  return out;
}

std::vector<std::string> trickyTexts() {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  std::string huge;
  // Each round adds 32 bytes, so the text reaches 1,280,000 bytes, with quotes, a backslash, a tab
  // and a two-byte character recurring throughout.
  for (int i = 0; i < 40000; ++i) huge += "rule: \"DOMAIN,a.example\\b\" \xC3\xA9\t\x7F/";
  return {
      "",
      "plain text",
      "\"quoted\" back\\slash /slash",
      controls,
      std::string("nul\0inside", 10),
      "\x7F",
      "\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
      // Not UTF-8: cut short, overlong, a surrogate, past U+10FFFF, stray bytes.
      "\xC3",
      "ab\xE2\x82",
      "\xC0\x80",
      "\xE0\x80\xAF",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "a\xFF" "b\x80" "c",
      "\xF0\x9F\x98",
      huge,
      huge + "\xC3",
  };
}

// The fast writer and reader agree byte for byte and value for value with nlohmann.
TEST(StoreJson, WritesAndReadsStringsExactlyAsNlohmann) {
  for (const auto& text : trickyTexts()) {
    const std::string label = text.substr(0, 24);
    const Json store = {{"config", text}, {text, "key"}, {"n", 1}, {"nested", {{"k", text}}}};
    const std::string expected = nlohmannDump(store);
    EXPECT_EQ(storejson::dumpCompact(store), expected) << label;
    std::string alone;
    storejson::appendString(alone, text);
    EXPECT_EQ(alone, nlohmannDump(Json(text))) << label;

    // What was written reads back as nlohmann reads it.
    const Json strings = {{"config", text}, {"token", "t"}};
    const std::string written = storejson::dumpCompact(strings);
    const auto read = storejson::parseStringObject(written);
    ASSERT_TRUE(read) << label;
    EXPECT_EQ(*read, jsonio::parse(written)) << label;
  }
}

TEST(StoreJson, ReadsOnlyWhatNlohmannReadsTheSame) {
  struct Case {
    std::string text;
    bool fast;  // read by the fast reader; otherwise left to the general one
  };
  // A refusal does not mean that the text is wrong: {"a":1} and a repeated key are accepted by the
  // general parser, but are outside what the fast reader takes on.
  const Case cases[] = {
      {"{}", true},
      {" \t\r\n{ }\n", true},
      {R"({"a":"x","b":""})", true},
      {R"( { "a" : "x" , "b" : "y" } )", true},
      {R"({"a":"\u00e9\u00E9\ud83d\ude00\u0000\/\b\f\n\r\t\"\\"})", true},
      {R"({"\u0041\n":"key escapes"})", true},
      {"{\"a\":\"\xE4\xB8\xAD\"}", true},
      // Left to the general reader: other values, repeated keys, malformed text.
      {R"({"a":1})", false},
      {R"({"a":{"b":"c"}})", false},
      {R"({"a":"x","a":"y"})", false},
      {R"(["a"])", false},
      {"\xEF\xBB\xBF{}", false},
      {"", false},
      {"{", false},
      {R"({"a":"x",})", false},
      {R"({"a":"x"} x)", false},
      {R"({"a" "x"})", false},
      {R"({"a":"x)", false},
      {R"({"a":"\x"})", false},
      {R"({"a":"\u12"})", false},
      {R"({"a":"\u12G4"})", false},
      {R"({"a":"\ud83d"})", false},
      {R"({"a":"\ud83d\u0041"})", false},
      {R"({"a":"\ude00"})", false},
      {"{\"a\":\"tab\there\"}", false},
      {"{\"a\":\"\xC3\"}", false},
      {"{\"a\":\"\xED\xA0\x80\"}", false},
  };
  for (const auto& c : cases) {
    const auto fast = storejson::parseStringObject(c.text);
    EXPECT_EQ(fast.has_value(), c.fast) << c.text;
    if (!fast) continue;
    // The fast reader may refuse more than the general one, but whatever it accepts must have the
    // same value.
    EXPECT_EQ(*fast, jsonio::parse(c.text)) << c.text;
    // Key order is kept.
    EXPECT_EQ(fast->dump(), jsonio::parse(c.text).dump()) << c.text;
  }
}

}  // namespace
