#pragma once

// The layout builder every screen is built with: the code has the shape of
// the screen. A screen is a few small functions, each returning one part in
// the order the user sees it (see `ProxiesSetting` for the model to copy):
//
//   Column{
//       Margins{16},
//       titleLabel,
//       Row{Spacing{8}, nameField, Stretch{}, saveButton},
//       Space{24},
//       generateSection(rows, l10n.options()),   // a list of widgets spliced in
//       Item{body, 1},
//   }.attachTo(page);
//
//   QWidget* part = Column{header, content}.widget();            // a part that can hide
//   auto* list = new CommonScrollView(Column{...}.widget());     // a list that scrolls
//
// Items are widgets (a null one is skipped), lists of widgets, nested rows and
// columns, fixed spaces and stretches. Margins and Spacing set the box's own
// contents margins and spacing (none by default).

#include <QBoxLayout>
#include <QMargins>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

class QScrollArea;

struct Space {
  int size = 0;
};
struct Stretch {
  int factor = 1;
};
struct Spacing {
  int size = 0;
};
struct Margins {
  Margins() = default;
  explicit Margins(int all) : value(all, all, all, all) {}
  Margins(int left, int top, int right, int bottom) : value(left, top, right, bottom) {}
  QMargins value;
};
// A widget with its stretch factor and alignment in the box.
struct Item {
  QWidget* widget = nullptr;
  int stretch = 0;
  Qt::Alignment alignment = {};
};

class Box;
using BoxItem =
    std::variant<QWidget*, Item, std::vector<QWidget*>, Space, Stretch, Spacing, Margins, std::shared_ptr<Box>>;

class Box {
 public:
  Box(QBoxLayout::Direction direction, std::initializer_list<BoxItem> items);

  // Builds a new layout; widgets are added in order.
  [[nodiscard]] QBoxLayout* build() const;
  // Builds the layout and installs it on `widget` (which must have none yet).
  void attachTo(QWidget* widget) const;
  // A new plain widget holding the layout: a part that hides, scrolls or nests as one.
  [[nodiscard]] QWidget* widget() const;

 private:
  QBoxLayout::Direction direction_;
  std::vector<BoxItem> items_;
};

struct Column : Box {
  Column(std::initializer_list<BoxItem> items) : Box(QBoxLayout::TopToBottom, items) {}
  operator BoxItem() const { return std::make_shared<Box>(*this); }  // NOLINT: nests in a parent box
};

struct Row : Box {
  Row(std::initializer_list<BoxItem> items) : Box(QBoxLayout::LeftToRight, items) {}
  operator BoxItem() const { return std::make_shared<Box>(*this); }  // NOLINT: nests in a parent box
};

