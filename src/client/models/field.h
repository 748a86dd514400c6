#pragma once

// One input of the generic add and edit dialogs.

#include <QString>
#include <optional>

#include "models/shared_function.h"
#include "models/text_form.h"

struct Field {
  // Given the entered text: an error text, or none when the text is valid.
  using Validator = SharedFunction<std::optional<QString>(const QString& text)>;

  QString label;  // shown above the input
  QString value;  // initial content
  Validator validator;  // empty: every text is valid

  // The validator's error for `text`; none when valid or when there is no validator.
  [[nodiscard]] std::optional<QString> validate(const QString& text) const {
    return validator ? validator(text) : std::nullopt;
  }

  bool operator==(const Field&) const = default;

  [[nodiscard]] QString toString() const {
    return TextForm(QStringLiteral("Field")).add("label", label).add("value", value).add("validator", validator).str();
  }
};
