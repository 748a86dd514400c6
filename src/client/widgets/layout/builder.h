#pragma once

// A small layout builder: the code has the shape of the screen.
//
//   Column{
//       Margins{16},
//       titleLabel,
//       Row{Spacing{8}, nameField, Stretch{}, saveButton},
//       Space{24},
//       body,
//   }.attachTo(page);
//
// Items are widgets, nested rows and columns, fixed spaces and stretches.
// Margins and Spacing set the box's own contents margins and spacing.

#include <QBoxLayout>
#include <QMargins>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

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
using BoxItem = std::variant<QWidget*, Item, Space, Stretch, Spacing, Margins, std::shared_ptr<Box>>;

class Box {
 public:
  Box(QBoxLayout::Direction direction, std::initializer_list<BoxItem> items);

  // Builds a new layout; widgets are added in order.
  [[nodiscard]] QBoxLayout* build() const;
  // Builds the layout and installs it on `widget` (which must have none yet).
  void attachTo(QWidget* widget) const;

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
