#include "account_widgets/load_failure.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPointer>

#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

namespace am = account_metrics;

LoadFailure::LoadFailure(Place place, const QString& title, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loadFailure"));
  const bool page = place == Place::page;
  auto* mark = new IconWidget(QStringLiteral("error_outline"), page ? am::kLoadFailureIcon : am::kLoadFailureInlineIcon);
  onThemeChanged(mark, [mark] { mark->setColor(appColors().error); });
  title_ = new ThemedLabel(title, accelText(page ? TextRole::titleMedium : TextRole::titleSmall, &AppColors::text,
                                            QFont::Bold));
  title_->setObjectName(QStringLiteral("loadFailureTitle"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  reason_ = new ThemedLabel(QString(), accelText(page ? TextRole::bodyMedium : TextRole::bodySmall, &AppColors::muted));
  reason_->setObjectName(QStringLiteral("loadFailureReason"));
  reason_->setAlignment(Qt::AlignCenter);
  reason_->setWordWrap(true);
  // The panel's text is shown as it is, never read as markup.
  reason_->setTextFormat(Qt::PlainText);
  reason_->setVisible(false);
  retry_ = new AccountButton(QStringLiteral("重试"), AccountButton::Look::filled, QStringLiteral("refresh"));
  retry_->setObjectName(QStringLiteral("retry"));
  connect(retry_, &QAbstractButton::clicked, this, &LoadFailure::retryRequested);
  retry_->installEventFilter(this);
  Column parts{Spacing{am::kLoadFailureGap},
               Item{mark, 0, Qt::AlignHCenter},
               title_,
               reason_,
               Space{am::kLoadFailureGap},
               Item{retry_, 0, Qt::AlignHCenter}};
  switch (place) {
    case Place::page:
      Column{Margins{am::kLoadFailureInset}, Stretch{}, std::move(parts), Stretch{}}.attachTo(this);
      return;
    case Place::card: {
      auto* frame = new AccelCard;
      Column{Margins{AccelCard::kInset}, std::move(parts)}.attachTo(frame);
      Column{frame}.attachTo(this);
      return;
    }
    case Place::inset:
      // At the top of its card, never pressed below its height by a column
      // that runs short of room.
      setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
      Column{std::move(parts)}.attachTo(this);
      return;
  }
}

LoadFailure::LoadFailure(Place place, std::function<void()> retry, QWidget* parent)
    : LoadFailure(place, QStringLiteral("加载失败"), parent) {
  connect(this, &LoadFailure::retryRequested, this, [retry = std::move(retry)] {
    if (retry) retry();
  });
}

void LoadFailure::setReason(const QString& reason) {
  reason_->setText(reason);
  reason_->setVisible(!reason.isEmpty());
}

QString LoadFailure::reason() const { return reason_->text(); }
QString LoadFailure::title() const { return title_->text(); }

void LoadFailure::setBusy(bool busy) { retry_->setBusy(busy); }

bool LoadFailure::eventFilter(QObject* watched, QEvent* event) {
  if (watched == retry_) {
    if (event->type() == QEvent::FocusIn) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      keyboardHeld_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    } else if (event->type() == QEvent::MouseButtonPress) {
      keyboardHeld_ = false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void LoadFailure::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  handKeyboardOn();
}

void LoadFailure::handKeyboardOn() {
  // Only when the failure itself goes and the part around it stays (a page
  // that goes as a whole leaves the keyboard to whoever shows the next one).
  QWidget* around = parentWidget();
  if (!around || !around->isVisible()) return;
  const QWidget* focused = window()->focusWidget();
  if (!focused || !isAncestorOf(focused)) return;
  // The part around holds it, so that it is not passed down the tab chain,
  // while the page shows what came; then it goes to the first stop of what
  // stands where the failure stood (or below), if there is one.
  around->setFocus(Qt::OtherFocusReason);
  const int top = mapTo(around, QPoint()).y();
  const Qt::FocusReason reason = keyboardHeld_ ? Qt::TabFocusReason : Qt::OtherFocusReason;
  QMetaObject::invokeMethod(
      around,
      [holder = QPointer<QWidget>(around), top, reason] {
        // Moved meanwhile (by the user, or by the page): it stays there.
        if (!holder || holder->window()->focusWidget() != holder) return;
        for (QWidget* w = holder->nextInFocusChain(); w && w != holder; w = w->nextInFocusChain()) {
          if (!holder->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
          if (!w->isVisible() || !w->isEnabled()) continue;
          if (w->mapTo(holder, QPoint()).y() + w->height() <= top) continue;
          w->setFocus(reason);
          return;
        }
      },
      Qt::QueuedConnection);
}
