#include "color/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace hct {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180.0 / kPi;

// CIE L* constants: the linear segment below L* 8 and its slope.
constexpr double kLabEpsilon = 216.0 / 24389.0;
constexpr double kLabKappa = 24389.0 / 27.0;

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr Vec3 mul(const Mat3& m, const Vec3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
          m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

constexpr Mat3 mul(const Mat3& a, const Mat3& b) {
  Mat3 out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
  }
  return out;
}

constexpr Mat3 inverse(const Mat3& m) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  return {{{c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
           {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
           {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}}};
}

// Linear sRGB (0..1) to CIE XYZ (0..100) under D65.
constexpr Mat3 kLinearToXyz{{{41.239080, 35.758434, 18.048079},
                             {21.263901, 71.516868, 7.219232},
                             {1.933082, 11.919478, 95.053215}}};
// CIE XYZ to the CAM16 cone space.
constexpr Mat3 kXyzToCone{{{0.401288, 0.650173, -0.051461},
                           {-0.250268, 1.204414, 0.045854},
                           {-0.002079, 0.048952, 0.953127}}};
constexpr Vec3 kWhiteXyz = mul(kLinearToXyz, Vec3{1, 1, 1});
// Luminance (0..1) of a linear sRGB colour.
constexpr Vec3 kLuminance{kLinearToXyz[1][0] / 100, kLinearToXyz[1][1] / 100,
                          kLinearToXyz[1][2] / 100};

double luminance(const Vec3& lin) {
  return kLuminance[0] * lin[0] + kLuminance[1] * lin[1] + kLuminance[2] * lin[2];
}

double labF(double t) {
  return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16) / 116;
}

// The fixed viewing conditions and what follows from them.
struct Viewing {
  Mat3 toCone;             // linear sRGB to chromatically adapted cone responses
  Mat3 fromCone;           // and back
  double fl = 0;           // luminance-level adaptation factor
  double nbb = 0;          // background induction factor (also the chromatic one)
  double cz = 0;           // exponent of lightness: surround c times base z
  double aw = 0;           // achromatic response of the white
  double chromaScale = 0;  // (1.64 - 0.29^n)^0.73
  double hueScale = 0;     // 50000 / 13 * Nc * Ncb
};

double compress(double adapted, double fl) {
  const double p = std::pow(fl * std::abs(adapted) / 100, 0.42);
  return std::copysign(400 * p / (p + 27.13), adapted);
}

// The inverse of compress; NaN where no response gives it.
double expand(double response, double fl) {
  const double magnitude = std::abs(response);
  if (magnitude >= 400) return std::nan("");
  const double base = 27.13 * magnitude / (400 - magnitude);
  return std::copysign(100 / fl * std::pow(base, 1 / 0.42), response);
}

Viewing makeViewing() {
  // Average surround.
  constexpr double kF = 1.0, kC = 0.69, kNc = 1.0;
  const double backgroundY = yFromTone(50);
  const double adaptingLuminance = 200 / kPi * backgroundY / 100;
  const double k = 1 / (5 * adaptingLuminance + 1);
  const double k4 = k * k * k * k;
  Viewing v;
  v.fl = k4 * adaptingLuminance + 0.1 * (1 - k4) * (1 - k4) * std::cbrt(5 * adaptingLuminance);
  const double degree =
      std::clamp(kF * (1 - std::exp((-adaptingLuminance - 42) / 92) / 3.6), 0.0, 1.0);
  const Vec3 white = mul(kXyzToCone, kWhiteXyz);
  Mat3 adapt{};
  for (int i = 0; i < 3; ++i) adapt[i][i] = degree * kWhiteXyz[1] / white[i] + 1 - degree;
  v.toCone = mul(adapt, mul(kXyzToCone, kLinearToXyz));
  v.fromCone = inverse(v.toCone);
  const double n = backgroundY / kWhiteXyz[1];
  v.nbb = 0.725 / std::pow(n, 0.2);
  v.cz = kC * (1.48 + std::sqrt(n));
  const Vec3 adaptedWhite = mul(v.toCone, Vec3{1, 1, 1});
  const double rw = compress(adaptedWhite[0], v.fl);
  const double gw = compress(adaptedWhite[1], v.fl);
  const double bw = compress(adaptedWhite[2], v.fl);
  v.aw = (2 * rw + gw + 0.05 * bw) * v.nbb;
  v.chromaScale = std::pow(1.64 - std::pow(0.29, n), 0.73);
  v.hueScale = 50000.0 / 13.0 * kNc * v.nbb;
  return v;
}

const Viewing& viewing() {
  static const Viewing v = makeViewing();
  return v;
}

struct Responses {
  double r, g, b;
};

Responses responses(const Vec3& lin) {
  const Viewing& v = viewing();
  const Vec3 cone = mul(v.toCone, lin);
  return {compress(cone[0], v.fl), compress(cone[1], v.fl), compress(cone[2], v.fl)};
}

double hueOfResponses(const Responses& x) {
  const double a = (11 * x.r - 12 * x.g + x.b) / 11;
  const double b = (x.r + x.g - 2 * x.b) / 9;
  return wrapHue(std::atan2(b, a) * kDegreesPerRadian);
}

double hueOfLinear(const Vec3& lin) {
  return hueOfResponses(responses(lin));
}

struct Cam {
  double hue = 0, chroma = 0, j = 0;
};

Cam camFromLinear(const Vec3& lin) {
  const Viewing& v = viewing();
  const Responses x = responses(lin);
  const double a = (11 * x.r - 12 * x.g + x.b) / 11;
  const double b = (x.r + x.g - 2 * x.b) / 9;
  const double u = x.r + x.g + 1.05 * x.b;
  const double achromatic = (2 * x.r + x.g + 0.05 * x.b) * v.nbb;
  Cam cam;
  cam.hue = wrapHue(std::atan2(b, a) * kDegreesPerRadian);
  cam.j = 100 * std::pow(std::max(0.0, achromatic / v.aw), v.cz);
  const double eccentricity = 0.25 * (std::cos(cam.hue / kDegreesPerRadian + 2) + 3.8);
  const double t = v.hueScale * eccentricity * std::hypot(a, b) / (u + 0.305);
  cam.chroma = std::pow(t, 0.9) * std::sqrt(cam.j / 100) * v.chromaScale;
  return cam;
}

// What the inverse model needs of a hue.
struct HueTerms {
  double degrees, cos, sin, p1;
  explicit HueTerms(double hue) : degrees(hue) {
    const double radians = hue / kDegreesPerRadian;
    cos = std::cos(radians);
    sin = std::sin(radians);
    p1 = viewing().hueScale * 0.25 * (std::cos(radians + 2) + 3.8);
  }
};

// Linear sRGB (unbounded) of lightness J, chroma and hue; nullopt where the
// model gives no colour.
std::optional<Vec3> linearFromCam(double j, double chroma, const HueTerms& h) {
  const Viewing& v = viewing();
  if (j <= 0) return Vec3{0, 0, 0};
  const double t = std::pow(chroma / std::sqrt(j / 100) / v.chromaScale, 1 / 0.9);
  const double p2 = v.aw * std::pow(j / 100, 1 / v.cz) / v.nbb;
  const double denominator = 23 * h.p1 + 11 * t * h.cos + 108 * t * h.sin;
  if (denominator <= 0) return std::nullopt;
  const double gamma = 23 * (p2 + 0.305) * t / denominator;
  const double a = gamma * h.cos;
  const double b = gamma * h.sin;
  const Vec3 cone{expand((460 * p2 + 451 * a + 288 * b) / 1403, v.fl),
                  expand((460 * p2 - 891 * a - 261 * b) / 1403, v.fl),
                  expand((460 * p2 - 220 * a - 6300 * b) / 1403, v.fl)};
  if (!std::isfinite(cone[0]) || !std::isfinite(cone[1]) || !std::isfinite(cone[2])) {
    return std::nullopt;
  }
  return mul(v.fromCone, cone);
}

bool inGamut(const Vec3& lin, double slack = 1e-6) {
  return std::all_of(lin.begin(), lin.end(),
                     [slack](double c) { return c >= -slack && c <= 1 + slack; });
}

// Lightness J of the grey with luminance y.
double greyJ(double y) {
  const Viewing& v = viewing();
  const Responses x = responses({y, y, y});
  return 100 * std::pow(std::max(0.0, (2 * x.r + x.g + 0.05 * x.b) * v.nbb / v.aw), v.cz);
}

struct Inside {
  std::optional<Vec3> color;  // absent when outside sRGB, or when the solve failed
  bool converged = false;
};

// Luminance grows roughly as J^1.8.
constexpr double kSlopeGuess = 1.8;

// Where the solve for J starts, and where it ended: a good start for a
// neighbouring hue.
struct Lightness {
  double j = 0;
  double slope = kSlopeGuess;  // of log luminance over log J
};

// The colour of this hue and chroma with luminance y, found by solving for its
// lightness J: Newton steps on the logarithms of both, with the slope taken
// from the last two steps.
Inside solveInside(const HueTerms& h, double chroma, double y, Lightness& start) {
  constexpr double kTolerance = 1e-9;
  constexpr double kNearlySolved = 1e-3;
  constexpr double kClearlyOutside = 0.02;
  const double target = std::log(y);
  double x = std::log(std::max(start.j, 1e-6));
  double slope = start.slope;
  double lastX = 0, lastMiss = 0;
  for (int i = 0; i < 30; ++i) {
    const auto lin = linearFromCam(std::exp(x), chroma, h);
    if (!lin) return {};
    const double luminanceFound = luminance(*lin);
    if (!(luminanceFound > 0)) return {};
    const double miss = std::log(luminanceFound) - target;
    if (i > 0 && x != lastX) {
      const double measured = (miss - lastMiss) / (x - lastX);
      if (measured > 0.1 && measured < 10) slope = measured;
    }
    start = {std::exp(x), slope};
    if (std::abs(miss) < kTolerance) return {inGamut(*lin) ? lin : std::nullopt, true};
    // Close to the answer and clearly outside: the answer is outside too.
    if (std::abs(miss) < kNearlySolved && !inGamut(*lin, kClearlyOutside))
      return {std::nullopt, true};
    lastX = x, lastMiss = miss;
    x += std::clamp(-miss / slope, -1.0, 1.0);
  }
  return {};
}

// Signed difference a - b of two hues, in (-180, 180].
double hueDelta(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// The outline of the plane of luminance y through the RGB cube: where its
// most colourful colours lie.
class Outline {
 public:
  explicit Outline(double y) : y_(y) {
    // Corners: where the plane cuts the cube's twelve edges.
    for (int axis = 0; axis < 3; ++axis) {
      const int i = (axis + 1) % 3;
      const int l = (axis + 2) % 3;
      for (int fixed = 0; fixed < 4; ++fixed) {
        Vec3 p{};
        p[i] = fixed & 1;
        p[l] = fixed >> 1;
        p[axis] = (y - kLuminance[i] * p[i] - kLuminance[l] * p[l]) / kLuminance[axis];
        if (p[axis] < 0 || p[axis] > 1) continue;
        const bool seen =
            std::any_of(corners_.begin(), corners_.begin() + count_, [&](const Vec3& q) {
              return std::abs(q[0] - p[0]) + std::abs(q[1] - p[1]) + std::abs(q[2] - p[2]) < 1e-12;
            });
        if (!seen) corners_[count_++] = p;
      }
    }
    // In order around the grey of that luminance (the plane projects one to
    // one onto red and blue).
    std::sort(corners_.begin(), corners_.begin() + count_, [y](const Vec3& a, const Vec3& b) {
      return std::atan2(a[2] - y, a[0] - y) < std::atan2(b[2] - y, b[0] - y);
    });
    for (int c = 0; c < count_; ++c) hues_[c] = hueOfLinear(corners_[c]);
  }

  [[nodiscard]] double y() const { return y_; }

  // Where a search along the outline ended: a neighbouring hue starts there.
  struct Mark {
    int side = -1;
    double at = 0;         // position along that side, 0 to 1
    double hue = 0;        // the hue found there
    double perDegree = 0;  // change of position per degree of hue there
  };

  // The most colourful colour of the hue on this plane.
  [[nodiscard]] Vec3 at(const HueTerms& h, Mark* mark = nullptr) const {
    int nearest = 0;
    for (int c = 0; c < count_; ++c) {
      const int next = (c + 1) % count_;
      const double span = hueDelta(hues_[next], hues_[c]);
      const double offset = hueDelta(h.degrees, hues_[c]);
      if (std::abs(offset) < std::abs(hueDelta(h.degrees, hues_[nearest]))) nearest = c;
      if (span == 0 || offset * span < 0 || std::abs(offset) > std::abs(span)) continue;
      // Along this side the hue runs from one corner's to the next's.
      Search search{corners_[c], corners_[next], h.degrees, span > 0 ? 1.0 : -1.0};
      search.missLo = -std::abs(offset);
      search.missHi = std::abs(span) - std::abs(offset);
      if (mark && mark->side == c) {
        const double missThere = hueDelta(mark->hue, h.degrees) * search.direction;
        if (missThere < 0 && mark->at > search.lo) search.lo = mark->at, search.missLo = missThere;
        if (missThere > 0 && mark->at < search.hi) search.hi = mark->at, search.missHi = missThere;
        search.guess = mark->at - missThere * mark->perDegree;
      }
      const Vec3 p = search.run();
      if (mark) *mark = {c, search.at, search.hueAt, search.perDegree};
      return p;
    }
    if (mark) *mark = {};
    return corners_[nearest];
  }

 private:
  // A false position search (Illinois) along one side for the point of the
  // wanted hue; `miss` is the hue found less the hue wanted, in the direction
  // the hue runs along the side.
  struct Search {
    const Vec3& from;
    const Vec3& to;
    double hue;
    double direction;
    double lo = 0, hi = 1;
    double missLo = 0, missHi = 0;
    double guess = -1;  // a first position to try, when one is known
    // Out: the position reached, its hue, and the change of position per
    // degree of hue there.
    double at = 0, hueAt = 0, perDegree = 0;

    Vec3 pointAt(double s) const {
      return {from[0] + (to[0] - from[0]) * s, from[1] + (to[1] - from[1]) * s,
              from[2] + (to[2] - from[2]) * s};
    }

    Vec3 run() {
      constexpr double kHueTolerance = 5e-3;
      perDegree = (hi - lo) / (missHi - missLo);
      if (missLo == 0 || missHi == 0) {
        at = missLo == 0 ? lo : hi;
        hueAt = hue;
        return pointAt(at);
      }
      int keptSide = 0;
      double lastAt = 0, lastMiss = 0;
      at = lo;
      hueAt = hue + missLo * direction;
      Vec3 p = pointAt(lo);
      for (int step = 0; step < 40 && hi - lo > 1e-12; ++step) {
        const bool guessed = step == 0 && guess > lo && guess < hi;
        at = guessed ? guess : (lo * missHi - hi * missLo) / (missHi - missLo);
        p = pointAt(at);
        hueAt = hueOfLinear(p);
        const double miss = hueDelta(hueAt, hue) * direction;
        if (step > 0 && miss != lastMiss) perDegree = (at - lastAt) / (miss - lastMiss);
        lastAt = at, lastMiss = miss;
        if (miss < 0) {
          lo = at, missLo = miss;
          if (keptSide == 1) missHi /= 2;
          keptSide = guessed ? 0 : 1;
        } else {
          hi = at, missHi = miss;
          if (keptSide == -1) missLo /= 2;
          keptSide = guessed ? 0 : -1;
        }
        if (std::abs(miss) < kHueTolerance) break;
      }
      return p;
    }
  };

  double y_;
  std::array<Vec3, 12> corners_{};
  std::array<double, 12> hues_{};
  int count_ = 0;
};

// Between the grey of luminance y and `edge` (same luminance), the colour of
// the given chroma.
Vec3 towardEdge(const Vec3& edge, double y, double chroma) {
  double lo = 0, hi = 1;
  Vec3 p = edge;
  for (int step = 0; step < 30; ++step) {
    const double mid = (lo + hi) / 2;
    for (int k = 0; k < 3; ++k) p[k] = y + (edge[k] - y) * mid;
    if (camFromLinear(p).chroma < chroma) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return p;
}

double linearFromByte(int channel) {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table[channel];
}

int byteFromLinear(double lin) {
  const double l = std::clamp(lin, 0.0, 1.0);
  const double c = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
  return std::clamp(static_cast<int>(std::lround(c * 255)), 0, 255);
}

QRgb encode(const Vec3& lin) {
  return qRgb(byteFromLinear(lin[0]), byteFromLinear(lin[1]), byteFromLinear(lin[2]));
}

Vec3 decode(QRgb rgb) {
  return {linearFromByte(qRed(rgb)), linearFromByte(qGreen(rgb)), linearFromByte(qBlue(rgb))};
}

// Below this chroma, and at the ends of the tone range, colours are greys.
bool isGrey(double chroma, double tone) {
  return chroma < 1e-4 || tone < 1e-4 || tone > 100 - 1e-4;
}

QRgb greyOf(double tone) {
  const double y = std::clamp(yFromTone(tone) / 100, 0.0, 1.0);
  return encode({y, y, y});
}

// The colour of the hue and the outline's luminance nearest the chroma, given
// what the solve inside found.
Vec3 settle(const Inside& inside, const HueTerms& h, double chroma, const Outline& outline,
            Outline::Mark* mark = nullptr) {
  if (inside.color) return *inside.color;
  const Vec3 edge = outline.at(h, mark);
  if (inside.converged) return edge;
  // The solve failed: the chroma may yet be within reach.
  return camFromLinear(edge).chroma > chroma ? towardEdge(edge, outline.y(), chroma) : edge;
}

// No sRGB colour is more colourful than pure red, at chroma 113.4.
constexpr double kMostChroma = 114;
}  // namespace

double wrapHue(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360;
  return d >= 360 ? 0 : d;
}

double yFromTone(double tone) {
  const double ft = (tone + 16) / 116;
  const double ft3 = ft * ft * ft;
  return 100 * (ft3 > kLabEpsilon ? ft3 : (116 * ft - 16) / kLabKappa);
}

double toneFromY(double y) {
  const double t = y / 100;
  return t > kLabEpsilon ? 116 * std::cbrt(t) - 16 : kLabKappa * t;
}

Hct fromRgb(QRgb rgb) {
  const Vec3 lin = decode(rgb);
  const Cam cam = camFromLinear(lin);
  return {cam.hue, cam.chroma, toneFromY(100 * luminance(lin))};
}

QRgb toRgb(double hue, double chroma, double tone) {
  if (isGrey(chroma, tone)) return greyOf(tone);
  const double y = yFromTone(tone) / 100;
  const HueTerms h(wrapHue(hue));
  if (chroma > kMostChroma) return encode(Outline(y).at(h));
  Lightness start{greyJ(y)};
  const Inside inside = solveInside(h, chroma, y, start);
  if (inside.color) return encode(*inside.color);
  return encode(settle(inside, h, chroma, Outline(y)));
}

std::array<QRgb, 360> hueCircle(double chroma, double tone) {
  std::array<QRgb, 360> colors{};
  if (isGrey(chroma, tone)) {
    colors.fill(greyOf(tone));
    return colors;
  }
  // Neighbouring hues start where the last one ended: the solve inside from
  // its lightness, the search along the outline from its place there. While
  // the hues lie past the gamut, the outline is tried first.
  const Outline outline(yFromTone(tone) / 100);
  Lightness start{greyJ(outline.y())};
  double lastStep = 0;
  Outline::Mark mark;
  bool outside = chroma > kMostChroma;
  for (int hue = 0; hue < 360; ++hue) {
    const HueTerms h(hue);
    if (outside) {
      const Vec3 edge = outline.at(h, &mark);
      if (chroma > kMostChroma || camFromLinear(edge).chroma <= chroma) {
        colors[hue] = encode(edge);
        continue;
      }
    }
    // J changes smoothly with hue: carry the last change on.
    const double lastJ = start.j;
    if (hue > 0 && !outside) start.j += lastStep;
    const Inside inside = solveInside(h, chroma, outline.y(), start);
    lastStep = inside.color && !outside ? start.j - lastJ : 0;
    outside = !inside.color;
    colors[hue] = encode(settle(inside, h, chroma, outline, &mark));
  }
  return colors;
}

Hct solve(double hue, double chroma, double tone) {
  return fromRgb(toRgb(hue, chroma, tone));
}

Lab labFromRgb(QRgb rgb) {
  const Vec3 xyz = mul(kLinearToXyz, decode(rgb));
  const double fx = labF(xyz[0] / kWhiteXyz[0]);
  const double fy = labF(xyz[1] / kWhiteXyz[1]);
  const double fz = labF(xyz[2] / kWhiteXyz[2]);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

}  // namespace hct
