#include "views/proxies/providers_view.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "cells/cell.h"
#include "controller/app_controller.h"
#include "controller/provider_operations.h"
#include "l10n/app_localizations.h"
#include "models/date_time_ext.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "widgets/icons/common_chip.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/list/list_item.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/theme/theme.h"

namespace {

constexpr int kRowInsetX = 16;
constexpr int kRowInsetY = 4;
constexpr int kTitleGap = 12;
constexpr int kGapSmall = 4;
constexpr int kGapChips = 8;
constexpr int kChipSpacing = 12;
constexpr int kChipRunSpacing = 6;
constexpr int kProgressBox = 30;
constexpr int kProgressInset = 2;
constexpr double kProgressStroke = 3;
constexpr double kProgressSweepDegrees = 270;
constexpr std::chrono::milliseconds kProgressTurn{1333};

const QString kDescriptionSeparator = QStringLiteral("  \u00b7  ");
const QString kProxyType = QStringLiteral("Proxy");
const QString kRuleType = QStringLiteral("Rule");
const QString kHttpVehicle = QStringLiteral("HTTP");

// A spinning arc in the primary colour: the row's update runs.
class UpdateProgress final : public QWidget {
 public:
  UpdateProgress() : turn_(new AnimationController(this, kProgressTurn)) {
    setFixedSize(kProgressBox, kProgressBox);
    connect(turn_, &AnimationController::valueChanged, this, [this] { update(); });
    turn_->repeat(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = kProgressInset + kProgressStroke / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen pen(theme().scheme().primary, kProgressStroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt angles: sixteenths of a degree, counter-clockwise from three o'clock.
    const int start = static_cast<int>(-turn_->value() * 360 * 16);
    painter.drawArc(box, start, static_cast<int>(-kProgressSweepDegrees * 16));
  }

 private:
  AnimationController* turn_;
};

[[nodiscard]] AppController* controller() {
  return qobject_cast<AppController*>(globalState().appController());
}

QWidget* gap(int height) {
  auto* space = new QWidget();
  space->setFixedHeight(height);
  space->setAttribute(Qt::WA_TransparentForMouseEvents);
  return space;
}

// Every provider of the cell: failures go to one dialog once all have ended.
QCoro::Task<> updateAllProviders(QPointer<AppController> app) {
  if (!app) co_return;
  auto updating = provider_ops::updateAll(*app);
  const QStringList failures = co_await std::move(updating);
  if (!app || failures.isEmpty()) co_return;
  // The failure lines in the title-medium style.
  auto message = app->ports().dialogs->showTitleStyleMessage(AppLocalizations::current().tip(),
                                                             failures.join(QString()), true);
  co_await std::move(message);
}

QCoro::Task<> updateOneProvider(QPointer<AppController> app, QString name) {
  if (!app) co_return;
  std::function<QCoro::Task<>()> task = [app, name]() -> QCoro::Task<> {
    if (app) co_await provider_ops::updateOne(*app, name);
  };
  const AppController::SafeRun options{.silence = false};
  auto run = app->safeRun(std::move(task), options);
  co_await std::move(run);
}

QCoro::Task<> sideLoadProvider(QPointer<AppController> app, ExternalProvider provider) {
  if (!app) co_return;
  std::function<QCoro::Task<>()> task = [app, provider]() -> QCoro::Task<> {
    if (app) co_await provider_ops::pickAndSideLoad(*app, provider);
  };
  const AppController::SafeRun options{.silence = true};
  auto run = app->safeRun(std::move(task), options);
  co_await std::move(run);
}

}  // namespace

// ---- ProviderItem ----

QString ProviderItem::describe(const ExternalProvider& provider, const DateTime& now) {
  if (provider.updateAt.microsecondsSinceEpoch() <= 0) return {};
  QString text = DateTimeExtension::lastUpdateTimeDesc(provider.updateAt, now);
  if (provider.count != 0) {
    text += kDescriptionSeparator + QString::number(provider.count) +
            AppLocalizations::current().entries();
  }
  return text;
}

ProviderItem::ProviderItem(const ExternalProvider& provider, QWidget* parent)
    : QWidget(parent), provider_(provider) {
  const auto l10n = AppLocalizations::current();
  auto* below = new QWidget();
  auto* column = new QVBoxLayout(below);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(gap(kGapSmall));
  if (const QString text = describe(provider_, DateTime::now()); !text.isEmpty()) {
    description_ = ListItem::subtitleText(text);
    column->addWidget(description_);
  }
  column->addWidget(gap(kGapSmall));
  if (provider_.subscriptionInfo)
    column->addWidget(new SubscriptionInfoView(provider_.subscriptionInfo));
  column->addWidget(gap(kGapChips));

  auto* chips = new QWidget();
  auto* flow = new FlowLayout(chips, kChipSpacing, kChipRunSpacing);
  flow->setContentsMargins(0, 0, 0, 0);
  upload_ = new CommonChip(l10n.upload(), ChipType::action, [this] { handleSideLoadProvider(); });
  upload_->setAvatar(QStringLiteral("upload"));
  flow->addWidget(upload_);
  if (provider_.vehicleType == kHttpVehicle) {
    if (provider_.isUpdating) {
      progress_ = new UpdateProgress();
      flow->addWidget(progress_);
    } else {
      sync_ = new CommonChip(l10n.sync(), ChipType::action, [this] { handleUpdateProvider(); });
      sync_->setAvatar(QStringLiteral("sync"));
      flow->addWidget(sync_);
    }
  }
  column->addWidget(chips);
  column->addWidget(gap(kGapSmall));

  auto* row = new ListItem({.title = ListItem::text(provider_.name),
                            .subtitle = below,
                            .padding = QMargins(kRowInsetX, kRowInsetY, kRowInsetX, kRowInsetY),
                            .horizontalTitleGap = kTitleGap});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(row);
}

void ProviderItem::handleUpdateProvider() {
  updateOneProvider(controller(), provider_.name);
}

void ProviderItem::handleSideLoadProvider() {
  sideLoadProvider(controller(), provider_);
}

// ---- ProvidersView ----

ProvidersView::ProvidersView(SheetType type, QWidget* parent)
    : QWidget(parent), syncAll_(new IconButton(QStringLiteral("sync"))) {
  connect(syncAll_, &IconButton::clicked, this, [this] { updateProviders(); });
  auto* body = new QWidget();
  holder_ = new QVBoxLayout(body);
  holder_->setContentsMargins(0, 0, 0, 0);
  holder_->setSpacing(0);
  auto* scaffold =
      new AdaptiveSheetScaffold(type, body, AppLocalizations::current().providers(), {syncAll_});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold);
  cells::watch(this, providersProvider(), [this](const std::vector<ExternalProvider>& providers) {
    rebuild(providers, true);
  });
  // Rows take the theme's colours and text styles when they are made.
  connect(&theme(), &Theme::changed, this, [this] { rebuild(providersProvider().value(), false); });
}

void ProvidersView::updateProviders() {
  updateAllProviders(controller());
}

std::vector<ProviderItem*> ProvidersView::items() const {
  if (!list_) return {};
  const auto found = list_->findChildren<ProviderItem*>();
  return {found.begin(), found.end()};
}

void ProvidersView::rebuild(const std::vector<ExternalProvider>& providers, bool keepRows) {
  const auto l10n = AppLocalizations::current();
  // Rows whose provider did not change move to the new list as they are.
  std::map<QString, ProviderItem*> kept;
  if (keepRows)
    for (auto* item : items()) kept.emplace(item->provider().name, item);
  const auto row = [&kept](const ExternalProvider& provider) -> QWidget* {
    const auto it = kept.find(provider.name);
    if (it != kept.end() && it->second && it->second->provider() == provider)
      return std::exchange(it->second, nullptr);
    return new ProviderItem(provider);
  };
  std::vector<QWidget*> proxyItems;
  std::vector<QWidget*> ruleItems;
  for (const auto& provider : providers) {
    if (provider.type == kProxyType) proxyItems.push_back(row(provider));
    if (provider.type == kRuleType) ruleItems.push_back(row(provider));
  }
  std::vector<QWidget*> items = generateSection(proxyItems, l10n.proxyProviders());
  const auto rules = generateSection(ruleItems, l10n.ruleProviders());
  items.insert(items.end(), rules.begin(), rules.end());

  // The list keeps its place when a row changes.
  const int scrolled = list_ ? list_->verticalScrollBar()->value() : 0;
  auto* list = qobject_cast<QScrollArea*>(generateListView(items));
  holder_->addWidget(list);
  if (list_) {
    holder_->removeWidget(list_);
    list_->hide();
    list_->deleteLater();
  }
  list_ = list;
  if (scrolled > 0) {
    QPointer<QScrollArea> guarded(list);
    QMetaObject::invokeMethod(
        list,
        [guarded, scrolled] {
          if (guarded) guarded->verticalScrollBar()->setValue(scrolled);
        },
        Qt::QueuedConnection);
  }
}
