#include "widgets/paint/blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "widgets/theme/metrics.h"

namespace {

constexpr int kBoxes = 3;
// Above this sigma the blur runs on a half-size copy: the result differs by less
// than a pixel's worth of detail and costs a quarter.
constexpr double kDownscaleSigma = 3.0;

// Box radii whose repeated application approximates a Gaussian of `sigma`.
std::array<int, kBoxes> boxRadii(double sigma) {
  const double ideal = std::sqrt(12 * sigma * sigma / kBoxes + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = (12 * sigma * sigma - kBoxes * lower * lower - 4 * kBoxes * lower - 3 * kBoxes) / (-4.0 * lower - 4);
  const int countLower = static_cast<int>(std::lround(m));
  std::array<int, kBoxes> radii{};
  for (int i = 0; i < kBoxes; ++i) radii[i] = ((i < countLower ? lower : upper) - 1) / 2;
  return radii;
}

int mirror(int i, int n) {
  if (n == 1) return 0;
  const int period = 2 * (n - 1);
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - i;
}

// One box pass over `count` pixels spaced `stride` apart (4 bytes per pixel).
void boxLine(const uchar* src, uchar* dst, int count, int stride, int radius) {
  const int width = 2 * radius + 1;
  for (int c = 0; c < 4; ++c) {
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += src[mirror(i, count) * stride + c];
    for (int i = 0; i < count; ++i) {
      dst[i * stride + c] = static_cast<uchar>((sum + width / 2) / width);
      sum += src[mirror(i + radius + 1, count) * stride + c] - src[mirror(i - radius, count) * stride + c];
    }
  }
}

void boxBlur(QImage& image, int radius) {
  if (radius <= 0) return;
  const int w = image.width();
  const int h = image.height();
  QImage tmp(image.size(), image.format());
  const auto bpl = image.bytesPerLine();
  for (int y = 0; y < h; ++y) {
    boxLine(image.constScanLine(y), tmp.scanLine(y), w, 4, radius);
  }
  uchar* out = image.bits();
  const uchar* in = tmp.constBits();
  for (int x = 0; x < w; ++x) {
    boxLine(in + x * 4, out + x * 4, h, static_cast<int>(bpl), radius);
  }
}

}  // namespace

QImage gaussianBlur(const QImage& source, double sigma) {
  if (source.isNull() || !(sigma > 0)) return source;
  QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const bool half = sigma >= kDownscaleSigma && image.width() >= 4 && image.height() >= 4;
  if (half) {
    image = image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    sigma /= 2;
  }
  for (const int r : boxRadii(sigma)) boxBlur(image, r);
  if (half) image = image.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image.setDevicePixelRatio(source.devicePixelRatio());
  return image;
}

QImage commonFilter(const QImage& image) { return gaussianBlur(image, metrics::kBlurSigma); }
