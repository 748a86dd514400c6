#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace lumvik::manager {

// One installed service as `create` recorded it.
struct ServiceRecord {
  std::string binaryPath;
  std::string startType = "demand";  // auto, demand or disabled
  bool markedForDeletion = false;
  int lastExitCode = 0;  // the service's WIN32_EXIT_CODE when it last stopped
};

// The registry of services: a JSON file whose path comes from LUMVIK_SERVICE_MANAGER_STATE
// (default: /var/lib/lumvikServiceManager/services.json for root, otherwise
// $XDG_STATE_HOME/lumvikServiceManager/services.json or ~/.local/state/...). Every change holds
// an exclusive lock on "<file>.lock" and replaces the file through a temporary file.
class ServiceRegistry {
 public:
  static ServiceRegistry fromEnvironment();
  explicit ServiceRegistry(std::filesystem::path file) : file_(std::move(file)) {}

  [[nodiscard]] std::optional<ServiceRecord> find(const std::string& name) const;

  // Runs `change` on the record (absent when none exists) under the lock and stores the result;
  // returning nothing from `change` removes the record.
  void update(const std::string& name,
              const std::function<std::optional<ServiceRecord>(std::optional<ServiceRecord>)>& change) const;

  // The folder of the state file, made (mode 0700) if missing; sockets and logs live there.
  [[nodiscard]] std::filesystem::path folder() const;
  [[nodiscard]] std::filesystem::path socketPath(const std::string& name) const;
  [[nodiscard]] std::filesystem::path logPath(const std::string& name) const;

 private:
  [[nodiscard]] nlohmann::ordered_json load() const;
  std::filesystem::path file_;
};

}  // namespace lumvik::manager
