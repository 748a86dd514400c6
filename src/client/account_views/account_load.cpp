/*
 * Turns a panel answer, or an exception caught during a load, into a reason the user can read; for
 * an answer, no reason means its data can be shown.
 */
#include "account_views/account_load.h"


namespace account_load {

std::optional<QString> failureOf(const ApiResponse& answer, Shape shape) {
  if (!answer.success)
    return answer.message && !answer.message->trimmed().isEmpty() ? *answer.message : QStringLiteral("请求失败");
  const bool fits = shape == Shape::object ? answer.data.is_object() : answer.data.is_array();
  if (!fits) return QStringLiteral("数据格式错误");
  return std::nullopt;
}

QString failureOf(const std::exception_ptr& thrown) {
  try {
    // Rethrowing is how the stored exception gets a type to catch; `thrown` must not be null.
    std::rethrow_exception(thrown);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("未知错误");
}

QString reloadFailed(const QString& reason) { return QStringLiteral("刷新失败: ") + reason; }

}  // namespace account_load
