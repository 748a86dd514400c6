#pragma once

// The account module's own parts: texts in its colours, the shared parts of
// the sign-in, registration and password reset forms (top icon, header, input,
// text link; the buttons, the divider and the message banners are the account
// kit's `AccountButton`, `AccountDivider` and `AccountBanner`), a small
// spinner, and the page frame that centres a column of at most 440 pixels.
// Every part reads `appColors()` and the theme when it paints.
//
//   auto* page = new AuthPageFrame();
//   Column{new AuthTopIcon(QStringLiteral("verified_user")), new AuthHeader(title, subtitle), ...}
//       .attachTo(page->column());

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "account_widgets/account_banner.h"
#include "account_widgets/account_button.h"
#include "account_widgets/account_divider.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

class CircularProgressIndicator;
class CommonScrollView;
class AuthInput;
class QLineEdit;
class StateLayer;
class ThemedLabel;

// A colour of the account palette, read when painting.
using AppColorRole = QColor AppColors::*;

// `a` moved towards `b` by `t` (0 to 1), alpha included.
[[nodiscard]] QColor blendColors(const QColor& a, const QColor& b, double t);

// The widget fills its background with the account page colour, following the theme.
void fillWithPage(QWidget* widget);

// Each time `page` shows, `field` takes the keyboard unless it is already
// inside the page, so what is typed right after a page opens lands in it.
void focusWhenShown(QWidget* page, AuthInput* field);

// A text style in an account colour:
//   new ThemedLabel(title, accelText(TextRole::titleSmall, &AppColors::text, QFont::Bold));
[[nodiscard]] ThemeText accelText(TextRole role, AppColorRole color, std::optional<QFont::Weight> weight = {});

// The progress indicator in an account colour, `size` across.
[[nodiscard]] CircularProgressIndicator* accelSpinner(int size, AppColorRole color, QWidget* parent = nullptr);

// The application's icon at a size, with rounded corners. The picture is read
// once, when the widget is made; a repaint only draws it.
class AccelAppIcon final : public QWidget {
  Q_OBJECT
 public:
  explicit AccelAppIcon(int size, QWidget* parent = nullptr);
  ~AccelAppIcon() override;
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
  std::unique_ptr<class QSvgRenderer> picture_;
};

// A black 64 by 64 tile with soft corners and a light shadow, the symbol in white.
class AuthTopIcon final : public QWidget {
  Q_OBJECT
 public:
  explicit AuthTopIcon(QString icon, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
};

// The title (large, bold) above the subtitle (small, grey, spaced), centred.
class AuthHeader final : public QWidget {
  Q_OBJECT
 public:
  AuthHeader(QString title, QString subtitle, QWidget* parent = nullptr);
};

// A filled text field with a leading symbol, an optional trailing part, hidden
// text on demand and the message of its check under it. Its outline is light,
// ink while focused and red while a message shows. Its hint shows in the empty
// field; where the field is too narrow for the whole hint (a small window, a
// large text), the hint stands whole under the field instead, wrapping.
class AuthInput final : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString hint;
    QString icon;
    bool hidden = false;
    // What the field takes: any text; digits only (codes); or an amount,
    // typed as decimal text and checked by its form (nothing typed is dropped).
    enum class Keys { text, digits, amount };
    Keys keys = Keys::text;
    QWidget* trailing = nullptr;
  };
  explicit AuthInput(Options options, QWidget* parent = nullptr);

  [[nodiscard]] QString text() const;
  void setText(const QString& text);
  void setHidden(bool hidden);
  // The check's message under the field; none removes it.
  void setMessage(const std::optional<QString>& message);
  [[nodiscard]] const std::optional<QString>& message() const { return message_; }
  [[nodiscard]] QLineEdit* editor() const { return edit_; }

  // The hint under the field, shown where the field cannot hold it whole.
  [[nodiscard]] ThemedLabel* hintBelow() const { return hintBelow_; }

  QSize sizeHint() const override;
  // As tall as its hint; in a narrow window only the text's room shrinks.
  QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 Q_SIGNALS:
  void textChanged(const QString& text);
  // The user confirmed the field with Enter.
  void submitted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The trailing part asked for a new size.
  bool event(QEvent* event) override;

 private:
  void place();
  void applyTheme();
  // The editor's place in a field `width` wide, and whether the hint fits in it.
  [[nodiscard]] QRect editorRect(int width) const;
  [[nodiscard]] bool hintFits(int width) const;
  // The hint under the field at `width`: its height, 0 where it fits in the field.
  [[nodiscard]] int hintBelowHeight(int width) const;
  [[nodiscard]] int messageHeight() const;

  Options options_;
  QLineEdit* edit_;
  ThemedLabel* hintBelow_;
  std::optional<QString> message_;
};

// The eye at the end of a password field: open while the text is hidden.
class AuthEyeButton final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit AuthEyeButton(QWidget* parent = nullptr);
  void setTextHidden(bool hidden);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool textHidden_ = true;
  StateLayer* layer_;
};

// A text that acts as a button: ink while it can be pressed, faint and inert otherwise.
class AuthTextButton final : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Shape { plain, chip };
  explicit AuthTextButton(QString label, Shape shape = Shape::plain, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Shape shape_;
  StateLayer* layer_;
};

// A scrolling page on the account page colour whose content is a column of at
// most 440 pixels, centred.
class AuthPageFrame final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = account_metrics::kAuthColumnWidth;
  // A page whose few parts fit any window (the start-up's loading screen)
  // needs no scroll view: it is the same column on the same page, cheaper to
  // build, lay out and paint.
  enum class Scrolls { yes, no };
  explicit AuthPageFrame(QWidget* parent = nullptr) : AuthPageFrame(Scrolls::yes, parent) {}
  explicit AuthPageFrame(Scrolls scrolls, QWidget* parent = nullptr);
  // The widget that holds the column; lay the page's parts out in it.
  [[nodiscard]] QWidget* column() const { return column_; }
  // None on a page that does not scroll.
  [[nodiscard]] CommonScrollView* scrollArea() const { return scroll_; }

 private:
  CommonScrollView* scroll_ = nullptr;
  QWidget* column_;
};
