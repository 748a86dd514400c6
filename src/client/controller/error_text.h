#pragma once

// The message of a caught exception, for logs and notices.

#include <QString>
#include <exception>

[[nodiscard]] inline QString errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}
