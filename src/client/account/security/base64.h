#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Standard Base64 read strictly: only the alphabet, a length that is a multiple
// of four, and at most two "=" at the end. None for anything else (also for
// the empty text).
[[nodiscard]] std::optional<QByteArray> decodeBase64Strict(QByteArrayView text);
