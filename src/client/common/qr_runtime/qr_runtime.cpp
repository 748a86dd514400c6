// The QR module (norvale_qr): ZXing behind one C entry, loaded by the client on
// first use (common/qr_module.h).

#include "common/qr_runtime/qr_runtime.h"

#include <QtGlobal>

// Texts as UTF-8 (the library's coming default).
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

extern "C" Q_DECL_EXPORT bool norvale_qr_read(const unsigned char* gray, int width, int height, int bytesPerLine,
                                              std::string* text) {
  const ZXing::ImageView view(gray, width, height, ZXing::ImageFormat::Lum, bytesPerLine);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  for (const auto& result : ZXing::ReadBarcodes(view, hints)) {
    if (!result.isValid()) continue;
    *text = result.text();
    return true;
  }
  return false;
}
