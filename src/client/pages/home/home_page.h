#pragma once

// The main page: one page per entry of the current navigation table, switched
// by the current page label. Desktop and laptop views navigate from a side
// column; the mobile view (600 px wide or less) from a bottom bar. Each page
// sits in a navigator of its own, so the routes it pushes stay in the page
// area. In the mobile view, with page animation on, a change of page slides
// over 300 ms.
//
// A back request that reaches the home page (the home back guard) closes the
// route open in the current page; with none open it takes the close path.

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "enum/enums.h"
#include "models/view_models.h"

class AccelSidebar;
class AnimationController;
class Navigator;
class QStackedWidget;
class QBoxLayout;
class StateLayer;

class NavigationButton final : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Shape { side, bar };
  NavigationButton(QString icon, QString label, Shape shape, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  Shape shape_;
  StateLayer* layer_;
};

// Paints the leaving and the coming page side by side while a page change slides.
class PageSlide final : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDuration{300};

  explicit PageSlide(QWidget* parent = nullptr);
  // `forward`: the coming page enters from the end edge (it is later in the table).
  // Both pages are pictured at `size`, and again after a theme change mid-way.
  void start(QWidget* from, QWidget* to, QSize size, bool forward);
  // Jumps to the end of a running slide.
  void finish();
  // `page` goes when the slide ends: a page that is not kept, pictured until then.
  void releaseWhenDone(QWidget* page);
  [[nodiscard]] bool isRunning() const { return isVisible(); }
  // How far the coming page has moved in, 0 to 1 (eased).
  [[nodiscard]] double progress() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void takePictures();

  AnimationController* controller_;
  QPointer<QWidget> fromPage_;
  QPointer<QWidget> toPage_;
  std::vector<QPointer<QWidget>> released_;
  QSize size_;
  QPixmap from_;
  QPixmap to_;
  bool forward_ = true;
};

class HomePage final : public QWidget {
  Q_OBJECT
 public:
  // `backOrExit`: the close path, taken by a back request with no route open.
  explicit HomePage(std::function<void()> backOrExit = {}, QWidget* parent = nullptr);

  // The bar's fixed label for a page.
  [[nodiscard]] static QString barLabel(PageLabel label);

  [[nodiscard]] PageLabel shownLabel() const { return shown_; }
  // The shown page as its entry built it.
  [[nodiscard]] QWidget* shownPage() const;
  // The navigator that holds the page of `label`, when it is built.
  [[nodiscard]] Navigator* pageNavigator(PageLabel label) const;
  [[nodiscard]] QWidget* sideNavigation() const;
  [[nodiscard]] QWidget* bottomBar() const { return bar_; }
  [[nodiscard]] PageSlide* slide() const { return slide_; }
  // The navigation's buttons where they show: the side bar's rows or the bottom bar's buttons.
  [[nodiscard]] std::vector<QAbstractButton*> buttons() const;

  // The home back guard: pops the route open in the current page's navigator,
  // otherwise takes the close path. The home page itself never pops.
  void back();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Escape closes a route of the current page; it is no back request of the
  // whole window, so it never hides it or exits.
  void keyPressEvent(QKeyEvent* event) override;
  // The shell itself is no place for the keyboard (given to it when it comes
  // in place of the sign-in): it goes on to the shown page's first stop.
  void focusInEvent(QFocusEvent* event) override;

 private:
  struct Page {
    Navigator* navigator = nullptr;
    QPointer<QWidget> content;
  };

  void apply(const NavigationState& state);
  void rebuildNavigation(const NavigationState& state);
  void showPage(const NavigationState& state, bool animate);

  std::function<void()> backOrExit_;
  AccelSidebar* side_;
  QWidget* bar_;
  QStackedWidget* stack_;
  PageSlide* slide_;
  std::map<PageLabel, Page> pages_;
  PageLabel shown_ = PageLabel::dashboard;
  std::optional<NavigationState> last_;
};
