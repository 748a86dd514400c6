#include "views/dashboard/card_frame.h"

#include <QLayout>

#include "widgets/layout/builder.h"

namespace dashboard {

QWidget* insetInTheme(QWidget* box, std::function<QMargins()> margins) {
  placeInTheme(box, [box, margins = std::move(margins)] { box->layout()->setContentsMargins(margins()); });
  return box;
}

CommonCard* placeCard(QWidget* owner, QWidget* content, CommonCard::Options options, int rows) {
  auto* card = new CommonCard(content, std::move(options));
  // The rows give the height: a content that asks for more is cut inside the card.
  card->setMinimumHeight(1);
  Column{card}.attachTo(owner);
  placeInTheme(owner, [owner, rows] { owner->setFixedHeight(qRound(theme().widgetHeight(rows))); });
  return card;
}

}  // namespace dashboard
