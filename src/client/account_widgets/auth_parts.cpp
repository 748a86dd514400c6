/*
 * Draws and lays out the building blocks of the account pages: icons, header, text field, eye and
 * text buttons, and the centred page frame. Colours and fonts are read from the theme when
 * painting or set in onThemeChanged callbacks, so a theme change needs only a new measure and
 * repaint. AuthInput carries most of the logic: place() positions its children, while the height
 * helpers tell the layout how much room the hint and message need. paintEvent uses the same
 * helpers, so a change to one of these has to be carried into the others.
 */
#include "account_widgets/auth_parts.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSvgRenderer>

#include "widgets/card/shape.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/paint/shadow.h"
#include "widgets/paint/shapes.h"
#include "widgets/theme/account_metrics.h"

namespace am = account_metrics;

namespace {

// The symbols of a field stand beside its text: they follow the text scale.
int fieldIcon() { return theme().textPx(am::kFieldIcon); }

// The stroke is centred on the edge of `rect`, half of it outside, so callers inset the rectangle
// by half the width to keep the line whole. save() and restore() keep the caller's pen and brush.
void outline(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, width));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(rect, radius, radius);
  painter.restore();
}

}  // namespace

QColor blendColors(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

namespace {

// The field takes the keyboard unless the focus already lies inside the page
// or a dialog lies over it.
void authFocusUnlessInside(QWidget* page, AuthInput* field) {
  const QWidget* focused = QApplication::focusWidget();
  // isAncestorOf() is false for the page itself, so focus on the bare page still moves to the
  // field, as it does when nothing has the focus.
  if (!focused || !page->isAncestorOf(focused)) focusUnlessCovered(field->editor());
}

// Gives the field the keyboard each time the page it watches shows.
class AuthFocusOnShow final : public QObject {
 public:
  // The page is the parent, so page_ can't outlive it as a plain pointer; the field may be deleted
  // earlier, hence its QPointer.
  AuthFocusOnShow(QWidget* page, AuthInput* field) : QObject(page), page_(page), field_(field) {
    page->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == page_ && event->type() == QEvent::Show && field_) authFocusUnlessInside(page_, field_);
    // The base answers false, so the page still receives its own event.
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* page_;
  QPointer<AuthInput> field_;
};

}  // namespace

void focusWhenShown(QWidget* page, AuthInput* field) {
  // Owned by the page through its parent, so nothing is kept or deleted here.
  new AuthFocusOnShow(page, field);
  // A page already on screen takes it now.
  if (page->isVisible()) authFocusUnlessInside(page, field);
}

void fillWithPage(QWidget* widget) {
  widget->setAutoFillBackground(true);
  onThemeChanged(widget, [widget] {
    // Starts from the widget's present palette, so the roles not set here keep their colours.
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, appColors().page);
    p.setColor(QPalette::Base, appColors().page);
    widget->setPalette(p);
  });
}

// ---- texts ----

ThemeText accelText(TextRole role, AppColorRole color, std::optional<QFont::Weight> weight) {
  return ThemeText{.role = role, .color = nullptr, .appColor = color, .weight = weight};
}

CircularProgressIndicator* accelSpinner(int size, AppColorRole color, QWidget* parent) {
  auto* spinner = new CircularProgressIndicator(am::kSpinnerStroke, parent);
  spinner->setFixedSize(size, size);
  // `color` is a pointer to a member of AppColors, looked up when the spinner asks, so the value
  // isn't frozen at creation.
  spinner->setColor([color] { return appColors().*color; });
  return spinner;
}

// ---- icons and header ----

AccelAppIcon::AccelAppIcon(int size, QWidget* parent)
    : QWidget(parent), size_(size), picture_(std::make_unique<QSvgRenderer>(QStringLiteral(":/assets/images/icon.svg"))) {
  setFixedSize(size, size);
}

AccelAppIcon::~AccelAppIcon() = default;

void AccelAppIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  // The corner radius is a quarter of the side: an icon of 64 gets corners of 16.
  clip.addRoundedRect(QRectF(rect()), size_ / 4.0, size_ / 4.0);
  painter.setClipPath(clip);
  picture_->render(&painter, QRectF(rect()));
}

AuthTopIcon::AuthTopIcon(QString icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  onThemeChanged(this, [this] { update(); });
}

QSize AuthTopIcon::sizeHint() const {
  // The tile plus room for its shadow on both sides; a widget only as large as the tile would cut
  // the shadow off.
  return {am::kTopIcon + 2 * am::kTopIconShadowRoom, am::kTopIcon + 2 * am::kTopIconShadowRoom};
}

void AuthTopIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Centred in whatever size the widget has; at the size hint the tile starts exactly
  // kTopIconShadowRoom from each edge.
  const QRectF tile((width() - am::kTopIcon) / 2.0, (height() - am::kTopIcon) / 2.0, am::kTopIcon,
                    am::kTopIcon);
  paintShadow(painter, tile, am::kTopIconRadius, am::kTopIconElevation);
  fillRoundedRect(painter, tile, am::kTopIconRadius, appColors().ink);
  const QRectF symbol(tile.center() - QPointF(am::kTopSymbol / 2.0, am::kTopSymbol / 2.0),
                      QSizeF(am::kTopSymbol, am::kTopSymbol));
  paintIcon(painter, symbol, icon_, appColors().onInk);
}

AuthHeader::AuthHeader(QString title, QString subtitle, QWidget* parent) : QWidget(parent) {
  auto* titleText = new ThemedLabel(std::move(title), accelText(TextRole::headlineSmall, &AppColors::ink, QFont::Bold));
  auto* subtitleText = new ThemedLabel(std::move(subtitle), accelText(TextRole::bodyMedium, &AppColors::muted));
  titleText->setObjectName(QStringLiteral("authTitle"));
  subtitleText->setObjectName(QStringLiteral("authSubtitle"));
  for (auto* text : {titleText, subtitleText}) {
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
  }
  // The subtitle's letters a little apart, over the font its binding sets.
  onThemeChanged(subtitleText, [subtitleText] {
    QFont font = subtitleText->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, am::kSubtitleSpacing);
    subtitleText->setFont(font);
  });
  Column{Margins{0, am::kHeaderTop, 0, am::kHeaderTop}, Spacing{am::kHeaderGap}, titleText,
         subtitleText}
      .attachTo(this);
}

// ---- input ----

AuthInput::AuthInput(Options options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      edit_(new QLineEdit(this)),
      hintBelow_(new ThemedLabel(options_.hint, accelText(TextRole::bodySmall, &AppColors::muted), this)) {
  // The height depends on the width, because a hint that doesn't fit wraps below the field.
  // Without this flag a layout wouldn't ask heightForWidth().
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  edit_->setFrame(false);
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  edit_->setPlaceholderText(options_.hint);
  // place() empties the placeholder when the hint moves below, so the description keeps it for
  // screen readers.
  edit_->setAccessibleDescription(options_.hint);
  hintBelow_->setObjectName(QStringLiteral("authHintBelow"));
  hintBelow_->setWordWrap(true);
  hintBelow_->hide();
  edit_->setEchoMode(options_.hidden ? QLineEdit::Password : QLineEdit::Normal);
  if (options_.keys == Options::Keys::digits) {
    // The validator refuses other characters, pasted ones too, and `*` lets the field be emptied.
    // The input hint alone only suggests a keyboard.
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    edit_->setInputMethodHints(Qt::ImhDigitsOnly);
  }
  // An amount keeps every key typed: a decimal point or a stray letter reaches
  // the form's check, which refuses the text rather than reading another number.
  if (options_.keys == Options::Keys::amount) edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Focus and font changes reach the editor, not this widget, though the border and the placement
  // here depend on them.
  edit_->installEventFilter(this);
  if (options_.trailing) {
    options_.trailing->setParent(this);
    // A trailing part that shows or hides gives or takes the text's room.
    options_.trailing->installEventFilter(this);
  }
  connect(edit_, &QLineEdit::textChanged, this, &AuthInput::textChanged);
  connect(edit_, &QLineEdit::returnPressed, this, &AuthInput::submitted);
  // In a dialog the field shows whole, its message too, while it has the keyboard.
  markFieldUnit(this);
  bindText(edit_, accelText(TextRole::bodyLarge, &AppColors::text));
  onThemeChanged(this, [this] { applyTheme(); });
}

void AuthInput::applyTheme() {
  // The editor's font and text colour follow its binding; the rest of its look here.
  QPalette p = edit_->palette();
  // Lets the rounded box that paintEvent draws show behind the text.
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::PlaceholderText, appColors().faint);
  edit_->setPalette(p);
  // The symbol and fonts may have a new size, which changes both the height and the places of the
  // parts.
  updateGeometry();
  place();
  update();
}

QString AuthInput::text() const { return edit_->text(); }

void AuthInput::setText(const QString& text) { edit_->setText(text); }

void AuthInput::setHidden(bool hidden) { edit_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal); }

void AuthInput::setMessage(const std::optional<QString>& message) {
  // An unchanged message returns early, which spares the page a new layout each time its state is
  // drawn again.
  if (message == message_) return;
  message_ = message;
  // The message adds a line to the height. It is painted rather than a child widget, so place()
  // isn't needed.
  updateGeometry();
  update();
}

QRect AuthInput::editorRect(int width) const {
  int right = width - am::kFieldInset;
  // isHidden() and not !isVisible(): a part on a page not yet shown isn't visible, yet its room
  // has to be reserved. If inset were 16, symbol 20 and gap 12, a width of 300 would run the text
  // from 48 to 284; a trailing part 40 wide would end it at 246.
  if (options_.trailing && !options_.trailing->isHidden()) {
    right = width - am::kFieldInset / 2 - options_.trailing->sizeHint().width() - am::kFieldGap / 2;
  }
  const int left = am::kFieldInset + fieldIcon() + am::kFieldGap;
  const int editHeight = edit_->sizeHint().height();
  // Centred in kFieldHeight, not in the widget's height, which also covers the hint and message. A
  // very narrow field gets width 0, never a negative one.
  return {left, (am::kFieldHeight - editHeight) / 2, std::max(0, right - left), editHeight};
}

bool AuthInput::hintFits(int width) const {
  if (options_.hint.isEmpty()) return true;
  // Measured from options_.hint, since the editor's own placeholder may have been emptied by
  // place(). The margin is taken off on both sides of the text.
  const int room = editorRect(width).width() - 2 * am::kFieldEditorMargin;
  return QFontMetrics(edit_->font()).horizontalAdvance(options_.hint) <= room;
}

int AuthInput::hintBelowHeight(int width) const {
  if (hintFits(width)) return 0;
  // Includes the gap above the hint; place() takes it off again. The width is kept at 1 or more
  // for the label's wrapping.
  return am::kFieldMessageGap + hintBelow_->heightForWidth(std::max(1, width - am::kFieldInset));
}

int AuthInput::messageHeight() const {
  // Room for a single line, matching paintEvent, which draws the message without word wrap.
  return message_ ? am::kFieldMessageGap + QFontMetrics(theme().font(TextRole::bodySmall)).height() : 0;
}

int AuthInput::heightForWidth(int width) const { return am::kFieldHeight + hintBelowHeight(width) + messageHeight(); }

QSize AuthInput::sizeHint() const {
  // As high as it needs at the width it has (a fixed height is its hint).
  return {AuthPageFrame::kMaxWidth, heightForWidth(width() > 0 ? width() : AuthPageFrame::kMaxWidth)};
}

QSize AuthInput::minimumSizeHint() const {
  const bool trails = options_.trailing && !options_.trailing->isHidden();
  const int trailing = trails ? options_.trailing->sizeHint().width() : 0;
  return {2 * am::kFieldInset + fieldIcon() + am::kFieldGap + trailing, am::kFieldHeight + messageHeight()};
}

void AuthInput::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Asks for a new layout only when the height is off; asking on every resize could keep the
  // layout running in circles.
  place();
  // A new width may move the hint under the field or back into it.
  if (height() != heightForWidth(width())) updateGeometry();
}

// Run this after anything that changes the width, the editor's font or the trailing part, since it
// decides anew where the hint stands.
void AuthInput::place() {
  if (options_.trailing && !options_.trailing->isHidden()) {
    const QSize hint = options_.trailing->sizeHint();
    options_.trailing->setGeometry(width() - am::kFieldInset / 2 - hint.width(), (am::kFieldHeight - hint.height()) / 2,
                                   hint.width(), hint.height());
  }
  edit_->setGeometry(editorRect(width()));
  // The hint whole: in the empty field where it fits, else under the field.
  const bool fits = hintFits(width());
  // Emptied while the hint stands below, so it doesn't show twice.
  edit_->setPlaceholderText(fits ? options_.hint : QString());
  hintBelow_->setVisible(!fits);
  if (!fits) {
    const int below = hintBelowHeight(width()) - am::kFieldMessageGap;
    hintBelow_->setGeometry(am::kFieldInset / 2, am::kFieldHeight + am::kFieldMessageGap, width() - am::kFieldInset,
                            below);
  }
}

bool AuthInput::event(QEvent* event) {
  // This widget has no layout of its own, so nobody else would move its children when one of them
  // changes its size.
  if (event->type() == QEvent::LayoutRequest) {
    // A part changed its size (the hint under the field took a new font): the page asks again.
    place();
    updateGeometry();
  }
  // Return that the field passed on after its submission is spent here; a
  // field nobody submits from passes it on (a dialog presses its marked button).
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Connecting to submitted() is thus enough to change where Return goes; passed on as well, one
    // press would submit the field and also press the dialog's button.
    if (enter && isSignalConnected(QMetaMethod::fromSignal(&AuthInput::submitted))) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

bool AuthInput::eventFilter(QObject* watched, QEvent* event) {
  // The focus belongs to the editor but the border is painted here, so this widget has to repaint.
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  // The editor's font decides whether the hint fits in the field.
  if (watched == edit_ && event->type() == QEvent::FontChange) {
    place();
    updateGeometry();
  }
  // The ToParent events also come while the page itself isn't on screen, when plain Show and Hide
  // don't.
  if (watched == options_.trailing &&
      (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
    place();
    updateGeometry();
  }
  return QWidget::eventFilter(watched, event);
}

void AuthInput::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const bool focused = edit_->hasFocus();
  const double border = focused ? am::kFieldFocusedBorder : am::kHairline;
  // Inset by half the border so the whole stroke stays inside: with a border of 2 the box starts
  // at 1 and the line covers 0 to 2.
  const QRectF field = QRectF(0, 0, width(), am::kFieldHeight)
                           .adjusted(border / 2, border / 2, -border / 2, -border / 2);
  fillRoundedRect(painter, field, am::kFieldRadius, colors.fieldFill);
  // An error outranks the focus for the colour, while the thickness above still follows the focus.
  const QColor edge = message_ ? colors.error : focused ? colors.ink : colors.fieldBorder;
  outline(painter, field, am::kFieldRadius, edge, border);
  const int icon = fieldIcon();
  paintIcon(painter, QRectF(am::kFieldInset, (am::kFieldHeight - icon) / 2.0, icon, icon), options_.icon, colors.faint);
  if (message_) {
    // Under the hint when the hint stands under the field.
    const int top = am::kFieldHeight + hintBelowHeight(width()) + am::kFieldMessageGap;
    painter.setFont(theme().font(TextRole::bodySmall));
    painter.setPen(colors.error);
    painter.drawText(QRect(am::kFieldInset / 2, top, width() - am::kFieldInset, height() - top),
                     Qt::AlignLeft | Qt::AlignTop, *message_);
  }
}

AuthEyeButton::AuthEyeButton(QWidget* parent) : QAbstractButton(parent), layer_(StateLayer::track(this)) {
  setCursor(Qt::PointingHandCursor);
  // A click on the eye leaves the keyboard in the text field.
  setFocusPolicy(Qt::NoFocus);
  setObjectName(QStringLiteral("eye"));
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

void AuthEyeButton::setTextHidden(bool hidden) {
  // Changes only the symbol; the text itself is masked by AuthInput::setHidden, so the two are to
  // be set together.
  textHidden_ = hidden;
  update();
}

QSize AuthEyeButton::sizeHint() const {
  // The round target keeps its margin around the symbol at every text scale.
  const int side = am::kEyeSize - am::kFieldIcon + fieldIcon();
  return {side, side};
}

void AuthEyeButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath round;
  round.addEllipse(QRectF(rect()));
  layer_->paint(painter, round, appColors().ink);
  const int side = fieldIcon();
  const QRectF icon((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  // Masked text gets "visibility" and readable text "visibility_off", so the symbol stands for the
  // other state, not the present one.
  paintIcon(painter, icon, textHidden_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
            appColors().faint);
}

// ---- divider, banner, text button ----

AuthTextButton::AuthTextButton(QString label, Shape shape, QWidget* parent)
    : QAbstractButton(parent), shape_(shape), layer_(StateLayer::track(this, [this] { return isEnabled(); })) {
  setText(std::move(label));
  setCursor(Qt::PointingHandCursor);
  // A Tab stop (its state layer shows the ring); Return or Space presses it.
  setFocusPolicy(Qt::TabFocus);
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

QSize AuthTextButton::sizeHint() const {
  const QFontMetrics fm(theme().font(TextRole::labelLarge));
  if (shape_ == Shape::chip)
    return {fm.horizontalAdvance(text()) + 2 * am::kTextChipInset, am::kTextChipHeight};
  // The plain shape takes its height from the font and so grows with the text, while the chip's
  // height is fixed.
  return {fm.horizontalAdvance(text()) + am::kTextButtonRoom, fm.height() + am::kTextButtonRoom};
}

void AuthTextButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const QRectF chip = QRectF(rect()).adjusted(am::kHairline / 2, am::kHairline / 2,
                                              -am::kHairline / 2, -am::kHairline / 2);
  if (shape_ == Shape::chip) fillRoundedRect(painter, chip, am::kTextChipRadius, colors.card);
  // Painted over the fill but under the outline, so the hover or press tint doesn't cover the
  // border. The plain shape gets the same rounded tint without fill or outline.
  layer_->paint(painter, roundedRectPath(chip, am::kTextChipRadius), colors.ink);
  if (shape_ == Shape::chip)
    outline(painter, chip, am::kTextChipRadius, colors.fieldBorder, am::kHairline);
  QFont font = theme().font(TextRole::labelLarge);
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(isEnabled() ? colors.ink : colors.idle);
  painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- page frame ----

AuthPageFrame::AuthPageFrame(Scrolls scrolls, QWidget* parent) : QWidget(parent), column_(new QWidget) {
  column_->setMaximumWidth(kMaxWidth);
  column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The stretches on both sides centre the column once the page is wider than kMaxWidth; on a
  // narrower one it fills the width between the margins.
  Row row{Margins{am::kPageInset}, Stretch{}, Item{column_, kMaxWidth, Qt::AlignVCenter}, Stretch{}};
  fillWithPage(this);
  if (scrolls == Scrolls::no) {
    row.attachTo(this);
    return;
  }
  // Reached only by the scrolling kind: here the row goes into the scroll view, which alone fills
  // the frame, while the other kind lays the row straight on it.
  scroll_ = new CommonScrollView(row.widget());
  Column{scroll_}.attachTo(this);
}
