/*
 * Shows one profile as a card and runs the actions of its menu. The card works on its own copy of
 * the profile: a press reports the id through onSelected, and a menu entry starts one of the
 * member coroutines detached. The actions take what they need from the card before their first
 * wait, and those that use the card afterwards test a QPointer. Sync and export go through the
 * controller's safeRun, while preview builds the configuration directly and keeps its loading
 * state and its one-at-a-time rule in two scope objects.
 */
#include "views/profiles/profile_item.h"

#include <qcoro/qcorofuture.h>

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <set>

#include "common/detached.h"
#include "common/yaml.h"
#include "controller/app_controller.h"
#include "controller/profile_operations.h"
#include "features/overwrite/overwrite_view.h"
#include "l10n/app_localizations.h"
#include "models/date_time_ext.h"
#include "pages/editor/editor_page.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "views/profiles/edit_profile_view.h"
#include "views/profiles/profiles_view.h"
#include "widgets/card/common_card.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/popup/common_popup.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/screen_metrics.h"
#include "widgets/theme/theme.h"

namespace {

// The configuration as YAML text, written on a worker.
QFuture<QString> encodeYaml(Json config) {
  // The configuration is moved into the task, so the worker owns it and shares nothing with the
  // caller. A value that is not an object gives an empty text instead of reaching the encoder.
  return QtConcurrent::run([config = std::move(config)] {
    if (!config.is_object()) return QString();
    return QString::fromStdString(yaml().encode(config));
  });
}

// The loading indicator while a preview is built.
struct PreviewLoading {
  // Tied to a scope so that start() is matched by stop() on every way out, also when building the
  // configuration throws.
  PreviewLoading() { loadingProvider().start(); }
  ~PreviewLoading() { loadingProvider().stop(); }
  PreviewLoading(const PreviewLoading&) = delete;
  PreviewLoading& operator=(const PreviewLoading&) = delete;
};

// A profile whose preview is being built or shown: a second tap on Preview
// meanwhile runs nothing and opens no second page, even from a card built
// anew while the first preview runs.
class PreviewRunning {
 public:
  // insert() tells whether the id was new: the first object for an id becomes the owner, a second
  // one alive at the same time does not. id_ has to stay declared before owner_, because members
  // are initialised in that order and owner_ reads id_.
  explicit PreviewRunning(QString id) : id_(std::move(id)), owner_(running().insert(id_).second) {}
  ~PreviewRunning() {
    // Only the owner removes the id. If a refused second tap removed it, a third tap could start
    // another preview while the first still runs.
    if (owner_) running().erase(id_);
  }
  PreviewRunning(const PreviewRunning&) = delete;
  PreviewRunning& operator=(const PreviewRunning&) = delete;
  // False when a preview of the same profile runs already.
  [[nodiscard]] bool owner() const { return owner_; }

 private:
  // One set for all cards, so the mark outlives the card that made it.
  static std::set<QString>& running() {
    static std::set<QString> ids;
    return ids;
  }
  QString id_;
  bool owner_;
};

// The read-only editor over a profile's generated configuration.
EditorPage* previewPage(const QString& title, const QString& yamlText) {
  return new EditorPage({.title = title, .content = yamlText, .languages = {Language::yaml}});
}

QString editProfileTitle() {
  const auto l10n = AppLocalizations::current();
  return l10n.edit() + l10n.profile();
}

}  // namespace

ProfileItem::ProfileItem(Profile profile, bool selected, std::function<void(const QString&)> onSelected,
                         QWidget* parent)
    : QWidget(parent), profile_(std::move(profile)) {
  auto* name = new ThemedLabel(profile_.name(), {.role = TextRole::titleMedium});
  // With no minimum width and an ignored size hint, a long name cannot force the card to grow
  // wider than its place.
  name->setMinimumWidth(0);
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  const QString ageText =
      profile_.lastUpdateDate ? DateTimeExtension::lastUpdateTimeDesc(*profile_.lastUpdateDate) : QString();
  age_ = new ThemedLabel(ageText, {.role = TextRole::bodyMedium, .color = &ColorScheme::onSurfaceVariant});
  // usage_ is set only for a profile with an address and known subscription data.
  if (!profile_.url.isEmpty() && profile_.subscriptionInfo) usage_ = new SubscriptionInfoView(profile_.subscriptionInfo);
  QWidget* lines = Column{name, usage_, age_}.widget();

  progress_ = new CommonCircleLoading();
  QPointer<ProfileItem> self(this);
  menu_ = new CommonPopupBox(
      [](const CommonPopupBox::Open& open) {
        auto* more = new IconButton(Icons::more);
        QObject::connect(more, &QAbstractButton::clicked, more, [open] { open({}); });
        return more;
      },
      [self] { return new CommonPopupMenu(self ? self->menuItems() : std::vector<PopupMenuItemData>{}); });
  auto* slot = new QWidget();
  // The indicator and the menu take turns in a slot of fixed size, so the row does not shift when
  // an update starts or ends. The two setVisible calls below use opposite conditions, so one of
  // them is shown at a time.
  slot->setFixedSize(screens::kProfileSlotSize, screens::kProfileSlotSize);
  Column{Margins{0}, Item{progress_, 0, Qt::AlignCenter}, Item{menu_, 0, Qt::AlignCenter}}.attachTo(slot);
  progress_->setVisible(profile_.isUpdating);
  menu_->setVisible(!profile_.isUpdating);

  auto* row = new QWidget();
  Row{Margins(16, 12, 8, 12), Spacing{8}, Item{lines, 1}, slot}.attachTo(row);
  // The press handler captures the id and the callback by value and so does not reach back into
  // the card.
  const QString id = profile_.id;
  card_ = new CommonCard(row, {.type = CommonCardType::plain, .selected = selected, .onPressed = [onSelected, id] {
                                 if (onSelected) onSelected(id);
                               }});
  Column{Margins{0}, card_}.attachTo(this);
}

std::vector<PopupMenuItemData> ProfileItem::menuItems() {
  const auto l10n = AppLocalizations::current();
  QPointer<ProfileItem> self(this);
  const bool isUrl = !profile_.url.isEmpty();
  // Wraps a member coroutine as a menu handler. The card is tested at the moment of the click,
  // since it may have been destroyed while the menu was open; what is kept as a bare pointer, so
  // it has to be a string literal.
  auto run = [self](QCoro::Task<> (ProfileItem::*action)(), const char* what) {
    return [self, action, what] {
      if (self) runDetached((self.data()->*action)(), QString::fromLatin1(what));
    };
  };
  std::vector<PopupMenuItemData> more{{.label = l10n.override(), .onPressed = run(&ProfileItem::openOverride, "override")}};
  if (isUrl) more.push_back({.label = l10n.copyLink(), .onPressed = [self] {
                               if (self) self->copyLink();
                             }});
  more.push_back({.label = l10n.exportFile(), .onPressed = run(&ProfileItem::exportFile, "exportFile")});
  std::vector<PopupMenuItemData> items;
  items.push_back({.label = l10n.edit(), .onPressed = run(&ProfileItem::editProfile, "edit"), .icon = QStringLiteral("edit")});
  items.push_back({.label = l10n.preview(), .onPressed = run(&ProfileItem::preview, "preview"),
                   .icon = QStringLiteral("visibility")});
  if (isUrl) items.push_back({.label = l10n.sync(), .onPressed = run(&ProfileItem::updateProfile, "sync"),
                              .icon = QStringLiteral("sync")});
  items.push_back({.label = l10n.more(), .icon = QStringLiteral("more_horiz"), .subItems = std::move(more)});
  items.push_back({.label = l10n.delete_(), .onPressed = run(&ProfileItem::deleteProfile, "delete"),
                   .icon = QStringLiteral("delete"), .danger = true});
  return items;
}

QCoro::Task<> ProfileItem::updateProfile() {
  AppController* controller = profilesController();
  if (profile_.url.isEmpty() || !controller) co_return;
  // The steps hold a copy of the profile and a guarded controller, not the card, so the sync can
  // go on when the list replaces this card.
  const Profile profile = profile_;
  QPointer<AppController> guard(controller);
  std::function<QCoro::Task<>()> steps = [guard, profile]() -> QCoro::Task<> {
    if (!guard) co_return;
    auto awaited0 = ProfileOperations(*guard).syncProfile(profile);
    co_await std::move(awaited0);
  };
  auto awaited1 = controller->safeRun(std::move(steps), {.silence = false, .title = AppLocalizations::current().tip()});
  co_await std::move(awaited1);
}

QCoro::Task<> ProfileItem::preview() {
  AppController* controller = profilesController();
  if (!controller) co_return;
  // Lives until the coroutine ends, so it covers both the building and the time the page is open.
  // It has to be a named local: a temporary would give the id back at once.
  const PreviewRunning running(profile_.id);
  if (!running.owner()) co_return;
  QPointer<ProfileItem> self(this);
  // Taken before the first wait, together with the id.
  QString title = profile_.name();
  QString text;
  {
    // Building the configuration may run the profile's script, for up to its
    // time limit: the loading indicator shows meanwhile.
    const PreviewLoading loading;
    auto awaited2 = controller->getConfigMap(profile_.id);
    Json config = co_await std::move(awaited2);
    auto awaited3 = encodeYaml(std::move(config));
    text = co_await std::move(awaited3);
  }
  // The loading scope has closed by now, so the indicator is off before the page opens. If the
  // card went away meanwhile, there is no widget to open the page from and the text is dropped.
  if (!self) co_return;
  auto awaited4 = BaseNavigator::push<bool>(this, previewPage(title, text));
  co_await std::move(awaited4);
}

QCoro::Task<> ProfileItem::editProfile() {
  // The builder gets its own copy, so the sheet does not depend on this card while it is open.
  const Profile profile = profile_;
  auto awaited5 = showExtend<bool>(this, [profile](SheetType type) -> QWidget* {
    return new AdaptiveSheetScaffold(type, new EditProfileView(profile), editProfileTitle());
  });
  co_await std::move(awaited5);
}

QCoro::Task<> ProfileItem::openOverride() {
  auto awaited6 = BaseNavigator::push<bool>(this, new OverwriteView(profile_.id));
  co_await std::move(awaited6);
}

void ProfileItem::copyLink() {
  QApplication::clipboard()->setText(profile_.url);
  globalState().showNotifier(AppLocalizations::current().copySuccess());
}

QCoro::Task<> ProfileItem::exportFile() {
  AppController* controller = profilesController();
  if (!controller) co_return;
  QPointer<ProfileItem> self(this);
  const Profile profile = profile_;
  // Tells a written file from a run that ended well without giving a path; the success notice
  // needs both ok and this flag.
  auto written = std::make_shared<bool>(false);
  QPointer<AppController> guard(controller);
  std::function<QCoro::Task<>()> steps = [guard, profile, written]() -> QCoro::Task<> {
    if (!guard) co_return;
    auto awaited7 = ProfileOperations(*guard).exportProfileFile(profile);
    const auto path = co_await std::move(awaited7);
    *written = path.has_value();
  };
  auto awaited8 = controller->safeRun(
      std::move(steps), {.needLoading = true, .title = AppLocalizations::current().tip()});
  const bool ok = co_await std::move(awaited8);
  if (ok && *written && self) globalState().showNotifier(AppLocalizations::current().exportSuccess());
}

QCoro::Task<> ProfileItem::deleteProfile() {
  QPointer<ProfileItem> self(this);
  const auto l10n = AppLocalizations::current();
  // Copied before the question, because the card may be gone when the answer comes. The deletion
  // needs only the id, so it goes ahead even then.
  const QString id = profile_.id;
  auto awaited9 = showDestructiveQuestion(this, l10n.deleteTip(l10n.profile()), l10n.tip());
  const auto confirmed = co_await std::move(awaited9);
  // The answer may also be missing: a dismissed dialog counts as a no.
  if (confirmed != true) co_return;
  if (AppController* controller = profilesController()) ProfileOperations(*controller).deleteProfile(id);
}
