/*
 * Judges form texts with stateless functions that return at the first failing rule; emptiness
 * comes first, so an empty field is asked for before its content is judged.
 */
#include "account_widgets/form_checks.h"

namespace FormChecks {

namespace {

constexpr qsizetype kMinPasswordLength = 8;

}  // namespace

Message email(const QString& text) {
  const auto trimmed = text.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("请输入邮箱");
  if (!trimmed.contains(QLatin1Char('@'))) return QStringLiteral("请输入有效的邮箱地址");
  return std::nullopt;
}

Message emailUserName(const QString& text) {
  if (text.trimmed().isEmpty()) return QStringLiteral("请输入邮箱用户名");
  return std::nullopt;
}

Message password(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("请输入密码");
  // The length is taken untrimmed, in UTF-16 units: seven letters fail, seven letters and a space
  // pass.
  if (text.size() < kMinPasswordLength) return QStringLiteral("密码至少8位");
  return std::nullopt;
}

Message newPassword(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("请输入新密码");
  if (text.size() < kMinPasswordLength) return QStringLiteral("密码至少8位");
  return std::nullopt;
}

Message emailCode(const QString& text) {
  if (text.trimmed().isEmpty()) return QStringLiteral("请输入验证码");
  return std::nullopt;
}

Message confirmation(const QString& text, const QString& password) {
  if (text.isEmpty()) return QStringLiteral("请确认密码");
  // Compared exactly, so a trailing space in only one of the two is a difference.
  if (text != password) return QStringLiteral("两次输入的密码不一致");
  return std::nullopt;
}

Message newConfirmation(const QString& text, const QString& password) {
  if (text.isEmpty()) return QStringLiteral("请确认新密码");
  if (text != password) return QStringLiteral("两次输入的密码不一致");
  return std::nullopt;
}

Message inviteCode(const QString& text, bool forced) {
  if (forced && text.trimmed().isEmpty()) return QStringLiteral("请输入邀请码");
  return std::nullopt;
}

QString fullEmail(const QString& field, const std::optional<QString>& suffix) {
  const auto trimmed = field.trimmed();
  if (!suffix) return trimmed;
  return trimmed + QLatin1Char('@') + *suffix;
}

}  // namespace FormChecks
