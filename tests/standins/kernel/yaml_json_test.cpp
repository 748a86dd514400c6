/*
 * Checks the reading of YAML configs into JSON: scalar types, key order, merge keys, refused input
 * and the bound on alias expansion. Most tests give parseYaml a short text and compare the
 * resulting document or the message of the ConfigError. The last test goes through
 * loadConfigDocument, which reads a file and also demands that it holds a mapping with content.
 */
#include "yaml_json.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace lumvik {
namespace {

TEST(ParseYaml, TypesScalarsLikeTheKernel) {
  struct Case {
    const char* yaml;
    Json expected;
    const char* fault;
  };
  // Plain scalars take their type from their spelling, while quotes or a !!str tag keep them as
  // texts. The largest value, 2^64 - 1, does not fit a signed 64-bit integer, so it needs the
  // unsigned form.
  const Case cases[] = {
      {"v: 7890", 7890, "decimal integer"},
      {"v: -12", -12, "negative integer"},
      {"v: 0x1F", 31, "hexadecimal integer"},
      {"v: 0o17", 15, "octal integer"},
      {"v: 1.5", 1.5, "float"},
      {"v: 1e3", 1000.0, "float with exponent"},
      {"v: true", true, "boolean"},
      {"v: False", false, "capitalised boolean"},
      {"v: yes", "yes", "YAML 1.1 boolean words stay texts"},
      {"v: ~", nullptr, "tilde null"},
      {"v: null", nullptr, "null word"},
      {"v:", nullptr, "empty value"},
      {"v: '123'", "123", "single-quoted number stays a text"},
      {"v: \"true\"", "true", "double-quoted boolean stays a text"},
      {"v: !!str 12", "12", "explicit text tag"},
      {"v: .inf", ".inf", "infinity has no JSON form"},
      {"v: 18446744073709551615", 18446744073709551615ULL, "unsigned 64-bit integer"},
      {"v: |\n  a\n  b\n", "a\nb\n", "literal block keeps its line breaks"},
      {"v: hello world", "hello world", "plain text"},
      {"v: 香港 01", "香港 01", "UTF-8 text"},
  };
  for (const auto& c : cases) {
    const Json document = parseYaml(c.yaml);
    EXPECT_EQ(document.at("v"), c.expected) << c.fault;
  }
}

TEST(ParseYaml, KeepsKeyOrder) {
  // The keys are not in alphabetical order, so a JSON type that sorts its keys would fail here.
  const Json document = parseYaml("zeta: 1\nalpha: 2\nmid: 3\n");
  std::vector<std::string> keys;
  for (const auto& [key, value] : document.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
}

TEST(ParseYaml, AppliesMergeKeysWithExplicitKeysWinning) {
  const Json document = parseYaml(
      "base: &base {type: ss, port: 1, udp: true}\n"
      "other: &other {cipher: x, port: 3}\n"
      "one:\n  <<: *base\n  port: 2\n"
      "two:\n  <<: [*other, *base]\n");
  EXPECT_EQ(document["one"]["type"], "ss");
  // The explicit port 2 replaces the merged port 1, although the merge key comes first in the
  // text.
  EXPECT_EQ(document["one"]["port"], 2);
  // The merge key is used up by the merge and must not appear as a member of the result.
  EXPECT_EQ(document["one"].count("<<"), 0u);
  EXPECT_EQ(document["two"]["port"], 3) << "the first merge source wins over later ones";
  // udp is set in base alone, so later sources still fill in what the first one lacks.
  EXPECT_EQ(document["two"]["udp"], true);
}

TEST(ParseYaml, RejectsWhatTheKernelRejects) {
  struct Case {
    std::string yaml;
    const char* message;
    const char* fault;
  };
  const Case cases[] = {
      {"a: 1\na: 2\n", "already defined", "a repeated key silently overwriting the first"},
      {"a: [1, 2\nb: 3\n", "line", "a syntax error without its line"},
      {"a: !!int abc\n", "cannot read", "a wrong explicit tag accepted"},
      {"a:\n  <<: 5\n", "map merge", "a merge of a scalar accepted"},
      {"a: *nowhere\n", "anchor", "an alias of no anchor read as empty"},
      {"a: " + std::string(5000, '['), "too deep", "nesting deep enough to overflow the stack"},
      {"a: 1\nb: [2\n---\nc: 3\n", "line", "a fault at the end of the first document ignored"},
  };
  for (const auto& c : cases) {
    // Both halves count: the text must be refused, and the message must contain the given part, so
    // the user learns what is wrong. An exception of another type is not caught here and fails the
    // test.
    try {
      (void)parseYaml(c.yaml);
      ADD_FAILURE() << c.fault;
    } catch (const ConfigError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.fault << ": " << error.what();
    }
  }
}

TEST(ParseYaml, BoundsAliasExpansion) {
  // Each level names the previous one ten times: 10^4 leaves from a few lines.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  // Each pass adds one level. For 'b' the line is "b: &b [*a, *a, ...]" with ten aliases, so b
  // stands for 100 leaves, c for 1,000 and d for 10,000.
  for (char level = 'b'; level <= 'd'; ++level) {
    const std::string previous = std::string("*") + static_cast<char>(level - 1);
    bomb += std::string(1, level) + ": &" + level + " [";
    for (int i = 0; i < 10; ++i) bomb += (i ? ", " : "") + previous;
    bomb += "]\n";
  }
  // The same text is read under two limits. 20,000 leaves room for the expansion, while 5,000 is
  // less than the leaves of d alone.
  EXPECT_NO_THROW((void)parseYaml(bomb, 20'000));
  try {
    (void)parseYaml(bomb, 5'000);
    ADD_FAILURE() << "an alias bomb expanded without bound";
  } catch (const ConfigError& error) {
    EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos) << error.what();
  }

  // A long document written out in full (a subscription with many proxies)
  // stands for no more than its text: the bound is on what aliases add.
  std::string written = "proxies:\n";
  // Each proxy is a mapping with two values, so 2,000 of them hold 6,000 nodes even without the
  // keys and the outer levels. That is above the limit of 5,000, yet the text must pass because no
  // alias adds to it.
  for (int i = 0; i < 2'000; ++i) written += "  - {name: p" + std::to_string(i) + ", port: 1}\n";
  std::size_t read = 0;
  EXPECT_NO_THROW(read = parseYaml(written, 5'000)["proxies"].size())
      << "a long document without aliases refused as an alias bomb";
  EXPECT_EQ(read, 2'000u);
}

TEST(LoadConfigDocument, NeedsANonEmptyMapping) {
  testing::TempDir dir;
  const auto file = dir.path() / "profile.yaml";
  // An empty file, a lone scalar and a list can be read as YAML but are not configs, so each must
  // be refused.
  for (const char* content : {"", "just text", "- a\n- b\n"}) {
    testing::writeFile(file, content);
    EXPECT_THROW((void)loadConfigDocument(file), ConfigError) << "content: " << content;
  }
  EXPECT_THROW((void)loadConfigDocument(dir.path() / "missing.yaml"), ConfigError);
  EXPECT_THROW((void)loadConfigDocument(dir.path()), ConfigError) << "a directory read as a file";
  // The same path now holds a valid mapping, which shows that the refusals above came from the
  // content and not from the location.
  testing::writeFile(file, "mode: rule\n");
  EXPECT_EQ(loadConfigDocument(file)["mode"], "rule");
}

}  // namespace
}  // namespace lumvik
