#include "account_views/traffic/traffic_view.h"

#include <QBoxLayout>

#include "account_views/account_page.h"
#include "account_views/account_text.h"
#include "account_views/traffic/traffic_chart.h"
#include "account_widgets/account_divider.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/load_failure.h"
#include "common/detached.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

using namespace account_page;

QWidget* swatch(AppColorRole color) {
  auto* box = new QWidget;
  box->setFixedSize(metrics::kAccountTrafficSwatch, metrics::kAccountTrafficSwatch);
  box->setAutoFillBackground(true);
  onThemeChanged(box, [box, color] {
    QPalette p = box->palette();
    p.setColor(QPalette::Window, appColors().*color);
    box->setPalette(p);
  });
  return box;
}

// An arrow beside a row's small text, growing with it.
IconWidget* arrow(const QString& name, AppColorRole color) {
  auto* widget = icon(name, metrics::kAccountTrafficSmallIcon, color);
  widget->setBesideText(TextRole::bodySmall);
  return widget;
}

}  // namespace

TrafficView::TrafficView(QWidget* parent) : TrafficView(nullptr, parent) {}

TrafficView::TrafficView(std::function<QCoro::Task<ApiResponse>()> getTrafficLog, QWidget* parent)
    : AccountModelPage(Place::underBar, parent) {
  setModel(new TrafficModel(std::move(getTrafficLog), this));
  setObjectName(QStringLiteral("trafficView"));
  addState(centredSpinner());
  addState(emptyState(QStringLiteral("data_usage"), QStringLiteral("暂无流量记录")));
  auto* formula = new AccelCard;
  auto* formulaText =
      text(QStringLiteral("计算公式: (实际上行 + 实际下行) × 倍率 = 扣除流量"), TextRole::bodySmall, &AppColors::text);
  formulaText->setWordWrap(true);
  auto* info = icon(QStringLiteral("info_outline"), metrics::kAccountTrafficSmallIcon + 2,
                    &AppColors::muted);
  info->setBesideText(TextRole::bodySmall);
  Row{Margins{kGap}, Spacing{kGap / 2 + 2}, Item{info, 0, Qt::AlignTop}, Item{formulaText, 1}}
      .attachTo(formula);
  auto* legend = Row{Stretch{}, Item{swatch(&AppColors::upload), 0, Qt::AlignVCenter}, Space{6},
                     text(QStringLiteral("上行"), TextRole::bodySmall, &AppColors::muted), Space{kInset},
                     Item{swatch(&AppColors::text), 0, Qt::AlignVCenter}, Space{6},
                     text(QStringLiteral("下行"), TextRole::bodySmall, &AppColors::muted), Stretch{}}
                     .widget();
  chart_ = new TrafficChart;
  auto* chartCard = new AccelCard;
  Column{Margins{kGap}, chart_}.attachTo(chartCard);
  list_ = new AccelCard;
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(kInset, kGap / 2, kInset, kGap / 2);
  listLayout_->setSpacing(0);
  auto* column = new QWidget;
  Column{Spacing{kGap}, formula, legend, chartCard, Space{kGap / 2},
         text(QStringLiteral("详细记录"), TextRole::titleSmall, &AppColors::text, true), list_}
      .attachTo(column);
  addState(scrolling(column));
  failure_ = new LoadFailure(LoadFailure::Place::page,
                             [this] { runDetached(model_->load(), QStringLiteral("[TrafficView] load")); });
  addState(failure_);
  connect(model_, &TrafficModel::reloadFailed, this,
          [notify = account_layout::snackbars(this)](const QString& notice) { notify(notice, SnackbarTone::failure); });
  placeUnderScaffold(QStringLiteral("流量明细"),
                     {refreshAction([this] { runDetached(model_->load(), QStringLiteral("[TrafficView] load")); })});
  follow(&TrafficView::sync);
}

void TrafficView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  runDetached(model_->load(), QStringLiteral("[TrafficView] load"));
}

void TrafficView::sync() {
  const auto& records = model_->records();
  failure_->setReason(model_->error().value_or(QString()));
  showState(model_->loading() ? 0 : model_->error() ? 3 : records.empty() ? 1 : 2);
  chart_->setData(TrafficChartData::from(records));
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  bool first = true;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (!first) listLayout_->addWidget(new AccountDivider());
    first = false;
    auto* row = Row{Margins(0, kGap, 0, kGap), Spacing{kGap / 2},
                    text(TrafficRules::formatDate(it->recordAt), TextRole::bodyMedium, &AppColors::text), Space{kGap},
                    arrow(QStringLiteral("arrow_upward"), &AppColors::upload),
                    text(account_text::formatBytes(it->upload), TextRole::bodySmall, &AppColors::muted), Space{kGap / 2},
                    arrow(QStringLiteral("arrow_downward"), &AppColors::text),
                    text(account_text::formatBytes(it->download), TextRole::bodySmall, &AppColors::muted), Stretch{},
                    text(account_text::formatBytes(it->total()), TextRole::bodyMedium, &AppColors::text, true)}
                    .widget();
    row->setObjectName(QStringLiteral("trafficRow"));
    listLayout_->addWidget(row);
  }
}

std::vector<QStringList> TrafficView::rows() const {
  std::vector<QStringList> rows;
  for (auto* row : list_->findChildren<QWidget*>(QStringLiteral("trafficRow"), Qt::FindDirectChildrenOnly)) {
    QStringList texts;
    for (auto* label : row->findChildren<ThemedLabel*>()) texts << label->text();
    rows.push_back(texts);
  }
  return rows;
}
