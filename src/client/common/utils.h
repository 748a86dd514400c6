#pragma once

#include <QString>

// Small stateless helpers shared by the whole client. Every operation is static;
// `utils()` is the process-wide instance for callers that prefer it.
class Utils {
 public:
  // The current time in decimal microseconds since the epoch followed by eight
  // random letters "a" to "z", e.g. "1714557600123456qwertyui".
  [[nodiscard]] static QString id();
  // A random version-4 UUID in lower case, e.g. "3f2b...-....-4...-[89ab]...-............".
  [[nodiscard]] static QString uuidV4();
};

Utils& utils();
