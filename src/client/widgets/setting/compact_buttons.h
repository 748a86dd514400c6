#pragma once

// Filled and filled-tonal buttons (text or icon) and the two wrappers that make
// them compact for action bars.
//
//   auto* add = commonMinFilledButtonTheme(new FilledButton(l10n.add(), FilledButton::Style::tonal));
//   auto* del = commonMinIconButtonTheme(new FilledIconButton(QStringLiteral("delete")));

#include <QAbstractButton>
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
