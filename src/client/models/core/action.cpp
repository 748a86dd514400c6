#include "models/core/action.h"

#include "models/text_form.h"

namespace kernelwire {

std::string text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString show(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  return QString::fromStdString(text(value));
}

}  // namespace kernelwire

Json Action::toJson() const {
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

// Everything but the data, which the two readers take in their own way.
ActionResult readEnvelope(const Json& o) {
  ActionResult result;
  result.method = jsonio::required<ActionMethod>(o, "method");
  result.id = jsonio::optional<QString>(o, "id");
  result.code = jsonio::field<ResultType>(o, "code", ResultType::success);
  return result;
}

}  // namespace

ActionResult ActionResult::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "ActionResult");
  ActionResult result = readEnvelope(o);
  if (const auto it = o.find("data"); it != o.end()) result.data = *it;
  return result;
}

ActionResult ActionResult::fromJson(Json&& json) {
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

Result<Json> ActionResultExt::toResult(const ActionResult& result) {
  if (result.code == ResultType::success) return Result<Json>::success(result.data);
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
