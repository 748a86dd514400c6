#pragma once

// The one banner of the account screens: a pale rounded box with a symbol and
// a wrapped text in the colour of its tone (neutral grey, success green, error
// red). Two looks: the sign-in forms' message (the tone's symbol centred at
// the left; hidden while there is no message) and the payment pages' note
// (its own icon on the first line of the text). It reads `appColors()` and the
// theme when it paints.
//
//   auto* banner = new AccountBanner(AccountBanner::Look::message, AccountBanner::Tone::error);
//   banner->setMessage(QStringLiteral("密码错误"));
//   auto* note = new AccountBanner(AccountBanner::Look::note, AccountBanner::Tone::neutral,
//                                  QStringLiteral("info"),
//                                  QStringLiteral("充值后的余额将立即到账"));

#include <QString>
#include <QWidget>
#include <optional>

class IconWidget;
class WrappedText;

class AccountBanner final : public QWidget {
  Q_OBJECT
 public:
  enum class Tone { neutral, success, error };
  enum class Look { message, note };
  AccountBanner(Look look, Tone tone, QString icon = {}, QString text = {},
                QWidget* parent = nullptr);

  // The message look: shows the message, or hides without one.
  void setMessage(const std::optional<QString>& message);
  // The message while it shows (or is about to), else nothing.
  [[nodiscard]] QString message() const;
  // The note look: another icon, text and tone.
  void setNote(const QString& icon, const QString& text, Tone tone);
  [[nodiscard]] QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] QColor toneColor() const;

  Look look_;
  Tone tone_;
  QString icon_;
  IconWidget* noteIcon_ = nullptr;
  WrappedText* text_;
};
