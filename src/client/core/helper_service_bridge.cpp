/*
 * Forwards the helper-service calls of the kernel start to system() and request(), and installs
 * the forwarder as the client that helperServiceClient() returns.
 */
#include "core/helper_service_bridge.h"

#include "common/request.h"
#include "common/system.h"
#include "core/helper_service_client.h"

namespace {

class HelperServiceBridge final : public HelperServiceClient {
 public:
  QCoro::Task<bool> checkIsAdmin() override {
    auto check = system().checkIsAdmin();
    co_return co_await std::move(check);
  }
  QCoro::Task<bool> startCoreByHelper(const QString& path, const QString& arg) override {
    auto start = request().startCoreByHelper(path, arg);
    co_return co_await std::move(start);
  }
  QCoro::Task<bool> stopCoreByHelper() override {
    auto stop = request().stopCoreByHelper();
    co_return co_await std::move(stop);
  }
};

}  // namespace

void installHelperServiceBridge() {
  // Static, because setHelperServiceClient keeps only the pointer; a repeated call installs the
  // same object again.
  static HelperServiceBridge bridge;
  setHelperServiceClient(&bridge);
}
