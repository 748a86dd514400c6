#pragma once

// The QR module (norvale_qr) beside the program, loaded on the first call and
// never unloaded, so start-up does not map the barcode library.

#include "common/qr_runtime/qr_runtime.h"

// The module's reader; null when the module cannot be loaded.
[[nodiscard]] qr_runtime::ReadQr qrReader();
