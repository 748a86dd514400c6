#include "views/hotkey/hot_key_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <utility>

#include "base/enum_traits.h"
#include "base/enum_text.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "common/keyboard_key_ext.h"
#include "controller/hot_keys.h"
#include "l10n/app_localizations.h"
#include "platform/hot_keys.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/screen_metrics.h"
#include "widgets/theme/theme.h"

namespace {

constexpr std::uint32_t kFnUsage = 0x00000012;

const HotAction kActions[] = {HotAction::start, HotAction::view, HotAction::mode, HotAction::proxy, HotAction::tun};

// Each modifier with the Qt key that stands for it (none for Fn, which Qt does not report).
struct ModifierKey {
  KeyboardModifier modifier;
  std::optional<Qt::Key> key;
  Qt::KeyboardModifier flag;
};
const ModifierKey kModifierKeys[] = {
    {KeyboardModifier::alt, Qt::Key_Alt, Qt::AltModifier},
    {KeyboardModifier::capsLock, Qt::Key_CapsLock, Qt::NoModifier},
    {KeyboardModifier::control, Qt::Key_Control, Qt::ControlModifier},
    {KeyboardModifier::fn, std::nullopt, Qt::NoModifier},
    {KeyboardModifier::meta, Qt::Key_Meta, Qt::MetaModifier},
    {KeyboardModifier::shift, Qt::Key_Shift, Qt::ShiftModifier},
};

QString modifierLabel(KeyboardModifier modifier) {
  for (const auto& m : kModifierKeys) {
    if (m.modifier != modifier) continue;
    return m.key ? KeyboardKeyExt::label(*m.key) : KeyboardKeyExt::labelOfUsage(kFnUsage);
  }
  return KeyboardKeyExt::label(Qt::Key_unknown);
}

QString keyLabel(std::int64_t usage) { return KeyboardKeyExt::labelOfUsage(static_cast<std::uint32_t>(usage)); }

// A key drawn as a small filled card with its label; pressing it does nothing.
QWidget* keyboardKeyBox(const QString& label) {
  return new CommonCard(new ThemedLabel(label, ThemeText{.role = TextRole::titleMedium, .color = nullptr}),
                        {.type = CommonCardType::filled});
}

ThemedLabel* subtitle(const QString& text) {
  return new ThemedLabel(text, ThemeText{.role = TextRole::bodyMedium, .color = &ColorScheme::primary});
}

// Keys that move about the recorder's dialog or leave it instead of being
// recorded: a binding needs a modifier, so none of them could be one alone.
bool movesFocus(const QKeyEvent* key) {
  const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Escape:
      return modifiers == Qt::NoModifier;
    case Qt::Key_Backtab:
      return modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
    default:
      return false;
  }
}

enum class RecorderAnswer { confirm, remove };
struct RecorderResult {
  RecorderAnswer answer;
  HotKeyAction recorded;
};

}  // namespace

QString hotActionName(HotAction action) {
  return AppLocalizations::messageForKey(QStringLiteral("action_") + enumJsonText(action));
}

QString hotKeyText(const HotKeyAction& action) {
  if (!action.key) return AppLocalizations::current().noHotKey();
  QStringList modifiers;
  for (const KeyboardModifier m : action.modifiers) modifiers << modifierLabel(m);
  const QString prefix = modifiers.isEmpty() ? QString() : modifiers.join(QLatin1Char(' ')) + QLatin1Char('+');
  return prefix + keyLabel(*action.key);
}

HotKeyAction HotKeyRecorder::bindingFor(HotAction action, Qt::Key key, Qt::KeyboardModifiers held,
                                        const std::set<Qt::Key>& heldKeys, std::optional<std::uint32_t> physicalKey) {
  HotKeyAction binding;
  binding.action = action;
  if (physicalKey) {
    binding.key = static_cast<std::int64_t>(*physicalKey);
    // A modifier key pressed is that modifier, whatever the layout makes of it.
    if (const auto physical = KeyboardKeyExt::keyOfUsage(*physicalKey)) key = *physical;
  } else {
    const auto usage = KeyboardKeyExt::usageOf(key);
    // A key outside the table keeps its Qt code, which no known usage shares, and shows as "Unknown".
    binding.key = usage ? static_cast<std::int64_t>(*usage) : static_cast<std::int64_t>(key);
  }
  for (const auto& m : kModifierKeys) {
    if (!m.key) continue;
    const bool isHeld = heldKeys.contains(*m.key) || (m.flag != Qt::NoModifier && held.testFlag(m.flag));
    if (isHeld && *m.key != key) binding.modifiers.insert(m.modifier);
  }
  return binding;
}

HotKeyRecorder::HotKeyRecorder(HotKeyAction action, QWidget* parent) : QWidget(parent), value_(std::move(action)) {
  setFocusPolicy(Qt::StrongFocus);
  setFixedWidth(screens::kHotKeyBodyWidth);
  auto* flow = new FlowLayout(this, screens::kHotKeySpacing, screens::kHotKeySpacing);
  flow->setContentsMargins(metrics::kFieldPaddingX, metrics::kFieldPaddingY, metrics::kFieldPaddingX,
                           metrics::kFieldPaddingY);
  show(value_);
  qApp->installEventFilter(this);
}

HotKeyRecorder::~HotKeyRecorder() { qApp->removeEventFilter(this); }

void HotKeyRecorder::show(const HotKeyAction& value) {
  QLayout* flow = layout();
  while (QLayoutItem* item = flow->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  std::vector<QWidget*> parts;
  if (!value.key) {
    parts.push_back(new ThemedLabel(AppLocalizations::current().pressKeyboard(), ThemeText{.role = TextRole::titleMedium}));
  } else {
    for (const KeyboardModifier m : value.modifiers) parts.push_back(keyboardKeyBox(modifierLabel(m)));
    if (!value.modifiers.empty()) parts.push_back(new ThemedLabel(QStringLiteral("+"), ThemeText{.role = TextRole::titleMedium}));
    parts.push_back(keyboardKeyBox(keyLabel(*value.key)));
  }
  for (QWidget* part : parts) {
    flow->addWidget(part);
    part->show();
  }
}

bool HotKeyRecorder::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType()) {
    auto* key = static_cast<QKeyEvent*>(event);
    // An event passed on to the parents reaches the filter again: hear it once.
    const Seen seen{event, event->type(), key->key(), key->timestamp()};
    if (seen == lastSeen_) return QWidget::eventFilter(watched, event);
    lastSeen_ = seen;
    // Tab and Escape move to the dialog's buttons or leave it; on a button the
    // keyboard presses the button rather than making a combination.
    const bool onButton = qobject_cast<QAbstractButton*>(QApplication::focusWidget()) != nullptr;
    if (event->type() == QEvent::KeyPress && (movesFocus(key) || onButton)) return QWidget::eventFilter(watched, event);
    const auto qtKey = static_cast<Qt::Key>(key->key());
    if (event->type() == QEvent::KeyRelease) {
      if (!key->isAutoRepeat()) heldKeys_.erase(qtKey);
    } else {
      // The key's position on the keyboard, not what the layout prints on it.
      value_ = bindingFor(value_.action, qtKey, key->modifiers(), heldKeys_,
                          platform::usageOfNativeScanCode(key->nativeScanCode()));
      heldKeys_.insert(qtKey);
      show(value_);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void HotKeyRecorder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = theme().scheme(this);
  painter.setPen(QPen(s.outline, 1));
  painter.setBrush(Qt::NoBrush);
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(frame, metrics::kFieldRadius, metrics::kFieldRadius);
  if (!hasFocus()) return;
  // Holding the keys: the keyboard's ring a ring's width inside the frame.
  const double gap = metrics::kFocusRingWidth;
  QPainterPath ring;
  ring.addRoundedRect(QRectF(rect()).adjusted(gap, gap, -gap, -gap), metrics::kFieldRadius, metrics::kFieldRadius);
  StateLayer::paintRing(painter, ring, s.primary);
}

bool HotKeyRecorder::event(QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
  // Keys pressed while recording belong to the recorder: no shortcut of the
  // application acts on them. Tab and Escape still move on or leave.
  const bool keyEvent = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress ||
                        event->type() == QEvent::KeyRelease;
  if (keyEvent && movesFocus(static_cast<QKeyEvent*>(event))) return QWidget::event(event);
  if (keyEvent) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

QCoro::Task<> recordHotKey(QWidget* context, HotKeyAction action) {
  QPointer<QWidget> self(context);
  const auto l10n = AppLocalizations::current();
  auto* recorder = new HotKeyRecorder(action);
  auto* remove = new TextButton(l10n.remove());
  auto* confirm = new TextButton(l10n.confirm());
  auto* dialog = new CommonDialog(hotActionName(action.action), recorder, {remove, confirm});
  // Every key the recorder hears is recorded, Return too: no button is
  // pressed by Return unless the keyboard is on it.
  dialog->setDefaultAction(nullptr);
  QObject::connect(remove, &QAbstractButton::clicked, dialog, [dialog, recorder] {
    if (Navigator* n = Navigator::of(dialog))
      n->popRoute(Navigator::routeOf(dialog), std::any(RecorderResult{RecorderAnswer::remove, recorder->value()}));
  });
  QObject::connect(confirm, &QAbstractButton::clicked, dialog, [dialog, recorder] {
    if (Navigator* n = Navigator::of(dialog))
      n->popRoute(Navigator::routeOf(dialog), std::any(RecorderResult{RecorderAnswer::confirm, recorder->value()}));
  });
  // A dialog like every other: over the dimmed and blurred list, which stays in sight.
  Navigator* navigator = Navigator::of(context);
  if (!navigator) {
    delete dialog;
    co_return;
  }
  auto shown = navigator->showModal<RecorderResult>(dialog, commonDialogOptions());
  // The recorder holds the keyboard from the start: every key it hears is recorded.
  recorder->setFocus();
  const std::optional<RecorderResult> result = co_await std::move(shown);
  if (!self || !result) co_return;
  if (result->answer == RecorderAnswer::remove) {
    updateOrAddHotKeyAction(HotKeyAction{.action = action.action, .key = std::nullopt, .modifiers = {}});
    co_return;
  }
  const HotKeyAction& recorded = result->recorded;
  if (!recorded.key || recorded.modifiers.empty()) {
    auto told = showMessageDialog(self, l10n.inputCorrectHotkey(), l10n.tip(), false);
    co_await std::move(told);
    co_return;
  }
  const auto& bound = hotKeyActionsProvider().value();
  const bool conflict = std::any_of(bound.begin(), bound.end(), [&recorded](const HotKeyAction& other) {
    return other.key == recorded.key && other.modifiers == recorded.modifiers;
  });
  if (conflict) {
    auto told = showMessageDialog(self, l10n.hotkeyConflict(), l10n.tip(), false);
    co_await std::move(told);
    co_return;
  }
  // A combination that another program holds would be stored but never work.
  if (!systemTakesHotKey(recorded)) {
    auto told = showMessageDialog(self, l10n.hotkeyRefused(), l10n.tip(), false);
    co_await std::move(told);
    co_return;
  }
  updateOrAddHotKeyAction(recorded);
}

HotKeyView::HotKeyView(QWidget* parent) : QWidget(parent) {
  for (const HotAction action : kActions) {
    auto* text = subtitle(QString());
    auto current = std::make_shared<HotKeyAction>();
    auto self = std::make_shared<QPointer<ListItem>>();
    auto* row = new ListItem({.title = ListItem::text(hotActionName(action)),
                              .subtitle = text,
                              .onTap = [self, current] {
                                if (*self) runDetached(recordHotKey(*self, *current), QStringLiteral("Recording a hot key"));
                              }});
    *self = row;
    cells::watch(row, hotKeyActionsProvider(), [text, action, current](const std::vector<HotKeyAction>& all) {
      HotKeyAction shown{.action = action, .key = std::nullopt, .modifiers = {}};
      for (const auto& a : all)
        if (a.action == action) {
          shown = a;
          break;
        }
      *current = shown;
      text->setText(hotKeyText(shown));
    });
    rows_.push_back(row);
  }
  Column{new CommonScrollView(Column{generateSection({rows_.begin(), rows_.end()}), Stretch{}}.widget())}.attachTo(this);
}
