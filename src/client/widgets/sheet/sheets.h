#pragma once

// Secondary content by view mode: a bottom sheet on narrow windows (up to 600
// wide), a side sheet from the right edge otherwise, or a pushed page.
//
//   SheetBuilder builder = [](SheetType type) { return new AdaptiveSheetScaffold(type, body, l10n.settings()); };
//   auto result = co_await showSheet<QString>(this, std::move(builder));
//   const ExtendProps props{.maxWidth = 420, .blur = false};
//   co_await showExtend<bool>(this, std::move(builder), props);
//
// (Name lambdas and braced options before co_await: GCC 12 mishandles such temporaries.)
//
// Content ends its sheet with closeSheet(widgetInside, value); tapping the
// scrim ends it without a result.

#include <QWidget>
#include <any>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "widgets/navigation/navigator.h"

enum class SheetType { page, bottomSheet, sideSheet };

struct SheetProps {
  bool isScrollControlled = false;
};

struct ExtendProps {
  std::optional<int> maxWidth;  // 360 when absent
  bool blur = true;
  // Show as a pushed page on every window width.
  bool forceFull = false;
};

using SheetBuilder = std::function<QWidget*(SheetType type)>;
using SheetCloseBuilder = std::function<QWidget*(SheetType type, std::function<void(std::any)> close)>;

// Ends the sheet, page or dialog that holds `inside` with `result`.
void closeSheet(QWidget* inside, std::any result = {});

// The side sheet's modal options: scrim black at 138 of 255, tap closes, 300 ms
// in and 200 ms out along standard decelerate; the sheet hugs the right edge at
// most `maxWidth` wide.
[[nodiscard]] ModalOptions sideSheetOptions(int maxWidth, bool blur);
// The bottom sheet's: at most 640 wide, at most 9/16 of the height unless scroll-controlled.
[[nodiscard]] ModalOptions bottomSheetOptions(bool isScrollControlled);

QCoro::Task<std::any> showModalSideSheetAny(QWidget* context, QWidget* content, int maxWidth, bool blur,
                                            bool isScrollControlled = false);
QCoro::Task<std::any> showSheetAny(QWidget* context, SheetBuilder builder, SheetProps props = {});
QCoro::Task<std::any> showExtendAny(QWidget* context, SheetCloseBuilder builder, ExtendProps props = {});

template <class T>
QCoro::Task<std::optional<T>> showSheet(QWidget* context, SheetBuilder builder, SheetProps props = {}) {
  const std::any result = co_await showSheetAny(context, std::move(builder), props);
  co_return resultAs<T>(result);
}

template <class T>
QCoro::Task<std::optional<T>> showExtend(QWidget* context, SheetBuilder builder, ExtendProps props = {}) {
  SheetCloseBuilder withClose = [builder = std::move(builder)](SheetType type, auto) { return builder(type); };
  const std::any result = co_await showExtendAny(context, std::move(withClose), props);
  co_return resultAs<T>(result);
}

class AnimationController;

class CommonScrollView;

// The surface a side or bottom sheet's content stands on. A bottom sheet is as
// tall as its content at the sheet's width (content that wraps, as a row of
// chips, takes its lines), within the room its layer gives it, and its content
// scrolls beyond that (by the wheel, and to the stop Tab reaches). It follows
// a downward mouse drag (a press that no child takes); released past half its
// height, or flung down, it closes without a result, otherwise it springs back.
class SheetSurface final : public QWidget, public ViewSizeAware {
  Q_OBJECT
 public:
  SheetSurface(QWidget* content, bool bottom, QWidget* parent = nullptr);
  [[nodiscard]] QWidget* content() const { return content_; }
  // A bottom sheet's scrolling box around the content; null on a side sheet.
  [[nodiscard]] CommonScrollView* scrollView() const { return scroll_; }
  // The surface's colour, read at each paint (the scheme's by default).
  void setColor(std::function<QColor()> color);
  // A hairline along every side that borders the page (a bottom sheet's
  // rounded top, and its sides where it is narrower than the page; a side
  // sheet's left side), read at each paint: the sheet stands apart from a
  // dimmed page of its own colour. None by default.
  void setEdge(std::function<QColor()> color);
  // A bottom sheet's drag handle above the content.
  void addDragHandle();
  [[nodiscard]] QWidget* dragHandle() const { return handle_; }
  // How far the sheet is dragged below its place.
  [[nodiscard]] int dragOffset() const { return offset_; }
  // The sides that border the page below rather than the layer's edge.
  [[nodiscard]] Qt::Edges pageSides() const;
  QSize sizeHint() const override;
  // The layer's area, which sets a bottom sheet's width.
  void setViewSize(const QSize& size) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void dragTo(double globalY);
  void setOffset(int offset);

  QWidget* content_;
  CommonScrollView* scroll_ = nullptr;
  bool bottom_;
  QSize viewSize_;
  QWidget* handle_ = nullptr;
  std::function<QColor()> color_;
  std::function<QColor()> edge_;
  bool dragging_ = false;
  int offset_ = 0;
  double pressY_ = 0;  // global y of the press, less the offset then
  double lastY_ = 0;   // last global y and its frame-clock time
  double lastAt_ = 0;
  double velocity_ = 0;  // px per second, downwards positive
  AnimationController* settle_ = nullptr;
  double settleFrom_ = 0;
};

// A header that fits the presentation: a drag handle and a centred title on a
// bottom sheet; an app bar with a close button (no actions) or a back button
// and the actions on a side sheet; a back button on a page.
class AdaptiveSheetScaffold final : public QWidget {
  Q_OBJECT
 public:
  AdaptiveSheetScaffold(SheetType type, QWidget* body, QString title, std::vector<QWidget*> actions = {},
                        QWidget* parent = nullptr);

  [[nodiscard]] SheetType type() const { return type_; }
  [[nodiscard]] QWidget* closeButton() const { return closeButton_; }
  [[nodiscard]] QWidget* backButton() const { return backButton_; }
  [[nodiscard]] QWidget* dragHandle() const { return dragHandle_; }
  [[nodiscard]] bool isTitleCentered() const { return titleCentered_; }

  // A side sheet's scaffold takes the sheet's whole width, like a page.
  QSize sizeHint() const override;

 private:
  QWidget* buildBar(bool leading, bool close);

  SheetType type_;
  QString title_;
  std::vector<QWidget*> actions_;
  QWidget* closeButton_ = nullptr;
  QWidget* backButton_ = nullptr;
  QWidget* dragHandle_ = nullptr;
  bool titleCentered_ = false;
};
