/*
 * Converts the kernel protocol's envelopes between records, JSON and text. A request leaves
 * through toJson and then toLine. A reply comes in through one shared envelope reader, after which
 * its data is copied or moved depending on the overload, and toResult then splits it by code into
 * a success or an error. Free JSON data is printed through the two helpers in kernelwire.
 */
#include "models/core/action.h"

#include <cmath>

#include "models/text_form.h"

namespace kernelwire {

// An indent of -1 keeps the text on one line, and line feeds inside strings are escaped, so the
// result fits a line protocol. The replace handler matters because the default one throws on
// invalid UTF-8.
std::string text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Dumping a string would add quotes and escapes, so strings are taken out directly. A null value
// shows as the text null.
QString show(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  return QString::fromStdString(text(value));
}

}  // namespace kernelwire

Json Action::toJson() const {
  // Null data is still written, as an explicit null under "data".
  return {{"method", jsonio::write(method)}, {"data", data}, {"id", jsonio::write(id)}};
}

std::string Action::toLine() const { return kernelwire::text(toJson()); }

QString Action::toString() const {
  return TextForm(QStringLiteral("Action"))
      .add("method", method)
      .add("data", kernelwire::show(data))
      .add("id", id)
      .str();
}

namespace {

// Missing or null is a success; otherwise exactly 0 or -1 (a fraction is not
// truncated into a code).
ResultType readCode(const Json& o) {
  const Json* code = jsonio::find(o, "code");
  if (!code) return ResultType::success;
  // For example 0.5 is refused here, since truncation would make it 0 and so a success, while -1.0
  // passes on to the reader below.
  if (code->is_number_float() && std::trunc(code->get<double>()) != code->get<double>())
    throw JsonReadError("unknown ResultType value " + code->dump() + "; supported: 0, -1");
  return jsonio::read<ResultType>(*code);
}

// Everything but the data, which the two readers take in their own way.
ActionResult readEnvelope(const Json& o) {
  ActionResult result;
  result.method = jsonio::required<ActionMethod>(o, "method");
  result.id = jsonio::optional<QString>(o, "id");
  result.code = readCode(o);
  return result;
}

}  // namespace

ActionResult ActionResult::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "ActionResult");
  ActionResult result = readEnvelope(o);
  // Without a "data" key the field keeps its default, null.
  if (const auto it = o.find("data"); it != o.end()) result.data = *it;
  return result;
}

ActionResult ActionResult::fromJson(Json&& json) {
  // The envelope is read before anything is moved, so a JsonReadError leaves the caller's value
  // intact.
  ActionResult result = readEnvelope(jsonio::object(json, "ActionResult"));
  if (const auto it = json.find("data"); it != json.end()) result.data = std::move(*it);
  return result;
}

Json ActionResult::toJson() const {
  return {{"method", jsonio::write(method)},
          {"data", data},
          {"id", jsonio::write(id)},
          {"code", jsonio::write(code)}};
}

QString ActionResult::toString() const {
  return TextForm(QStringLiteral("ActionResult"))
      .add("method", method)
      .add("data", kernelwire::show(data))
      .add("id", id)
      .add("code", code)
      .str();
}

// Works on a copy, so the caller's data survives the move in the other overload.
Result<Json> ActionResultExt::toResult(const ActionResult& result) { return toResult(ActionResult(result)); }

Result<Json> ActionResultExt::toResult(ActionResult&& result) {
  if (result.code == ResultType::success) return Result<Json>::success(std::move(result.data));
  // The message is the plain text if the data is a string, otherwise its JSON text.
  return Result<Json>::error(kernelwire::show(result.data));
}

CoreEvent CoreEvent::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "CoreEvent");
  CoreEvent event;
  event.type = jsonio::required<CoreEventType>(o, "type");
  if (const auto it = o.find("data"); it != o.end()) event.data = *it;
  return event;
}

Json CoreEvent::toJson() const { return {{"type", jsonio::write(type)}, {"data", data}}; }

QString CoreEvent::toString() const {
  return TextForm(QStringLiteral("CoreEvent"))
      .add("type", type)
      .add("data", kernelwire::show(data))
      .str();
}
