/*
 * Checks how a byte stream from a pipe becomes log entries, and how the ring limits and joins
 * them. A helper pushes bytes through a real pipe into pumpStderr and returns the ring's snapshot,
 * so the tests see entries as they are stored.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "process/stderr_pump.h"

namespace lumvik {
namespace {

// Runs the pump over a pipe that holds `bytes` and then ends.
std::vector<std::string> pumped(const std::string& bytes, std::shared_ptr<LogRing> log = nullptr) {
  if (!log) log = std::make_shared<LogRing>();
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  // Writing happens on its own thread because a pipe holds a limited amount; on one thread, a
  // large input could block before the pump starts reading.
  std::thread writer([&] {
    size_t at = 0;
    // Offsets 0, 1, 3 and 7 give writes of 1, 2, 4 and 8 bytes, and no write exceeds 7000.
    while (at < bytes.size()) {
      // Uneven writes so lines cross read boundaries.
      const size_t n = std::min<size_t>(bytes.size() - at, 1 + at % 7000);
      at += static_cast<size_t>(::write(fds[1], bytes.data() + at, n));
    }
    ::close(fds[1]);
  });
  // Returns once the writer has closed its end; without that close the pump would wait for more
  // input and the join would not be reached.
  pumpStderr(PipeReadEnd(fds[0]), log);
  writer.join();
  return log->snapshot();
}

TEST(StderrPumpTest, SplitsLinesAsTheyAreLogged) {
  struct Case {
    const char* fault;
    std::string bytes;
    std::vector<std::string> entries;
  };
  const std::string longLine(20000, 'x');
  const Case cases[] = {
      {"line ends", "a\r\nb\n", {"a\n", "b\n"}},
      {"only one carriage return goes", "c\r\r\n", {"c\r\n"}},
      {"last line without a line feed", "first\ntail", {"first\n", "tail\n"}},
      {"empty lines are lines", "\n\n", {"\n", "\n"}},
      {"long lines are whole", longLine + "\n", {longLine + "\n"}},
      {"ill-formed UTF-8 is mended, reading goes on", "x\xffy\nafter\n", {"x\xEF\xBF\xBDy\n", "after\n"}},
      {"UTF-8 kept", "\xE6\x97\xA5\xE6\x9C\xAC\n", {"\xE6\x97\xA5\xE6\x9C\xAC\n"}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pumped(c.bytes), c.entries) << c.fault;
  }
}

TEST(StderrPumpTest, TheRingKeepsTheNewestHundred) {
  std::string bytes;
  // One line more than the ring holds, so exactly the first is pushed out.
  for (int i = 1; i <= 101; ++i) bytes += "line " + std::to_string(i) + "\n";
  const auto log = std::make_shared<LogRing>();
  const auto entries = pumped(bytes, log);
  ASSERT_EQ(entries.size(), LogRing::kLogCapacity);
  EXPECT_EQ(entries.front(), "line 2\n");
  EXPECT_EQ(entries.back(), "line 101\n");
  const std::string joined = log->joined();
  EXPECT_TRUE(joined.starts_with("line 2\n\nline 3\n\n"));
  EXPECT_TRUE(joined.ends_with("line 100\n\nline 101\n"));
}

TEST(LogRingTest, JoinsEntriesWithOneLineFeed) {
  LogRing log;
  EXPECT_EQ(log.joined(), "");
  log.logMessage("first");
  log.logMessage("second");
  // An entry ends in its own line feed and joining adds one between entries, which shows as a
  // blank line.
  EXPECT_EQ(log.joined(), "first\n\nsecond\n");
}

}  // namespace
}  // namespace lumvik
