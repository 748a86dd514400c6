#include "account_widgets/load_failure.h"

#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

namespace am = account_metrics;

LoadFailure::LoadFailure(Size size, std::function<void()> retry, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loadFailure"));
  const bool page = size == Size::page;
  auto* icon = new IconWidget(QStringLiteral("error_outline"), page ? am::kLoadFailureIcon : am::kLoadFailureInlineIcon);
  onThemeChanged(icon, [icon] { icon->setColor(appColors().error); });
  auto* title = new ThemedLabel(QStringLiteral("加载失败"),
                                accelText(page ? TextRole::titleMedium : TextRole::titleSmall, &AppColors::text, QFont::Bold));
  reason_ = new ThemedLabel(QString(), accelText(TextRole::bodyMedium, &AppColors::muted));
  reason_->setObjectName(QStringLiteral("loadFailureReason"));
  reason_->setWordWrap(true);
  reason_->setAlignment(Qt::AlignCenter);
  // The panel's text is shown as it is, never read as markup.
  reason_->setTextFormat(Qt::PlainText);
  retry_ = new AccountButton(QStringLiteral("重试"), AccountButton::Look::filled, QStringLiteral("refresh"));
  retry_->setObjectName(QStringLiteral("retry"));
  connect(retry_, &QAbstractButton::clicked, this, [retry = std::move(retry)] {
    if (retry) retry();
  });
  const Column parts{Margins{page ? am::kLoadFailureInset : 0},
                     Spacing{am::kLoadFailureGap},
                     Item{icon, 0, Qt::AlignHCenter},
                     Item{title, 0, Qt::AlignHCenter},
                     reason_,
                     Space{am::kLoadFailureGap},
                     Item{retry_, 0, Qt::AlignHCenter}};
  // Filling a page it stands in the middle of the room; in a card, at its top,
  // never pressed below its height by a column that runs short of room.
  if (!page) setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  if (page)
    Column{Stretch{}, parts, Stretch{}}.attachTo(this);
  else
    Column{parts}.attachTo(this);
}

void LoadFailure::setReason(const QString& reason) { reason_->setText(reason); }

QString LoadFailure::reason() const { return reason_->text(); }

void LoadFailure::setBusy(bool busy) { retry_->setBusy(busy); }
