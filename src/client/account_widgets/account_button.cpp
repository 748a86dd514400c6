/*
 * Draws a push button whose look, fixed at construction, selects layout values from `buttonLook`
 * and a frame built in `paintEvent`. The setters change flags (busy, chosen, inert) that painting
 * reads afresh, in the order ground, state layer with its ring, then label, row or icon. `idle()`
 * is the shared answer to whether the button reacts: the state layer, the cursor and the grey
 * colours all go by it. The spinner is a separate widget placed over the middle, made on the first
 * busy turn and kept, so painting leaves out the content while the button is busy.
 */
#include "account_widgets/account_button.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <optional>

#include "account_widgets/auth_parts.h"
#include "account_widgets/payment_parts_highlight.h"
#include "base/outside_text.h"
#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/paint/shapes.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

namespace am = account_metrics;

namespace {

using Look = AccountButton::Look;

// How a look lays its label out and reacts.
struct ButtonLook {
  // The label's text style, and its weight where the look sets one.
  TextRole role = TextRole::labelLarge;
  // Unset keeps the theme font's own weight. `sizeHint()` reads it unchecked for the plan look, so
  // that look must go on setting one.
  std::optional<QFont::Weight> weight;
  // The icon before the label (or the arrow after it) and its gap.
  int icon = 0;
  int gap = 0;
  // An arrow after the label (the primary pill).
  bool forwardArrow = false;
  // The label and icons sit on whole pixels (the tall pills).
  bool wholePixels = false;
  // Disabled counts as inert (grey, no state layer).
  bool dimsWhenDisabled = false;
  // The spinner of a busy button: size and colour.
  int spinner = 0;
  // A pointer to a member of `AppColors` rather than a colour, so the value can be looked up in
  // whatever palette is current.
  AppColorRole spinnerColor = &AppColors::ink;
};

// Fields a case doesn't name keep the defaults above. The chip and the row therefore have no
// weight here: their painting picks it from the chosen state.
ButtonLook buttonLook(Look look) {
  switch (look) {
    case Look::primary:
    case Look::plan:
      // The primary pill greys when disabled; the plan's follows its card.
      return {.role = TextRole::titleSmall,
              .weight = QFont::Bold,
              .icon = am::kTallButtonIcon,
              .gap = am::kTallButtonGap,
              .forwardArrow = true,
              .wholePixels = true,
              .dimsWhenDisabled = look == Look::primary,
              .spinner = am::kTallButtonSpinner,
              .spinnerColor = &AppColors::onInk};
    // Without `dimsWhenDisabled`, a disabled secondary button doesn't count as idle and keeps its
    // colours.
    case Look::secondary:
      return {.role = TextRole::titleSmall,
              .icon = am::kTallButtonIcon,
              .gap = am::kTallButtonGap,
              .wholePixels = true,
              .spinner = am::kTallButtonSpinner,
              .spinnerColor = &AppColors::muted};
    case Look::filled:
    case Look::light:
    case Look::warning:
    case Look::danger:
      return {.weight = QFont::DemiBold,
              .icon = am::kButtonIcon,
              .gap = am::kButtonGap,
              .dimsWhenDisabled = true,
              .spinner = am::kButtonSpinner};
    case Look::chip:
    case Look::row:
      return {.icon = am::kChoiceRowIcon, .gap = am::kChoiceRowGap, .spinner = am::kButtonSpinner};
    case Look::round:
      return {.icon = am::kRoundIcon, .spinner = am::kRoundSpinner};
  }
  // Each look returns above, so only a value outside the enum gets here, and it receives the
  // defaults.
  return {};
}

// What the frame of a look paints: the shape, its fill and border, and the
// colour of the state layer over it.
struct ButtonFrame {
  QRectF box;
  double radius = 0;
  bool ellipse = false;
  // Filled with the fast rounded fill, the border (if any) drawn on its own;
  // else fill and border drawn together.
  bool fastFill = false;
  // Left invalid, which is how a default `QColor` starts, it means no ground at all: `paintEvent`
  // then draws just the border.
  QColor fill;
  QPen border = Qt::NoPen;
  // The border over the state layer rather than under it.
  bool borderOverLayer = false;
  // Also used as the colour passed along with the keyboard ring.
  QColor layer;
};

// Replaces the alpha (0 to 255) instead of scaling the one the colour had.
QColor withAlpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

// A pen is centred on its path, so half of a border drawn on the widget's edge would be clipped.
// Each side moves in by half the border: a 100 by 40 rect with a border of 1 gives a box at 0.5,
// 0.5 that measures 99 by 39.
QRectF insetBy(const QRect& rect, double border) {
  return QRectF(rect).adjusted(border / 2, border / 2, -border / 2, -border / 2);
}

// The same outline `drawFrameShape` draws, as a path for the state layer to fill. An ellipse
// ignores `radius`.
QPainterPath framePath(const ButtonFrame& frame) {
  if (!frame.ellipse) return roundedRectPath(frame.box, frame.radius);
  QPainterPath round;
  round.addEllipse(frame.box);
  return round;
}

// The keyboard's ring lies a ring's width inside the frame's edge, so that a
// band of the button's own fill (or its border) parts it from the page: at the
// edge, a light ring on an ink pill would read as the page itself.
QPainterPath ringPath(const ButtonFrame& frame) {
  const double gap = metrics::kFocusRingWidth;
  ButtonFrame inner = frame;
  inner.box = frame.box.adjusted(gap, gap, -gap, -gap);
  // Shrinking the radius along with the box keeps both outlines parallel: a radius of 20 with a
  // gap of 2 becomes 18. A radius below the gap ends at 0, a square corner, and not below it.
  inner.radius = std::max(0.0, frame.radius - gap);
  return framePath(inner);
}

// Draws with the pen and brush the painter already holds, so the caller has to set both first.
void drawFrameShape(QPainter& painter, const ButtonFrame& frame) {
  if (frame.ellipse)
    painter.drawEllipse(frame.box);
  else
    painter.drawRoundedRect(frame.box, frame.radius, frame.radius);
}

// Strokes the outline alone. The brush is cleared because a leftover one would fill the shape and
// cover the ground or the state layer beneath; save and restore give the caller its own pen and
// brush back.
void paintBorder(QPainter& painter, const ButtonFrame& frame) {
  if (frame.border.style() == Qt::NoPen) return;
  painter.save();
  painter.setPen(frame.border);
  painter.setBrush(Qt::NoBrush);
  drawFrameShape(painter, frame);
  painter.restore();
}

}  // namespace

// `layer_` is declared after the fields `idle()` reads, so they are all initialised before the
// callback is handed over. Moving it up in the class would lose that.
AccountButton::AccountButton(QString label, Look look, QString icon, QWidget* parent)
    : QAbstractButton(parent),
      look_(look),
      icon_(std::move(icon)),
      layer_(StateLayer::track(this, [this] { return !idle(); })) {
  // Has to come before the accessible name, which is copied from `text()` once; a later `setText`
  // doesn't change that name.
  setText(std::move(label));
  // Choices and the plan pill name themselves by their label.
  if (look_ == Look::chip || look_ == Look::row || look_ == Look::plan) setAccessibleName(text());
  setCursor(Qt::PointingHandCursor);
  // The pill buttons of the account pages take the default branch and keep the size policy of
  // `QAbstractButton`.
  switch (look_) {
    case Look::primary:
    case Look::plan:
    case Look::secondary:
    case Look::row:
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      break;
    case Look::chip:
      setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      break;
    case Look::round:
      setFixedSize(am::kRoundButton, am::kRoundButton);
      break;
    default:
      break;
  }
  // Size hints are measured in theme fonts, so a new theme needs a new layout as well as a
  // repaint.
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

// Being disabled counts only for looks that grey: a disabled primary button is idle, a disabled
// chip is not, although Qt withholds input from both.
bool AccountButton::idle() const {
  return busy_ || inert_ || (buttonLook(look_).dimsWhenDisabled && !isEnabled());
}

void AccountButton::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  // Runs once `busy_` is set, so the layer's callback already answers idle if it is asked during
  // the reset.
  if (busy) layer_->reset();
  // Later busy turns reuse this spinner and only show or hide it.
  if (busy && !spinner_) {
    const ButtonLook look = buttonLook(look_);
    spinner_ = accelSpinner(look.spinner, look.spinnerColor, this);
    // Where the ground changes with the choice, the spinner turns in the
    // label's colour: a chosen chip is ink, the plan pill moves to ink.
    if (look_ == Look::chip)
      spinner_->setColor([this] { return chosen_ ? appColors().onInk : appColors().ink; });
    if (look_ == Look::plan) {
      // Reads `highlight_` through the button at each call, so a highlight set after the spinner
      // was made still counts. With none, the blend stays at 0, plain ink.
      spinner_->setColor([this] {
        return blendColors(appColors().ink, appColors().onInk, highlight_ ? highlight_->value() : 0.0);
      });
    }
  }
  // Centred before it is shown, so it doesn't appear at a stale position first.
  if (spinner_) {
    placeSpinner();
    spinner_->setVisible(busy);
  }
  // Asks `idle()` rather than `busy`: a button that is still inert when its busy turn ends keeps
  // the arrow cursor.
  setCursor(idle() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

// Needs a live highlight, not null. The button stores a plain pointer that painting and the
// spinner's colour read later, so the highlight has to stay alive for as long as they do.
void AccountButton::setHighlight(AccelHighlight* highlight) {
  highlight_ = highlight;
  // `update` has several overloads, and `qOverload<>` picks the one without arguments. With `this`
  // as the receiver, the connection ends with the button.
  connect(highlight_, &AccelHighlight::changed, this, qOverload<>(&QWidget::update));
  update();
}

// A repaint is enough, because no size hint depends on the choice: the chip is measured in bold
// either way, so choosing one doesn't shift its neighbours.
void AccountButton::setChosen(bool chosen) {
  if (chosen_ == chosen) return;
  chosen_ = chosen;
  update();
}

void AccountButton::setInert(bool inert) {
  inert_ = inert;
  setCursor(idle() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

QSize AccountButton::sizeHint() const {
  const ButtonLook look = buttonLook(look_);
  switch (look_) {
    case Look::primary:
    case Look::secondary:
      // The tall pills ask for the same width whatever their label says.
      return {AuthPageFrame::kMaxWidth, am::kTallButtonHeight};
    case Look::plan: {
      QFont font = theme().font(look.role);
      font.setWeight(*look.weight);
      // Counts the arrow and its gap twice, so that the label has spare room at both ends. With an
      // icon of 20, a gap of 8 and a label of 60 the hint is 116; label and arrow take 88, which
      // leaves 14 on each side.
      return {QFontMetrics(font).horizontalAdvance(measured()) + 2 * (look.icon + look.gap),
              am::kPlanButtonHeight};
    }
    case Look::chip: {
      // As wide as its label in bold (the chosen chip's), as tall as the text
      // scale makes the label: the glyphs never touch the edges.
      QFont font = theme().font(TextRole::labelLarge);
      font.setWeight(QFont::Bold);
      const QFontMetrics metrics(font);
      return {metrics.horizontalAdvance(measured()) + 2 * am::kChipPadding,
              std::max(am::kChipHeight, metrics.height() + 2 * am::kChipPadY)};
    }
    case Look::row: {
      const int textWidth =
          QFontMetrics(theme().font(TextRole::labelLarge)).horizontalAdvance(measured());
      // Room for an icon before the label and the mark after it, each with its gap. The icon's
      // share is counted even when there is none, so rows with the same label ask for the same
      // width.
      return {textWidth + 2 * am::kChoiceRowPadding + 2 * (look.icon + look.gap),
              am::kChoiceRowHeight};
    }
    case Look::round:
      return {am::kRoundButton, am::kRoundButton};
    // The pill buttons of the account pages share the measuring below.
    default:
      break;
  }
  QFont font = theme().font(look.role);
  if (look.weight) font.setWeight(*look.weight);
  const QFontMetrics metrics(font);
  const int icon = icon_.isEmpty() ? 0 : look.icon + look.gap;
  // The least height holds until the font outgrows it. With a minimum of 36 and a padding of 8,
  // text 18 high stays at 36, while text 24 high gives 40.
  return {metrics.horizontalAdvance(measured()) + icon + 2 * am::kButtonPadX,
          std::max(am::kButtonHeight, metrics.height() + 2 * am::kButtonPadY)};
}

// Serves the size hints only; painting works with `text()` itself.
QString AccountButton::measured() const { return outside_text::cut(text(), outside_text::kLongLength); }

// Does nothing until a first busy turn has made the spinner. Integer halves keep it on whole
// pixels: a width of 101 and a spinner of 24 put it at 38.
void AccountButton::placeSpinner() {
  if (spinner_)
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void AccountButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  placeSpinner();
}

// The two refusals differ. An ignored press travels on to the parent widget, while a plain return
// leaves the event accepted, so a press on a busy button stops here. In both cases the base class
// never sees it, and no click follows.
void AccountButton::mousePressEvent(QMouseEvent* event) {
  if (inert_) return event->ignore();
  if (busy_) return;
  QAbstractButton::mousePressEvent(event);
}

void AccountButton::keyPressEvent(QKeyEvent* event) {
  // The event stays accepted, so the key neither clicks the button nor moves on to the parent.
  if (busy_) return;
  QAbstractButton::keyPressEvent(event);
}

void AccountButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // Looks that don't grey have nothing to refresh. Enabling a button that is still busy or inert
  // keeps the arrow cursor, since `idle()` weighs all the reasons together.
  if (event->type() == QEvent::EnabledChange && buttonLook(look_).dimsWhenDisabled) {
    setCursor(idle() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
  }
}

void AccountButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const bool inert = idle();
  const QRectF whole(rect());
  const QRectF hairlineBox = insetBy(rect(), am::kHairline);
  const QRectF choiceBox = insetBy(rect(), am::kChoiceBorder);
  // The switch below only fills in `frame` and `ink`; one sequence after it draws the frame of
  // each look. A new look needs a case there, not painting of its own.
  ButtonFrame frame;
  QColor ink;
  // The pill buttons of the account pages share their shape; the content
  // colour is also the state layer's.
  const auto pillButton = [&](const QColor& fill, const QColor& content, bool outlined) {
    frame = {.box = hairlineBox,
             .radius = am::kButtonRadius,
             .fastFill = true,
             .fill = fill,
             .border = outlined ? QPen(colors.fieldBorder, am::kHairline) : QPen(Qt::NoPen),
             .layer = content};
    ink = content;
  };
  switch (look_) {
    case Look::primary:
      // With no border to keep inside, the frame takes the whole rect. Half the height as radius
      // turns the ends into half circles.
      ink = colors.onInk;
      frame = {.box = whole,
               .radius = whole.height() / 2,
               .fastFill = true,
               .fill = inert ? colors.busy : colors.ink,
               .layer = ink};
      break;
    case Look::plan: {
      // Ground and label blend by the same `t`, so they trade places together: at 0 ink on the
      // field's fill, at 1 the reverse kind, light on ink. Without a highlight the pill stays at
      // the plain end.
      const double t = highlight_ ? highlight_->value() : 0;
      ink = blendColors(colors.ink, colors.onInk, t);
      frame = {.box = whole,
               .radius = whole.height() / 2,
               .fastFill = true,
               .fill = blendColors(colors.fieldFill, colors.ink, t),
               .layer = ink};
      break;
    }
    case Look::secondary:
      // `fill` stays unset, so whatever is behind the button shows through. The border goes over
      // the state layer and isn't tinted by it.
      ink = colors.muted;
      frame = {.box = hairlineBox,
               .radius = hairlineBox.height() / 2,
               .border = QPen(colors.fieldBorder, am::kHairline),
               .borderOverLayer = true,
               .layer = colors.ink};
      break;
    case Look::filled:
      pillButton(inert ? colors.busy : colors.ink, colors.onInk, false);
      break;
    case Look::light:
      pillButton(inert ? colors.fieldFill : colors.card, inert ? colors.faint : colors.ink, true);
      break;
    case Look::warning:
      pillButton(inert ? colors.fieldFill : withAlpha(colors.error, am::kWarningTint),
                 inert ? colors.faint : colors.error, false);
      break;
    case Look::danger:
      pillButton(inert ? colors.busy : colors.danger, colors.onDanger, false);
      break;
    case Look::chip:
      // The layer's colour has to change with the ground: ink over a chosen chip's ink fill would
      // not show.
      ink = chosen_ ? colors.onInk : colors.text;
      frame = {.box = choiceBox,
               .radius = choiceBox.height() / 2,
               .fill = chosen_ ? colors.ink : colors.card,
               .border = chosen_ ? QPen(Qt::NoPen) : QPen(colors.fieldBorder, am::kChoiceBorder),
               .layer = chosen_ ? colors.onInk : colors.ink};
      break;
    case Look::row:
      // `ink` is left unset here, because `paintRow` picks its own colours.
      frame = {.box = choiceBox,
               .radius = am::kChoiceRowRadius,
               .fill = colors.card,
               .border = QPen(chosen_ ? colors.ink : colors.fieldBorder,
                              chosen_ ? am::kChoiceChosenBorder : am::kChoiceBorder),
               .layer = colors.ink};
      break;
    case Look::round:
      ink = colors.ink;
      frame = {.box = hairlineBox,
               .ellipse = true,
               .fill = colors.card,
               .border = QPen(colors.cardBorder, am::kHairline),
               .layer = colors.ink};
      break;
  }

  // The fast fill leaves the border to a later step, while the other branch draws both in one
  // call. A frame without a valid fill gets nothing here.
  if (frame.fastFill) {
    fillRoundedRect(painter, frame.box, frame.radius, frame.fill);
  } else if (frame.fill.isValid()) {
    painter.setPen(frame.border);
    painter.setBrush(frame.fill);
    drawFrameShape(painter, frame);
  }
  // True where the step above left the border undrawn. Chip, row and round have theirs already,
  // and a second stroke would thicken their antialiased edge.
  const bool borderApart = frame.fastFill || !frame.fill.isValid();
  if (borderApart && !frame.borderOverLayer) paintBorder(painter, frame);
  // Comes after the ground and before the content, so hover and press tint the frame but not the
  // label or icon.
  layer_->paint(painter, framePath(frame), frame.layer, ringPath(frame), frame.layer);
  if (borderApart && frame.borderOverLayer) paintBorder(painter, frame);

  // Catches a spinner whose own size changed since the last resize; moving it to where it already
  // stands costs nothing.
  placeSpinner();
  if (busy_) return;
  if (look_ == Look::row) return paintRow(painter);
  if (look_ == Look::round) {
    const int size = buttonLook(look_).icon;
    paintIcon(painter, QRectF((width() - size) / 2.0, (height() - size) / 2.0, size, size), icon_,
              ink);
    return;
  }
  paintLabel(painter, ink);
}

// Centres icon, label and arrow as one group, so an arrow pushes the label left of the middle. In
// a pill 300 wide, a label of 80 with a gap of 8 and an arrow of 20 makes a total of 108: the
// label starts at 96, the arrow at 184, and 96 remain after it. A chip has no such group and just
// centres its text.
void AccountButton::paintLabel(QPainter& painter, const QColor& ink) {
  const ButtonLook look = buttonLook(look_);
  QFont font = theme().font(look.role);
  if (look_ == Look::chip)
    font.setWeight(chosen_ ? QFont::Bold : QFont::Medium);
  else if (look.weight)
    font.setWeight(*look.weight);
  painter.setFont(font);
  painter.setPen(ink);
  if (look_ == Look::chip) {
    // A chip narrower than its label (a name from the panel) cuts it with "…".
    painter.drawText(rect(), Qt::AlignCenter,
                     elidedLine(text(), font, std::max(0, width() - 2 * am::kChipPadding + 1)));
    return;
  }
  const int textWidth = QFontMetrics(font).horizontalAdvance(text());
  const int before = icon_.isEmpty() ? 0 : look.icon + look.gap;
  const int after = look.forwardArrow ? look.gap + look.icon : 0;
  const int total = textWidth + before + after;
  // Integer division drops the half pixel for the tall pills: a width of 301 and a total of 108
  // start at 96, where the other looks would start at 96.5.
  const double left =
      look.wholePixels ? static_cast<double>((width() - total) / 2) : (width() - total) / 2.0;
  const double iconTop = (height() - look.icon) / 2.0;
  if (!icon_.isEmpty()) paintIcon(painter, QRectF(left, iconTop, look.icon, look.icon), icon_, ink);
  // The box is a pixel wider than the measured label, room for a fraction that the whole-number
  // advance may have dropped.
  painter.drawText(QRectF(left + before, 0, textWidth + 1, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
  if (look.forwardArrow) {
    paintIcon(painter, QRectF(left + before + textWidth + look.gap, iconTop, look.icon, look.icon),
              QStringLiteral("arrow_forward"), ink);
  }
}

// Lays the row out from both ends and gives the label what is left. With a width of 320, a padding
// of 16, icons of 20 and gaps of 12, the label runs from 48 to 272 and the mark starts at 284.
// Without an icon the label starts at 16 instead.
void AccountButton::paintRow(QPainter& painter) {
  const auto& colors = appColors();
  const ButtonLook look = buttonLook(look_);
  int left = am::kChoiceRowPadding;
  const double iconTop = (height() - look.icon) / 2.0;
  if (!icon_.isEmpty()) {
    paintIcon(painter, QRectF(left, iconTop, look.icon, look.icon), icon_,
              chosen_ ? colors.ink : colors.muted);
    left += look.icon + look.gap;
  }
  const int right = width() - am::kChoiceRowPadding - look.icon - look.gap;
  paintIcon(painter,
            QRectF(width() - am::kChoiceRowPadding - look.icon, iconTop, look.icon, look.icon),
            chosen_ ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
            chosen_ ? colors.ink : colors.faint);
  QFont font = theme().font(look.role);
  // Set before the label is shortened, so the cut is measured in the weight that is drawn;
  // demi-bold text runs wider.
  font.setWeight(chosen_ ? QFont::DemiBold : QFont::Normal);
  painter.setFont(font);
  painter.setPen(colors.text);
  // In a row too narrow for its icons `right` falls below `left`; the label then gets an empty box
  // instead of a negative width.
  const QRect textBox(left, 0, std::max(0, right - left), height());
  painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   elidedLine(text(), font, textBox.width()));
}
