#pragma once

// A window like the client's for the account screens' keyboard tests: its
// chrome (a button that takes the keyboard) comes before the navigator in the
// focus chain, so a page that takes the focus has to take it from the chrome.

#include <QApplication>
#include <QPushButton>
#include <QSize>
#include <QTest>
#include <QWidget>

#include "widgets/navigation/navigator.h"

class ChromedWindow {
 public:
  explicit ChromedWindow(QSize navigatorSize = {480, 720}) {
    chrome->setFocusPolicy(Qt::StrongFocus);
    chrome->setGeometry(0, 0, 80, kChromeHeight);
    navigator->setGeometry(0, kChromeHeight, navigatorSize.width(), navigatorSize.height());
    window.resize(navigatorSize.width(), navigatorSize.height() + kChromeHeight);
  }
  // Shows the window with the keyboard on its chrome, as after a click on it.
  [[nodiscard]] bool show() {
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window)) return false;
    chrome->setFocus();
    return QTest::qWaitFor([this] { return chrome->hasFocus(); });
  }
  [[nodiscard]] static bool focusReaches(QWidget* editor) {
    return QTest::qWaitFor([editor] { return QApplication::focusWidget() == editor; }, 2000);
  }

  static constexpr int kChromeHeight = 24;
  QWidget window;
  QPushButton* chrome = new QPushButton(QStringLiteral("chrome"), &window);
  Navigator* navigator = new Navigator(&window);
};
