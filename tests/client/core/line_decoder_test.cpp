#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json_line_parser.h"
#include "core/line_decoder.h"

namespace {

// What a decoder gives for `chunks` fed one after another: lines as they are,
// dropped ones as "!utf8" or "!long".
// With `pieceBytes`, lines longer than that come in pieces and are completed
// as the reader of a long line does.
std::vector<std::string> decode(const std::vector<std::string>& chunks, std::size_t maxLine = 64,
                                std::size_t pieceBytes = static_cast<std::size_t>(-1)) {
  LineDecoder decoder(maxLine, pieceBytes);
  std::vector<std::string> out;
  for (const auto& chunk : chunks) {
    for (auto& item : decoder.feed(chunk)) {
      if (!item.pieces.empty()) {
        item = LineDecoder::completeLine(std::move(item.pieces));
        if (!item.dropped && item.text.empty()) continue;
      }
      if (!item.dropped) out.push_back(item.text);
      else out.push_back(item.error == LineDecoder::Error::tooLong ? "!long" : "!utf8");
    }
  }
  return out;
}

// The same stream, a byte at a time.
std::vector<std::string> byteByByte(const std::vector<std::string>& chunks) {
  std::vector<std::string> bytes;
  for (const auto& chunk : chunks)
    for (const char c : chunk) bytes.emplace_back(1, c);
  return bytes;
}

using Lines = std::vector<std::string>;

TEST(LineDecoder, SplitsTrimsAndSkipsBlankLines) {
  struct Case {
    const char* what;  // the fault the case would catch
    std::vector<std::string> chunks;
    Lines expected;
  };
  const Case cases[] = {
      {"line feed ends a line", {"a\nb\n"}, {"a", "b"}},
      {"carriage return and line feed count once", {"a\r\nb\r\n"}, {"a", "b"}},
      {"a lone carriage return ends a line", {"a\rb\r"}, {"a", "b"}},
      {"a line without its end waits", {"a\nb"}, {"a"}},
      {"\\r\\n split across chunks counts once", {"a\r", "\nb\n"}, {"a", "b"}},
      {"a line split across chunks is joined", {"{\"x\"", ":1}\n"}, {"{\"x\":1}"}},
      {"blanks around are trimmed", {"  a b \t\n"}, {"a b"}},
      {"Unicode blanks are trimmed", {"\xC2\xA0" "a" "\xE3\x80\x80\xEF\xBB\xBF\n"}, {"a"}},
      {"blank lines are skipped", {"\n\r\n  \n\ta\n"}, {"a"}},
      {"two empty lines in \\r\\r", {"a\r\rb\n"}, {"a", "b"}},
      {"non-ASCII text is kept", {"\xC3\xA9t\xC3\xA9\n"}, {"\xC3\xA9t\xC3\xA9"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.chunks), c.expected) << c.what;
    // Held in pieces of two bytes: blanks and sequences span the pieces.
    EXPECT_EQ(decode(byteByByte(c.chunks), 64, 2), c.expected) << c.what << ", in pieces";
  }
}

TEST(LineDecoder, DropsBadLinesAndGoesOn) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    Lines expected;
  };
  const std::string longLine(100, 'x');
  const Case cases[] = {
      {"invalid byte", {"a\xFF" "b\nok\n"}, {"!utf8", "ok"}},
      {"overlong encoding", {"\xC0\xAF\nok\n"}, {"!utf8", "ok"}},
      {"encoded surrogate", {"\xED\xA0\x80\nok\n"}, {"!utf8", "ok"}},
      {"truncated sequence at the line end", {"\xE2\x82\nok\n"}, {"!utf8", "ok"}},
      {"above U+10FFFF", {"\xF4\x90\x80\x80\nok\n"}, {"!utf8", "ok"}},
      {"a sequence split across chunks is fine", {"\xE2\x82", "\xAC\n"}, {"\xE2\x82\xAC"}},
      {"a line over the cap is dropped", {longLine + "\nok\n"}, {"!long", "ok"}},
      {"the cap holds across chunks", {std::string(40, 'x'), std::string(40, 'x'), "x\nok\n"}, {"!long", "ok"}},
      {"a line of exactly the cap is kept", {std::string(64, 'y') + "\n"}, {std::string(64, 'y')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.chunks), c.expected) << c.what;
    EXPECT_EQ(decode(byteByByte(c.chunks), 64, 2), c.expected) << c.what << ", in pieces";
  }
}

TEST(LineDecoder, TheStreamEndEndsTheLastLine) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines expected;  // what `finish` gives
  };
  const Case cases[] = {
      {"a last line without its line feed", "a\n {\"b\":1} ", {"{\"b\":1}"}},
      {"nothing after the last line feed", "a\n", {}},
      {"an unfinished sequence is not valid UTF-8", "a\n\xE2\x82", {"!utf8"}},
      {"a last line over the cap stays dropped", std::string(100, 'x'), {}},
  };
  for (const auto& c : cases) {
    LineDecoder decoder(64);
    (void)decoder.feed(c.bytes);
    Lines out;
    for (auto& item : decoder.finish()) out.push_back(item.dropped ? "!utf8" : item.text);
    EXPECT_EQ(out, c.expected) << c.what;
    EXPECT_EQ(decoder.bufferedBytes(), 0u) << c.what;
  }
}

TEST(LineDecoder, ReleasesTheBufferOfAnOverlongLine) {
  LineDecoder decoder(1024);
  (void)decoder.feed(std::string(1000, 'x'));
  EXPECT_EQ(decoder.bufferedBytes(), 1000u);
  const auto items = decoder.feed(std::string(100, 'x'));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].dropped);
  // Nothing of the dropped line is kept while the rest of it streams in.
  (void)decoder.feed(std::string(5000, 'x'));
  EXPECT_EQ(decoder.bufferedBytes(), 0u);
}

TEST(LineDecoder, ALongLineIsHeldInPiecesAndNeverMovedWhole) {
  // A line read in 1,000-byte reads with pieces of 4,096: no buffer on the
  // reading side grows past a piece and a read, whatever the line's length.
  LineDecoder decoder(std::size_t{1} << 20, 4096);
  const std::string read(1000, 'x');
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(decoder.feed(read).empty());
  }
  EXPECT_EQ(decoder.bufferedBytes(), 200'000u);
  auto items = decoder.feed(" \n");
  ASSERT_EQ(items.size(), 1u);
  ASSERT_FALSE(items[0].dropped);
  EXPECT_TRUE(items[0].text.empty());
  ASSERT_GT(items[0].pieces.size(), 40u);
  for (const auto& piece : items[0].pieces) EXPECT_LE(piece.size(), 4096u + read.size());
  EXPECT_EQ(decoder.bufferedBytes(), 0u);
  const auto line = LineDecoder::completeLine(std::move(items[0].pieces));
  EXPECT_FALSE(line.dropped);
  EXPECT_EQ(line.text, std::string(200'000, 'x'));
}

TEST(JsonLineParser, EqualsTheOrderedParser) {
  const char* cases[] = {
      R"({"method":"getProxies","data":{"b":1,"a":[1,2,{"z":null}]},"id":"x#1","code":0})",
      R"({"a":1,"b":2,"a":3})",  // a repeated key keeps its first place and last value
      R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k3":"again"})",
      R"([[],{},[{}],"\u00e9\ud83d\ude00",-0.5,1e300,18446744073709551615,-9223372036854775808])",
      R"("text")",
      R"(  {"nested":{"deep":{"deeper":[true,false,null]}}}  )",
  };
  for (const char* text : cases) EXPECT_EQ(parseJsonLine(text), Json::parse(text)) << text;
}

TEST(JsonLineParser, RefusesBadInputAndDeepNesting) {
  const char* bad[] = {"", "{", "{\"a\":}", "[1,]", "{} x", "1e999", "\"\\ud800\""};
  for (const char* text : bad) EXPECT_THROW(parseJsonLine(text), JsonReadError) << text;

  // The error names the place, never the text read there.
  try {
    (void)parseJsonLine(R"({"password":"s3cret)");
    ADD_FAILURE() << "an unterminated text is refused";
  } catch (const JsonReadError& e) {
    EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
  }

  const std::string deep = std::string(600, '[') + std::string(600, ']');
  EXPECT_THROW(parseJsonLine(deep), JsonReadError);
  const std::string allowed = std::string(100, '[') + std::string(100, ']');
  EXPECT_NO_THROW(parseJsonLine(allowed));
}

}  // namespace
