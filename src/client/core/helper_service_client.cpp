/*
 * Keeps one process-wide pointer to the helper client and falls back to a built-in one whose calls
 * answer false.
 */
#include "core/helper_service_client.h"

namespace {

// Returns a reference, so that setHelperServiceClient can assign through it.
HelperServiceClient*& installed() {
  static HelperServiceClient* client = nullptr;
  return client;
}

}  // namespace

QCoro::Task<bool> HelperServiceClient::checkIsAdmin() { co_return false; }

QCoro::Task<bool> HelperServiceClient::startCoreByHelper(const QString&, const QString&) {
  co_return false;
}

QCoro::Task<bool> HelperServiceClient::stopCoreByHelper() { co_return false; }

HelperServiceClient& helperServiceClient() {
  static HelperServiceClient unavailable;
  return installed() ? *installed() : unavailable;
}

void setHelperServiceClient(HelperServiceClient* client) { installed() = client; }
