/*
 * Turns a FindController's state into widgets and passes the user's actions back to it. Typing,
 * toggles and buttons only call the controller; its changed signal then runs refresh, which reads
 * everything shown from there, so the panel keeps no search state of its own. The controller is
 * held weakly and may go first, so it is checked before use. Switching between the two layouts
 * builds all the controls again, while the height is refitted on each refresh and layout request.
 */
#include "pages/editor/find_panel.h"

#include <QLabel>
#include <QLayout>
#include <algorithm>
#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include "l10n/app_localizations.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/theme.h"

namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 12;
// A strip under the bar: added to the bottom margin (12 + 8 = 20) and left unpainted by
// paintEvent, so both uses must agree.
constexpr int kBottomGap = 8;
constexpr int kFieldMaxWidth = 360;
constexpr int kResultGap = 12;
constexpr int kButtonGap = 2;
constexpr int kInputGap = 8;
constexpr int kMobileRowGap = 4;
constexpr int kToggleSize = 28;

FilledButton* toggle(const QString& label) {
  auto* button = new FilledButton(label, FilledButton::Style::text);
  button->setCompact(true);
  button->setFixedSize(kToggleSize, kToggleSize);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

FindPanel::FindPanel(FindController* controller, bool mobile, int height, QWidget* parent)
    : QWidget(parent), controller_(controller), mobile_(mobile), height_(height) {
  build();
  // Connected here and not in build, which runs again on a layout switch and would add a second
  // connection.
  connect(controller, &FindController::changed, this, [this] { refresh(); });
  refresh();
}

void FindPanel::build() {
  field_ = new OutlinedTextField({.hintText = AppLocalizations::current().search()});
  connect(field_->editor(), &QPlainTextEdit::textChanged, this, [this] {
    if (controller_) controller_->setQuery(field_->text());
  });
  // Enter moves on and keeps the focus in the field.
  connect(field_, &OutlinedTextField::submitted, this, [this] {
    // Matches are cleared while a search runs, so Enter pressed before it ends does nothing.
    if (!controller_ || !controller_->hasResult()) return;
    controller_->next();
    field_->editor()->setFocus();
  });
  case_ = toggle(QStringLiteral("Aa"));
  pattern_ = toggle(QStringLiteral(".*"));
  connect(case_, &QAbstractButton::clicked, this, [this] {
    // Flips the controller's value, not the button's; the new style arrives through refresh.
    if (controller_) controller_->setCaseSensitive(!controller_->caseSensitive());
  });
  connect(pattern_, &QAbstractButton::clicked, this, [this] {
    if (controller_) controller_->setRegExp(!controller_->regExp());
  });
  result_ = new ThemedLabel({}, {.role = TextRole::bodyMedium});
  previous_ = new IconButton(QStringLiteral("keyboard_arrow_up"));
  next_ = new IconButton(QStringLiteral("keyboard_arrow_down"));
  auto* close = commonMinIconButtonTheme(new FilledIconButton(Icons::close));
  close_ = close;
  connect(previous_, &QAbstractButton::clicked, this, [this] {
    if (controller_) controller_->previous();
  });
  connect(next_, &QAbstractButton::clicked, this, [this] {
    if (controller_) controller_->next();
  });
  connect(close, &QAbstractButton::clicked, this, [this] {
    if (controller_) controller_->close();
  });

  auto* input = new QWidget();
  Row{Spacing{kInputGap}, Item{field_, 1}, case_, pattern_, Space{kMobileRowGap - kInputGap}}.attachTo(input);
  auto* controls = new QWidget();
  Row{Spacing{kButtonGap}, result_, Stretch{}, previous_, next_, Space{kButtonGap}, close_}.attachTo(controls);
  if (mobile_) {
    Column{Margins(kPaddingX, kPaddingY, kPaddingX, kPaddingY + kBottomGap), Spacing{kMobileRowGap}, controls, input}
        .attachTo(this);
  } else {
    input->setMaximumWidth(kFieldMaxWidth);
    Row{Margins(kPaddingX, kPaddingY, kPaddingX, kPaddingY + kBottomGap), Item{input, 1}, Space{kResultGap},
        Item{controls, 1}}
        .attachTo(this);
  }
}

// Must not be called from a signal of the panel's own controls, since a switch deletes them at
// once.
void FindPanel::setMobile(bool mobile, int height) {
  height_ = height;
  if (mobile_ == mobile) {
    refresh();
    return;
  }
  mobile_ = mobile;
  // Built again in the other layout, keeping the query.
  const QString query = field_->text();
  // The field and buttons go with their two row widgets, leaving the member pointers dangling
  // until build sets them again. The old layout must go too, as a widget accepts no second one.
  qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  delete layout();
  build();
  field_->setText(query);
  refresh();
}

void FindPanel::focusField() { field_->editor()->setFocus(Qt::OtherFocusReason); }

bool FindPanel::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Its controls changed size (a theme change, another text scale): the height follows them.
  if (event->type() == QEvent::LayoutRequest) fitHeight();
  return handled;
}

void FindPanel::fitHeight() {
  const bool active = controller_ && controller_->isActive();
  // Never lower than its controls need at the current text scale.
  const int height = active ? std::max(preferredHeight(), layout()->minimumSize().height()) : 0;
  if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
}

int FindPanel::preferredHeight() const { return controller_ && controller_->isActive() ? height_ : 0; }

QSize FindPanel::sizeHint() const { return {QWIDGETSIZE_MAX, preferredHeight()}; }

void FindPanel::refresh() {
  const bool active = controller_ && controller_->isActive();
  fitHeight();
  setVisible(active);
  if (!controller_) return;
  result_->setText(controller_->resultText());
  previous_->setEnabled(controller_->hasResult());
  next_->setEnabled(controller_->hasResult());
  case_->setButtonStyle(controller_->caseSensitive() ? FilledButton::Style::tonal : FilledButton::Style::text);
  pattern_->setButtonStyle(controller_->regExp() ? FilledButton::Style::tonal : FilledButton::Style::text);
  // While the user types, the controller has stored the query before it signals, so the texts
  // match and the field, with its cursor, is left alone. When they differ, the write comes back
  // through setQuery, which ignores an equal query, so there is no loop.
  if (field_->text() != controller_->query()) field_->setText(controller_->query());
}

void FindPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect().adjusted(0, 0, 0, -kBottomGap), theme().scheme().surface);
}
