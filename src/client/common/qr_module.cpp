/*
 * Loads the QR module once and hands out its reader; a failed load is remembered as null, never
 * retried.
 */
#include "common/qr_module.h"

#include <QLibrary>

#include "common/module_library.h"

qr_runtime::ReadQr qrReader() {
  static const qr_runtime::ReadQr read = [] {
    QLibrary library;
    if (!loadModuleBeside(library, QStringLiteral("norvale_qr"))) return qr_runtime::ReadQr{};
    return reinterpret_cast<qr_runtime::ReadQr>(library.resolve(qr_runtime::kReadQr));
  }();
  return read;
}
