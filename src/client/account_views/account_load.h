#pragma once

// What a page's load reads from the panel's answer: the data it shows, or why
// it cannot show any. A refusal, a transport failure and an accepted answer
// whose `data` is not what the page reads are all failures, each with a
// reason the user can read; none of them is an empty list or a zero.

#include <QString>
#include <exception>
#include <optional>

#include "account/api/api_client.h"

namespace account_load {

enum class Shape { object, array };

// Why `answer` cannot be shown, none when it can: the panel's own message for
// a refusal ("请求失败" without one), "数据格式错误" for an accepted answer whose
// `data` is not of `shape` (never the panel's "操作成功").
[[nodiscard]] std::optional<QString> failureOf(const ApiResponse& answer, Shape shape);
// The reason of a load that threw.
[[nodiscard]] QString failureOf(const std::exception_ptr& thrown);

// The notice of a reload that failed while the last answer stays on screen.
[[nodiscard]] QString reloadFailed(const QString& reason);

}  // namespace account_load
