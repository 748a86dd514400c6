/*
 * Builds the plan shop from three page states (spinner, failure, content) and shows one of them
 * according to a few fields. Data enters through loadPlans(), which hands a good reply to
 * applyPlans() and a first failure to applyError(); both end in sync(), which turns the fields
 * into what is visible. Cards are built anew when the plans or the filter change, while choosing a
 * plan or a period only updates fields and calls sync(). The chosen periods are kept here by plan
 * id, not in the cards, so they survive a filter change and decide what the purchase sheet is
 * opened with.
 */
#include "account_views/plans/plans_view.h"

#include <QGridLayout>
#include <algorithm>

#include "account/accel_log.h"
#include "account/api/user_api.h"
#include "account/navigation/accel_navigation.h"
#include "account_views/account_load.h"
#include "account_views/payment/account_dialogs.h"
#include "account_views/payment/checkout.h"
#include "account_views/plans/plan_card.h"
#include "account_views/plans/purchase_sheet.h"
#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/load_failure.h"
#include "account_widgets/payment_parts.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "controller/error_text.h"
#include "providers/app_state_cells.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/theme/account_page_metrics.h"

PlansView::PlansView(bool load, QWidget* parent) : AccountPage(Place::fill, parent) {
  setObjectName(QStringLiteral("plansView"));
  // The order of these calls fixes the numbers sync() gives to showState(): 0 the spinner, 1 the
  // failure, 2 the content.
  addState(loadingView());
  addState(errorView());
  addState(contentView());
  // Not before this point: sync() uses failure_, empty_ and grid_, which errorView() and
  // contentView() have just created.
  sync();
  // loading_ starts out true, so without a load it must be cleared here or the page would stay on
  // the spinner. The return also skips the watch below, so such a page does not reload on
  // navigation.
  if (!load) {
    loading_ = false;
    sync();
    return;
  }
  runDetached(loadPlans(), QStringLiteral("[套餐] 加载"));
  // Each return to the plans page loads the list again.
  shown_ = cells::read(currentPageLabelProvider()) == PageLabel::plans;
  // shown_ holds whether the previous label was this page. Only a change from another page to this
  // one reloads; the plans label arriving twice in a row does nothing.
  cells::watch(this, currentPageLabelProvider(), [this](const PageLabel& label) {
    const bool shown = label == PageLabel::plans;
    if (shown && !shown_) runDetached(loadPlans(), QStringLiteral("[套餐] 加载"));
    shown_ = shown;
  });
}

QWidget* PlansView::loadingView() {
  auto* view = account_layout::centredSpinner(QStringLiteral("加载套餐中..."));
  view->setObjectName(QStringLiteral("plansLoading"));
  return view;
}

namespace {

// The page's title and the line under it, above its content or its failure.
QWidget* plansHeading() {
  auto* heading =
      Column{Spacing{account_page::kGap},
             new ThemedLabel(QStringLiteral("套餐商城"), accelText(TextRole::headlineSmall, &AppColors::text, QFont::Bold)),
             new ThemedLabel(QStringLiteral("选择适合你的订阅方案"), accelText(TextRole::bodyMedium, &AppColors::muted))}
          .widget();
  heading->setObjectName(QStringLiteral("plansHeading"));
  return heading;
}

}  // namespace

QWidget* PlansView::errorView() {
  failure_ = new LoadFailure(LoadFailure::Place::page, [this] { runDetached(loadPlans(), QStringLiteral("[套餐] 重试")); });
  failure_->setObjectName(QStringLiteral("plansError"));
  // The page keeps its title over the failure.
  auto* column = new QWidget;
  column->setMaximumWidth(metrics::kPlansMaxWidth);
  Column{plansHeading(), Item{failure_, 1}}.attachTo(column);
  // The stretches on both sides centre the column once the page is wider than the column's maximum
  // width.
  return Row{Margins{metrics::kAccountPageWideInset}, Stretch{}, Item{column, metrics::kPlansMaxWidth}, Stretch{}}
      .widget();
}

QWidget* PlansView::contentView() {
  std::vector<QWidget*> tabs;
  const QStringList labels{QStringLiteral("全部"), QStringLiteral("周期性"), QStringLiteral("一次性")};
  // The loop index becomes the filter index that PlanRules::filtered() reads (0 all, 1 recurring,
  // 2 one-time), so the labels must stay in that order.
  for (int i = 0; i < labels.size(); ++i) {
    auto* tab = new AccountButton(labels[i], AccountButton::Look::chip);
    tab->setObjectName(QStringLiteral("filterTab"));
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(tab, &QAbstractButton::clicked, this, [this, i] { setFilterIndex(i); });
    tabs_.push_back(tab);
    tabs.push_back(tab);
  }
  empty_ = new ThemedLabel(QStringLiteral("暂无套餐"), accelText(TextRole::bodyMedium, &AppColors::muted));
  empty_->setObjectName(QStringLiteral("plansEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  grid_ = new QWidget;
  gridLayout_ = new QGridLayout(grid_);
  gridLayout_->setContentsMargins(0, 0, 0, 0);
  gridLayout_->setSpacing(metrics::kPlansCardGap);
  auto* column = new QWidget;
  column->setMaximumWidth(metrics::kPlansMaxWidth);
  Column{Spacing{account_page::kGap},
         plansHeading(),
         Space{account_page::kGap / 2},
         Row{Spacing{account_page::kGap / 2}, tabs},
         Space{account_page::kGap / 2},
         empty_,
         grid_,
         Stretch{}}
      .attachTo(column);
  auto* scroll = new CommonScrollView(Row{
      Margins{metrics::kAccountPageWideInset}, Stretch{}, Item{column, metrics::kPlansMaxWidth},
      Stretch{}}.widget());
  scroll->setObjectName(QStringLiteral("plansScroll"));
  QPointer<PlansView> self(this);
  // Awaiting the load keeps the refresh task going until the load ends. If another load is already
  // running, loadPlans() returns at once and so does the refresh.
  scroll->setOnRefresh([self]() -> QCoro::Task<> {
    if (self) co_await self->loadPlans();
  });
  return scroll;
}

QCoro::Task<> PlansView::loadPlans() {
  // One load at a time: the page's return, a retry and a pull can all ask for one, and later
  // requests are dropped while the first runs.
  if (running_) co_return;
  QPointer<PlansView> self(this);
  running_ = true;
  // Plans already shown stay while a reload runs (a pull shows its own ring);
  // only a page without them shows the spinner.
  loading_ = !loaded_;
  error_.reset();
  sync();
  std::optional<QString> failure;
  try {
    auto call = UserApi::getPlans();
    const ApiResponse reply = co_await std::move(call);
    // The page may be destroyed during the wait. `self` is then null and no member may be touched,
    // here or after the catch.
    if (!self) co_return;
    failure = account_load::failureOf(reply, account_load::Shape::array);
    if (!failure) applyPlans(reply.data);
  } catch (...) {
    failure = account_load::failureOf(std::current_exception());
  }
  if (!self) co_return;
  running_ = false;
  if (failure) {
    accelLog(QStringLiteral("[套餐] 加载失败: ") + *failure);
    // A failed reload keeps the plans shown and says so.
    if (loaded_)
      AccountDialogs::notify(this, account_load::reloadFailed(*failure), SnackbarTone::failure);
    else
      applyError(*failure);
  }
  // Sent after a failure as well as after a success, but not when the call returned early because
  // a load was running or the page was gone.
  Q_EMIT loaded();
}

// The order matters: the default periods are read from plans_, the cards are built from it too,
// and sync() then gives the finished cards their chosen period.
void PlansView::applyPlans(Json plans) {
  plans_ = std::move(plans);
  loaded_ = true;
  loading_ = false;
  error_.reset();
  initDefaultPrices();
  rebuildCards();
  sync();
}

void PlansView::applyError(QString error) {
  loading_ = false;
  error_ = std::move(error);
  sync();
}

// Starts the choices over with each successful load: the first period in table order for each
// plan, and the first plan as the selected one. Periods picked before a reload are dropped.
void PlansView::initDefaultPrices() {
  selectedPeriods_.clear();
  for (const auto& plan : plans_) {
    const auto id = PlanRules::planId(plan);
    const auto periods = PlanRules::periods(plan);
    // A plan without an integer id or without a price gets no entry, so showPurchaseDialog() opens
    // nothing for it. If two plans share an id, emplace() keeps the first one's period.
    if (id && !periods.empty()) selectedPeriods_.emplace(*id, periods.front());
  }
  if (!plans_.empty()) selectedPlanId_ = PlanRules::planId(plans_.front());
}

std::optional<PlanRules::Period> PlansView::selectedPeriod(long long planId) const {
  const auto found = selectedPeriods_.find(planId);
  if (found == selectedPeriods_.end()) return std::nullopt;
  return found->second;
}

void PlansView::setFilterIndex(int index) {
  if (index < 0 || index > 2 || index == filterIndex_) return;
  filterIndex_ = index;
  rebuildCards();
  sync();
}

// Picking a period also selects its plan. The cards stay as they are and only take the new state
// from sync().
void PlansView::choosePeriod(long long planId, const PlanRules::Period& period) {
  selectedPeriods_.insert_or_assign(planId, period);
  selectedPlanId_ = planId;
  sync();
}

void PlansView::rebuildCards() {
  for (auto* card : cards_) card->deleteLater();
  cards_.clear();
  // columnsFor() gives at least 1, so 0 never matches and placeCards() cannot return early.
  // Without this, new cards at an unchanged width would not be put into the grid.
  columns_ = 0;
  for (const auto& plan : PlanRules::filtered(plans_, filterIndex_)) {
    auto* card = new PlanCard(plan);
    const auto id = PlanRules::planId(plan);
    connect(card, &PlanCard::chosen, this, [this, id] {
      selectedPlanId_ = id;
      sync();
    });
    connect(card, &PlanCard::periodChosen, this, [this, id](const PlanRules::Period& period) {
      if (id) choosePeriod(*id, period);
    });
    // The plan is captured as a copy because the filtered list it comes from is gone once this
    // loop ends.
    connect(card, &PlanCard::subscribeRequested, this, [this, plan] { showPurchaseDialog(plan); });
    cards_.push_back(card);
  }
  placeCards();
}

void PlansView::placeCards() {
  // The room the page gives the grid, not the grid's own width: a grid laid out
  // for more columns keeps their width until told of fewer.
  const int columns =
      PlanRules::columnsFor(std::min(width() - 2 * metrics::kAccountPageWideInset, metrics::kPlansMaxWidth));
  // Most resize steps do not change the column count, and this spares them a new layout.
  if (columns == columns_) return;
  columns_ = columns;
  for (auto* card : cards_) gridLayout_->removeWidget(card);
  // Stretch belongs to the column, not to its cards. Going from 3 columns to 2 without this reset,
  // the emptied third column would still claim its share of the width. The cards are then placed
  // row by row: with 3 columns, index 4 goes to row 4 / 3 = 1, column 4 % 3 = 1.
  for (int c = 0; c < gridLayout_->columnCount(); ++c) gridLayout_->setColumnStretch(c, 0);
  for (int c = 0; c < columns; ++c) gridLayout_->setColumnStretch(c, 1);
  for (size_t i = 0; i < cards_.size(); ++i)
    gridLayout_->addWidget(cards_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
}

void PlansView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCards();
}

void PlansView::sync() {
  // Loading wins over an error, and the content shows only when there is neither.
  showState(loading_ ? 0 : error_ ? 1 : 2);
  failure_->setReason(error_.value_or(QString()));
  for (size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setChosen(static_cast<int>(i) == filterIndex_);
  empty_->setVisible(cards_.empty());
  grid_->setVisible(!cards_.empty());
  for (auto* card : cards_) {
    const auto id = PlanRules::planId(card->plan());
    // Both ids must be present before they are compared, so a plan without an id is never marked
    // as selected.
    card->sync(id ? selectedPeriod(*id) : std::nullopt, id && selectedPlanId_ && *id == *selectedPlanId_);
  }
}

QString PlansView::shownText() const { return failure_->reason(); }

PurchaseSheet* PlansView::showPurchaseDialog(const Json& plan) {
  const auto id = PlanRules::planId(plan);
  const auto period = id ? selectedPeriod(*id) : std::nullopt;
  // Without a chosen period there is no price or period key to order with, so no sheet is made.
  if (!period) return nullptr;
  auto* sheet = new PurchaseSheet(plan, period->key, period->period, period->price, this);
  if (!AccountDialogs::showBottomSheet(this, sheet)) return nullptr;
  return sheet;
}

void registerPlansPage() {
  AccelNavigation::registerPage(PageLabel::plans, [](QWidget* parent) -> QWidget* { return new PlansView(true, parent); });
}
