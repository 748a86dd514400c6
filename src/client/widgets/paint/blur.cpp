#include "widgets/paint/blur.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "widgets/theme/metrics.h"

namespace {

constexpr int kBoxes = 3;
// Large blurs run on a copy reduced by a power of two, as far as the reduced
// sigma stays at least this: the result differs by less than a pixel's worth of
// detail and the work shrinks with the square of the factor.
constexpr double kReducedSigma = 1.25;
constexpr int kMaxReduction = 4;

int reductionFor(double sigma, const QSize& size) {
  int factor = 1;
  while (factor < kMaxReduction && sigma / (factor * 2) >= kReducedSigma && size.width() >= 4 * factor * 2 &&
         size.height() >= 4 * factor * 2) {
    factor *= 2;
  }
  return factor;
}

// Each pixel of the result is the mean of a `factor`×`factor` block (the blocks
// at the right and bottom edges may be partial). Reads premultiplied pixels or
// opaque ones (RGB32, the words of the same layout once their alpha is full),
// so a grabbed picture needs no converted copy first.
QImage reduced(const QImage& image, int factor) {
  const int w = image.width();
  const int h = image.height();
  const quint32 alpha = image.format() == QImage::Format_RGB32 ? 0xFF000000U : 0U;
  QImage out((w + factor - 1) / factor, (h + factor - 1) / factor, QImage::Format_ARGB32_Premultiplied);
  // Per block, two words of two 16-bit sums each: blue and red, green and
  // alpha. A block holds at most kMaxReduction² pixels of at most 255.
  static_assert(kMaxReduction * kMaxReduction * 255 <= 0xFFFF);
  std::vector<quint32> sums(static_cast<size_t>(out.width()) * 2);
  for (int oy = 0; oy < out.height(); ++oy) {
    std::fill(sums.begin(), sums.end(), 0U);
    const int y0 = oy * factor;
    const int y1 = std::min(h, y0 + factor);
    for (int y = y0; y < y1; ++y) {
      const auto* in = reinterpret_cast<const quint32*>(image.constScanLine(y));
      quint32* s = sums.data();
      // Block by block along the row: no division per pixel.
      for (int x = 0; x < w; s += 2) {
        const int end = std::min(w, x + factor);
        quint32 blueRed = 0, greenAlpha = 0;
        for (; x < end; ++x) {
          const quint32 p = in[x] | alpha;
          blueRed += p & 0x00FF00FFU;
          greenAlpha += (p >> 8) & 0x00FF00FFU;
        }
        s[0] += blueRed;
        s[1] += greenAlpha;
      }
    }
    auto* row = reinterpret_cast<quint32*>(out.scanLine(oy));
    for (int ox = 0; ox < out.width(); ++ox) {
      const quint32 count = static_cast<quint32>((std::min(w, (ox + 1) * factor) - ox * factor) * (y1 - y0));
      const quint32* s = &sums[static_cast<size_t>(ox) * 2];
      const quint32 channel[4] = {s[0] & 0xFFFF, s[1] & 0xFFFF, s[0] >> 16, s[1] >> 16};
      quint32 pixel = 0;
      for (int c = 0; c < 4; ++c) pixel |= ((channel[c] + count / 2) / count) << (8 * c);
      row[ox] = pixel;
    }
  }
  return out;
}

// `small` drawn back at `factor` times its size over a `size` picture, its
// blocks on the grid they were taken from.
QImage enlarged(const QImage& small, int factor, const QSize& size) {
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, 0, small.width() * factor, small.height() * factor), small);
  painter.end();
  return out;
}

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

// Rounded division of a window sum by the window width, as a multiply and a shift.
class Divider {
 public:
  explicit Divider(int width) : multiplier_((std::uint64_t{1} << kShift) / static_cast<std::uint64_t>(width) + 1),
                                half_(static_cast<std::uint64_t>(width / 2)) {}
  quint32 operator()(int sum) const {
    return static_cast<quint32>(((static_cast<std::uint64_t>(sum) + half_) * multiplier_) >> kShift);
  }

 private:
  static constexpr int kShift = 32;
  std::uint64_t multiplier_;
  std::uint64_t half_;
};

int mirror(int i, int n) {
  if (n == 1) return 0;
  const int period = 2 * (n - 1);
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - i;
}

// One box pass over `count` pixels spaced `stride` pixels apart. The line is
// first copied with its mirrored margins, so the running sums need no checks.
void boxLine(const quint32* src, quint32* dst, int count, qsizetype stride, int radius, std::vector<quint32>& line) {
  line.resize(static_cast<size_t>(count + 2 * radius + 1));
  for (int i = -radius; i < 0; ++i) line[static_cast<size_t>(i + radius)] = src[mirror(i, count) * stride];
  for (int i = 0; i < count; ++i) line[static_cast<size_t>(i + radius)] = src[i * stride];
  for (int i = count; i <= count + radius; ++i) line[static_cast<size_t>(i + radius)] = src[mirror(i, count) * stride];
  const int width = 2 * radius + 1;
  const Divider divide(width);
  int sum[4] = {0, 0, 0, 0};
  for (int i = 0; i < width; ++i) {
    const quint32 p = line[static_cast<size_t>(i)];
    for (int c = 0; c < 4; ++c) sum[c] += static_cast<int>((p >> (8 * c)) & 0xFF);
  }
  for (int i = 0; i < count; ++i) {
    quint32 out = 0;
    for (int c = 0; c < 4; ++c) out |= divide(sum[c]) << (8 * c);
    dst[i * stride] = out;
    const quint32 in = line[static_cast<size_t>(i + width)];
    const quint32 gone = line[static_cast<size_t>(i)];
    for (int c = 0; c < 4; ++c) {
      sum[c] += static_cast<int>((in >> (8 * c)) & 0xFF) - static_cast<int>((gone >> (8 * c)) & 0xFF);
    }
  }
}

void boxBlur(QImage& image, int radius) {
  if (radius <= 0) return;
  const int w = image.width();
  const int h = image.height();
  QImage tmp(image.size(), image.format());
  std::vector<quint32> line;
  for (int y = 0; y < h; ++y) {
    boxLine(reinterpret_cast<const quint32*>(image.constScanLine(y)), reinterpret_cast<quint32*>(tmp.scanLine(y)), w,
            1, radius, line);
  }
  // The vertical pass walks whole rows (cache friendly) with one running sum per column.
  const Divider divide(2 * radius + 1);
  std::vector<int> sums(static_cast<size_t>(w) * 4, 0);
  const auto row = [&](int y) { return reinterpret_cast<const quint32*>(tmp.constScanLine(mirror(y, h))); };
  const auto add = [&](const quint32* r, int sign) {
    for (int x = 0; x < w; ++x) {
      const quint32 p = r[x];
      int* s = &sums[static_cast<size_t>(x) * 4];
      s[0] += sign * static_cast<int>(p & 0xFF);
      s[1] += sign * static_cast<int>((p >> 8) & 0xFF);
      s[2] += sign * static_cast<int>((p >> 16) & 0xFF);
      s[3] += sign * static_cast<int>(p >> 24);
    }
  };
  for (int y = -radius; y <= radius; ++y) add(row(y), 1);
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int* s = &sums[static_cast<size_t>(x) * 4];
      out[x] = divide(s[0]) | divide(s[1]) << 8 | divide(s[2]) << 16 | divide(s[3]) << 24;
    }
    add(row(y + radius + 1), 1);
    add(row(y - radius), -1);
  }
}

}  // namespace

QImage gaussianBlur(const QImage& source, double sigma) {
  if (source.isNull() || !(sigma > 0)) return source;
  const int factor = reductionFor(sigma, source.size());
  const bool readable =
      source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_RGB32;
  QImage image;
  if (factor > 1 && readable) {
    image = reduced(source, factor);
  } else {
    image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (factor > 1) image = reduced(image, factor);
  }
  for (const int r : boxRadii(sigma / factor)) boxBlur(image, r);
  if (factor > 1) image = enlarged(image, factor, source.size());
  image.setDevicePixelRatio(source.devicePixelRatio());
  return image;
}

QImage commonFilter(const QImage& image) { return gaussianBlur(image, metrics::kBlurSigma); }
