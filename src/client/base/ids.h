#pragma once

#include <QString>

// Identifiers for records and requests.
namespace Ids {

// The current time in decimal microseconds since the epoch followed by eight
// random letters "a" to "z", e.g. "1714557600123456qwertyui".
[[nodiscard]] QString id();
// A random version-4 UUID in lower case, e.g. "3f2b...-....-4...-[89ab]...-............".
[[nodiscard]] QString uuidV4();

}  // namespace Ids
