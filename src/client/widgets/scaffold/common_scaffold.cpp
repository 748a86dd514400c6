/*
 * Builds a page from an app bar, a row of keyword chips, the body and a floating button, and
 * switches the bar between title and search mode. Search mode lives in `appBarState_`: clicks,
 * back requests and the page's own updates go through setAppBarState(), which stores the state and
 * lets rebuildAppBar() bring the widgets in line with it. Typed text travels separately, from the
 * field through onSearchText() to the page's `onSearch`. Keywords work alike: setKeywords() stores
 * the list, and rebuildKeywords() makes new chips and reports it. With a ready-made app bar
 * `appBar_` stays null and rebuildAppBar() returns at once.
 */
#include "widgets/scaffold/common_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/icons/common_chip.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/scaffold/gen_actions.h"
#include "widgets/scaffold/scaffold_title.h"
#include "widgets/theme/material_colors.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

// The scaffold's own app bar.
class AppBar final : public QWidget {
 public:
  // Title and field have the same stretch, and rebuildAppBar() shows one of them at a time. Search
  // and close are only created here: they enter the row through `actions`, which is refilled on
  // each rebuild.
  explicit AppBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(metrics::kAppBarHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    leadingGap = new QWidget(this);
    back = new IconButton(Icons::arrowBack, this);
    title = new ScaffoldTitle(this);
    field = new QLineEdit(this);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    search = new IconButton(Icons::search, this);
    close = new IconButton(Icons::close, this);
    actions = new QHBoxLayout();
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(0);
    row->addWidget(leadingGap);
    row->addWidget(back, 0, Qt::AlignVCenter);
    row->addSpacing(metrics::kActionSpace);
    row->addWidget(title, 1);
    row->addWidget(field, 1);
    row->addLayout(actions);
  }

  // Recolours the buttons and repaints the background, which paintEvent() picks from `searching_`.
  // The theme callback calls it too, so the icons take the new scheme's colours.
  void setSearching(bool searching) {
    searching_ = searching;
    const QColor icon = searching ? materialColors().onSearchBar : theme().scheme(this).onSurfaceVariant;
    for (auto* button : {back, search, close}) button->setColor(icon);
    update();
  }

  IconButton* back;
  IconButton* search;
  IconButton* close;
  QWidget* leadingGap;
  ScaffoldTitle* title;
  QLineEdit* field;
  QHBoxLayout* actions;
  // Both are children of the bar and exist for the length of a search; a null `popScope` tells
  // rebuildAppBar() to create the pair.
  QPointer<SystemBackBlock> backBlock;
  QPointer<CommonPopScope> popScope;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const auto& t = theme();
    const QColor background = searching_ ? materialColors().searchBar : t.scheme(this).surface;
    painter.fillRect(rect(), background);
  }

 private:
  bool searching_ = false;
};

// Takes the body, the app bar and the floating button as children, so they are deleted with the
// scaffold. The floating button stays out of the column, because it lies over the body;
// placeFloatingButton() positions it.
CommonScaffold::CommonScaffold(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  // It paints its whole area: nothing below needs painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Q_ASSERT(options_.body);
  Q_ASSERT(options_.appBar || !options_.title.isNull());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (options_.appBar) {
    options_.appBar->setParent(this);
    column->addWidget(options_.appBar);
  } else {
    appBar_ = new AppBar(this);
    searchField_ = appBar_->field;
    column->addWidget(appBar_);
    appBar_->title->setText(options_.title);
    connect(appBar_->search, &QAbstractButton::clicked, this, [this] { enterSearch(); });
    connect(appBar_->close, &QAbstractButton::clicked, this, [this] { clearOrClose(); });
    // The arrow has two meanings: in search mode it ends the search, otherwise it asks the
    // navigator to go back, and without a navigator it does nothing.
    connect(appBar_->back, &QAbstractButton::clicked, this, [this] {
      if (isSearching()) {
        handleExitSearching();
      } else if (auto* navigator = Navigator::of(this)) {
        navigator->handleBack();
      }
    });
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) { onSearchText(text); });
    for (QWidget* action : options_.actions) action->setParent(appBar_);
  }
  keywordRow_ = new QWidget(this);
  keywordLayout_ = new FlowLayout(keywordRow_, metrics::kKeywordSpacing, metrics::kKeywordSpacing);
  keywordLayout_->setContentsMargins(metrics::kKeywordPadding, metrics::kKeywordPadding, metrics::kKeywordPadding,
                                     metrics::kKeywordPadding);
  column->addWidget(keywordRow_);
  options_.body->setParent(this);
  column->addWidget(options_.body, 1);
  if (options_.floatingButton) {
    options_.floatingButton->setParent(this);
    options_.floatingButton->raise();
  }
  onThemeChanged(this, [this] {
    if (!appBar_) return;
    const auto& t = theme();
    searchField_->setFont(t.font(TextRole::titleLarge));
    QPalette fieldPalette = searchField_->palette();
    const QColor text = t.isDark() ? t.scheme(this).onSurface : QColor(Qt::black);
    fieldPalette.setColor(QPalette::Text, text);
    // Transparent, so the background painted by the bar shows through the field in either mode.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    QColor hint = text;
    hint.setAlpha(metrics::kAlpha60);
    fieldPalette.setColor(QPalette::PlaceholderText, hint);
    searchField_->setPalette(fieldPalette);
    appBar_->setSearching(isSearching());
  });
  // These two calls give the new widgets their first state: title or field is hidden, the empty
  // keyword row too, and `onKeywordsUpdate` hears of the empty list once the event loop runs.
  setAppBarState(AppBarState{.searchState = options_.searchState});
  rebuildKeywords();
}

CommonScaffold::~CommonScaffold() = default;

// Climbs the parent chain, so a widget at any depth of the page finds its scaffold; a derived page
// such as BaseScaffold matches too.
CommonScaffold* CommonScaffold::of(const QWidget* widget) {
  for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
    if (auto* scaffold = qobject_cast<CommonScaffold*>(w)) return scaffold;
  }
  return nullptr;
}

// These parts are null when the page supplied its own app bar.
QWidget* CommonScaffold::searchButton() const { return appBar_ ? appBar_->search : nullptr; }
QWidget* CommonScaffold::closeButton() const { return appBar_ ? appBar_->close : nullptr; }
QWidget* CommonScaffold::backButton() const { return appBar_ ? appBar_->back : nullptr; }
QWidget* CommonScaffold::appBarWidget() const { return appBar_ ? static_cast<QWidget*>(appBar_) : options_.appBar; }

// The presence of the query is the search mode flag: a query holding empty text still counts as
// searching.
bool CommonScaffold::isSearching() const {
  return appBarState_.searchState && appBarState_.searchState->query.has_value();
}

// Compares with the last state the page handed over, not with `appBarState_`, whose query changes
// as the user enters and leaves search. A page can therefore pass the same state at each rebuild
// without ending a search, while a different one replaces the live state, query included.
void CommonScaffold::setSearchState(std::optional<AppBarSearchState> searchState) {
  if (searchState == options_.searchState) return;
  options_.searchState = searchState;
  auto state = appBarState_;
  state.searchState = std::move(searchState);
  setAppBarState(std::move(state));
}

void CommonScaffold::setAppBarState(AppBarState state) {
  appBarState_ = std::move(state);
  rebuildAppBar();
}

// Engaging the query, even with empty text, is what turns isSearching() on. Without a search state
// there is no mode to enter.
void CommonScaffold::enterSearch() {
  if (!appBarState_.searchState) return;
  auto state = appBarState_;
  state.searchState->query = QString();
  setAppBarState(std::move(state));
}

// `settingText_` mutes the clearing done by handleExitSearching(), which reports by itself. The
// text is not copied into the query; the field holds it.
void CommonScaffold::onSearchText(const QString& text) {
  if (settingText_ || !isSearching()) return;
  if (const auto& onSearch = appBarState_.searchState->onSearch) onSearch(text);
}

// Works in two steps: with "abc" typed, the first click empties the field and stays in search
// mode, and the second finds it empty and leaves.
void CommonScaffold::clearOrClose() {
  if (!isSearching()) return;
  if (!searchField_->text().isEmpty()) {
    searchField_->clear();  // textChanged hands "" to onSearch
    return;
  }
  auto state = appBarState_;
  state.searchState->query.reset();
  setAppBarState(std::move(state));
}

// Leaves in one step, whatever is typed. The field is cleared under `settingText_` and `onSearch`
// is then called directly, so the page hears the empty text once, even if the field was empty
// already and textChanged would not fire.
void CommonScaffold::handleExitSearching() {
  if (!isSearching()) return;
  settingText_ = true;
  searchField_->clear();
  settingText_ = false;
  if (const auto& onSearch = appBarState_.searchState->onSearch) onSearch(QString());
  auto state = appBarState_;
  state.searchState->query.reset();
  setAppBarState(std::move(state));
}

void CommonScaffold::rebuildAppBar() {
  if (!appBar_) return;
  const bool searching = isSearching();
  // Deleting the layout items below frees only the positions: the buttons are children of the bar
  // and are added again by fillActions().
  AppBar& bar = *appBar_;
  while (QLayoutItem* item = bar.actions->takeAt(0)) delete item;
  std::vector<QWidget*> shown;
  if (searching) {
    shown.push_back(bar.close);
  } else {
    if (appBarState_.searchState && appBarState_.searchState->autoAddSearch) shown.push_back(bar.search);
    for (QWidget* action : options_.actions) shown.push_back(action);
  }
  for (QWidget* w : {static_cast<QWidget*>(bar.search), static_cast<QWidget*>(bar.close)}) {
    w->setVisible(std::find(shown.begin(), shown.end(), w) != shown.end());
  }
  for (QWidget* action : options_.actions) action->setVisible(!searching);
  fillActions(bar.actions, shown);

  // The root route has nothing to go back to, so it gets no arrow outside search mode; nor does a
  // scaffold without a route or navigator.
  const Route* route = Navigator::routeOf(this);
  const Navigator* navigator = Navigator::of(this);
  const bool routeCanPop = route && navigator && navigator->rootRoute() && route != navigator->rootRoute();
  bar.back->setVisible(searching || routeCanPop);
  // The row holds the gap, the arrow, a fixed `kActionSpace` and then the title. With the arrow
  // hidden, (kAppBarTitleLeft - kActionSpace) + kActionSpace puts the title at exactly
  // `kAppBarTitleLeft`. isVisible() is also false while the page itself is hidden, which is why
  // showEvent() rebuilds the bar again.
  bar.leadingGap->setFixedWidth(bar.back->isVisible() ? metrics::kActionSpace : metrics::kAppBarTitleLeft - metrics::kActionSpace);
  bar.title->setVisible(!searching);
  bar.field->setVisible(searching);
  bar.setSearching(searching);
  if (searching) {
    bar.field->setPlaceholderText(AppLocalizations::current().search());
    bar.field->setFocus();
    // Made once per search: a rebuild in the middle of one finds `popScope` set and keeps the
    // pair.
    if (!bar.popScope) {
      // While searching, a back request leaves search mode instead of the page.
      QPointer<CommonScaffold> self(this);
      bar.backBlock = new SystemBackBlock(nullptr, &bar);
      bar.popScope = new CommonPopScope(
          nullptr,
          [self]() -> QCoro::Task<bool> {
            if (!self || !self->isSearching()) co_return true;
            self->handleExitSearching();
            co_return false;
          },
          &bar);
      bar.backBlock->setFixedSize(0, 0);
      bar.popScope->setFixedSize(0, 0);
    }
  } else {
    // This can run inside the pop scope's own callback, through handleExitSearching(), so the pair
    // must outlive the call. The pointers are cleared at once, so a search entered before the
    // deletion gets a new pair.
    if (bar.popScope) bar.popScope->deleteLater();
    if (bar.backBlock) bar.backBlock->deleteLater();
    bar.popScope = nullptr;
    bar.backBlock = nullptr;
  }
}

// A keyword already in the list is ignored, which keeps the list free of duplicates and lets
// deleteKeyword() remove a single entry.
void CommonScaffold::addKeyword(const QString& keyword) {
  if (keywords_.contains(keyword)) return;
  auto next = keywords_;
  next.append(keyword);
  setKeywords(std::move(next));
}

void CommonScaffold::deleteKeyword(const QString& keyword) {
  if (!keywords_.contains(keyword)) return;
  auto next = keywords_;
  next.removeOne(keyword);
  setKeywords(std::move(next));
}

void CommonScaffold::setKeywords(QStringList keywords) {
  keywords_ = std::move(keywords);
  rebuildKeywords();
}

void CommonScaffold::rebuildKeywords() {
  while (QLayoutItem* item = keywordLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const QString& keyword : keywords_) {
    QPointer<CommonScaffold> self(this);
    auto* chip = new CommonChip(keyword, ChipType::delete_, [self, keyword] {
      // Deleting rebuilds the row (and deletes this chip) after the press returns.
      QTimer::singleShot(0, self, [self, keyword] {
        if (self) self->deleteKeyword(keyword);
      });
    });
    keywordLayout_->addWidget(chip);
  }
  keywordRow_->setVisible(!keywords_.isEmpty());
  if (options_.onKeywordsUpdate) {
    // The report waits for the event loop, so the page is not called while the scaffold is still
    // being constructed. It carries a copy: two quick additions report [a] and then [a, b]. With
    // `this` as context, the call is dropped if the scaffold is destroyed first.
    const QStringList built = keywords_;
    QTimer::singleShot(0, this, [this, built] { options_.onKeywordsUpdate(built); });
  }
}

void CommonScaffold::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), options_.backgroundColor.value_or(theme().scheme(this).surface));
}

void CommonScaffold::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFloatingButton();
}

bool CommonScaffold::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) watchNavigator();
  // The floating button's size follows its label's font and its own form.
  if (event->type() == QEvent::LayoutRequest) placeFloatingButton();
  return QWidget::event(event);
}

// Runs on a change of parent and on each show, because a navigator can be found only once the page
// sits below it. Repeated calls with the same navigator add no second connection.
void CommonScaffold::watchNavigator() {
  // The automatic back button follows the navigator's stack.
  Navigator* navigator = Navigator::of(this);
  if (!appBar_ || !navigator || navigator == watchedNavigator_) return;
  if (watchedNavigator_) disconnect(watchedNavigator_, nullptr, this, nullptr);
  watchedNavigator_ = navigator;
  connect(navigator, &Navigator::routesChanged, this, [this] { rebuildAppBar(); });
}

void CommonScaffold::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchNavigator();
  rebuildAppBar();
  placeFloatingButton();
}

// Keeps the button in the bottom right corner at its preferred size. On a page 400 wide, if the
// margin were 16 and the button 56 wide, its x would be 400 - 16 - 56 = 328.
void CommonScaffold::placeFloatingButton() {
  QWidget* fab = options_.floatingButton;
  if (!fab) return;
  const QSize size = fab->sizeHint();
  fab->setGeometry(width() - metrics::kFabMargin - size.width(), height() - metrics::kFabMargin - size.height(),
                   size.width(), size.height());
  fab->raise();
}
