#pragma once

// Filled and filled-tonal buttons (text or icon) and the two wrappers that make
// them compact for action bars.
//
//   auto* add = commonMinFilledButtonTheme(new FilledButton(l10n.add(), FilledButton::Style::tonal));
//   auto* del = commonMinIconButtonTheme(new FilledIconButton(QStringLiteral("delete")));

#include <QAbstractButton>
#include <functional>
#include <QString>

class FilledButton final : public QAbstractButton {
  Q_OBJECT
 public:
  // text: no container, the text in the variant colour (a toggle that is off).
  enum class Style { filled, tonal, text };
  FilledButton(const QString& text, Style style, QWidget* parent = nullptr);
  void setCompact(bool compact);
  [[nodiscard]] bool isCompact() const { return compact_; }
  void setButtonStyle(Style style);
  [[nodiscard]] Style style() const { return style_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Style style_;
  bool compact_ = false;
  class StateLayer* layer_;
};

// A compact filled button in colours of its own: a leading icon or a small
// progress ring, then an optional label (the kernel-status chip).
class StatusButton final : public QAbstractButton {
  Q_OBJECT
 public:
  struct Look {
    QString label;
    QString iconName;  // empty: no icon
    bool busy = false;  // a progress ring in place of the icon
    // Read at paint time, so the colours follow the theme.
    std::function<QColor()> background;
    std::function<QColor()> foreground;
  };
  explicit StatusButton(Look look, QWidget* parent = nullptr);
  [[nodiscard]] const Look& look() const { return look_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  [[nodiscard]] int leadingSize() const;
  Look look_;
  class CircularProgressIndicator* ring_ = nullptr;
  class StateLayer* layer_;
};

// A filled-tonal icon button.
class FilledIconButton final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit FilledIconButton(QString iconName, QWidget* parent = nullptr);
  void setCompact(bool compact);
  [[nodiscard]] bool isCompact() const { return compact_; }
  [[nodiscard]] const QString& iconName() const { return iconName_; }
  [[nodiscard]] int iconSize() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconName_;
  bool compact_ = false;
  class StateLayer* layer_;
};

// 8 of space left and right, none above and below, shrink-wrapped, compact.
FilledButton* commonMinFilledButtonTheme(FilledButton* button);
// 4 of space left and right, none above and below, compact, icon 20 scaled by the text scale.
FilledIconButton* commonMinIconButtonTheme(FilledIconButton* button);
