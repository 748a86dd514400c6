/*
 * Builds one card from a plan's JSON and reports presses as signals; the choice itself is kept
 * outside and comes back through sync(). The constructor derives the periods and features once and
 * lays out header, chips, price row, features and button in a single column. The price texts and
 * the chips' chosen look are filled in only by sync(), so the owner has to call it after
 * construction. One AccelHighlight is shared by the frame, the icon tile and the button, so a
 * single switch changes them together.
 */
#include "account_views/plans/plan_card.h"

#include <QBoxLayout>

#include "account_views/payment/checkout.h"
#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/payment_parts.h"
#include "account_widgets/payment_parts_highlight.h"
#include "base/outside_text.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

// The small style sheet of plan content shown as HTML.
const QString kContentStyle = QStringLiteral(
    "<style>body{margin:0;font-size:13px}p{margin:0 0 6px 0}a{color:%1;text-decoration:underline}"
    "span{font-size:12px}</style>");

}  // namespace

// periods_ and features_ are computed from plan_, the moved-in copy, so plan_ has to stay declared
// before them in the class. highlight_ must exist before the body runs, because the frame, tile
// and button all receive it there.
PlanCard::PlanCard(Json plan, QWidget* parent)
    : QWidget(parent),
      plan_(std::move(plan)),
      periods_(PlanRules::periods(plan_)),
      features_(PlanRules::cardFeatures(plan_)),
      highlight_(new AccelHighlight(this)),
      card_(new AccelCard) {
  setObjectName(QStringLiteral("planCard"));
  card_->setHighlight(highlight_);
  price_ = new ThemedLabel(QString(), accelText(TextRole::headlineSmall, &AppColors::text, QFont::Bold));
  price_->setObjectName(QStringLiteral("planPrice"));
  unit_ = new ThemedLabel(QString(), accelText(TextRole::bodyMedium, &AppColors::muted));
  priceRow_ = Row{Spacing{4}, Item{price_, 0, Qt::AlignBottom}, Item{unit_, 0, Qt::AlignBottom}, Stretch{}}.widget();
  subscribe_ = new AccountButton(QStringLiteral("立即订阅"), AccountButton::Look::plan);
  subscribe_->setHighlight(highlight_);
  subscribe_->setObjectName(QStringLiteral("subscribeButton"));
  connect(subscribe_, &QAbstractButton::clicked, this, &PlanCard::subscribeRequested);
  // periodChooser() and featureList() return null when they have nothing to show, so the column
  // gets null entries for such plans. The stretch takes up spare height, which keeps the button at
  // the bottom when the card is taller than its content.
  Column{Margins{metrics::kPlanCardInset},
         Spacing{metrics::kPlanCardGap},
         header(),
         periodChooser(),
         priceRow_,
         featureList(),
         Stretch{},
         Space{metrics::kPlanCardGap},
         subscribe_}
      .attachTo(card_);
  card_->setOnPressed([this] { Q_EMIT chosen(); });
  Column{card_}.attachTo(this);
  underlay_ = new ShadowUnderlay(this);
  connect(highlight_, &AccelHighlight::changed, underlay_, &ShadowUnderlay::follow);
}

// The underlay is a sibling, so Qt's deletion of child widgets does not reach it from here. If
// their common parent has already deleted it, the QPointer is null and the delete does nothing.
PlanCard::~PlanCard() { delete underlay_; }

// The look of the shadow comes from the frame, but its rectangle is replaced by this widget's own
// bounds, in this widget's coordinates.
SurfaceShadow PlanCard::surfaceShadow() const {
  SurfaceShadow shadow = card_->surfaceShadow();
  shadow.rect = QRectF(rect());
  return shadow;
}

QWidget* PlanCard::header() {
  // value() throws on anything but an object, hence the check. A missing or null name gives an
  // empty title.
  const Json nameValue = plan_.is_object() ? plan_.value("name", Json()) : Json();
  const QString name = nameValue.is_null() ? QString() : Checkout::textOf(nameValue);
  auto* title = new WrappedText(name, accelText(TextRole::titleLarge, &AppColors::text, QFont::Bold),
                                outside_text::kReadableLength, metrics::kPlanCardNameLines);
  title->setObjectName(QStringLiteral("planName"));
  // A missing amount becomes null here, which formatTraffic() turns into "0 GB".
  const Json traffic = plan_.is_object() ? plan_.value("transfer_enable", Json()) : Json();
  auto* tile = new AccelBadge(QStringLiteral("diamond"), metrics::kPlanCardTile, false);
  tile->setHighlight(highlight_);
  return Column{Spacing{4},
                tile,
                Space{metrics::kPlanCardGap},
                title,
                new ThemedLabel(QStringLiteral("订阅方案"),
                                accelText(TextRole::bodySmall, &AppColors::muted)),
                new ThemedLabel(PlanRules::formatTraffic(traffic) + QStringLiteral(" 流量"),
                                accelText(TextRole::bodyMedium, &AppColors::text, QFont::DemiBold))}
      .widget();
}

// With one period or none there is nothing to choose, and chips_ stays empty. Otherwise chips_
// gets one chip per entry of periods_ in the same order, which sync() relies on when it uses one
// index for both.
QWidget* PlanCard::periodChooser() {
  if (periods_.size() < 2) return nullptr;
  auto* chips = new QWidget;
  auto* flow = new FlowLayout(chips, metrics::kPlanCardChipGap, metrics::kPlanCardChipGap);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const auto& period : periods_) {
    auto* chip = new AccountButton(period.period, AccountButton::Look::chip);
    chip->setObjectName(QStringLiteral("periodChip"));
    connect(chip, &QAbstractButton::clicked, this, [this, period] { Q_EMIT periodChosen(period); });
    chips_.push_back(chip);
    flow->addWidget(chip);
  }
  return Column{Space{metrics::kPlanCardGap / 2},
                new ThemedLabel(QStringLiteral("选择规格"),
                                accelText(TextRole::labelMedium, &AppColors::muted)),
                chips}
      .widget();
}

// Shows feature rows if the plan gave any, else the raw content as rich text, else nothing. html_
// is set only on the rich text path, and showsHtml() reports exactly that.
QWidget* PlanCard::featureList() {
  QString content = PlanRules::content(plan_);
  if (!features_) {
    if (content.isEmpty()) return nullptr;
    html_ = new ThemedLabel(QString(), accelText(TextRole::bodyMedium, &AppColors::text));
    html_->setObjectName(QStringLiteral("planHtml"));
    html_->setWordWrap(true);
    html_->setTextFormat(Qt::RichText);
    html_->setOpenExternalLinks(false);
    html_->setTextInteractionFlags(Qt::NoTextInteraction);
    // A word longer than the card is clipped at its edge, never widens it.
    html_->setMinimumWidth(1);
    // Content of any length from the panel: what the card lays out of it at most.
    content = outside_text::cutMarkup(content, outside_text::kLongLength);
    // The link colour is written into the text itself, so the text has to be rebuilt on a theme
    // change. arg() is applied to the style alone, before the content is appended: a "%1" inside
    // the panel's content stays as written.
    onThemeChanged(html_, [label = html_, content] {
      label->setText(kContentStyle.arg(appColors().link.name()) + content);
    });
    return Column{Space{metrics::kPlanCardSection - metrics::kPlanCardGap}, html_}.widget();
  }
  std::vector<QWidget*> rows;
  for (const auto& feature : *features_) {
    auto* mark =
        new IconWidget(feature.support ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                       metrics::kPlanCardFeatureIcon);
    mark->setBesideText(TextRole::bodyMedium);
    const bool support = feature.support;
    // The icon's colour is set from the current theme's palette, so it has to be set again when
    // the theme changes.
    onThemeChanged(mark, [mark, support] { mark->setColor(support ? appColors().success : appColors().error); });
    auto* text = new WrappedText(feature.feature,
                                 accelText(TextRole::bodyMedium, support ? &AppColors::text : &AppColors::faint),
                                 outside_text::kReadableLength, metrics::kPlanCardFeatureLines);
    text->setObjectName(QStringLiteral("planFeature"));
    rows.push_back(
        Row{Spacing{metrics::kPlanCardGap}, Item{mark, 0, Qt::AlignTop}, Item{text, 1}}.widget());
  }
  return Column{Space{metrics::kPlanCardSection - metrics::kPlanCardGap},
                Spacing{metrics::kPlanCardGap}, rows}
      .widget();
}

void PlanCard::sync(const std::optional<PlanRules::Period>& period, bool highlighted) {
  highlight_->setOn(highlighted, synced_);
  synced_ = true;
  // Periods are matched by key, not by position or price. With month and year chips and
  // "year_price" chosen, chip 0 is cleared and chip 1 is set; with no period every chip is
  // cleared.
  for (size_t i = 0; i < chips_.size(); ++i) chips_[i]->setChosen(period && periods_[i].key == period->key);
  priceRow_->setVisible(period.has_value());
  price_->setText(period ? PlanRules::formatPrice(period->price) : QString());
  unit_->setText(period ? period->unit : QString());
  // The one-time period has an empty unit, so its label is hidden rather than left blank beside
  // the price.
  unit_->setVisible(period && !period->unit.isEmpty());
}

// isHidden() tells only whether the row itself was hidden. isVisible() would also be false while
// the window is not shown yet, and the text would then read as empty.
QString PlanCard::priceText() const { return priceRow_->isHidden() ? QString() : price_->text(); }
QString PlanCard::unitText() const { return unit_->isHidden() ? QString() : unit_->text(); }
bool PlanCard::highlighted() const { return highlight_->on(); }
