#pragma once

// The title of a page's app bar: one line, cut at its end with "…" where the
// bar leaves it too little room (a long title, a large text scale, a narrow
// window), never at a letter; the whole title is then its tooltip. It asks for
// no width of its own, so a long title never makes the page wider than the window.
//
//   auto* title = scaffold->findChild<ScaffoldTitle*>();
//   title->shownText();   // "Основная конфигу…" in the narrowest window

#include <QString>

#include "widgets/icons/texts.h"

class ScaffoldTitle final : public ThemedLabel {
  Q_OBJECT
 public:
  explicit ScaffoldTitle(QWidget* parent = nullptr);

  // The text as painted: the whole title, or its start ended with "…".
  [[nodiscard]] QString shownText() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void followCut();
};
