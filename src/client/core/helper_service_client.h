#pragma once

// What the kernel start needs of the helper service and of the system. The HTTP
// client of the helper service installs the real implementation with
// `setHelperServiceClient`; until then every call reports "not available", so
// the kernel is always started directly.

#include <QString>

#include <qcoro/qcorotask.h>

class HelperServiceClient {
 public:
  virtual ~HelperServiceClient() = default;

  // True when the client runs with administrator rights, or the helper service
  // is installed, running and answers its ping with the expected digest.
  [[nodiscard]] virtual QCoro::Task<bool> checkIsAdmin();
  // Asks the helper service to start the kernel program at `path` with `arg`
  // (the server socket's port); true when it did.
  [[nodiscard]] virtual QCoro::Task<bool> startCoreByHelper(const QString& path, const QString& arg);
  // Asks the helper service to stop the kernel it started; true when it did.
  [[nodiscard]] virtual QCoro::Task<bool> stopCoreByHelper();
};

// The installed client, or the built-in one that reports "not available".
HelperServiceClient& helperServiceClient();
// Installs `client` (not owned; it must outlive its use), or the built-in one for nullptr.
void setHelperServiceClient(HelperServiceClient* client);
