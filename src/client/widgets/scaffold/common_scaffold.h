#pragma once

// The frame of every page: an app bar (title, actions, optional search mode),
// a row of deletable keyword chips, the body, and an optional floating button.
//
//   auto* page = new CommonScaffold({
//       .title = l10n.connections(),
//       .body = list,
//       .actions = {refreshButton},
//       .searchState = AppBarSearchState{.onSearch = onSearch_, .autoAddSearch = true},
//       .onKeywordsUpdate = [this](const QStringList& k) { setKeywords(k); },
//   });
//   CommonScaffold::of(row)->addKeyword("chrome");   // from inside the page
//
// The scaffold is its own public state: `addKeyword`, `handleExitSearching`,
// `keywords`, `isSearching`. A page whose state changes hands the scaffold a
// new search state with `setSearchState`; an equal one keeps the user's search.

#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/app_bar_state.h"

class AppBar;
class FlowLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class CommonScaffold : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString title;
    QWidget* body = nullptr;
    std::vector<QWidget*> actions;
    // A ready-made app bar replaces the scaffold's own (title, search, actions).
    QWidget* appBar = nullptr;
    QWidget* floatingButton = nullptr;
    std::optional<QColor> backgroundColor;
    std::optional<AppBarSearchState> searchState;
    std::function<void(const QStringList&)> onKeywordsUpdate;
    bool resizeToAvoidBottomInset = true;
  };

  explicit CommonScaffold(Options options, QWidget* parent = nullptr);
  ~CommonScaffold() override;

  // The nearest scaffold above `widget` (or `widget` itself), or null.
  [[nodiscard]] static CommonScaffold* of(const QWidget* widget);

  void addKeyword(const QString& keyword);
  void deleteKeyword(const QString& keyword);
  [[nodiscard]] const QStringList& keywords() const { return keywords_; }

  // Leaves search mode (clearing the field first); nothing outside it.
  void handleExitSearching();
  [[nodiscard]] bool isSearching() const;
  [[nodiscard]] const AppBarState& appBarState() const { return appBarState_; }
  // The page's rebuild: a search state unequal to the previous one replaces it.
  void setSearchState(std::optional<AppBarSearchState> searchState);

  // Parts, for pages and tests.
  [[nodiscard]] QLineEdit* searchField() const { return searchField_; }
  [[nodiscard]] QWidget* searchButton() const;
  [[nodiscard]] QWidget* closeButton() const;
  [[nodiscard]] QWidget* backButton() const;
  [[nodiscard]] QWidget* body() const { return options_.body; }
  [[nodiscard]] QWidget* keywordRow() const { return keywordRow_; }
  [[nodiscard]] QWidget* appBarWidget() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void enterSearch();
  void clearOrClose();
  void setAppBarState(AppBarState state);
  void rebuildAppBar();
  void rebuildKeywords();
  void setKeywords(QStringList keywords);
  void placeFloatingButton();
  void watchNavigator();
  void onSearchText(const QString& text);

  Options options_;
  AppBarState appBarState_;
  QStringList keywords_;
  AppBar* appBar_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QWidget* keywordRow_ = nullptr;
  FlowLayout* keywordLayout_ = nullptr;
  bool settingText_ = false;
  QPointer<class Navigator> watchedNavigator_;
};

// The plain page: a title, actions and a body.
class BaseScaffold final : public CommonScaffold {
  Q_OBJECT
 public:
  BaseScaffold(const QString& title, std::vector<QWidget*> actions, QWidget* body, QWidget* parent = nullptr)
      : CommonScaffold({.title = title, .body = body, .actions = std::move(actions)}, parent) {}
};
