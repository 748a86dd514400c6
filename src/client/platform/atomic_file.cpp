#include "platform/atomic_file.h"

#include <QFileInfo>

namespace platform {
namespace {

// As the system's own limit on the links it follows while opening one path.
constexpr int kMaxLinkHops = 40;

}  // namespace

std::optional<QString> linkChainTarget(const QString& path) {
  QFileInfo info(path);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    if (!info.isSymbolicLink()) return info.absoluteFilePath();
    const QString next = info.symLinkTarget();
    if (next.isEmpty()) return std::nullopt;
    info = QFileInfo(next);
  }
  return std::nullopt;
}

}  // namespace platform
