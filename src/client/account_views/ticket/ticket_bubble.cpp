/*
 * Lays out one ticket message as a column and paints the rounded background behind it. The
 * constructor decides the side once, cuts the text to a limit and makes one label or picture
 * widget per part that TicketRules::splitPictures returns. Widths are set apart from that, in
 * fit(), which the owner calls with the room it has and which runs again after a theme change.
 */
#include "account_views/ticket/ticket_bubble.h"

#include <QBoxLayout>
#include <QPainter>
#include <algorithm>

#include "account_views/account_layout.h"
#include "account_views/account_text.h"
#include "account_views/ticket/tickets_model.h"
#include "account_widgets/account_parts.h"
#include "base/outside_text.h"
#include "widgets/icons/network_picture.h"
#include "widgets/layout/builder.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

// Both the labels and the measuring in fit() take their style from here; with different fonts the
// computed widths would not match the drawn text.
ThemeText bubbleText(bool mine) { return accelText(TextRole::bodyMedium, mine ? &AppColors::onInk : &AppColors::text); }

}  // namespace

TicketBubble::TicketBubble(const Json& message, QWidget* parent)
    : QWidget(parent), mine_(TicketRules::isMine(message)) {
  using account_layout::text;
  setObjectName(QStringLiteral("bubble"));
  const AppColorRole ink = mine_ ? &AppColors::onInk : &AppColors::text;
  // Kept as a member because line() puts it before the body.
  sender_ = mine_ ? QStringLiteral("我") : QStringLiteral("客服");
  // A message of any length from the panel: what the bubble lays out of it at most.
  body_ = outside_text::cutMarkup(account_text::text(message, "message"), outside_text::kLongLength);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(metrics::kTicketBubblePad, metrics::kTicketBubblePad,
                             metrics::kTicketBubblePad, metrics::kTicketBubblePad);
  column->setSpacing(metrics::kTicketBubbleLineGap);
  column->addWidget(Row{Spacing{6}, text(sender_, TextRole::labelMedium, ink, true),
                        text(TicketRules::formatDate(message, "created_at"), TextRole::labelSmall,
                             mine_ ? &AppColors::faint : &AppColors::muted),
                        Stretch{}}
                        .widget());
  // Parts come in message order, so text and pictures alternate as written. The lists hold plain
  // pointers for fit(); the widgets themselves belong to the layout's parent.
  for (const auto& part : TicketRules::splitPictures(body_)) {
    if (part.picture) {
      auto* picture = new NetworkPicture(part.text);
      pictures_.push_back(picture);
      column->addWidget(picture);
      continue;
    }
    auto* label = new ThemedLabel(QString(), bubbleText(mine_));
    label->setTextFormat(Qt::MarkdownText);
    label->setWordWrap(true);
    // Links are drawn but cannot be followed: the label opens none itself, and the interaction
    // flags allow only selecting with the mouse.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setText(part.text);
    labels_.push_back(label);
    column->addWidget(label);
  }
  // The text's room follows the text scale.
  QObject::connect(&theme(), &Theme::changed, this, [this] {
    // Zero means fit() has not been called yet, so there is no width to apply again.
    if (maxWidth_ > 0) fit(maxWidth_);
    update();
  });
}

// A label that wraps words would settle for a narrow width of its own, so each gets a minimum from
// its longest source line. With a room of 300, a line measuring 180 gives 182 and one measuring
// 500 gives 300, where it wraps.
void TicketBubble::fit(int maxWidth) {
  maxWidth_ = maxWidth;
  setMaximumWidth(maxWidth);
  // A width smaller than the two pads would give a negative room, which is raised to zero.
  const int room = std::max(0, maxWidth - 2 * metrics::kTicketBubblePad);
  const QFontMetrics metrics(bubbleText(mine_).resolve().font);
  for (auto* label : labels_) {
    int ideal = 0;
    // The Markdown source is measured, markers included, so a line with markup asks for a little
    // more than it shows.
    for (const auto& line : label->text().split(QLatin1Char('\n'))) ideal = std::max(ideal, metrics.horizontalAdvance(line));
    label->setMinimumWidth(std::min(ideal + 2, room));
  }
  for (auto* picture : pictures_) picture->setMaximumWidth(room);
}

void TicketBubble::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Colours are looked up at each paint, so a theme change needs only the update() made in the
  // constructor's handler.
  painter.setBrush(mine_ ? appColors().ink : appColors().fieldFill);
  painter.drawRoundedRect(QRectF(rect()), metrics::kTicketBubblePad, metrics::kTicketBubblePad);
}
