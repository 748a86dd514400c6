#include "widgets/dialog/update_dialogs.h"

#include <QAbstractTextDocumentLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "base/outside_text.h"
#include "widgets/card/shape.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/dialog/return_mark.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/paint/rounded_clip.h"
#include "widgets/paint/shadow.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/update_dialog_look.h"

namespace {

// A label in the colour its parent gives (the header's, a box's), wrapping.
ThemedLabel* inheritedText(const QString& text, TextRole role, std::optional<QFont::Weight> weight = {}) {
  auto* label = new ThemedLabel(text, {.role = role, .color = nullptr, .weight = weight});
  label->setWordWrap(true);
  return label;
}

// Sets the colour that the labels inside `widget` inherit.
void setInheritedColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

// The header: the gradient under an update symbol, the title and the version.
class UpdateDialogHeader final : public QWidget {
 public:
  UpdateDialogHeader(const QString& title, const QString& version) {
    setObjectName(QStringLiteral("updateHeader"));
    auto* icon = new IconWidget(QStringLiteral("system_update"), metrics::kUpdateHeaderIcon);
    icon->setColor(updateDialogColors().onHeader);
    auto* titleText = inheritedText(title, TextRole::titleLarge, QFont::Bold);
    auto* versionText = inheritedText(version, TextRole::bodyMedium);
    titleText->setObjectName(QStringLiteral("updateTitle"));
    versionText->setObjectName(QStringLiteral("updateVersion"));
    for (auto* text : {titleText, versionText}) text->setAlignment(Qt::AlignHCenter);
    setInheritedColor(this, updateDialogColors().onHeader);
    Column{Margins{metrics::kUpdateHeaderPaddingH, metrics::kUpdateHeaderPaddingV, metrics::kUpdateHeaderPaddingH,
                   metrics::kUpdateHeaderPaddingV},
           Spacing{metrics::kUpdateHeaderGap}, Item{icon, 0, Qt::AlignHCenter}, titleText, versionText}
        .attachTo(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    clipToRoundedAncestors(painter, this);
    const auto& colors = updateDialogColors();
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, colors.headerStart);
    gradient.setColorAt(1, colors.headerEnd);
    painter.fillRect(rect(), gradient);
  }
};

// A pale box in an accent colour with a symbol and the text in that colour.
class UpdateNoticeBox final : public QWidget {
 public:
  UpdateNoticeBox(const QString& icon, const QString& text, QColor color) : color_(color) {
    setObjectName(QStringLiteral("updateWarning"));
    auto* symbol = new IconWidget(icon, metrics::kUpdateBoxIcon);
    symbol->setColor(color);
    auto* label = inheritedText(text, TextRole::bodyMedium, QFont::Medium);
    label->setObjectName(QStringLiteral("updateWarningText"));
    setInheritedColor(this, color);
    Row{Margins{metrics::kUpdateBoxPadding}, Spacing{metrics::kUpdateHeaderGap}, Item{symbol, 0, Qt::AlignTop},
        Item{label, 1}}
        .attachTo(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor pale = color_;
    pale.setAlpha(metrics::kUpdateBoxAlpha);
    painter.fillPath(roundedRectPath(QRectF(rect()), metrics::kUpdateBoxRadius), pale);
  }

 private:
  QColor color_;
};

// The notes in a box of the surface's variant colour that scrolls past its
// height limit. A box that scrolls ends under the last line it shows whole
// (never across a line) and shows its scroll bar at rest: more follows.
class UpdateNotesBox final : public QWidget {
 public:
  explicit UpdateNotesBox(const QString& notes) {
    setObjectName(QStringLiteral("updateNotes"));
    // Notes of any length from the server: what the box lays out at most.
    text_ = new ThemedLabel(outside_text::cut(notes, outside_text::kLongLength),
                            {.role = TextRole::bodySmall, .color = &ColorScheme::onSurfaceVariant});
    text_->setObjectName(QStringLiteral("updateNotesText"));
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* content = Column{Margins{metrics::kUpdateBoxPadding}, text_}.widget();
    scroll_ = new CommonScrollView(content);
    scroll_->setObjectName(QStringLiteral("updateNotesScroll"));
    scroll_->setParent(this);
    scroll_->bar()->setThumbAlways(true);
    // Notes that scroll are a Tab stop of their own: the arrow and page keys
    // scroll them, and the box shows the keyboard's ring along its edge.
    ring_ = FocusRing::track(scroll_, [this] { update(); });
    scroll_->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int most) {
      scroll_->setFocusPolicy(most > 0 ? Qt::StrongFocus : Qt::ClickFocus);
    });
    // No layout: the dialog's layout asks this box itself for its height at a width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    onThemeChanged(this, [this] { updateGeometry(); });
  }

  // The most it may take: its own cap, or less where the window has no room
  // for the whole dialog (what does not fit then scrolls).
  void setLimit(int limit) {
    limit = std::clamp(limit, smallestLimit(), metrics::kUpdateNotesMaxHeight);
    if (limit == limit_) return;
    limit_ = limit;
    updateGeometry();
  }
  // Two lines of notes, whatever the room.
  [[nodiscard]] int smallestLimit() const {
    return std::min(metrics::kUpdateNotesMaxHeight, 2 * text_->fontMetrics().lineSpacing() + 2 * metrics::kUpdateBoxPadding);
  }

  // As high as the wrapped notes at this width, up to the limit; a box that
  // scrolls as high as its whole lines within the limit.
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override {
    const int inner = std::max(1, width - 2 * metrics::kUpdateBoxPadding - scroll_->gutter());
    const int whole = text_->heightForWidth(inner) + 2 * metrics::kUpdateBoxPadding;
    if (whole <= limit_) return whole;
    int shown = 0;
    for (const int bottom : lineBottoms(inner)) {
      if (metrics::kUpdateBoxPadding + bottom > limit_) break;
      shown = metrics::kUpdateBoxPadding + bottom;
    }
    return shown > 0 ? shown : limit_;
  }
  [[nodiscard]] QSize sizeHint() const override {
    return {metrics::kUpdateDialogWidth, heightForWidth(metrics::kUpdateDialogWidth - 2 * metrics::kUpdateBodyPadding)};
  }

 protected:
  void resizeEvent(QResizeEvent*) override { scroll_->setGeometry(rect()); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath box = roundedRectPath(QRectF(rect()), metrics::kUpdateBoxRadius);
    painter.fillPath(box, theme().scheme(this).surfaceContainerHighest);
    if (ring_->shown()) StateLayer::paintRing(painter, box, theme().scheme(this).onSurface);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == scroll_ && event->type() == QEvent::KeyPress) ring_->keyboardUsed();
    return QWidget::eventFilter(watched, event);
  }

 private:
  // Where each line of the notes ends below the text's top at `inner` width,
  // laid out as the label lays them (a document of its plain text in its font).
  [[nodiscard]] const std::vector<int>& lineBottoms(int inner) const {
    const auto key = std::make_tuple(inner, theme().generation(), text_->text());
    if (key == bottomsKey_) return bottoms_;
    bottomsKey_ = key;
    bottoms_.clear();
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(text_->font());
    document.setPlainText(text_->text());
    document.setTextWidth(inner);
    document.documentLayout()->documentSize();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      const QTextLayout* layout = block.layout();
      for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        bottoms_.push_back(static_cast<int>(std::ceil(layout->position().y() + line.y() + line.height())));
      }
    }
    return bottoms_;
  }

  ThemedLabel* text_;
  CommonScrollView* scroll_;
  FocusRing* ring_;
  int limit_ = metrics::kUpdateNotesMaxHeight;
  mutable std::tuple<int, quint64, QString> bottomsKey_{-1, 0, QString()};
  mutable std::vector<int> bottoms_;
};

// The dialog's buttons in one row: cancel at its own width, the download
// button taking the rest. Where the row is too narrow for both labels whole
// (a long language, a large text), they stand one above the other, each as
// wide as the dialog: the download button first.
class UpdateButtonRow final : public QWidget {
 public:
  UpdateButtonRow(QWidget* cancel, QWidget* download) : cancel_(cancel), download_(download) {
    setObjectName(QStringLiteral("updateButtons"));
    for (QWidget* button : {cancel_, download_})
      if (button) button->setParent(this);
    // Its height is its height for the width it gets: a fixed height would cap
    // it at one row, and buttons that stand one above the other would fall out.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    onThemeChanged(this, [this] {
      updateGeometry();
      place();
    });
  }

  // Whether the buttons stand one above the other at `width`.
  [[nodiscard]] bool stackedAt(int width) const {
    if (!cancel_) return false;
    return cancel_->sizeHint().width() + metrics::kUpdateBodyGap + download_->sizeHint().width() > width;
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override {
    const int downloadHeight = download_->sizeHint().height();
    if (!cancel_) return downloadHeight;
    const int cancelHeight = std::max(cancel_->sizeHint().height(), cancel_->minimumHeight());
    return stackedAt(width) ? downloadHeight + metrics::kUpdateBodyGap + cancelHeight
                            : std::max(downloadHeight, cancelHeight);
  }
  [[nodiscard]] QSize sizeHint() const override {
    const int width = (cancel_ ? cancel_->sizeHint().width() + metrics::kUpdateBodyGap : 0) +
                      download_->sizeHint().width();
    return {width, heightForWidth(width)};
  }
  // The least it takes is one row: where the buttons stand one above the
  // other, its height for that width says so. (The stacked height here would
  // make the dialog's content taller than the dialog measures it, and cut the
  // buttons off at its bottom edge.)
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightForWidth(QWIDGETSIZE_MAX)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  void place() {
    const int w = width();
    const int downloadHeight = download_->sizeHint().height();
    if (!cancel_) {
      download_->setGeometry(0, 0, w, downloadHeight);
      return;
    }
    const int cancelHeight = std::max(cancel_->sizeHint().height(), cancel_->minimumHeight());
    if (stackedAt(w)) {
      download_->setGeometry(0, 0, w, downloadHeight);
      cancel_->setGeometry(0, downloadHeight + metrics::kUpdateBodyGap, w, cancelHeight);
      return;
    }
    const int rowHeight = std::max(downloadHeight, cancelHeight);
    const int cancelWidth = cancel_->sizeHint().width();
    cancel_->setGeometry(0, 0, cancelWidth, rowHeight);
    const int left = cancelWidth + metrics::kUpdateBodyGap;
    download_->setGeometry(left, 0, w - left, rowHeight);
  }

  QWidget* cancel_;
  QWidget* download_;
};

// The dialog's surface: its corners cut its children.
void paintUpdateSurface(QWidget* widget) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(roundedRectPath(QRectF(widget->rect()), metrics::kUpdateDialogRadius),
                   theme().scheme(widget).surfaceContainerHigh);
}

void roundUpdateSurface(QWidget* widget) {
  constexpr double r = metrics::kUpdateDialogRadius;
  setRoundedClip(widget, {r, r, r, r});
}

// Ends the route that holds `widget` with `value`.
void answerRoute(QWidget* widget, std::any value) {
  if (Navigator* navigator = Navigator::of(widget)) {
    if (Route* route = Navigator::routeOf(widget)) navigator->popRoute(route, std::move(value));
  }
}

ModalOptions updateModalOptions(bool dismissible) {
  ModalOptions options = commonDialogOptions();
  options.barrierDismissible = dismissible;
  options.elevation = metrics::kUpdateDialogElevation;
  options.shadowRadius = metrics::kUpdateDialogRadius;
  return options;
}

}  // namespace

// ---- the button ----

UpdateDialogButton::UpdateDialogButton(QString label, QString icon, std::function<QColor()> background,
                                       QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), background_(std::move(background)),
      layer_(StateLayer::track(this)) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  onThemeChanged(this, [this] { updateGeometry(); });
}

QSize UpdateDialogButton::sizeHint() const {
  const QFontMetricsF fm(theme().font(TextRole::labelLarge));
  const int icon = icon_.isEmpty() ? 0 : theme().apInt(metrics::kUpdateButtonIcon) + metrics::kUpdateButtonGap;
  // The label's whole width, its fraction of a pixel rounded up: a button as
  // wide as it asks shows it whole.
  const int label = static_cast<int>(std::ceil(fm.horizontalAdvance(text())));
  return {icon + label + 2 * metrics::kButtonPaddingX,
          std::max(metrics::kUpdateButtonHeight, static_cast<int>(std::ceil(fm.height())))};
}

QString UpdateDialogButton::shownLabel() const {
  const QFontMetricsF fm(theme().font(TextRole::labelLarge));
  const double room = width() - 2 * metrics::kButtonPaddingX;
  return fm.horizontalAdvance(text()) <= room ? text() : fm.elidedText(text(), Qt::ElideRight, room);
}

void UpdateDialogButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor fg = updateDialogColors().onAccent;
  const QPainterPath shape = roundedRectPath(QRectF(rect()), height() / 2.0);
  painter.fillPath(shape, background_());
  // The ring lies a ring's width inside the pill, in a dark colour: a light
  // ring at the edge would read as the dialog's own light ground.
  const double inset = metrics::kFocusRingWidth;
  const QPainterPath ring =
      roundedRectPath(QRectF(rect()).adjusted(inset, inset, -inset, -inset), std::max(0.0, height() / 2.0 - inset));
  layer_->paint(painter, shape, fg, ring, updateDialogColors().ring);
  const QFont font = theme().font(TextRole::labelLarge);
  const QFontMetricsF fm(font);
  const double room = width() - 2 * metrics::kButtonPaddingX;
  // A narrow button drops its symbol first; only a button narrower than its
  // label alone shortens it (the dialog stacks its buttons before that).
  const bool withIcon = !icon_.isEmpty() && theme().apInt(metrics::kUpdateButtonIcon) + metrics::kUpdateButtonGap +
                                                    fm.horizontalAdvance(text()) <=
                                                room;
  const int iconSize = withIcon ? theme().apInt(metrics::kUpdateButtonIcon) : 0;
  const int gap = withIcon ? metrics::kUpdateButtonGap : 0;
  const QString label = shownLabel();
  const double contentWidth = iconSize + gap + fm.horizontalAdvance(label);
  double left = (width() - contentWidth) / 2.0;
  if (withIcon) {
    paintIcon(painter, QRectF(left, (height() - iconSize) / 2.0, iconSize, iconSize), icon_, fg);
    left += iconSize + gap;
  }
  painter.setFont(font);
  painter.setPen(fg);
  painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

// ---- the new-version dialog ----

UpdateDialog::UpdateDialog(UpdateDialogTexts texts, QWidget* parent) : QWidget(parent), texts_(std::move(texts)) {
  setObjectName(QStringLiteral("updateDialog"));
  roundUpdateSurface(this);
  QWidget* warning = texts_.warning ? new UpdateNoticeBox(QStringLiteral("warning_amber"), *texts_.warning,
                                                          updateDialogColors().warning)
                                    : nullptr;
  auto* notes = texts_.notes.isEmpty() ? nullptr : new UpdateNotesBox(texts_.notes);
  notes_ = notes;
  if (texts_.cancel) {
    auto* cancel = new FilledButton(*texts_.cancel, FilledButton::Style::tonal);
    cancel->setObjectName(QStringLiteral("updateCancel"));
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cancel->setMinimumHeight(metrics::kUpdateButtonHeight);
    connect(cancel, &QAbstractButton::clicked, this, [this] { Q_EMIT answered(false); });
    cancel_ = cancel;
  }
  download_ = new UpdateDialogButton(texts_.download, QStringLiteral("download"),
                                     [] { return updateDialogColors().success; });
  download_->setObjectName(QStringLiteral("updateDownload"));
  connect(download_, &QAbstractButton::clicked, this, [this] { Q_EMIT answered(true); });
  // Return downloads; the dialog opens with the keyboard on that button.
  auto* mark = new ReturnMark(this, [download = QPointer<QAbstractButton>(download_)] { return download.data(); });
  mark->watch(download_);
  if (cancel_) mark->watch(cancel_);
  content_ = new QWidget();
  Column{new UpdateDialogHeader(texts_.title, texts_.version),
         Column{Margins{metrics::kUpdateBodyPadding}, Spacing{metrics::kUpdateBodyGap}, warning, notes,
                new UpdateButtonRow(cancel_, download_)}}
      .attachTo(content_);
  // A window too low for the whole dialog, even with its notes shortened: it scrolls.
  scroll_ = new CommonScrollView(content_);
  scroll_->setObjectName(QStringLiteral("updateScroll"));
  Column{scroll_}.attachTo(this);
}

QSize UpdateDialog::sizeHint() const {
  return {metrics::kUpdateDialogWidth, content_->layout()->heightForWidth(metrics::kUpdateDialogWidth)};
}

void UpdateDialog::setViewSize(const QSize& size) {
  auto* notes = static_cast<UpdateNotesBox*>(notes_.data());
  if (!notes) return;
  // Measured with the notes at their cap; where that does not fit the window,
  // the notes give up the difference and scroll.
  const auto measure = [this] {
    for (QLayout* layout : content_->findChildren<QLayout*>()) layout->invalidate();
    content_->layout()->invalidate();
    return content_->layout()->heightForWidth(metrics::kUpdateDialogWidth);
  };
  notes->setLimit(metrics::kUpdateNotesMaxHeight);
  const int over = measure() - size.height();
  if (over > 0) {
    notes->setLimit(metrics::kUpdateNotesMaxHeight - over);
    measure();
  }
}

void UpdateDialog::paintEvent(QPaintEvent*) { paintUpdateSurface(this); }

// ---- the check-result dialog ----

namespace {

// The symbol in a round badge of the accent colour.
class UpdateResultBadge final : public QWidget {
 public:
  UpdateResultBadge(QString icon, QColor color) : icon_(std::move(icon)), color_(color) {
    setFixedSize(metrics::kUpdateBadge, metrics::kUpdateBadge);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor pale = color_;
    pale.setAlpha(metrics::kUpdateBoxAlpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pale);
    painter.drawEllipse(QRectF(rect()));
    QRectF symbol(0, 0, metrics::kUpdateBadgeIcon, metrics::kUpdateBadgeIcon);
    symbol.moveCenter(QRectF(rect()).center());
    paintIcon(painter, symbol, icon_, color_);
  }

 private:
  QString icon_;
  QColor color_;
};

}  // namespace

UpdateResultDialog::UpdateResultDialog(UpdateResultTexts texts, QWidget* parent)
    : QWidget(parent), texts_(std::move(texts)) {
  setObjectName(QStringLiteral("updateResultDialog"));
  roundUpdateSurface(this);
  const bool failed = texts_.failed;
  const QColor accent = failed ? updateDialogColors().warning : updateDialogColors().success;
  auto* badge = new UpdateResultBadge(failed ? QStringLiteral("error_outline") : QStringLiteral("check_circle_outline"),
                                      accent);
  badge->setObjectName(QStringLiteral("updateResultBadge"));
  auto* title = new ThemedLabel(texts_.title, {.role = TextRole::titleMedium, .weight = QFont::Bold});
  auto* message =
      new ThemedLabel(texts_.message, {.role = TextRole::bodyMedium, .color = &ColorScheme::onSurfaceVariant});
  title->setObjectName(QStringLiteral("updateResultTitle"));
  message->setObjectName(QStringLiteral("updateResultMessage"));
  for (auto* text : {title, message}) {
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
  }
  confirm_ = new UpdateDialogButton(texts_.confirm, QString(), [failed] {
    return failed ? updateDialogColors().warning : updateDialogColors().success;
  });
  confirm_->setObjectName(QStringLiteral("updateResultConfirm"));
  connect(confirm_, &QAbstractButton::clicked, this, [this] { Q_EMIT confirmed(); });
  // Return confirms; the dialog opens with the keyboard on its one button.
  new ReturnMark(this, [confirm = QPointer<QAbstractButton>(confirm_)] { return confirm.data(); });
  Column{Margins{metrics::kUpdateBodyPadding}, Spacing{metrics::kUpdateBodyGap}, Item{badge, 0, Qt::AlignHCenter},
         title, message, confirm_}
      .attachTo(this);
}

QSize UpdateResultDialog::sizeHint() const {
  return {metrics::kUpdateResultWidth, layout()->heightForWidth(metrics::kUpdateResultWidth)};
}

void UpdateResultDialog::paintEvent(QPaintEvent*) { paintUpdateSurface(this); }

// ---- showing them ----

QCoro::Task<std::optional<bool>> showUpdateDialog(QWidget* context, UpdateDialogTexts texts) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return std::nullopt;
  const bool dismissible = texts.cancel.has_value();
  auto* dialog = new UpdateDialog(std::move(texts));
  QObject::connect(dialog, &UpdateDialog::answered, dialog, [dialog](bool download) { answerRoute(dialog, download); });
  // A required update: neither a tap outside nor a back request ends it.
  QWidget* content = dismissible ? static_cast<QWidget*>(dialog)
                                 : new CommonPopScope(dialog, []() -> QCoro::Task<bool> { co_return false; });
  // Arguments and temporaries stay out of the awaited expressions.
  const ModalOptions options = updateModalOptions(dismissible);
  auto shown = navigator->showModal<bool>(content, options);
  co_return co_await std::move(shown);
}

QCoro::Task<> showUpdateResultDialog(QWidget* context, UpdateResultTexts texts) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return;
  auto* dialog = new UpdateResultDialog(std::move(texts));
  QObject::connect(dialog, &UpdateResultDialog::confirmed, dialog, [dialog] { answerRoute(dialog, std::any()); });
  const ModalOptions options = updateModalOptions(true);
  auto shown = navigator->showModal<bool>(dialog, options);
  co_await std::move(shown);
}
