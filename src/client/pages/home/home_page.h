#pragma once

// The main page: one page per entry of the current navigation table, switched
// by the current page label. Desktop and laptop views navigate from a side
// column; the mobile view (600 px wide or less) from a bottom bar.

#include <QAbstractButton>
#include <QWidget>
#include <map>

#include "enum/enums.h"
#include "models/view_models.h"

class QStackedWidget;
class QBoxLayout;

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
};

class HomePage final : public QWidget {
  Q_OBJECT
 public:
  explicit HomePage(QWidget* parent = nullptr);

  // The bar's fixed label for a page.
  [[nodiscard]] static QString barLabel(PageLabel label);

  [[nodiscard]] PageLabel shownLabel() const { return shown_; }
  [[nodiscard]] QWidget* shownPage() const;
  [[nodiscard]] QWidget* sideNavigation() const { return side_; }
  [[nodiscard]] QWidget* bottomBar() const { return bar_; }
  [[nodiscard]] std::vector<NavigationButton*> buttons() const;

 private:
  void apply(const NavigationState& state);
  void rebuildNavigation(const NavigationState& state);
  void showPage(const NavigationState& state);

  QWidget* side_;
  QWidget* bar_;
  QStackedWidget* stack_;
  std::map<PageLabel, QWidget*> pages_;
  PageLabel shown_ = PageLabel::dashboard;
  std::optional<NavigationState> last_;
};
