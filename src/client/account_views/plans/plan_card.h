#pragma once

// One plan of the plan shop: icon tile, name, traffic, the period chips (with
// two or more periods), the chosen period's price, the features (or the
// content as HTML) and "立即订阅". Pressing the card chooses the plan.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "account_views/plans/plan_rules.h"
#include "account_widgets/home_parts.h"
#include "widgets/paint/shadow.h"

class AccountButton;
class AccelHighlight;
class ThemedLabel;

class PlanCard final : public QWidget, public ShadowCaster {
  Q_OBJECT
 public:
  explicit PlanCard(Json plan, QWidget* parent = nullptr);
  ~PlanCard() override;

  // The chosen period (none: no price row) and whether the plan is the chosen one;
  // after the first, a change of the chosen look animates.
  void sync(const std::optional<PlanRules::Period>& period, bool highlighted);

  [[nodiscard]] const Json& plan() const { return plan_; }
  [[nodiscard]] const std::vector<AccountButton*>& periodChips() const { return chips_; }
  [[nodiscard]] QString priceText() const;
  [[nodiscard]] QString unitText() const;
  [[nodiscard]] const std::optional<std::vector<PlanRules::PlanFeature>>& features() const { return features_; }
  // The content shown as HTML (no feature list).
  [[nodiscard]] bool showsHtml() const { return html_ != nullptr; }
  [[nodiscard]] AccountButton* subscribeButton() const { return subscribe_; }
  [[nodiscard]] bool highlighted() const;
  // The card's shadow, cast among the grid's cards.
  [[nodiscard]] SurfaceShadow surfaceShadow() const override;
  [[nodiscard]] AccelHighlight* highlight() const { return highlight_; }
  [[nodiscard]] AccelCard* frame() const { return card_; }

 Q_SIGNALS:
  void periodChosen(const PlanRules::Period& period);
  void chosen();
  void subscribeRequested();

 private:
  QWidget* header();
  QWidget* periodChooser();
  QWidget* featureList();

  Json plan_;
  std::vector<PlanRules::Period> periods_;
  std::optional<std::vector<PlanRules::PlanFeature>> features_;
  AccelHighlight* highlight_;
  AccelCard* card_;
  bool synced_ = false;
  // A sibling: it goes before this card does, never asking a card half gone for its shadow.
  QPointer<ShadowUnderlay> underlay_;
  std::vector<AccountButton*> chips_;
  ThemedLabel* price_ = nullptr;
  ThemedLabel* unit_ = nullptr;
  QWidget* priceRow_ = nullptr;
  ThemedLabel* html_ = nullptr;
  AccountButton* subscribe_ = nullptr;
};
