#pragma once

// Parts of the account's payment pages: the tinted chip of an order's status.
// (Their choices are the account button's chip and row looks, their notes the
// account banner's note look.)

#include "account_widgets/auth_parts.h"

// The colour of a status chip.
enum class StatusTone { amber, ink, outline, paid, slate, error, muted };
[[nodiscard]] QColor statusToneColor(StatusTone tone);

// A small rounded label in a colour on a faint ground of the same colour.
class AccelStatusChip final : public QWidget {
  Q_OBJECT
 public:
  AccelStatusChip(QString label, StatusTone tone, QWidget* parent = nullptr);
  void setStatus(QString label, StatusTone tone);
  [[nodiscard]] StatusTone tone() const { return tone_; }
  [[nodiscard]] const QString& label() const { return label_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  StatusTone tone_;
};
