#pragma once

// The list layout of the proxies page: every shown group as a header card and,
// when unfolded, its proxies in rows of cards, in one list that paints only
// what is on screen. The header of the group at the top stays pinned and is
// pushed up by the next one.
//
// The view takes input, runs the headers' animations and the group actions;
// ProxiesListModel says what lies where and list_header.h paints a header.

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "models/view_models.h"
#include "views/proxies/canvas.h"
#include "views/proxies/common.h"
#include "views/proxies/list_header.h"
#include "views/proxies/proxies_list_model.h"

class AnimationController;
class CommonTargetIcon;
class NullStatus;
class Ticker;

namespace proxies {

class ProxiesListView final : public CardCanvas {
  Q_OBJECT
 public:
  explicit ProxiesListView(QWidget* parent = nullptr);
  ~ProxiesListView() override;

  [[nodiscard]] const ProxiesListModel& model() const { return model_; }
  [[nodiscard]] const ListLayout& listLayout() const { return model_.layout(); }
  [[nodiscard]] const std::optional<ProxiesListHeaderSelectorState>& headerState() const {
    return model_.headerState();
  }
  [[nodiscard]] const ProxiesListState& state() const { return model_.state(); }
  [[nodiscard]] double headerHeight() const { return model_.headerHeight(); }

  // A header's toggle: bring it into view, flip the group in the unfold set.
  void handleChange(const QString& groupName);
  // Animates to the group's selected proxy, right under the pinned header.
  void scrollToGroupSelected(const QString& groupName);
  // The header's delay test; a press while it runs is ignored.
  void headerDelayTest(const QString& groupName);
  [[nodiscard]] double groupOffset(const QString& groupName) const;
  // The header card's rectangle of a shown group, in viewport coordinates.
  [[nodiscard]] QRectF headerRect(int group) const;
  // The pinned header card's rectangle, or none.
  [[nodiscard]] std::optional<QRectF> stickyHeaderRect() const;
  [[nodiscard]] bool isTesting(const QString& groupName) const { return testing_.contains(groupName); }
  // The progress (0..1) of a header card's enter animation; none at rest.
  [[nodiscard]] std::optional<double> headerEnter(const QString& groupName) const;
  // Header pictures held now: one per header entering on screen, none at rest.
  [[nodiscard]] std::size_t headerPictureCount() const { return pictures_.size(); }

  // The parts of a header with a state layer of their own, and their layer keys.
  using HeaderPart = proxies::HeaderPart;
  [[nodiscard]] static QString headerLayerKey(const QString& groupName, HeaderPart part);
  // The turn of a header's expand chevron now (0 folded, 0.5 unfolded).
  [[nodiscard]] double expandTurns(const QString& groupName) const;

 protected:
  void syncVisible() override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void layerChanged(const QString& key) override;
  // The keyboard walks the headers (the card toggles its group; locate and the
  // delay test while unfolded) and the cards of the unfolded groups, below the
  // pinned header.
  [[nodiscard]] int keyItemCount() const override { return static_cast<int>(keyItems().size()); }
  [[nodiscard]] QRectF keyItemRect(int index) const override;
  [[nodiscard]] QString keyItemKey(int index) const override;
  void pressKeyItem(int index) override;
  [[nodiscard]] double keyViewTop() const override;

 private:
  // One item the keyboard walks: a header part or a card, in content
  // coordinates (a header's parts as slices of its height, so that they
  // form one row).
  struct KeyItem {
    QString key;
    QRectF rect;
    int group = 0;
    std::optional<HeaderPart> part;
    std::size_t proxy = 0;
  };
  [[nodiscard]] const std::vector<KeyItem>& keyItems() const;
  void setState(const ProxiesListState& state);
  // Chevrons of headers on screen turn to their group's state in `next`.
  void turnChevrons(const ProxiesListState& next);
  // The layer key of the header part under a point, if any.
  [[nodiscard]] std::optional<QString> headerLayerAt(const QPoint& point) const;
  // Lays the list out again with the theme's heights, then shows it.
  void relayout();
  // The scroll range, the empty page and the cards on screen follow the model's layout.
  void showLayout();
  void adjustHeader();
  // Watches the selected proxy of the groups whose headers are built.
  void watchHeaders(const std::set<QString>& groups);
  [[nodiscard]] HeaderLook headerLook(const Group& group) const;
  void paintHeader(QPainter& painter, const QRectF& rect, const Group& group);
  // The header as one picture, so that it fades and scales as one while it enters.
  void paintHeaderPicture(QPainter& painter, const QRectF& rect, const Group& group);
  [[nodiscard]] std::optional<std::pair<int, QRectF>> headerAt(const QPoint& point) const;
  bool pressHeader(int group, const QRectF& card, const QPointF& point);
  // Group icons from outside (data or web addresses) are icon widgets over the
  // headers on screen; the rest stays painted.
  void placeIcons();

  ProxiesListModel model_;
  ProxiesIconStyle iconStyle_ = ProxiesIconStyle::standard;
  std::set<QString> testing_;
  std::map<QString, std::unique_ptr<cells::Scope>> headerScopes_;
  std::map<QString, std::optional<QString>> headerSelected_;
  std::optional<int> pressedHeader_;
  std::map<QString, CommonTargetIcon*> icons_;
  // Groups whose icon widget waits outside the viewport while their header
  // enters (painted with the header meanwhile).
  std::set<QString> enteringIcons_;
  // Header cards play their enter animation when they come into the built
  // range (on screen and half a screen around); the pinned one does not.
  std::set<QString> builtHeaders_;
  std::map<QString, double> headerEnterStart_;
  Ticker* enterTicker_ = nullptr;
  // Chevrons turning now, by group; the others rest at their group's state.
  std::map<QString, AnimationController*> turning_;
  NullStatus* empty_;
  mutable std::vector<KeyItem> keyItems_;
  mutable bool keyItemsStale_ = true;
};

}  // namespace proxies
