#pragma once

// The search field and keyword chips of a page that narrows a list by both:
// each edit reaches the page as a change to its state's `query` or `keywords`.
//
//   CommonScaffold::Options options{.title = l10n.logs(), .body = stack};
//   filterListBy<LogsState>(options, this, [this](auto change) {
//     auto next = state_;
//     change(next);
//     setState(std::move(next));
//   });

#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

#include "widgets/scaffold/common_scaffold.h"

// `update` is not called once `guard` is gone.
template <class State>
void filterListBy(CommonScaffold::Options& options, QObject* guard,
                  std::function<void(const std::function<void(State&)>&)> update) {
  QPointer<QObject> alive(guard);
  options.searchState = AppBarSearchState{.onSearch =
                                              [alive, update](const QString& text) {
                                                if (alive) update([&text](State& state) { state.query = text; });
                                              },
                                          .autoAddSearch = true};
  options.onKeywordsUpdate = [alive, update](const QStringList& keywords) {
    if (!alive) return;
    update([&keywords](State& state) { state.keywords = std::vector<QString>(keywords.begin(), keywords.end()); });
  };
}
