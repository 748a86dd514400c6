#pragma once

// What an empty list shows: a picture on a star-shaped disc above a short
// label, a little above the middle of the free space. The pictures follow the
// colour scheme: four colour literals in their SVG text are swapped for the
// scheme's colours before they are drawn.
//
//   auto* empty = new NullStatus(l10n.noData(), EmptyIllustration::data);

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <memory>

#include "color/color_scheme.h"
#include "widgets/paint/star.h"

enum class EmptyIllustration { log, proxy, data, profile, script, rule, connection };

struct IllustrationSpec {
  QString asset;  // resource path
  bool primaryDisc = false;  // primary container, else secondary container
  StarShape star;
  double rotationDegrees = 0;
};

[[nodiscard]] IllustrationSpec illustrationSpec(EmptyIllustration illustration);

// The SVG text with "#E8DEF8", "#6750A4", "#FDF7FF" and "#C4C7C5" (exactly, in
// that order) replaced by the scheme's secondary container, primary, surface
// and outline variant, each as "#" and six lower-case hex digits.
[[nodiscard]] QByteArray themeSvg(QByteArray svg, const ColorScheme& scheme);

// Draws an SVG asset in the scheme's colours at its own size; a 200 × 200
// empty box until it is read, the error icon when it cannot be.
class ThemeAwareSvg final : public QWidget {
  Q_OBJECT
 public:
  explicit ThemeAwareSvg(QString asset, QWidget* parent = nullptr);
  ~ThemeAwareSvg() override;
  [[nodiscard]] bool hasFailed() const { return failed_; }
  [[nodiscard]] const QByteArray& themedText() const { return themed_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void load();

  QString asset_;
  QByteArray source_;
  QByteArray themed_;
  std::unique_ptr<class QSvgRenderer> renderer_;
  QSize size_;
  bool failed_ = false;
};

class IllustrationView final : public QWidget {
  Q_OBJECT
 public:
  explicit IllustrationView(EmptyIllustration illustration, QWidget* parent = nullptr);
  [[nodiscard]] ThemeAwareSvg* picture() const { return picture_; }
  [[nodiscard]] EmptyIllustration illustration() const { return illustration_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  EmptyIllustration illustration_;
  ThemeAwareSvg* picture_;
};

class NullStatus final : public QWidget {
  Q_OBJECT
 public:
  NullStatus(QString label, EmptyIllustration illustration, QWidget* parent = nullptr);
  [[nodiscard]] IllustrationView* illustration() const { return illustration_; }
  [[nodiscard]] class QLabel* label() const { return label_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void place();

  IllustrationView* illustration_;
  class QLabel* label_;
  bool placePending_ = true;
};
