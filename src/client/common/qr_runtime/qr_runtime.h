#pragma once

// The entry of the QR module (norvale_qr): the client loads it on the first
// picture it reads (common/qr_module.h), so start-up does not map the barcode
// library.

#include <string>

namespace qr_runtime {

// bool norvale_qr_read(const unsigned char* gray, int width, int height, int bytesPerLine, std::string* text):
// the text of the first QR code in an 8-bit grey picture; false when it holds none.
inline constexpr const char* kReadQr = "norvale_qr_read";
using ReadQr = bool (*)(const unsigned char*, int, int, int, std::string*);

}  // namespace qr_runtime
