#pragma once

// The one divider of the account screens, in its two looks: a hairline
// between rows of a card (in the card's border colour, `indent` pixels in from
// the left), or a rule on both sides of a short grey text (the sign-in forms'
// "新用户？"). It reads `appColors()` and the theme when it paints.
//
//   layout->addWidget(new AccountDivider(56));
//   Column{..., new AccountDivider(QStringLiteral("已有账户？")), back};

#include <QString>
#include <QWidget>

class AccountDivider final : public QWidget {
  Q_OBJECT
 public:
  explicit AccountDivider(int indent = 0, QWidget* parent = nullptr);
  explicit AccountDivider(QString text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int indent_ = 0;
  QString text_;
};
