#pragma once

// Helpers of the keyboard tests: keys pressed where the keyboard is, the
// frame clock past openings and fades, and a widget's name for a message.
// Whether a mark or a ring stands out: dialog_sight.h.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "dialog_sight.h"
#include "providers/app_state_cells.h"
#include "providers/state_fixture.h"
#include "widgets/effects/state_layer.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"

namespace keys {

// Runs what is queued and steps the frame clock past every opening and fade.
inline void rest(int frames = 10) {
  for (int i = 0; i < frames; ++i) {
    frameClock().pump(100);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

inline QWidget* focused() { return QApplication::focusWidget(); }

// A key pressed where the keyboard is (nowhere: the test fails).
inline bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* at = focused();
  if (!at) return false;
  QTest::keyClick(at, key, modifiers);
  QCoreApplication::processEvents();
  return true;
}

inline std::string nameOf(const QWidget* w) {
  if (!w) return "nothing";
  QString name = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) name += QLatin1Char(' ') + w->objectName();
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) name += QLatin1Char(' ') + button->text();
  return name.toStdString();
}

// The title of a settings row, as it shows it.
inline QString rowTitle(const QWidget* row) {
  const auto labels = row->findChildren<QLabel*>();
  return labels.isEmpty() ? QString() : labels.first()->text();
}

// A shown, active window of one navigator over fresh state, on the stepped
// frame clock: focus there is real, as in the client's window.
class KeysWindow : public StateTest {
 protected:
  void openWindow(QSize size) {
    frameClock().setManual(true);
    navigator_ = std::make_unique<Navigator>();
    navigator_->resize(size);
    viewSizeProvider().set(QSizeF(size));
    navigator_->show();
    navigator_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator_.get()));
  }
  void TearDown() override {
    navigator_.reset();
    rest();
    frameClock().setManual(false);
    StateTest::TearDown();
  }

  std::unique_ptr<Navigator> navigator_;
};

}  // namespace keys
