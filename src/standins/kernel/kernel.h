#pragma once

// The kernel's state and one handler per method. It writes result and event lines to an
// outbox and defers work through a scheduler, so it runs the same over a socket and in tests.

#include "config_model.h"
#include "protocol.h"
#include "proxies.h"
#include "simulation.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumvik {

class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void send(std::string line) = 0;
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual void after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

struct KernelOptions {
  // Requests of these methods are read and never answered.
  std::set<std::string, std::less<>> silentMethods;
  // While this file exists, requests of the methods it names (one a line) are
  // answered with an error, as a kernel in trouble would answer them.
  std::filesystem::path faultsFile;
  // Factor on every simulated wait: delay tests, health checks and the traffic tick.
  double delayScale = 1.0;
  // Ends the process after the "crash" method has answered.
  std::function<void()> crash;
};

class Kernel {
 public:
  Kernel(Outbox& outbox, Scheduler& scheduler, KernelOptions options);

  void handle(const Request& request);

  // Read by tests.
  [[nodiscard]] const KernelConfig& config() const { return config_; }
  [[nodiscard]] const Selections& selections() const { return selections_; }

 private:
  void reply(const Request& request, const Json& data, int code = kCodeSuccess);
  void event(std::string_view type, const Json& data);
  void log(std::string_view level, const std::string& payload);
  [[nodiscard]] std::chrono::milliseconds scaled(int milliseconds) const;
  [[nodiscard]] bool needsHome(std::string_view method) const;
  // How the faults file has a method fail: a line with its name alone gives an
  // error answer, "<method>=false" a plain false in place of its answer.
  enum class Fault { none, error, falseAnswer };
  [[nodiscard]] Fault faulted(std::string_view method) const;
  // The refusal of a set-up or an update whose settings carry one that the faults file
  // names ("mixed-port", "dns.listen", or with the one value refused, "mixed-port=7777");
  // empty when none is refused.
  [[nodiscard]] std::string refusedSetting(const Json& settings) const;

  // Answers an error when a request's data is not the boolean it must be.
  bool refuseNonFlag(const Request& request);
  void initKarvo(const Request& request);
  void shutdown(const Request& request);
  void validateConfig(const Request& request);
  void updateConfig(const Request& request);
  void getConfig(const Request& request);
  void changeProxy(const Request& request);
  void asyncTestDelay(const Request& request);
  void getExternalProviders(const Request& request);
  void getExternalProvider(const Request& request);
  void updateGeoData(const Request& request);
  void updateExternalProvider(const Request& request);
  void sideLoadExternalProvider(const Request& request);
  void startListener(const Request& request);
  void stopListener(const Request& request);
  void setupConfig(const Request& request);
  void deleteFile(const Request& request);
  void getMemory(const Request& request);
  void getAndroidVpnOptions(const Request& request);
  void crash(const Request& request);

  void startHealthChecks();
  void scheduleTick(std::uint64_t generation);
  [[nodiscard]] Json providerRecord(const ProviderEntry& provider) const;

  Outbox& outbox_;
  Scheduler& scheduler_;
  KernelOptions options_;

  std::optional<std::filesystem::path> home_;
  std::int64_t version_ = 0;
  bool initialised_ = false;
  std::vector<Request> waitingForHome_;

  KernelConfig config_;
  Selections selections_;
  std::string testUrl_;
  std::string profileName_;
  Json state_;
  std::string dns_;

  bool logging_ = false;
  bool listening_ = false;
  std::uint64_t listenerGeneration_ = 0;
  std::uint64_t healthGeneration_ = 0;
  std::chrono::steady_clock::time_point listeningSince_;
  TrafficSimulation traffic_;
};

}  // namespace lumvik
