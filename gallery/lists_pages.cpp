// The long-list parts: a list of widget rows built only on screen, and
// pull-to-refresh mid-pull.

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include "gallery.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/dialog/pull_to_refresh.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/lazy_widget_list.h"
#include "widgets/theme/refresh_metrics.h"

namespace {

// Shows the same sample card in two settings: 5000 of them in a list that gets a count and a
// builder function, and twelve built at once in a scroll view with pull-to-refresh. For the
// second, the prepare step finds the view by its object name and sends a press and a move to its
// viewport, leaving the pull held.
QWidget* galleryListCard(int index) {
  // The index alone decides the text, so pictures repeat exactly: index 30 gives number 0031, day
  // 30 % 28 + 1 = 03 and amount 10 * (30 % 9 + 1) = 40.
  auto* label = new ThemedLabel(QStringLiteral("#%1  2026-12-%2  ¥%3.00")
                                    .arg(index + 1, 4, 10, QLatin1Char('0'))
                                    .arg(index % 28 + 1, 2, 10, QLatin1Char('0'))
                                    .arg(10 * (index % 9 + 1)),
                                {.role = TextRole::bodyMedium, .color = nullptr});
  label->setContentsMargins(16, 16, 16, 16);
  // Lets presses on the text reach the card beneath.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return new CommonCard(label, {.onPressed = [] {}});
}

QWidget* lazyListPage() {
  auto* list = new LazyWidgetList({.count = [] { return 5000; }, .build = galleryListCard},
                                  {.spacing = 12, .margins = QMargins(16, 16, 16, 16), .maxWidth = 720});
  list->reset();
  return list;
}

// A column of cards under pull-to-refresh.
QWidget* pullPage() {
  auto* page = new QWidget;
  std::vector<QWidget*> cards;
  for (int i = 0; i < 12; ++i) cards.push_back(galleryListCard(i));
  auto* view = new CommonScrollView(Column{Margins{16}, Spacing{12}, cards}.widget());
  view->setObjectName(QStringLiteral("pullView"));
  view->setOnRefresh([]() -> QCoro::Task<> { co_return; });
  Column{view}.attachTo(page);
  return page;
}

void dragDown(QWidget* page, double pull) {
  auto* view = page->findChild<CommonScrollView*>(QStringLiteral("pullView"));
  if (!view) return;
  auto send = [view](QEvent::Type type, int y, Qt::MouseButtons buttons) {
    const QPointF at(40, y);
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &event);
  };
  // Turns the wanted pull into pointer travel by undoing the drag factor.
  const int distance = static_cast<int>(pull / metrics::kPullDragFactor);
  send(QEvent::MouseButtonPress, 20, Qt::LeftButton);
  // Without a release the pull stays at 70 % of the trigger distance and no refresh is started by
  // letting go.
  send(QEvent::MouseMove, 20 + distance, Qt::LeftButton);
}

const GalleryRegistration kPages{{
    {.name = QStringLiteral("lists-lazy"), .size = {420, 520}, .build = lazyListPage},
    {.name = QStringLiteral("lists-pull"),
     .size = {420, 360},
     .build = pullPage,
     .prepare = [](Navigator&, QWidget* page) { dragDown(page, metrics::kPullTrigger * 0.7); }},
}};

}  // namespace
