#pragma once

// The envelopes of the kernel line protocol: a request (`Action`), a result or
// event (`ActionResult`) and the payload of an event (`CoreEvent`).

#include <QString>
#include <optional>
#include <string>

#include "base/json_io.h"
#include "enum/enums.h"
#include "models/result.h"

namespace kernelwire {

// The compact JSON text of a value, as a record parameter travels in "data".
// Texts that are not valid UTF-8 are written with replacement characters.
[[nodiscard]] std::string text(const Json& value);

// The text form of a free JSON value: a string as itself, anything else as
// its JSON text.
[[nodiscard]] QString show(const Json& value);

}  // namespace kernelwire

// One request, client to kernel.
struct Action {
  ActionMethod method = ActionMethod::message;
  Json data;  // null when the operation takes no argument
  QString id;

  bool operator==(const Action&) const = default;

  // The method's wire name, "#" and a fresh `Utils::id()`.
  [[nodiscard]] static QString newId(ActionMethod method);

  [[nodiscard]] Json toJson() const;
  // The request line without its line feed.
  [[nodiscard]] std::string toLine() const;
  [[nodiscard]] QString toString() const;
};

// One result or event, kernel to client.
struct ActionResult {
  ActionMethod method = ActionMethod::message;
  Json data;
  std::optional<QString> id;  // the empty text marks an event; none matches nothing
  ResultType code = ResultType::success;

  bool operator==(const ActionResult&) const = default;

  [[nodiscard]] bool isEvent() const { return id && id->isEmpty(); }

  // Throws JsonReadError for a method outside the table, a code other than 0,
  // -1 or null, or an id that is not a text.
  static ActionResult fromJson(const Json& json);
  // The same, moving the data out of `json` (a snapshot reply is large).
  static ActionResult fromJson(Json&& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

namespace ActionResultExt {
// Success carries the data; error carries the data's text form as its message.
[[nodiscard]] Result<Json> toResult(const ActionResult& result);
// The same, taking the data over rather than copying it (a configuration can be large).
[[nodiscard]] Result<Json> toResult(ActionResult&& result);
}  // namespace ActionResultExt

// The payload of an event: its kind and the kind's data.
struct CoreEvent {
  CoreEventType type = CoreEventType::log;
  Json data;

  bool operator==(const CoreEvent&) const = default;

  // Throws JsonReadError for a type outside the table.
  static CoreEvent fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};
