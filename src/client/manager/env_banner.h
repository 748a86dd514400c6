#pragma once

// The pre-release corner banner: a diagonal ribbon reading "PRE" across the
// window's top-end corner, shown only on a pre-release build.

#include <QPointer>
#include <QWidget>

class EnvBanner final : public QWidget {
 public:
  // Placed over `window`'s top-right corner when the build is a pre-release;
  // returns null otherwise.
  static EnvBanner* attachIfPreRelease(QWidget* window, bool preRelease);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit EnvBanner(QWidget* window);
  void place();
};
