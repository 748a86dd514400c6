/*
 * Keeps the proxy state in memory and in a JSON file. Setting and clearing both go through record,
 * and clearing records a default State. Reading prefers memory and turns to the file until this
 * process has recorded a state.
 */
#include "platform/system_proxy.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <vector>

#include "base/json_io.h"
#include "platform/atomic_file.h"
#include "platform/home_dir.h"

namespace platform::system_proxy {
namespace {

std::optional<State>& memory() {
  static std::optional<State> state;
  return state;
}

QString filePath() { return QDir(homeDirPath()).filePath(QStringLiteral("system_proxy.json")); }

bool record(const State& state) {
  memory() = state;
  Json json = {{"enabled", state.enabled}, {"port", state.port}, {"bypassDomain", jsonio::write(std::vector<QString>(state.bypassDomain.begin(), state.bypassDomain.end()))}};
  return writeFileAtomically(filePath(), QByteArray::fromStdString(json.dump(2))).ok();
}

}  // namespace

bool start(int port, const QStringList& bypassDomain) { return record({true, port, bypassDomain}); }

bool stop() { return record({}); }

State current() {
  if (memory()) return *memory();
  QFile file(filePath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  // A JsonReadError thrown here gives the same answer as a file that cannot be opened: disabled,
  // port 0, no bypass entries.
  try {
    const auto json = jsonio::parse(file.readAll().toStdString());
    const auto bypass = jsonio::field<std::vector<QString>>(json, "bypassDomain");
    return {jsonio::field<bool>(json, "enabled"), jsonio::field<int>(json, "port"),
            QStringList(bypass.begin(), bypass.end())};
  } catch (const JsonReadError&) {
    return {};
  }
}

}  // namespace platform::system_proxy
