/*
 * Carries the outcome of an operation back as a plain value. The two factories fill the fields in
 * matching combinations, and the predicates look only at the type tag, so neither an empty message
 * nor absent data tells success from failure.
 */
#pragma once

// The outcome of an operation: success with optional data, or error with a message.

#include <QString>
#include <optional>
#include <utility>

#include "enum/enums.h"
#include "models/text_form.h"
#include "models/type_name.h"

template <class T>
struct Result {
  std::optional<T> data;
  ResultType type = ResultType::success;
  QString message;

  // A success may hold no data, so isSuccess() alone does not make it valid to dereference data.
  [[nodiscard]] static Result success(std::optional<T> data = std::nullopt) {
    return {std::move(data), ResultType::success, {}};
  }
  [[nodiscard]] static Result error(QString message) {
    return {std::nullopt, ResultType::error, std::move(message)};
  }

  [[nodiscard]] bool isSuccess() const { return type == ResultType::success; }
  [[nodiscard]] bool isError() const { return type == ResultType::error; }

  bool operator==(const Result&) const = default;

  // "Result<String>(data: x, type: ResultType.success, message: )"
  [[nodiscard]] QString toString() const {
    return TextForm(QStringLiteral("Result<") + TypeName<T>::name() + QLatin1Char('>'))
        .add("data", data)
        .add("type", type)
        .add("message", message)
        .str();
  }
};
