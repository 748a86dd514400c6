#pragma once

// The page's floating action button: an icon, or an icon and a label
// (extended), on the primary container colour.
//
//   auto* add = new FloatingButton(Icons::add);
//   auto* save = new FloatingButton(QStringLiteral("save"), l10n.save());

#include <QAbstractButton>
#include <QString>

class FloatingButton final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit FloatingButton(QString iconName, QString label = {}, QWidget* parent = nullptr);
  [[nodiscard]] const QString& iconName() const { return iconName_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconName_;
};
