#include "protocol.h"

#include <gtest/gtest.h>

namespace lumvik {
namespace {

TEST(LineSplitter, SplitsAtEveryLineBreakAndTrims) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    const char* fault;
  };
  const Case cases[] = {
      {{"a\nb\n"}, {"a", "b"}, "line feed"},
      {{"a\r\nb\r\n"}, {"a", "b"}, "CR LF read as two breaks with a blank line between"},
      {{"a\rb\r"}, {"a", "b"}, "lone carriage return"},
      {{"  a \t\n"}, {"a"}, "blanks around a line kept"},
      {{"\n\n  \n"}, {}, "blank lines passed on"},
      {{"{\"x\"", ":1}\n"}, {"{\"x\":1}"}, "a line cut across two reads"},
      {{"a\r", "\nb\n"}, {"a", "b"}, "CR LF cut between reads"},
      {{"tail"}, {}, "an unfinished line passed on early"},
  };
  for (const auto& c : cases) {
    // Each case gets its own splitter, because an unfinished line stays inside it between calls to
    // feed. The chunks "a\r" and "\nb\n" must give "a" and "b", so the splitter also has to carry
    // the state of a CR LF pair across the cut.
    LineSplitter splitter;
    std::vector<std::string> lines;
    for (const auto& chunk : c.chunks) {
      for (auto& line : splitter.feed(chunk)) lines.push_back(std::move(line));
    }
    EXPECT_EQ(lines, c.lines) << c.fault;
  }
}

TEST(LineSplitter, DropsAnOverLongLineAndReadsTheNext) {
  // With a limit of 8, the 16 characters before the first line feed are too long. The line must be
  // dropped whole and counted, and reading must resume after its break, so "ok" arrives and no
  // tail such as "89abcdef" does.
  LineSplitter splitter(8);
  auto lines = splitter.feed("0123456789abcdef\nok\n");
  EXPECT_EQ(lines, std::vector<std::string>{"ok"});
  EXPECT_EQ(splitter.droppedLines(), 1u);
}

TEST(ParseRequest, ReadsRequestsAndRejectsWhatCannotBeAnswered) {
  struct Case {
    std::string line;
    bool readable;
    const char* fault;
  };
  const Case cases[] = {
      {R"({"method":"getIsInit","data":null,"id":"getIsInit#1"})", true, "a plain request"},
      {R"({"method":"getIsInit","id":"getIsInit#1"})", true, "missing data must read as null"},
      {R"({"method":"getIsInit","data":null})", false, "no id: a reply would look like an event"},
      {R"({"method":"getIsInit","data":null,"id":""})", false, "empty id: a reply would look like an event"},
      {R"({"method":"getIsInit","data":null,"id":7})", false, "id that is not a text"},
      {R"({"method":"fly","data":null,"id":"fly#1"})", false, "method outside the table"},
      {R"({"data":null,"id":"x#1"})", false, "no method"},
      {R"(["getIsInit"])", false, "not an object"},
      {R"({"method":"getIsInit",)", false, "broken JSON"},
      {"{\"method\":\"message\",\"data\":\"\xff\",\"id\":\"m#1\"}", false, "invalid UTF-8"},
  };
  for (const auto& c : cases) {
    const ParsedRequest parsed = parseRequest(c.line);
    EXPECT_EQ(parsed.request.has_value(), c.readable) << c.fault;
    if (!c.readable) {
      // A refused line must come with a reason, so a caller has something to report.
      EXPECT_FALSE(parsed.error.empty()) << c.fault;
    }
  }
  const auto request = parseRequest(R"({"method":"changeProxy","id":"changeProxy#2"})").request;
  // ASSERT stops the test here, since the lines below dereference the optional.
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "changeProxy");
  EXPECT_EQ(request->id, "changeProxy#2");
  EXPECT_TRUE(request->data.is_null());
}

TEST(ResultLines, AreByteExact) {
  EXPECT_EQ(resultLine("getIsInit", true, "getIsInit#1"), "{\"method\":\"getIsInit\",\"data\":true,\"id\":\"getIsInit#1\",\"code\":0}\n");
  // The code is 0 unless given. An error puts its text in data and keeps the request's id, so the
  // client can match it to the call.
  EXPECT_EQ(resultLine("getConfig", "bad", "getConfig#x", kCodeError),
            "{\"method\":\"getConfig\",\"data\":\"bad\",\"id\":\"getConfig#x\",\"code\":-1}\n");
  // An event has an empty id, which is what tells it from a reply and why parseRequest refuses
  // requests with an empty one.
  EXPECT_EQ(eventLine("loaded", "provider"),
            "{\"method\":\"message\",\"data\":{\"type\":\"loaded\",\"data\":\"provider\"},\"id\":\"\",\"code\":0}\n");
  // Non-ASCII text travels as UTF-8, not as escapes; invalid bytes never throw.
  EXPECT_EQ(resultLine("message", "香港", "m#1"), "{\"method\":\"message\",\"data\":\"香港\",\"id\":\"m#1\",\"code\":0}\n");
  EXPECT_NO_THROW((void)resultLine("message", std::string("\xff"), "m#1"));
}

TEST(RecordArgument, TakesJsonTextOrAnObject) {
  EXPECT_EQ(recordArgument(R"({"group-name":"A","proxy-name":""})")->at("group-name"), "A");
  // Records travel as JSON text; a nested object would hide a client that forgot to encode.
  EXPECT_FALSE(recordArgument(Json{{"a", 1}}));
  // Broken JSON, an array and null must all give an empty result, not an exception.
  EXPECT_FALSE(recordArgument("not json"));
  EXPECT_FALSE(recordArgument("[1,2]"));
  EXPECT_FALSE(recordArgument(nullptr));
}

}  // namespace
}  // namespace lumvik
