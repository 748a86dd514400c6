#include "account_widgets/load_failure.h"

#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/theme/account_metrics.h"

namespace am = account_metrics;

LoadFailure::LoadFailure(Place place, const QString& title, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loadFailure"));
  const bool card = place == Place::card;
  auto* mark = new IconWidget(QStringLiteral("error_outline"), card ? am::kFailureCardIcon : am::kFailureIcon);
  onThemeChanged(mark, [mark] { mark->setColor(appColors().error); });
  title_ = new ThemedLabel(title, accelText(card ? TextRole::titleSmall : TextRole::titleMedium, &AppColors::text,
                                            QFont::Bold));
  title_->setObjectName(QStringLiteral("loadFailureTitle"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  reason_ = new ThemedLabel(QString(), accelText(card ? TextRole::bodySmall : TextRole::bodyMedium, &AppColors::muted));
  reason_->setObjectName(QStringLiteral("loadFailureReason"));
  reason_->setAlignment(Qt::AlignCenter);
  reason_->setWordWrap(true);
  retry_ = new AccountButton(QStringLiteral("重试"), AccountButton::Look::filled, QStringLiteral("refresh"));
  retry_->setObjectName(QStringLiteral("retry"));
  connect(retry_, &QAbstractButton::clicked, this, &LoadFailure::retryRequested);
  Column parts{Spacing{am::kFailureGap},
               Item{mark, 0, Qt::AlignHCenter},
               title_,
               reason_,
               Space{am::kFailureGap},
               Item{retry_, 0, Qt::AlignHCenter}};
  if (!card) {
    Column{Margins{am::kPageInset}, Stretch{}, std::move(parts), Stretch{}}.attachTo(this);
    return;
  }
  auto* frame = new AccelCard;
  Column{Margins{AccelCard::kInset}, std::move(parts)}.attachTo(frame);
  Column{frame}.attachTo(this);
}

void LoadFailure::setReason(const QString& reason) {
  reason_->setText(reason);
  reason_->setVisible(!reason.isEmpty());
}

QString LoadFailure::reason() const { return reason_->text(); }
QString LoadFailure::title() const { return title_->text(); }

void LoadFailure::setBusy(bool busy) { retry_->setBusy(busy); }
