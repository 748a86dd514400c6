/*
 * Pins the text that installs the helper service, and the refusal of inputs that cannot be placed
 * in it. helperInstallArguments takes the reinstall flag, the helper's path and the system
 * directory and gives an optional text: a value is compared character for character, an empty
 * optional means refused. The separator rule is then checked on the auto-launch value, the
 * protocol command and windowsPath as well. The tests compare strings and start no service.
 */
#include <gtest/gtest.h>

#include "common/auto_launch.h"
#include "common/protocol.h"
#include "platform/service_commands.h"

namespace {

const QString kSys = QStringLiteral("C:\\Windows\\System32");

TEST(ServiceCommands, InstallTextsAreExact) {
  struct Case {
    const char* name;
    bool reinstall;
    const char* helper;
    const char* expected;
  };
  // In cmd, "&" goes on whatever the exit code and "&&" only after success. A failed taskkill or
  // delete therefore does not stop the create, while the start is reached only when the create
  // succeeded.
  const Case cases[] = {
      {"not installed: create and start", false, "C:\\Norvale\\lumvikHelperService.exe",
       "/c C:\\Windows\\System32\\sc.exe create lumvikHelperService binPath= \"\\\"C:\\Norvale\\lumvikHelperService.exe\\\"\" "
       "start= auto && C:\\Windows\\System32\\sc.exe start lumvikHelperService"},
      // An installed service is killed and deleted first; the image path is stored quoted, so a path
      // with blanks names one program.
      {"installed: kill, delete, create, start", true, "C:\\Program Files\\Norvale\\lumvikHelperService.exe",
       "/c C:\\Windows\\System32\\taskkill.exe /F /IM lumvikHelperService.exe & C:\\Windows\\System32\\sc.exe delete "
       "lumvikHelperService & C:\\Windows\\System32\\sc.exe create lumvikHelperService binPath= \"\\\"C:\\Program "
       "Files\\Norvale\\lumvikHelperService.exe\\\"\" start= auto && C:\\Windows\\System32\\sc.exe start lumvikHelperService"},
  };
  for (const auto& c : cases) {
    const auto text = helperInstallArguments(c.reinstall, QString::fromUtf8(c.helper), kSys);
    // Must stop here on a refusal: the next line dereferences the optional.
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(*text, QString::fromUtf8(c.expected)) << c.name;
  }
}

TEST(ServiceCommands, RefusesPathsTheShellWouldInterpret) {
  for (const auto* bad : {"C:\\a\"b\\h.exe", "C:\\%PATH%\\h.exe", "C:\\a^b\\h.exe", "C:\\a&b\\h.exe", "C:\\a|b\\h.exe",
                          "C:\\a<b\\h.exe", "C:\\a>b\\h.exe", "C:\\a\nb\\h.exe", ""}) {
    EXPECT_FALSE(helperInstallArguments(false, QString::fromUtf8(bad), kSys).has_value()) << bad;
    // The reinstall form puts more commands around the same path, so it has to refuse the same
    // inputs.
    EXPECT_FALSE(helperInstallArguments(true, QString::fromUtf8(bad), kSys).has_value()) << bad;
  }
  // The tools must come from a plain system directory.
  EXPECT_FALSE(helperInstallArguments(false, QStringLiteral("C:\\h.exe"), QStringLiteral("C:\\Win dows\\System32")));
  // The expected texts write the path of sc.exe without quotes. A blank would end it at "C:\Win",
  // and a percent pair would be expanded by the shell.
  EXPECT_FALSE(helperInstallArguments(false, QStringLiteral("C:\\h.exe"), QStringLiteral("C:\\%windir%")));
}

// Qt reports paths with "/"; whatever reaches Windows as a command or a
// registry value is written with "\\".
TEST(ServiceCommands, PathsReachWindowsWithNativeSeparators) {
  // Only the separators may change. The blank in "Program Files" is accepted because the helper's
  // path, unlike the system directory, is written in quotes.
  const auto install = helperInstallArguments(false, QStringLiteral("C:/Program Files/Norvale/lumvikHelperService.exe"),
                                              QStringLiteral("C:/Windows/System32"));
  ASSERT_TRUE(install.has_value());
  EXPECT_EQ(*install,
            QStringLiteral("/c C:\\Windows\\System32\\sc.exe create lumvikHelperService binPath= \"\\\"C:\\Program "
                           "Files\\Norvale\\lumvikHelperService.exe\\\"\" start= auto && C:\\Windows\\System32\\sc.exe start "
                           "lumvikHelperService"));
  // The "%1" keeps quotes of its own, so an opened address arrives as one argument. The last entry
  // mixes both separators: the backslash already there stays single.
  const struct {
    QString value;
    QString expected;
  } values[] = {
      {AutoLaunch::runValue(QStringLiteral("C:/Program Files/N/norvale.exe")),
       QStringLiteral("\"C:\\Program Files\\N\\norvale.exe\"")},
      {Protocol::openCommand(QStringLiteral("C:/Program Files/N/norvale.exe")),
       QStringLiteral("\"C:\\Program Files\\N\\norvale.exe\" \"%1\"")},
      {windowsPath(QStringLiteral("C:/a/b\\c")), QStringLiteral("C:\\a\\b\\c")},
  };
  for (const auto& v : values) EXPECT_EQ(v.value, v.expected);
}

TEST(ServiceCommands, SystemProgramPath) {
  // The directory ends with a backslash here, and the result must not double it.
  EXPECT_EQ(systemProgramPath(QStringLiteral("C:\\Windows\\System32\\"), QStringLiteral("cmd.exe")),
            QStringLiteral("C:\\Windows\\System32\\cmd.exe"));
}

}  // namespace
