#pragma once

// Parameters that the client puts into kernel requests. Each is written with the
// kernel's kebab-case keys in field order; its JSON text is the request's data.

#include <QString>
#include <map>
#include <optional>

#include "base/json_io.h"
#include "enum/enums.h"
#include "models/karvo_config.h"

struct InitParams {
  QString homeDir;
  int version = 0;  // the Windows major version

  bool operator==(const InitParams&) const = default;
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct SetupParams {
  std::map<QString, QString> selectedMap;  // group name to chosen proxy name
  QString testUrl;

  bool operator==(const SetupParams&) const = default;
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

// The live kernel settings.
struct UpdateParams {
  Tun tun;
  int mixedPort = 0;
  bool allowLan = false;
  FindProcessMode findProcessMode = FindProcessMode::always;
  Mode mode = Mode::rule;
  LogLevel logLevel = LogLevel::info;
  bool ipv6 = false;
  bool tcpConcurrent = false;
  ExternalControllerStatus externalController = ExternalControllerStatus::close;
  bool unifiedDelay = false;
  // The control API's secret; sent (as "secret") only while the API is open.
  std::optional<QString> secret;

  bool operator==(const UpdateParams&) const = default;
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct ChangeProxyParams {
  QString groupName;
  QString proxyName;  // the empty text clears a fixed choice

  bool operator==(const ChangeProxyParams&) const = default;
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct UpdateGeoDataParams {
  QString geoType;  // "MMDB", "GEOIP", "GEOSITE" or "ASN"
  QString geoName;  // the data file's name

  bool operator==(const UpdateGeoDataParams&) const = default;
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};
