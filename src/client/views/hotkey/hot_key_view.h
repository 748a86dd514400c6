#pragma once

// The five actions that can have a global hot key, each with its binding, and
// the recorder that captures a new combination from the keyboard.

#include <QWidget>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/hot_key_action.h"

class ListItem;
class QKeyEvent;

class HotKeyView final : public QWidget {
  Q_OBJECT
 public:
  explicit HotKeyView(QWidget* parent = nullptr);

  [[nodiscard]] const std::vector<ListItem*>& rows() const { return rows_; }

 private:
  std::vector<ListItem*> rows_;
};

// The recorder's body: it listens to every key event of the application while
// it lives (without claiming any) and records the last combination pressed.
// It is framed like a text field, whose frame turns to the keyboard's colour
// while it holds the keyboard (the keys go to it then, Return too).
class HotKeyRecorder final : public QWidget {
  Q_OBJECT
 public:
  explicit HotKeyRecorder(HotKeyAction action, QWidget* parent = nullptr);
  ~HotKeyRecorder() override;

  [[nodiscard]] const HotKeyAction& value() const { return value_; }

  // The binding a key press makes: the pressed key, with every modifier that is
  // held and is not the pressed key itself. The key is the physical one (its
  // USB HID usage) when the event names it, else the one its Qt key stands for.
  [[nodiscard]] static HotKeyAction bindingFor(HotAction action, Qt::Key key, Qt::KeyboardModifiers held,
                                               const std::set<Qt::Key>& heldKeys,
                                               std::optional<std::uint32_t> physicalKey = std::nullopt);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void show(const HotKeyAction& value);

  struct Seen {
    const QEvent* event = nullptr;
    int type = 0;
    int key = 0;
    quint64 timestamp = 0;
    bool operator==(const Seen&) const = default;
  };

  HotKeyAction value_;
  std::set<Qt::Key> heldKeys_;
  Seen lastSeen_;
};

// The text shown for a binding: "No HotKey", or "CTRL SHIFT+K".
[[nodiscard]] QString hotKeyText(const HotKeyAction& action);
// The localised name of an action ("Start/Stop").
[[nodiscard]] QString hotActionName(HotAction action);
// Opens the recorder for the binding and stores what it returns.
QCoro::Task<> recordHotKey(QWidget* context, HotKeyAction action);
