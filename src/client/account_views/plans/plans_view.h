#pragma once

// The plan shop, the page of the account's `plans` item: loads the panel's
// plans (again each time the page is shown; a failed reload keeps the plans
// shown and says 刷新失败), filters them into recurring and
// one-time plans, and opens the purchase sheet for a card's chosen period.

#include <map>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account_views/account_page.h"
#include "account_views/plans/plan_rules.h"

class AccountButton;
class PlanCard;
class PurchaseSheet;
class ThemedLabel;
class QGridLayout;

class PlansView final : public AccountPage {
  Q_OBJECT
 public:
  // `load`: start loading at once and again on each return to the page.
  explicit PlansView(bool load = true, QWidget* parent = nullptr);

  // Nothing while a load runs.
  QCoro::Task<> loadPlans();
  // A successful load's outcome.
  void applyPlans(Json plans);
  void applyError(QString error);

  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const Json& plans() const { return plans_; }
  [[nodiscard]] std::optional<long long> selectedPlanId() const { return selectedPlanId_; }
  [[nodiscard]] std::optional<PlanRules::Period> selectedPeriod(long long planId) const;
  [[nodiscard]] int filterIndex() const { return filterIndex_; }
  void setFilterIndex(int index);
  void choosePeriod(long long planId, const PlanRules::Period& period);
  // The cards shown under the current filter, in list order.
  [[nodiscard]] const std::vector<PlanCard*>& cards() const { return cards_; }
  [[nodiscard]] int columns() const { return columns_; }
  [[nodiscard]] const std::vector<AccountButton*>& filterTabs() const { return tabs_; }
  [[nodiscard]] QString shownText() const;
  // Opens the purchase sheet for the plan's chosen period; null when it has none.
  PurchaseSheet* showPurchaseDialog(const Json& plan);

 Q_SIGNALS:
  void loaded();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* loadingView();
  QWidget* errorView();
  QWidget* contentView();
  void initDefaultPrices();
  void rebuildCards();
  void placeCards();
  void sync();

  bool loading_ = true;
  bool running_ = false;
  // A load brought the plans: a later failure keeps them on screen.
  bool loaded_ = false;
  std::optional<QString> error_;
  Json plans_ = Json::array();
  std::map<long long, PlanRules::Period> selectedPeriods_;
  std::optional<long long> selectedPlanId_;
  int filterIndex_ = 0;
  bool shown_ = false;

  class LoadFailure* failure_ = nullptr;
  std::vector<AccountButton*> tabs_;
  ThemedLabel* empty_ = nullptr;
  QWidget* grid_ = nullptr;
  QGridLayout* gridLayout_ = nullptr;
  std::vector<PlanCard*> cards_;
  int columns_ = 0;
};

// Registers the plan shop as the page of its navigation item.
void registerPlansPage();
