#pragma once

// The field checks of the account forms (login, registration, password reset).
// Each answers the message shown under its field, or none when the text passes.
// E-mail, user-name, code and invitation texts are judged trimmed; passwords as
// typed.

#include <QString>
#include <optional>

namespace FormChecks {

using Message = std::optional<QString>;

// "请输入邮箱"; without "@": "请输入有效的邮箱地址" (any text holding "@" passes).
[[nodiscard]] Message email(const QString& text);
// The user-name part of a whitelisted address: "请输入邮箱用户名".
[[nodiscard]] Message emailUserName(const QString& text);
// "请输入密码"; fewer than 8 characters: "密码至少8位".
[[nodiscard]] Message password(const QString& text);
// "请输入新密码"; fewer than 8 characters: "密码至少8位".
[[nodiscard]] Message newPassword(const QString& text);
// "请输入验证码".
[[nodiscard]] Message emailCode(const QString& text);
// "请确认密码"; differing from `password`: "两次输入的密码不一致".
[[nodiscard]] Message confirmation(const QString& text, const QString& password);
// "请确认新密码"; differing from `password`: "两次输入的密码不一致".
[[nodiscard]] Message newConfirmation(const QString& text, const QString& password);
// Forced and empty: "请输入邀请码"; otherwise none.
[[nodiscard]] Message inviteCode(const QString& text, bool forced);

// The e-mail the registration sends: the field trimmed, followed by "@" and the
// suffix when one is chosen from a whitelist.
[[nodiscard]] QString fullEmail(const QString& field, const std::optional<QString>& suffix);

}  // namespace FormChecks
