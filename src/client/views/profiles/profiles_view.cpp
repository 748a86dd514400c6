#include "views/profiles/profiles_view.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/collection_ext.h"
#include "common/detached.h"
#include "common/yaml.h"
#include "controller/app_controller.h"
#include "controller/profile_operations.h"
#include "features/overwrite/overwrite_view.h"
#include "l10n/app_localizations.h"
#include "models/date_time_ext.h"
#include "pages/editor/editor_page.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "views/profiles/add_profile_view.h"
#include "views/profiles/edit_profile_view.h"
#include "widgets/card/common_card.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/list_item.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/theme/theme.h"
#include "widgets/list/selectable_card_list.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/page_table.h"
#include "widgets/popup/common_popup.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/icons/floating_button.h"

namespace {

constexpr int kColumnWidth = 280;
constexpr double kGridSpacing = 14;
constexpr int kGridPadding = 16;
constexpr int kFabRoom = 88;
constexpr int kSlotSize = 40;
constexpr int kSortIconSize = 26;
constexpr int kSheetListPadding = 8;

QString addProfileTitle() {
  const auto l10n = AppLocalizations::current();
  return l10n.add() + l10n.profile();
}

// The configuration as YAML text, written on a worker.
QFuture<QString> encodeYaml(Json config) {
  return QtConcurrent::run([config = std::move(config)] {
    if (!config.is_object()) return QString();
    return QString::fromStdString(yaml().encode(config));
  });
}

// The loading indicator while a preview is built.
struct PreviewLoading {
  PreviewLoading() { loadingProvider().start(); }
  ~PreviewLoading() { loadingProvider().stop(); }
  PreviewLoading(const PreviewLoading&) = delete;
  PreviewLoading& operator=(const PreviewLoading&) = delete;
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

AppController* profilesController() { return qobject_cast<AppController*>(globalState().appController()); }

int ProfilesLayout::columns(int width) { return std::max(1, width / kColumnWidth); }

// ---- card ----

ProfileItem::ProfileItem(Profile profile, bool selected, std::function<void(const QString&)> onSelected,
                         QWidget* parent)
    : QWidget(parent), profile_(std::move(profile)) {
  auto* name = new ThemedLabel(profile_.name(), {.role = TextRole::titleMedium});
  name->setMinimumWidth(0);
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  const QString ageText =
      profile_.lastUpdateDate ? DateTimeExtension::lastUpdateTimeDesc(*profile_.lastUpdateDate) : QString();
  age_ = new ThemedLabel(ageText, {.role = TextRole::bodyMedium, .color = &ColorScheme::onSurfaceVariant});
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
  slot->setFixedSize(kSlotSize, kSlotSize);
  Column{Margins{0}, Item{progress_, 0, Qt::AlignCenter}, Item{menu_, 0, Qt::AlignCenter}}.attachTo(slot);
  progress_->setVisible(profile_.isUpdating);
  menu_->setVisible(!profile_.isUpdating);

  auto* row = new QWidget();
  Row{Margins(16, 12, 8, 12), Spacing{8}, Item{lines, 1}, slot}.attachTo(row);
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
  QPointer<ProfileItem> self(this);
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
  if (!self) co_return;
  auto awaited4 = BaseNavigator::push<bool>(this, previewPage(title, text));
  co_await std::move(awaited4);
}

QCoro::Task<> ProfileItem::editProfile() {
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
  const QString id = profile_.id;
  auto awaited9 = showMessageDialog(this, l10n.deleteTip(l10n.profile()), l10n.tip());
  const auto confirmed = co_await std::move(awaited9);
  if (confirmed != true) co_return;
  if (AppController* controller = profilesController()) ProfileOperations(*controller).deleteProfile(id);
}

// ---- sorting sheet ----

ReorderableProfilesSheet::ReorderableProfilesSheet(std::vector<Profile> profiles, SheetType type, QWidget* parent)
    : QWidget(parent), profiles_(std::move(profiles)) {
  list_ = new SelectableCardList(
      {.count = [this] { return static_cast<int>(profiles_.size()); },
       .text = [this](int index) { return profiles_[static_cast<std::size_t>(index)].name(); },
       .selected = [](int) { return false; }},
      {.onReorder = [this](int from, int to) { reorder(from, to); }},
      {.paddingTop = kSheetListPadding, .paddingBottom = kSheetListPadding, .trailingIcon = QStringLiteral("drag_handle")});
  auto* check = new FilledIconButton(QStringLiteral("check"));
  check->setCompact(type == SheetType::bottomSheet);
  connect(check, &QAbstractButton::clicked, this, [this] { confirm(); });
  auto* scaffold = new AdaptiveSheetScaffold(type, new CommonScrollView(list_), AppLocalizations::current().profilesSort(),
                                             {check});
  Column{Margins{0}, scaffold}.attachTo(this);
}

void ReorderableProfilesSheet::reorder(int oldIndex, int newIndex) {
  ListExt::reorder(profiles_, oldIndex, newIndex);
  list_->modelChanged();
}

void ReorderableProfilesSheet::confirm() {
  // Stored as the working copy orders them, with every profile as stored now.
  std::vector<Profile> ordered;
  const auto stored = profilesProvider().value();
  for (const Profile& profile : profiles_) {
    if (auto current = ProfilesExt::getProfile(stored, profile.id)) ordered.push_back(*current);
  }
  for (const Profile& profile : stored) {
    if (!ProfilesExt::getProfile(ordered, profile.id)) ordered.push_back(profile);
  }
  if (AppController* controller = profilesController()) {
    ProfileOperations(*controller).setProfiles(std::move(ordered));
  } else {
    profilesProvider().set(std::move(ordered));
  }
  closeSheet(this);
}

// ---- page ----

ProfilesView::ProfilesView(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  auto* sync = new IconButton(QStringLiteral("sync"));
  auto* sort = new IconButton(QStringLiteral("sort"));
  sort->setFixedSize(sort->sizeHint().expandedTo(QSize(kSortIconSize, kSortIconSize)));
  connect(sync, &QAbstractButton::clicked, this, [this] { runDetached(updateProfiles(), QStringLiteral("sync")); });
  connect(sort, &QAbstractButton::clicked, this, [this] { runDetached(showSort(), QStringLiteral("sort")); });
  sync_ = sync;
  sort_ = sort;
  // The scaffold shows its actions whenever it lays out its bar: their own
  // visibility lives inside a holder.
  auto* actions = new QWidget();
  Row{Margins{0}, sync, sort}.attachTo(actions);
  auto* holder = new QWidget();
  Row{Margins{0}, actions}.attachTo(holder);
  auto* fab = new FloatingActionButton(Icons::add);
  connect(fab, &FloatingActionButton::clicked, this, [this] { runDetached(showAdd(), QStringLiteral("add")); });
  add_ = fab;

  grid_ = new QWidget();
  gridLayout_ = new QGridLayout(grid_);
  gridLayout_->setContentsMargins(kGridPadding, kGridPadding, kGridPadding, kFabRoom);
  // The gaps between cards follow the text scale.
  onThemeChanged(grid_, [layout = gridLayout_] {
    const int spacing = theme().apInt(kGridSpacing);
    layout->setHorizontalSpacing(spacing);
    layout->setVerticalSpacing(spacing);
  });
  scroll_ = new CommonScrollView(grid_);
  empty_ = new NullStatus(l10n.nullProfileDesc(), EmptyIllustration::profile);
  auto* body = new QWidget();
  Column{Margins{0}, Item{scroll_, 1}, Item{empty_, 1}}.attachTo(body);
  auto* scaffold = new CommonScaffold({.title = l10n.profiles(), .body = body, .actions = {holder},
                                       .floatingButton = fab});
  Column{Margins{0}, scaffold}.attachTo(this);

  cells::watch(this, profilesProvider(), [this, actions](const std::vector<Profile>& profiles) {
    actions->setVisible(!profiles.empty());
    rebuild();
  });
  cells::watch(this, currentProfileIdProvider(), [this](const std::optional<QString>&) { rebuild(); });
}

std::vector<ProfileItem*> ProfilesView::items() const {
  std::vector<ProfileItem*> found;
  for (int i = 0; i < gridLayout_->count(); ++i) {
    if (auto* item = qobject_cast<ProfileItem*>(gridLayout_->itemAt(i)->widget())) found.push_back(item);
  }
  return found;
}

void ProfilesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int columns = ProfilesLayout::columns(width());
  if (columns != columns_) {
    columns_ = columns;
    rebuild();
  }
}

void ProfilesView::rebuild() {
  while (QLayoutItem* item = gridLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const auto& profiles = profilesProvider().value();
  scroll_->setVisible(!profiles.empty());
  empty_->setVisible(profiles.empty());
  const auto current = currentProfileIdProvider().value();
  int index = 0;
  for (const Profile& profile : profiles) {
    auto* item = new ProfileItem(profile, current == profile.id, [](const QString& id) {
      currentProfileIdProvider().set(id);
    });
    gridLayout_->addWidget(item, index / columns_, index % columns_, Qt::AlignTop);
    ++index;
  }
  for (int c = 0; c < columns_; ++c) gridLayout_->setColumnStretch(c, 1);
  gridLayout_->setRowStretch(gridLayout_->rowCount(), 1);
}

QCoro::Task<> ProfilesView::updateProfiles() {
  AppController* controller = profilesController();
  if (!controller) co_return;
  QPointer<ProfilesView> self(this);
  auto awaited10 = ProfileOperations(*controller).syncProfiles(globalState().config.profiles);
  const auto failures = co_await std::move(awaited10);
  if (!self || failures.isEmpty()) co_return;
  auto awaited11 = showMessageDialog(this, failures.join(QString()), AppLocalizations::current().tip(), true,
                             TextRole::titleMedium);
  co_await std::move(awaited11);
}

QCoro::Task<> ProfilesView::showSort() {
  const auto profiles = profilesProvider().value();
  auto awaited12 = showSheet<bool>(this, [profiles](SheetType type) -> QWidget* {
    return new ReorderableProfilesSheet(profiles, type);
  });
  co_await std::move(awaited12);
}

QCoro::Task<> ProfilesView::showAdd() {
  auto awaited13 = showExtend<bool>(this, [](SheetType type) -> QWidget* {
    return new AdaptiveSheetScaffold(type, new AddProfileView(), addProfileTitle());
  });
  co_await std::move(awaited13);
}

void registerProfilesPage() {
  Navigation::registerPage(PageLabel::profiles, [](QWidget* parent) -> QWidget* { return new ProfilesView(parent); });
}
