/*
 * Stores service records in a JSON file, under the key "services" and then the service name. find
 * and update both take the lock, then read the whole file again, so changes by other processes are
 * seen and nothing is cached. update passes the record through the caller's function, writes
 * everything to a temporary file and renames that over the old one. Sockets and logs get paths in
 * the same folder.
 */
#include "service_registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace lumvik::manager {

namespace {

constexpr const char* kStateVariable = "LUMVIK_SERVICE_MANAGER_STATE";
constexpr const char* kFolderName = "lumvikServiceManager";
constexpr const char* kFileName = "services.json";

std::filesystem::path defaultStateFile() {
  if (::geteuid() == 0) return std::filesystem::path("/var/lib") / kFolderName / kFileName;
  // Only an absolute path counts; an empty or relative value falls through to HOME.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
    return std::filesystem::path(state) / kFolderName / kFileName;
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "/tmp") / ".local/state" / kFolderName / kFileName;
}

// Closing the descriptor releases the flock, so the lock lasts as long as the object. A copy would
// close the same descriptor twice, hence none is allowed.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + path.string());
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

ServiceRecord fromJson(const nlohmann::ordered_json& json) {
  ServiceRecord record;
  record.binaryPath = json.value("binPath", "");
  record.startType = json.value("start", "demand");
  record.markedForDeletion = json.value("markedForDeletion", false);
  record.lastExitCode = json.value("lastExitCode", 0);
  return record;
}

nlohmann::ordered_json toJson(const ServiceRecord& record) {
  return {{"binPath", record.binaryPath},
          {"start", record.startType},
          {"markedForDeletion", record.markedForDeletion},
          {"lastExitCode", record.lastExitCode}};
}

}  // namespace

ServiceRegistry ServiceRegistry::fromEnvironment() {
  const char* configured = std::getenv(kStateVariable);
  return ServiceRegistry(configured != nullptr && *configured != '\0' ? std::filesystem::path(configured)
                                                                      : defaultStateFile());
}

std::filesystem::path ServiceRegistry::folder() const {
  const auto parent = std::filesystem::absolute(file_).parent_path();
  if (!std::filesystem::exists(parent)) {
    std::filesystem::create_directories(parent);
    ::chmod(parent.c_str(), 0700);
  }
  return parent;
}

std::filesystem::path ServiceRegistry::socketPath(const std::string& name) const {
  return folder() / (name + ".sock");
}

std::filesystem::path ServiceRegistry::logPath(const std::string& name) const {
  return folder() / (name + ".log");
}

nlohmann::ordered_json ServiceRegistry::load() const {
  std::ifstream in(file_);
  // A file that cannot be opened, as before the first create, reads as an empty registry.
  if (!in) return nlohmann::ordered_json::object();
  auto json = nlohmann::ordered_json::parse(in, nullptr, false);
  // An empty or broken file throws instead of passing for an empty registry, which the next update
  // would write over it.
  if (json.is_discarded() || !json.is_object()) {
    throw std::runtime_error("the service registry " + file_.string() + " is damaged");
  }
  return json;
}

std::optional<ServiceRecord> ServiceRegistry::find(const std::string& name) const {
  const FileLock lock(folder() / (file_.filename().string() + ".lock"));
  const auto json = load();
  const auto services = json.find("services");
  // The const operator[] below needs an existing key, so contains must come first.
  if (services == json.end() || !services->contains(name)) return std::nullopt;
  return fromJson((*services)[name]);
}

void ServiceRegistry::update(
    const std::string& name,
    const std::function<std::optional<ServiceRecord>(std::optional<ServiceRecord>)>& change) const {
  const FileLock lock(folder() / (file_.filename().string() + ".lock"));
  auto json = load();
  auto& services = json["services"];
  if (!services.is_object()) services = nlohmann::ordered_json::object();
  std::optional<ServiceRecord> current;
  if (services.contains(name)) current = fromJson(services[name]);
  // This runs with the lock held: a call to find or update for the same file from inside it would
  // open the lock file again and wait for itself forever.
  const auto next = change(current);
  if (next) {
    services[name] = toJson(*next);
  } else {
    services.erase(name);
  }
  const auto temporary = file_.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << json.dump(2) << '\n';
    // Checked before the rename, so a full disk leaves the old file in place.
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
  }
  std::filesystem::rename(temporary, file_);
}

}  // namespace lumvik::manager
