/*
 * Joins a delegate that sizes and paints the model's rows, mouse handlers that find the chip under
 * the pointer, and a ticker that repaints updating rows. The chips are not widgets, so hit tests
 * recompute a row's layout through partRect. Hover and press live in layers_ under a key made from
 * the provider's name and the chip, while pressed_ remembers the chip a left press began on until
 * the release decides whether chipPressed is emitted. The model's signals keep item layout, layer
 * states and ticker in step with the rows.
 */
#include "views/proxies/providers_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/effects/state_layer.h"
#include "widgets/list/list_item.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/theme.h"

namespace {

// Paints the rows of a ProvidersList.
class ProviderRowDelegate final : public QStyledItemDelegate {
 public:
  explicit ProviderRowDelegate(ProvidersList* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // The viewport's width is used because it is the width that rows are laid out in; the height
    // follows from how the chips wrap in it.
    return providerRowSize(rowAt(index), list_->viewport()->width());
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    paintProviderRow(*painter, rowAt(index), QRectF(option.rect), option.widget, *list_->stateLayers());
  }

 private:
  [[nodiscard]] const ProviderRow& rowAt(const QModelIndex& index) const {
    // The reference points into the model's own vector and is good until the next setProviders
    // replaces it, so it must not be kept beyond the call.
    return list_->providers()->rows()[static_cast<std::size_t>(index.row())];
  }

  ProvidersList* list_;
};

// The chip's rect in a row's layout, when the row has it.
std::optional<QRectF> chipOf(const ProviderRowLayout& layout, ProviderChip chip) {
  // The upload chip has a rect in each layout, while sync is optional, so the result is empty for
  // a row that shows progress or has no sync.
  return chip == ProviderChip::upload ? std::optional(layout.upload) : layout.sync;
}

}  // namespace

ProvidersList::ProvidersList(ProvidersModel* model, QWidget* parent)
    : QListView(parent),
      model_(model),
      layers_(new StateLayerSet(this, [this](const QString& key) {
        // A layer knows just its key, so the row is looked up again by name at each repaint. If
        // the provider has left the model, nothing is repainted.
        const auto row = model_->rowOf(providerOfChipKey(key));
        if (row) viewport()->update(visualRect(model_->index(*row)));
      })),
      spinner_(new Ticker(this, [this](double) {
        for (std::size_t i = 0; i < model_->rows().size(); ++i) {
          // Just the updating rows are invalidated on a tick, so the rest of the list isn't
          // repainted for each frame of the animation.
          if (model_->rows()[i].provider.isUpdating) viewport()->update(visualRect(model_->index(static_cast<int>(i))));
        }
      })) {
  setModel(model_);
  setItemDelegate(new ProviderRowDelegate(this));
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setResizeMode(QListView::Adjust);
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  CommonScrollBar::overlay(this, Qt::Vertical);
  // A wheel that moves the chips under a still pointer moves their hover with them.
  hoverFollowsScrolling(this);
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    // The states are keyed by provider name and chip, and after a reset those rows may be gone or
    // elsewhere, so hover and press start afresh.
    layers_->clear();
    followUpdates();
  });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
    // Rows change height when a part comes or goes.
    scheduleDelayedItemsLayout();
    followUpdates();
  });
  // Rows are painted from the theme as it is; sizes follow its text scale.
  connect(&theme(), &Theme::changed, this, [this] { scheduleDelayedItemsLayout(); });
  // The connections above report later changes alone; a model that already holds updating rows
  // needs this first check to start the ticker.
  followUpdates();
}

void ProvidersList::followUpdates() {
  const auto& rows = model_->rows();
  const bool any = std::any_of(rows.begin(), rows.end(), [](const ProviderRow& r) { return r.provider.isUpdating; });
  // This runs after each model change, so a ticker that already runs is left alone instead of
  // being started again.
  if (any && !spinner_->isActive()) spinner_->start();
  if (!any) spinner_->stop();
}

std::optional<QRect> ProvidersList::partRect(
    int row, const std::function<std::optional<QRectF>(const ProviderRowLayout&)>& part) const {
  if (row < 0 || row >= static_cast<int>(model_->rows().size())) return std::nullopt;
  const ProviderRow& r = model_->rows()[static_cast<std::size_t>(row)];
  // Headers and the end row have no parts, and their provider field is just a default value that
  // must not be laid out.
  if (r.kind != ProviderRow::Kind::provider) return std::nullopt;
  const QRect visual = visualRect(model_->index(row));
  if (!visual.isValid()) return std::nullopt;
  // The description must be built the same way as for painting, since its presence affects where
  // the chips lie.
  const auto layout =
      layoutProviderRow(r.provider, describeProvider(r.provider, DateTime::now()), visual.width());
  const auto found = part(layout);
  if (!found) return std::nullopt;
  // The layout starts below the divider's line, hence the extra pixel: in a row with a divider at
  // top 100, a part at y 40 lands at 141. toAlignedRect rounds outwards, so x 16.5 with width 50
  // becomes 16 to 67 and no edge of the part is cut off.
  return found->translated(visual.left(), visual.top() + (r.divider ? 1 : 0)).toAlignedRect();
}

std::optional<QRect> ProvidersList::chipRect(const QString& providerName, ProviderChip chip) const {
  const auto row = model_->rowOf(providerName);
  if (!row) return std::nullopt;
  return partRect(*row, [chip](const ProviderRowLayout& l) { return chipOf(l, chip); });
}

std::optional<QRect> ProvidersList::progressRect(const QString& providerName) const {
  const auto row = model_->rowOf(providerName);
  if (!row) return std::nullopt;
  return partRect(*row, [](const ProviderRowLayout& l) { return l.progress; });
}

std::optional<ProvidersList::Hit> ProvidersList::chipAt(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  if (!index.isValid()) return std::nullopt;
  // Uses the same partRect as chipRect, so the area that reacts to the pointer is the one reported
  // to callers.
  for (const ProviderChip chip : {ProviderChip::upload, ProviderChip::sync}) {
    const auto rect = partRect(index.row(), [chip](const ProviderRowLayout& l) { return chipOf(l, chip); });
    if (rect && rect->contains(point)) return Hit{index.row(), chip};
  }
  return std::nullopt;
}

void ProvidersList::mouseMoveEvent(QMouseEvent* event) {
  const auto hit = chipAt(event->position().toPoint());
  const auto& rows = model_->rows();
  layers_->setHovered(hit ? std::optional(providerChipKey(rows[static_cast<std::size_t>(hit->row)].provider.name, hit->chip))
                          : std::nullopt);
  viewport()->setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QListView::mouseMoveEvent(event);
}

void ProvidersList::mousePressEvent(QMouseEvent* event) {
  // Other buttons, and left presses beside the chips, leave pressed_ empty and go on to the base
  // class.
  pressed_ = event->button() == Qt::LeftButton ? chipAt(event->position().toPoint()) : std::nullopt;
  if (!pressed_) {
    QListView::mousePressEvent(event);
    return;
  }
  const auto& rows = model_->rows();
  layers_->setPressed(providerChipKey(rows[static_cast<std::size_t>(pressed_->row)].provider.name, pressed_->chip));
  event->accept();
}

void ProvidersList::mouseReleaseEvent(QMouseEvent* event) {
  // Takes the press and clears it in one step, before any return or signal, so a handler that runs
  // further events doesn't meet a stale press.
  const auto pressed = std::exchange(pressed_, std::nullopt);
  layers_->setPressed(std::nullopt);
  if (!pressed) {
    QListView::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  const auto hit = chipAt(event->position().toPoint());
  // Dragging off the chip before releasing cancels the action. The same happens when an update
  // starts during the press: sync gives way to progress, and no sync chip is found under the
  // pointer.
  if (!hit || hit->row != pressed->row || hit->chip != pressed->chip) return;
  // A copy: the handler may change the model.
  const ExternalProvider provider = model_->rows()[static_cast<std::size_t>(hit->row)].provider;
  Q_EMIT chipPressed(provider, hit->chip);
}

void ProvidersList::leaveEvent(QEvent* event) {
  layers_->setHovered(std::nullopt);
  QListView::leaveEvent(event);
}

void ProvidersList::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Row heights depend on the width (the chips wrap).
  scheduleDelayedItemsLayout();
}
