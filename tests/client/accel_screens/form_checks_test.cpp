/*
 * Runs the account forms' field checks as plain functions from the typed text to an optional
 * message, with no form built. One table covers each check with its texts, and a second test
 * covers how an address is put together from its name and suffix.
 */
#include <gtest/gtest.h>

#include <functional>

#include "account_widgets/form_checks.h"

namespace {

// Every field check of the account forms, with the text it must show (or none).
TEST(FormChecks, EveryFieldsMessages) {
  using Check = std::function<FormChecks::Message(const QString&)>;
  // One row is a check, the text given to it and the message expected back; the field name only
  // labels a failure.
  struct Case {
    const char* field;
    Check check;
    QString text;
    std::optional<QString> message;
  };
  const Check email = FormChecks::email;
  const Check password = FormChecks::password;
  const Check newPassword = FormChecks::newPassword;
  const Check userName = FormChecks::emailUserName;
  const Check code = FormChecks::emailCode;
  // The two-argument checks are bound to a fixed second value here, so that they fit the
  // one-argument Check of the table.
  const Check confirm = [](const QString& t) { return FormChecks::confirmation(t, QStringLiteral("secret123")); };
  const Check confirmNew = [](const QString& t) { return FormChecks::newConfirmation(t, QStringLiteral("secret123")); };
  const Check inviteForced = [](const QString& t) { return FormChecks::inviteCode(t, true); };
  const Check inviteOptional = [](const QString& t) { return FormChecks::inviteCode(t, false); };
  // An optional without a value means that the text passes, which differs from an empty message.
  const auto none = std::optional<QString>();
  // Blank text counts as empty for the email, user name and forced invitation rows, but not for
  // the password: eight blanks pass there because they make up the eight characters.
  const std::vector<Case> cases{
      {"email", email, "", QStringLiteral("请输入邮箱")},
      {"email", email, "   ", QStringLiteral("请输入邮箱")},
      {"email", email, "user.example.com", QStringLiteral("请输入有效的邮箱地址")},
      {"email", email, "@", none},  // any text holding "@" passes
      {"email", email, " a@b.c ", none},
      {"password", password, "", QStringLiteral("请输入密码")},
      {"password", password, "1234567", QStringLiteral("密码至少8位")},
      {"password", password, "12345678", none},
      {"password", password, "        ", none},  // as typed, blanks count
      {"new password", newPassword, "", QStringLiteral("请输入新密码")},
      {"new password", newPassword, "short", QStringLiteral("密码至少8位")},
      {"new password", newPassword, "long enough", none},
      {"user name", userName, " ", QStringLiteral("请输入邮箱用户名")},
      {"user name", userName, "alice", none},
      {"code", code, "", QStringLiteral("请输入验证码")},
      {"code", code, "123456", none},
      {"confirmation", confirm, "", QStringLiteral("请确认密码")},
      {"confirmation", confirm, "secret124", QStringLiteral("两次输入的密码不一致")},
      {"confirmation", confirm, "secret123", none},
      {"new confirmation", confirmNew, "", QStringLiteral("请确认新密码")},
      {"new confirmation", confirmNew, "other", QStringLiteral("两次输入的密码不一致")},
      {"new confirmation", confirmNew, "secret123", none},
      {"invitation, forced", inviteForced, " ", QStringLiteral("请输入邀请码")},
      {"invitation, forced", inviteForced, "AB12", none},
      {"invitation, optional", inviteOptional, "", none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " '" + c.text.toStdString() + "'");
    EXPECT_EQ(c.check(c.text), c.message);
  }
}

TEST(FormChecks, FullEmailJoinsTheChosenSuffix) {
  EXPECT_EQ(FormChecks::fullEmail(QStringLiteral("  a@b.c "), std::nullopt), QStringLiteral("a@b.c"));
  EXPECT_EQ(FormChecks::fullEmail(QStringLiteral(" alice "), QStringLiteral("qq.com")), QStringLiteral("alice@qq.com"));
}

}  // namespace
