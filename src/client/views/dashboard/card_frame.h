#pragma once

// The frame every dashboard card sits in: a card as high as its row count
// says, and insets and sizes that follow the theme's text scale.

#include <QMargins>
#include <QObject>
#include <functional>

#include "widgets/card/common_card.h"
#include "widgets/theme/theme.h"

namespace dashboard {

// Runs `place` now and again after every theme change: for lengths measured in the text scale.
template <class F>
void placeInTheme(QObject* owner, F place) {
  place();
  onThemeChanged(owner, place);
}

// Keeps `box`'s layout margins at what `margins` gives in the current theme.
QWidget* insetInTheme(QWidget* box, std::function<QMargins()> margins);

// Puts a card of `rows` rows into `owner`; its height follows the text scale.
CommonCard* placeCard(QWidget* owner, QWidget* content, CommonCard::Options options, int rows);

}  // namespace dashboard
