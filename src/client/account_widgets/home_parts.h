#pragma once

// Parts of the account home: the power button with its two lines, the
// account's cards and the notice banner with its pages and dots.

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <vector>

#include "account_widgets/auth_parts.h"
#include "color/color_scheme.h"
#include "widgets/paint/paint_cache.h"
#include "widgets/paint/shadow.h"
#include "widgets/theme/account_metrics.h"

class AccelHighlight;
class AnimationController;
class StateLayer;
class Ticker;

// A round button 128 across with a power symbol and two lines under it: green
// while connected, grey while stopped. The change of look animates. A press
// anywhere on it or its texts clicks it. While a start is under way (the
// kernel has not answered yet) an arc turns in its halo and its lines say so.
class PowerButton final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit PowerButton(QWidget* parent = nullptr);
  void setRunning(bool running);
  void setStarting(bool starting);
  [[nodiscard]] bool starting() const { return starting_; }
  // Room above and below the button and its lines.
  void setPadding(int padding);
  [[nodiscard]] bool running() const { return running_; }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString subtitle() const;
  QSize sizeHint() const override;
  // How often its picture has been drawn (a repaint that changes nothing draws none).
  [[nodiscard]] int faceDrawings() const { return faceDrawings_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The arc turns only while it can be seen.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The round button itself (its halo lies around it).
  [[nodiscard]] QRectF disc() const;
  // The button, its halo and its lines at step `t` of the look, without the veil.
  void paintFace(QPainter& painter, double t) const;

  bool running_ = false;
  bool starting_ = false;
  int padding_ = 0;
  AnimationController* look_;
  // Turns the arc while a start is under way; its milliseconds since then.
  Ticker* spin_;
  double spinMs_ = 0;
  StateLayer* layer_;
  PaintCache face_;
  int faceDrawings_ = 0;
};

// A rounded card on the account page with a light border; pressable when given
// an action. A chosen card has an ink border and a stronger shadow, set at once
// or moving with a plan's highlight.
class AccelCard final : public QWidget {
  Q_OBJECT
 public:
  explicit AccelCard(QWidget* parent = nullptr);
  void setOnPressed(std::function<void()> onPressed);
  void setHighlighted(bool highlighted);
  [[nodiscard]] bool highlighted() const { return highlighted_; }
  // Follows how chosen `highlight` is (repaints as it moves).
  void setHighlight(AccelHighlight* highlight);
  // A card that goes on from the one above or below it (the rows of a long
  // list, each a widget of its own): no edge and no rounded corners on that
  // side, and a divider between it and the card above, inset as the content.
  void setJoined(bool above, bool below);
  // The border as painted now (tests look at the animation through it).
  [[nodiscard]] QColor borderColor() const;
  // The shadow it casts (through a ShadowUnderlay of the widget that holds it).
  [[nodiscard]] SurfaceShadow surfaceShadow() const;
  // Lays the card's content out with this margin.
  static constexpr int kInset = account_metrics::kCardInset;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> onPressed_;
  bool pressed_ = false;
  bool highlighted_ = false;
  bool joinedAbove_ = false;
  bool joinedBelow_ = false;
  AccelHighlight* highlight_ = nullptr;
  StateLayer* layer_;
};

// An icon on a tinted round badge.
class AccelBadge final : public QWidget {
  Q_OBJECT
 public:
  // `inverted`: ink badge with the symbol in the page colour.
  AccelBadge(QString icon, int size, bool inverted, QWidget* parent = nullptr);
  // From the tint to ink as `highlight` moves to chosen.
  void setHighlight(AccelHighlight* highlight);
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  int size_;
  bool inverted_;
  AccelHighlight* highlight_ = nullptr;
};

// The notices banner: a megaphone badge and the current notice's title; with
// two or more, the count followed by "条", a swipe mark and one dot per notice
// under the row. A drag sideways turns the page; a tap opens the notice.
class NoticeBanner final : public QWidget {
  Q_OBJECT
 public:
  explicit NoticeBanner(QWidget* parent = nullptr);
  void setTitles(std::vector<QString> titles, int index);
  [[nodiscard]] int index() const { return index_; }
  [[nodiscard]] int count() const { return static_cast<int>(titles_.size()); }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void indexChanged(int index);
  void tapped(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::vector<QString> titles_;
  int index_ = 0;
  QPoint pressAt_;
  bool pressed_ = false;
  StateLayer* layer_;
};

// The account palette's colours over the application scheme: the look of the
// proxies page opened from the account home (black primary, pale surfaces).
[[nodiscard]] ColorScheme accelProxiesScheme(const ColorScheme& app);

// `page` inside a scheme scope of the account palette.
[[nodiscard]] QWidget* inAccelProxiesPalette(QWidget* page);

// The application scheme with the account pages' pale page background: the
// look of the tools page (and the pages it opens) from the user centre.
[[nodiscard]] ColorScheme accelToolsScheme(const ColorScheme& app);
[[nodiscard]] QWidget* inAccelToolsPalette(QWidget* page);
