#pragma once

// The floating action button: a 56 × 56 rounded square in the primary
// container colour with its icon, raised with a shadow (higher while hovered)
// and the state layer; extended with a label, as wide as icon and label need.
// Its owner may shrink and fade it as a whole.
//
//   auto* fab = new FloatingActionButton(QStringLiteral("add"));
//   save->setLabel(l10n.save());     // extended
//   connect(fab, &FloatingActionButton::clicked, this, [this] { add(); });
//   fab->setAppearance(0.5, 0.5);   // half size, half opacity; presses are ignored until 1, 1

#include <QString>
#include <QWidget>
#include <optional>

#include "widgets/paint/shadow.h"

class StateLayer;

class FloatingActionButton : public QWidget, public ShadowCaster {
  Q_OBJECT
 public:
  explicit FloatingActionButton(QString iconName, QWidget* parent = nullptr);

  [[nodiscard]] const QString& iconName() const { return iconName_; }
  // A label beside the icon makes the button extended; empty, it is the square again.
  void setLabel(const QString& label);
  [[nodiscard]] const QString& label() const { return label_; }
  // The start button's form: a play symbol at `value` 0 that turns into pause at
  // 1, and beside it `trailing` in a box `trailingWidth` × `value` wide (the
  // button widens with the value). None: the plain icon.
  struct PlayPause {
    double value = 0;
    QString trailing;
    double trailingWidth = 0;
    bool operator==(const PlayPause&) const = default;
  };
  void setPlayPause(std::optional<PlayPause> form);
  [[nodiscard]] const std::optional<PlayPause>& playPause() const { return playPause_; }
  // Scaled about the centre and faded; a button not at full size and opacity takes no press.
  void setAppearance(double scale, double opacity);
  [[nodiscard]] double scale() const { return scale_; }
  [[nodiscard]] double opacity() const { return opacity_; }
  [[nodiscard]] double elevation() const;
  [[nodiscard]] StateLayer* stateLayer() const { return layer_; }
  [[nodiscard]] ShadowUnderlay* underlay() const { return underlay_; }

  [[nodiscard]] SurfaceShadow surfaceShadow() const override;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  [[nodiscard]] bool takesPresses() const;

  QString iconName_;
  QString label_;
  std::optional<PlayPause> playPause_;
  StateLayer* layer_;
  ShadowUnderlay* underlay_;
  double scale_ = 1;
  double opacity_ = 1;
};
