#pragma once

// The frame of every account page.
//
// `account_page` names what the pages' code shares: the inset and gap of
// their parts (theme metrics) and the small builders of `account_layout`. A
// page's file takes them with `using namespace account_page;`; the files of its
// folder compile as one batch, so none of them defines these names again.
//
// `AccountPage` is the page itself: a stack of its states shown one at a time
// (a spinner while it loads, then what the page adds: an error, an empty
// list, its content), filling the page (a page of the shell) or in a body
// under a bar (a page pushed above another). `AccountModelPage` adds the model
// the page draws and redraws the page at each of its changes.

#include <QWidget>
#include <functional>
#include <vector>

#include "account_views/account_layout.h"
#include "widgets/theme/account_page_metrics.h"

class QStackedLayout;

namespace account_page {

inline constexpr int kInset = metrics::kAccountPageInset;
inline constexpr int kGap = metrics::kAccountPageGap;

using account_layout::centredSpinner;
using account_layout::clear;
using account_layout::emptyState;
using account_layout::icon;
using account_layout::scrolling;
using account_layout::text;

}  // namespace account_page

class AccountPage : public QWidget {
  Q_OBJECT
 public:
  // Where the states sit.
  enum class Place {
    // Filling the page, in the page's colour: a page of the shell.
    fill,
    // In a body that `placeUnderScaffold` or `placeUnderPageBar` puts under its bar.
    underBar,
  };

 protected:
  AccountPage(Place place, QWidget* parent);

  // Adds a state; the first added shows until `showState` picks another.
  void addState(QWidget* state);
  void showState(int index);
  // The states, in the page's colour, under an app bar with `title` and `actions`.
  void placeUnderScaffold(const QString& title, std::vector<QWidget*> actions);
  // The states under `bar` (the account palette's page bar), the page in the page's colour.
  void placeUnderPageBar(QWidget* bar);
  // The app bar's refresh action: runs `refresh` on each tap.
  [[nodiscard]] QWidget* refreshAction(std::function<void()> refresh);

 private:
  QWidget* body_;
  QStackedLayout* states_;
};

template <class Model>
class AccountModelPage : public AccountPage {
 public:
  [[nodiscard]] Model* model() const { return model_; }

 protected:
  using AccountPage::AccountPage;

  // The page's model, made with the page as its parent, before the parts that use it.
  void setModel(Model* model) { model_ = model; }
  // Redraws the page with `sync` now and at each change of the model.
  template <class Page>
  void follow(void (Page::*sync)()) {
    auto* page = static_cast<Page*>(this);
    connect(model_, &Model::changed, page, sync);
    (page->*sync)();
  }

  Model* model_ = nullptr;
};
