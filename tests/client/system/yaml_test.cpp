/*
 * Checks that the YAML encoder writes the exact text wanted and that a YAML reader gets the same
 * data back. The table compares the text of chosen inputs and then parses it; the generated trees
 * have no expected text and rely on the read-back alone. Both ways end in readBack, where yaml-cpp
 * parses the text and the nodes are turned into Json for comparison with the input.
 */
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <random>

#include "common/yaml.h"
#include "yaml_json.h"

namespace {

// Malformed text makes YAML::Load throw a YAML::Exception, which the generated test catches to
// report its seed.
Json readBack(const std::string& text) { return yamlToJson(YAML::Load(text)); }

// The name becomes the last part of the GoogleTest name, so it must be unique in the table and
// hold only letters, digits or underscores.
struct EncodeCase {
  const char* name;
  Json input;
  std::string expected;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of its
// contents.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class YamlEncodeTable : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(YamlEncodeTable, WritesExactTextThatReadsBack) {
  const auto& c = GetParam();
  const auto text = yaml().encode(c.input);
  EXPECT_EQ(text, c.expected);
  // Guards the table itself: an expected text that matches but means something else in YAML fails
  // here, such as the text "true" coming back as a boolean.
  EXPECT_EQ(readBack(text), c.input) << text;
}

// Adds the entries one by one in the order given. The expected texts follow that order
// ("mixed-port" before "allow-lan"), so Json objects have to keep it. A repeated key would keep
// its last value.
Json obj(std::initializer_list<std::pair<const char*, Json>> entries) {
  Json out = Json::object();
  for (const auto& [k, v] : entries) out[k] = v;
  return out;
}

// The number in a block header is the indentation relative to the parent. In "blockInList" the key
// k stands at column 4, so "|2+" puts the content at column 6: " a" gets 7 blanks, one of them its
// own, and "b" gets 6. Keys need quotes by context: "a:b" is plain, but a colon before a blank or
// at the end would separate key and value, and "#" after a blank would start a comment. "<<" is
// the merge key.
INSTANTIATE_TEST_SUITE_P(
    Cases, YamlEncodeTable,
    ::testing::Values(
        // The map's order, scalars plain, empty collections in flow form.
        EncodeCase{"scalars", obj({{"mixed-port", 7890}, {"allow-lan", false}, {"rules", Json::array()}}),
                   "mixed-port: 7890\nallow-lan: false\nrules: []\n"},
        EncodeCase{"nullAndEmptyMap", obj({{"global-ua", nullptr}, {"hosts", Json::object()}, {"ratio", 0.5}}),
                   "global-ua: null\nhosts: {}\nratio: 0.5\n"},
        // Texts are always double-quoted with backslash and quote escaped.
        EncodeCase{"quotedTexts", obj({{"a", "x"}, {"b", ""}, {"c", "say \"hi\" \\o/"}, {"d", "true"}}),
                   "a: \"x\"\nb: \"\"\nc: \"say \\\"hi\\\" \\\\o/\"\nd: \"true\"\n"},
        EncodeCase{"nestedMap", obj({{"dns", obj({{"enable", true}, {"listen", "0.0.0.0:1053"}})}}),
                   "dns:\n  enable: true\n  listen: \"0.0.0.0:1053\"\n"},
        EncodeCase{"listOfMaps",
                   obj({{"proxy-groups", Json::array({obj({{"name", "G"}, {"proxies", Json::array({"a", "b"})}}),
                                                      obj({{"name", "H"}})})}}),
                   "proxy-groups:\n  - name: \"G\"\n    proxies:\n      - \"a\"\n      - \"b\"\n  - name: \"H\"\n"},
        EncodeCase{"listOfListsAndEmpties",
                   obj({{"x", Json::array({Json::array({1, 2}), Json::object(), Json::array(), nullptr})}}),
                   "x:\n  - - 1\n    - 2\n  - {}\n  - []\n  - null\n"},
        // Multi-line texts: "|-" without a final break, "|" with one.
        EncodeCase{"stripBlock", obj({{"s", "one\ntwo"}}), "s: |-\n  one\n  two\n"},
        EncodeCase{"clipBlock", obj({{"s", "one\n\ntwo\n"}}), "s: |\n  one\n\n  two\n"},
        // Mended: every trailing break is kept.
        EncodeCase{"keepBlock", obj({{"s", "one\n\n\n"}}), "s: |+\n  one\n\n\n"},
        // Mended: an indentation indicator when the first line starts with a blank.
        EncodeCase{"indentIndicator", obj({{"s", "  indented\nnext"}}), "s: |2-\n    indented\n  next\n"},
        EncodeCase{"indicatorAfterEmptyLine", obj({{"s", "\n  x\n"}}), "s: |2\n\n    x\n"},
        EncodeCase{"blockInList", obj({{"l", Json::array({"a\nb", obj({{"k", " a\nb\n\n"}})})}}),
                   "l:\n  - |-\n    a\n    b\n  - k: |2+\n       a\n      b\n\n"},
        // Mended: control characters in texts are escaped, never written raw.
        EncodeCase{"controlCharacters", obj({{"c", std::string("a\rb\tc\x01\x7f") + "\xc2\x85" + "\xe2\x80\xa8"}}),
                   "c: \"a\\rb\\tc\\x01\\x7F\\x85\\u2028\"\n"},
        EncodeCase{"lineBreakWithControl", obj({{"c", "a\r\nb"}}), "c: \"a\\r\\nb\"\n"},
        EncodeCase{"onlyLineBreaks", obj({{"c", "\n\n"}}), "c: \"\\n\\n\"\n"},
        // Keys: plain unless a reader would take them for something else.
        EncodeCase{"plainKeys", obj({{"proxy-groups", 1}, {"a:b", 2}, {"a#b", 3}, {"+.lan", 4}, {"-x", 5}}),
                   "proxy-groups: 1\na:b: 2\na#b: 3\n+.lan: 4\n-x: 5\n"},
        EncodeCase{"quotedKeys",
                   obj({{"123", 1}, {"on: x", 2}, {"true", 3}, {"~", 4}, {" a", 5}, {"*x", 6}, {"- a", 7},
                        {"a:", 8}, {"a #b", 9}, {"-1.5", 10}, {"%x", 11}}),
                   "\"123\": 1\n\"on: x\": 2\n\"true\": 3\n\"~\": 4\n\" a\": 5\n\"*x\": 6\n\"- a\": 7\n"
                   "\"a:\": 8\n\"a #b\": 9\n\"-1.5\": 10\n\"%x\": 11\n"},
        // Mended: keys that a reader would also misread.
        EncodeCase{"mendedKeys",
                   obj({{"", 1}, {"NULL", 2}, {"1e3", 3}, {"0x1F", 4}, {"!tag", 5}, {"'q", 6}, {"<<", 7},
                        {"--- x", 8}, {"a\nb", 9}}),
                   "\"\": 1\n\"NULL\": 2\n\"1e3\": 3\n\"0x1F\": 4\n\"!tag\": 5\n\"'q\": 6\n\"<<\": 7\n"
                   "\"--- x\": 8\n\"a\\nb\": 9\n"},
        EncodeCase{"emptyDocument", Json::object(), "{}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The top level must be a map, though it may be empty: the table's last case gives "{}". A list,
// number, text or null throws.
TEST(YamlEncode, RefusesAnythingButAMap) {
  for (const auto& value : {Json::array(), Json(1), Json("x"), Json(nullptr)})
    EXPECT_THROW((void)yaml().encode(value), std::invalid_argument) << value.dump();
}

// Random trees of awkward texts and keys: whatever is written reads back the same.
class TreeGenerator {
 public:
  // The seed fixes the whole sequence of draws, so a seed named in a failure gives the same tree
  // again with the same standard library.
  explicit TreeGenerator(unsigned seed) : rng_(seed) {}

  Json map(int depth) {
    Json out = Json::object();
    const int n = pick(0, 4);
    // Keys may be empty or repeat; a repeated one replaces the earlier value, so the map can end
    // up with fewer than n entries. Since C++17 the right side of an assignment is evaluated
    // first, so the value is drawn before its key.
    for (int i = 0; i < n; ++i) out[text(true)] = value(depth);
    return out;
  }

 private:
  // Both ends are included, so pick(0, 1) is an even choice.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::string text(bool key) {
    // Pieces that are awkward alone or once joined: "1" and "e3" make "1e3", "0x" and "1" make
    // "0x1", and ":" before a blank looks like the end of a key.
    static const std::vector<std::string> atoms{
        "a", "b", " ", "  ", "\n", "\n\n", "\t", ":", ": ", "#", " #", "-", "- ", "?", "\"", "\\", "'", "{",
        "[", "*", "&", "!", "%", "@", "|", ">", "1", "0x", ".5", "e3", "true", "null", "~", "\r", "\x01",
        "\x7f", "\xc2\x85", "\xe2\x80\xa8", "\xef\xbb\xbf", "\xc3\xa9", "\xe4\xb8\xad", "---", "..."};
    std::string out;
    // Zero pieces give an empty text, which is a wanted case for keys and values alike.
    const int n = pick(0, key ? 4 : 6);
    for (int i = 0; i < n; ++i) out += atoms[static_cast<std::size_t>(pick(0, static_cast<int>(atoms.size()) - 1))];
    return out;
  }

  Json value(int depth) {
    // At depth 0 only the cases 0 to 5 can be drawn, all without children. Lists and maps pass on
    // depth - 1, so the recursion ends.
    switch (pick(0, depth > 0 ? 7 : 5)) {
      case 0: return pick(-100000, 100000);
      case 1: return pick(0, 1) == 1;
      case 2: return nullptr;
      // Eighths are exact in binary, for example 5 / 8.0 = 0.625, so a short decimal text can give
      // back the very same number.
      case 3: return pick(-1000, 1000) / 8.0;
      case 4:
      case 5: return text(false);
      case 6: {
        Json list = Json::array();
        const int n = pick(0, 3);
        // About half of the items are maps for certain, since a map inside a list is where the
        // indentation is hardest to get right.
        for (int i = 0; i < n; ++i) list.push_back(pick(0, 1) ? value(depth - 1) : map(depth - 1));
        return list;
      }
      default: return map(depth - 1);
    }
  }

  std::mt19937 rng_;
};

TEST(YamlEncode, GeneratedTreesReadBackUnchanged) {
  // The seeds are fixed, so each run checks the same 400 trees.
  for (unsigned seed = 1; seed <= 400; ++seed) {
    const auto tree = TreeGenerator(seed).map(3);
    const auto text = yaml().encode(tree);
    Json back;
    try {
      back = readBack(text);
    } catch (const YAML::Exception& e) {
      // Turns a parse error into a failure that shows the seed and the text; FAIL also leaves the
      // test, so the empty result is not compared.
      FAIL() << "seed " << seed << ": " << e.what() << "\n" << text;
    }
    ASSERT_EQ(back, tree.empty() ? Json::object() : tree) << "seed " << seed << "\n" << text;
  }
}

}  // namespace
