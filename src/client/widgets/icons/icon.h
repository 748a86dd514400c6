#pragma once

// Icons from the Material icons font, named by their ligature names
// ("search", "arrow_back", "expand_more", ...).
//
//   paintIcon(painter, rect, Icons::search, scheme.onSurfaceVariant);
//   auto* button = new IconButton(Icons::close, parent);

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <optional>

class QPainter;
struct ColorScheme;
enum class TextRole;

namespace Icons {
inline const QString search = QStringLiteral("search");
inline const QString arrowBack = QStringLiteral("arrow_back");
inline const QString close = QStringLiteral("close");
inline const QString cancel = QStringLiteral("cancel");
inline const QString expandMore = QStringLiteral("expand_more");
inline const QString add = QStringLiteral("add");
inline const QString more = QStringLiteral("more_vert");
// The default group icon.
inline const QString defaultTarget = QStringLiteral("language");
}  // namespace Icons

// Paints the icon centred in `rect` at the rect's smaller side.
void paintIcon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);

// The play symbol at `t` = 0 turning into the pause symbol at 1, centred in
// `rect` at its smaller side (values past 1 overshoot the pause form).
void paintPlayPause(QPainter& painter, const QRectF& rect, double t, const QColor& color);

// A painted icon of a fixed size; its colour follows the theme unless set.
class IconWidget : public QWidget {
  Q_OBJECT
 public:
  IconWidget(QString name, int size, QWidget* parent = nullptr);
  void setName(const QString& name);
  void setColor(std::optional<QColor> color);
  // A role of the theme's scheme, read when the icon paints; a set colour wins.
  void setColorRole(QColor ColorScheme::*role);
  // The icon stands beside a text of `role`: its side is its size times the
  // text scale, and its box is one line of that text tall with the icon
  // centred, so that at the top of a row it sits on the text's first line.
  void setBesideText(TextRole role);
  [[nodiscard]] const QString& name() const { return name_; }
  QSize sizeHint() const override { return hint_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  int size_;
  std::optional<QColor> color_;
  QColor ColorScheme::*role_ = nullptr;
  QSize hint_;
  bool besideText_ = false;
};

// A round icon button (40 wide, 24 icon) with the state layer.
class IconButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit IconButton(QString name, QWidget* parent = nullptr);
  void setIconName(const QString& name);
  [[nodiscard]] const QString& iconName() const { return name_; }
  // The icon's colour; the theme's onSurfaceVariant when unset.
  void setColor(std::optional<QColor> color);
  QSize sizeHint() const override;
  [[nodiscard]] class StateLayer* stateLayer() const { return layer_; }
  // An icon button painted by a view: the round state layer at `layerOpacity`
  // over the whole box, the icon of `iconSize` in its centre.
  static void paintAt(QPainter& painter, const QRectF& box, const QString& name, double iconSize,
                      const QColor& color, double layerOpacity);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  std::optional<QColor> color_;
  class StateLayer* layer_;
};
