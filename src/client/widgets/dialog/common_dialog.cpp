#include "widgets/dialog/common_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

#include "base/outside_text.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/dialog/return_mark.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/texts.h"
#include "widgets/paint/snapshot.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

constexpr char kFieldUnit[] = "dialogFieldUnit";

// Measures its dialog again whenever the content asks for another size (a
// picture arrived, a section expanded, an error line appeared): a part of the
// content reaches the content's top box as a layout request, a content of one
// part asks the view that holds it. The dialog then asks its holder only when
// its size changed, so at rest nothing asks for anything.
class DialogContentFollower final : public QObject {
 public:
  explicit DialogContentFollower(CommonDialog* dialog) : QObject(dialog), dialog_(dialog) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) dialog_->setViewSize(dialog_->viewSize());
    return false;
  }

 private:
  CommonDialog* dialog_;
};

// Scrolls `scroll` by a page or arrow key (Home and End to its ends) when its
// content is taller than its box; whether the key did.
bool scrollByKey(QAbstractScrollArea* scroll, const QKeyEvent* event) {
  QScrollBar* bar = scroll->verticalScrollBar();
  if (bar->maximum() <= 0 || (event->modifiers() & ~Qt::KeypadModifier)) return false;
  switch (event->key()) {
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
    case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); return true;
    case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); return true;
    default: return false;
  }
}

// On the dialog's actions the up and down arrows scroll the content, where a
// button would move the keyboard to the next one (left and right still do).
class ActionKeys final : public QObject {
 public:
  ActionKeys(QAbstractScrollArea* scroll, QObject* parent) : QObject(parent), scroll_(scroll) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && scrollByKey(scroll_, static_cast<QKeyEvent*>(event))) return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  QAbstractScrollArea* scroll_;
};

}  // namespace

CommonDialog::CommonDialog(QString title, QWidget* content, std::vector<QWidget*> actions,
                           std::optional<QMargins> contentPadding, QWidget* parent)
    : QWidget(parent),
      // A title of any length from outside (a panel notice's): its readable opening.
      title_(new QLabel(outside_text::cut(title), this)),
      content_(content),
      scroll_(new CommonScrollView(content, Qt::Vertical, this)),
      actions_(std::move(actions)),
      padding_(contentPadding.value_or(QMargins(metrics::kDialogPadding, metrics::kDialogTitleGap,
                                                metrics::kDialogPadding, 0))) {
  title_->setWordWrap(true);
  // The bar lies in a gutter right of the content, never over it.
  scroll_->setGutter(metrics::kScrollBarGutter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, metrics::kDialogPadding, 0, metrics::kDialogPadding);
  column->setSpacing(0);
  titleRow_ = new QHBoxLayout();
  titleRow_->setContentsMargins(metrics::kDialogPadding, 0, metrics::kDialogPadding, 0);
  titleRow_->setSpacing(metrics::kDialogTitleLeadingGap);
  titleRow_->addWidget(title_, 1);
  column->addLayout(titleRow_);
  auto* contentRow = new QHBoxLayout();
  // The gutter takes what it can of the right padding.
  contentRow->setContentsMargins(padding_.left(), padding_.top(),
                                 padding_.right() - std::min(padding_.right(), metrics::kScrollBarGutter),
                                 padding_.bottom());
  contentRow->addWidget(scroll_);
  column->addLayout(contentRow);
  if (!actions_.empty()) {
    column->addSpacing(metrics::kDialogActionsGap);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(metrics::kDialogPadding, 0, metrics::kDialogPadding, 0);
    row->setSpacing(metrics::kDialogActionSpacing);
    // The actions stand at the end, unless one spreads across the row itself.
    const bool spread = std::any_of(actions_.begin(), actions_.end(), [](QWidget* action) {
      return (action->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) != 0;
    });
    if (!spread) row->addStretch(1);
    for (QWidget* action : actions_) row->addWidget(action, spread ? 1 : 0);
    column->addLayout(row);
  }
  bindText(title_, {.role = TextRole::headlineSmall});
  onThemeChanged(this, [this] { applySize(); });
  setViewSize(QSize(metrics::kDialogMaxContentWidth + metrics::kDialogInsetFromView,
                    metrics::kDialogMaxContentHeight + metrics::kDialogInsetFromView));
  auto* follower = new DialogContentFollower(this);
  if (content_) content_->installEventFilter(follower);
  scroll_->viewport()->installEventFilter(follower);
  // Content taller than its box shows that it scrolls.
  scroll_->bar()->setThumbAlways(true);
  mark_ = new ReturnMark(this, [this] { return defaultAction(); });
  // An action that turns off, shows or hides moves the mark.
  auto* actionKeys = new ActionKeys(scroll_, this);
  for (QWidget* action : actions_) {
    if (auto* button = qobject_cast<QAbstractButton*>(action)) {
      mark_->watch(button);
      button->installEventFilter(actionKeys);
    }
    for (auto* button : action->findChildren<QAbstractButton*>()) {
      mark_->watch(button);
      button->installEventFilter(actionKeys);
    }
  }
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && content_ && content_->isAncestorOf(now)) queueFocusInView();
  });
}

CommonDialog::~CommonDialog() {
  // The parts go after this frame's own members: nothing they tell may reach it.
  disconnect(qApp, nullptr, this, nullptr);
  delete mark_;
}

void markFieldUnit(QWidget* part) {
  if (part) part->setProperty(kFieldUnit, true);
}

void CommonDialog::setDefaultAction(QAbstractButton* action) {
  default_ = action;
  defaultSet_ = true;
  if (action) mark_->watch(action);
  mark_->update();
}

QAbstractButton* CommonDialog::defaultAction() const {
  if (defaultSet_) return default_;
  if (actions_.empty()) return nullptr;
  QWidget* last = actions_.back();
  if (auto* button = qobject_cast<QAbstractButton*>(last)) return button;
  const auto buttons = last->findChildren<QAbstractButton*>();
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    if (!(*it)->isHidden()) return *it;
  }
  return nullptr;
}

QAbstractButton* CommonDialog::returnTarget() const { return mark_->target(); }

void CommonDialog::queueFocusInView() {
  if (focusInViewQueued_) return;
  focusInViewQueued_ = true;
  QMetaObject::invokeMethod(this, [this] {
    focusInViewQueued_ = false;
    keepFocusInView();
  }, Qt::QueuedConnection);
}

void CommonDialog::keepFocusInView() {
  QWidget* focus = window()->focusWidget();
  if (!content_ || !focus || !content_->isAncestorOf(focus) || !isVisible()) return;
  // The whole unit around the keyboard (a field with its error line), else the part itself.
  QWidget* part = focus;
  for (QWidget* w = focus; w && w != content_; w = w->parentWidget()) {
    if (w->property(kFieldUnit).toBool()) {
      part = w;
      break;
    }
  }
  // A unit taller than the box: the part that holds the keyboard, at least.
  if (part->height() > scroll_->viewport()->height()) part = focus;
  scroll_->ensureWidgetVisible(part, 0, 0);
}

QSize CommonDialog::contentBox(const QSize& view) {
  const int width = std::max(0, std::min(view.width() - metrics::kDialogInsetFromView, metrics::kDialogMaxContentWidth));
  const int height =
      std::max(0, std::min(view.height() - metrics::kDialogInsetFromView, metrics::kDialogMaxContentHeight));
  return {width, height};
}

int CommonDialog::wideContentWidth(const QSize& view) {
  const int dialog = std::min(view.width() - 2 * metrics::kDialogWideInsetX, metrics::kDialogWideMaxWidth);
  return std::max(0, dialog - 2 * metrics::kDialogPadding);
}

void CommonDialog::setTitleLeading(QWidget* leading) {
  // Centred on the title's first line, whatever the text scale.
  auto* holder = new QWidget(this);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(leading, 0, Qt::AlignCenter);
  onThemeChanged(holder, [holder] {
    holder->setFixedHeight(qCeil(QFontMetricsF(theme().font(TextRole::headlineSmall)).height()));
  });
  titleRow_->insertWidget(0, holder, 0, Qt::AlignTop);
  applySize();
}

void CommonDialog::setTitleOneLine() {
  if (titleLine_) return;
  titleLine_ = new TooltipText(title_->text(), ThemeText{.role = TextRole::headlineSmall}, this);
  delete titleRow_->replaceWidget(title_, titleLine_);
  title_->hide();
  applySize();
}

QWidget* CommonDialog::titleWidget() const {
  if (titleLine_) return titleLine_;
  return title_;
}

void CommonDialog::setViewSize(const QSize& size) {
  viewSize_ = size;
  applySize();
}

void CommonDialog::setMaxContentHeight(std::optional<int> height) {
  maxContentHeight_ = height;
  applySize();
}

void CommonDialog::setContentWidthRule(std::function<int(const QSize&)> rule) {
  widthRule_ = std::move(rule);
  applySize();
}

void CommonDialog::applySize() {
  QSize box = contentBox(viewSize_);
  if (widthRule_) box.setWidth(std::max(0, widthRule_(viewSize_)));
  if (maxContentHeight_) box.setHeight(std::min(box.height(), *maxContentHeight_));
  // The content is the box's width, less what the gutter could not take from the padding.
  const int fromPadding = std::min(padding_.right(), metrics::kScrollBarGutter);
  const int contentWidth = std::max(0, box.width() - (metrics::kScrollBarGutter - fromPadding));
  const QSize before(scroll_->minimumWidth(), scroll_->minimumHeight());
  scroll_->setFixedWidth(contentWidth + metrics::kScrollBarGutter);
  int wanted = 0;
  if (content_) {
    content_->setFixedWidth(contentWidth);
    // Measured once its parts have taken a theme change (their sizes, not those they had).
    layOutNow(content_);
    wanted = content_->hasHeightForWidth() ? content_->heightForWidth(contentWidth) : content_->sizeHint().height();
  }
  // The title wraps (or is cut) within the content's width: a long title (a
  // large text scale) never widens the dialog around a narrow column of content.
  QWidget* title = titleWidget();
  int titleWidth = padding_.left() + box.width() + padding_.right() - 2 * metrics::kDialogPadding;
  for (int i = 0; i < titleRow_->count(); ++i) {
    QWidget* part = titleRow_->itemAt(i)->widget();
    if (part && part != title && !part->isHidden()) titleWidth -= part->sizeHint().width() + titleRow_->spacing();
  }
  titleWidth = std::max(0, titleWidth);
  title->setMaximumWidth(titleWidth);
  int titleHeight = title->sizeHint().height();
  if (!titleLine_ && !title_->text().isEmpty()) titleHeight = title_->heightForWidth(titleWidth);
  // Like the toolkit's dialog, the content also gives way so that the title and
  // the actions stay inside the view.
  int chrome = 2 * metrics::kDialogPadding + titleHeight + padding_.top() + padding_.bottom();
  for (QWidget* action : actions_) {
    chrome = std::max(chrome, 2 * metrics::kDialogPadding + titleHeight + padding_.top() + padding_.bottom() +
                                  metrics::kDialogActionsGap + action->sizeHint().height());
  }
  const int room = std::max(0, viewSize_.height() - 2 * metrics::kDialogViewInsetY - chrome);
  scroll_->setFixedHeight(std::min({wanted, box.height(), room}));
  // The layer that holds the dialog places it again on this request and so
  // calls here: asking again for an unchanged size would never end.
  if (QSize(scroll_->minimumWidth(), scroll_->minimumHeight()) != before) updateGeometry();
  // A part that grew under the keyboard (its error line appeared) stays in view.
  QWidget* focus = window()->focusWidget();
  if (focus && content_ && content_->isAncestorOf(focus)) queueFocusInView();
}

QSize CommonDialog::sizeHint() const {
  // The wrapped title's height at the width the dialog takes.
  QSize hint = layout()->sizeHint();
  if (layout()->hasHeightForWidth()) hint.setHeight(layout()->heightForWidth(hint.width()));
  return hint;
}

void CommonDialog::keyPressEvent(QKeyEvent* event) {
  // Keys the focused part left: they scroll the content when it scrolls.
  if (!scrollByKey(scroll_, event)) QWidget::keyPressEvent(event);
}

void CommonDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), metrics::kDialogRadius, metrics::kDialogRadius);
  painter.fillPath(shape, theme().scheme(this).surfaceContainerHigh);
}

TextButton::TextButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent), layer_(StateLayer::track(this)) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  connect(&theme(), &Theme::changed, this, [this] { updateGeometry(); });
}

QSize TextButton::sizeHint() const {
  const QFontMetricsF fm(theme().font(TextRole::labelLarge));
  return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))) + 2 * metrics::kButtonPaddingX,
          std::max(metrics::kButtonHeight, static_cast<int>(std::ceil(fm.height())) + 16)};
}

void TextButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = theme().scheme(this).primary;
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), metrics::kButtonRadius, metrics::kButtonRadius);
  layer_->paint(painter, shape, color);
  painter.setFont(theme().font(TextRole::labelLarge));
  painter.setPen(color);
  painter.drawText(rect(), Qt::AlignCenter, text());
}
