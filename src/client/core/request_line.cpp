#include "core/request_line.h"

#include <QByteArray>
#include <algorithm>
#include <string_view>

namespace {

// Text that a JSON string holds as it is: printable ASCII without quote or backslash.
bool plain(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
}

}  // namespace

std::string requestLine(ActionMethod method, const Json& data, const QString& id) {
  const std::string_view name = enumJsonName(method);
  const QByteArray idText = id.toUtf8();
  const std::string_view idView(idText.constData(), static_cast<std::size_t>(idText.size()));
  // A name or id that needs escaping takes the general way.
  if (!plain(name) || !plain(idView)) return Action{method, data, id}.toLine();
  const std::string dataText = data.is_null() ? std::string("null") : kernelwire::text(data);
  constexpr std::string_view kMethod = R"({"method":")";
  constexpr std::string_view kData = R"(","data":)";
  constexpr std::string_view kId = R"(,"id":")";
  constexpr std::string_view kEnd = R"("})";
  std::string line;
  line.reserve(kMethod.size() + name.size() + kData.size() + dataText.size() + kId.size() + idView.size() +
               kEnd.size() + 1);
  line += kMethod;
  line += name;
  line += kData;
  line += dataText;
  line += kId;
  line += idView;
  line += kEnd;
  return line;
}
