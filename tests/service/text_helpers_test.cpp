/*
 * Checks small text and file helpers whose edge cases matter when a program is launched: argument
 * quoting, port syntax, UTF-8 repair, file hashing and finding the client's path. The tests are
 * independent of one another; the file tests create their own entries under /tmp and remove them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "caller/caller_policy.h"
#include "common/utf8.h"
#include "process/child_slot.h"
#include "process/program_file.h"
#include "process/windows_command_line.h"

namespace lumvik {
namespace {

TEST(WindowsCommandLineTest, QuotesSoTheProgramGetsTheArgumentBack) {
  // Backslashes are doubled only where a quote follows. A trailing one therefore becomes two
  // before the closing quote, and a backslash plus quote becomes three backslashes plus quote,
  // while those in a plain path stay single. An empty argument needs quotes or it would vanish
  // from the command line.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"7890", "7890"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a\tb", "\"a\tb\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
      {"C:\\plain\\path.exe", "C:\\plain\\path.exe"},
      {"a\\\"b", "\"a\\\\\\\"b\""},
  };
  for (const auto& [argument, quoted] : cases) {
    EXPECT_EQ(quoteWindowsArgument(argument), quoted) << argument;
  }
}

TEST(PortArgumentTest, OnlyCanonicalDecimalPorts) {
  for (const char* good : {"1", "80", "7890", "65535"}) EXPECT_TRUE(isPortArgument(good)) << good;
  for (const char* bad : {"", "0", "65536", "99999", "123456", "01", "-1", "+1", " 1", "1 ", "1e3",
                          "0x10", "7890 --config /etc/x"}) {
    EXPECT_FALSE(isPortArgument(bad)) << bad;
  }
}

TEST(Utf8Test, ValidatesAndMends) {
  EXPECT_TRUE(isValidUtf8("plain \xC3\xA9 \xF0\x9F\x98\x80"));
  // In order: a byte that never occurs in UTF-8, an overlong form, a surrogate, a value above
  // U+10FFFF and a sequence cut short.
  for (const char* bad : {"\xff", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
  }
  EXPECT_EQ(toUtf8Lossy("a\xffz"), "a\xEF\xBF\xBDz");
}

TEST(ProgramFileTest, DigestsFromTheOpenFile) {
  // A writable array, because mkstemp replaces the X characters in place.
  char path[] = "/tmp/lumvik-digest-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "abc", 3), 3);
  ::close(fd);
  const auto file = ProgramFile::open(path);
  ASSERT_TRUE(file.has_value());
  // The file that was opened is the one that is hashed, even after its name is gone.
  ::unlink(path);
  EXPECT_EQ(file->sha256(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The name is gone by now, and failure is reported as an empty string rather than an exception.
  EXPECT_EQ(fileSha256(path), "");
  EXPECT_EQ(fileSha256("/"), "");  // a folder cannot be read
}

TEST(ProgramFileTest, OnlyRegularFilesAreOpened) {
  // A FIFO without a writer would hold the request for good, a device would be read forever.
  const std::string fifo = "/tmp/lumvik-fifo-" + std::to_string(::getpid());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ProgramFile::open(fifo).has_value());
  ::unlink(fifo.c_str());
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    EXPECT_FALSE(ProgramFile::open(device).has_value()) << device;
    EXPECT_EQ(fileSha256(device), "") << device;
  }
}

TEST(CallerPolicyTest, TheClientLiesBesideTheHelper) {
  EXPECT_EQ(clientBeside("/opt/lumvik/lumvikHelperService"), "/opt/lumvik/norvale");
  // Without a folder in the helper's path the result is the bare client name, with no separator
  // added.
  EXPECT_EQ(clientBeside("lumvikHelperService"), "norvale");
}

}  // namespace
}  // namespace lumvik
