#pragma once

// Writing one request line: the same bytes as `Action::toLine`, written
// straight into one string instead of through a JSON object built for it.

#include <QString>
#include <string>

#include "models/core/action.h"

// The request line without its line feed; room for the line feed is reserved.
[[nodiscard]] std::string requestLine(ActionMethod method, const Json& data, const QString& id);
