/*
 * Decides which widget gets the keyboard when a page, a stack page or a dialog's content shows.
 * The functions that answer a newly shown page or a finished step ask Navigator::isCovered before
 * they move the focus, so a layer on top keeps it. They look for a field that takes typed text
 * first, and fall back to the page itself only where the caller's case allows it. The rest serves
 * dialogs and pages whose contents change: a mark kept as a widget property, a Tab stop test, and
 * a repair after parts were hidden.
 */
#include "widgets/navigation/page_focus.h"

#include <QApplication>
#include <QStackedLayout>
#include <QWidget>

#include "widgets/navigation/navigator.h"
#include "widgets/navigation/route.h"

QWidget* firstField(QWidget* page) {
  if (!page) return nullptr;
  // The focus chain is a ring through the whole window, so the walk ends on coming back to `page`,
  // and widgets outside it are skipped by the ancestor test.
  for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
    const bool field = w->testAttribute(Qt::WA_InputMethodEnabled) && (w->focusPolicy() & Qt::TabFocus);
    if (field && page->isAncestorOf(w) && w->isVisible() && w->isEnabled()) return w;
  }
  return nullptr;
}

void focusShownPage(QWidget* page) {
  // A page under a layer leaves the keyboard to the layer.
  if (!page || !page->isVisible() || Navigator::isCovered(page)) return;
  const QWidget* focused = QApplication::focusWidget();
  if (focused && page->isAncestorOf(focused)) return;
  if (QWidget* field = firstField(page)) {
    field->setFocus(Qt::OtherFocusReason);
    return;
  }
  page->setFocus(Qt::OtherFocusReason);
}

void focusUnlessCovered(QWidget* part, Qt::FocusReason reason) {
  if (part && !Navigator::isCovered(part)) part->setFocus(reason);
}

void showStackPage(QStackedLayout* stack, int index, StackFocus focus) {
  QWidget* leaving = stack->currentWidget();
  QWidget* coming = stack->widget(index);
  if (!coming || coming == leaving) return;
  QWidget* host = stack->parentWidget();
  // The window's focus, whether or not the window is active now.
  const QWidget* focused = host ? host->window()->focusWidget() : nullptr;
  const Route* route = Navigator::routeOf(host);
  const QWidget* scope = route && route->frame() ? route->frame() : (host ? host->window() : nullptr);
  // Worked out before the switch, because hiding the leaving page makes Qt move the focus and the
  // answer would be lost. Without a route frame the whole window is the scope.
  const bool within = !focused || (leaving && leaving->isAncestorOf(focused)) ||
                      (scope && (focused == scope || scope->isAncestorOf(focused))) || focused == Navigator::of(host);
  stack->setCurrentIndex(index);
  // A stack under a layer leaves the keyboard to the layer.
  if (!coming->isVisible() || (focus == StackFocus::ifWithin && !within) || Navigator::isCovered(host)) return;
  // A field the page focused itself keeps the keyboard; a button Qt passed it on to does not.
  const QWidget* now = coming->window()->focusWidget();
  const bool inside = now && coming->isAncestorOf(now);
  if (inside && now->testAttribute(Qt::WA_InputMethodEnabled)) return;
  if (QWidget* field = firstField(coming)) {
    field->setFocus(Qt::OtherFocusReason);
    return;
  }
  // With `ifWithin` and no field, the focus stays wherever Qt put it.
  if (focus == StackFocus::asPush && !inside) coming->setFocus(Qt::OtherFocusReason);
}

namespace {
constexpr char kFocusStart[] = "dialogFocusStart";
}  // namespace

void markFocusStart(QWidget* part) {
  if (part) part->setProperty(kFocusStart, true);
}

bool isFocusStart(const QWidget* part) { return part && part->property(kFocusStart).toBool(); }

bool isTabStop(const QWidget* widget, const QWidget* within) {
  // Visibility is judged relative to `within`, so content can be examined before it is shown
  // itself.
  return widget != within && within->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
         !widget->focusProxy() && widget->isVisibleTo(within) && widget->isEnabled() && !widget->isWindow();
}

QWidget* focusStartOf(QWidget* content) {
  if (!content) return nullptr;
  // Marks are searched in object tree order, not tab order; a marked widget that is hidden or
  // disabled is passed over.
  for (QWidget* w : content->findChildren<QWidget*>()) {
    if (isFocusStart(w) && isTabStop(w, content)) return w;
  }
  for (QWidget* w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain()) {
    if (isTabStop(w, content)) return w;
  }
  return nullptr;
}

bool holdsKeyboard(const QWidget* page) {
  const QWidget* focused = QApplication::focusWidget();
  return page && focused && (focused == page || page->isAncestorOf(focused));
}

void keepKeyboard(QWidget* page, std::initializer_list<QWidget*> targets) {
  if (!page || !page->isVisible()) return;
  const QWidget* now = QApplication::focusWidget();
  // A page is not its own ancestor, so focus resting on `page` itself also moves on to a target.
  // If no target qualifies, the focus stays as it is.
  if (now && page->isAncestorOf(now) && now->isVisible() && (now->focusPolicy() & Qt::TabFocus)) return;
  for (QWidget* target : targets) {
    if (target && target->isVisible() && target->isEnabled() && (target->focusPolicy() & Qt::TabFocus)) {
      target->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}
