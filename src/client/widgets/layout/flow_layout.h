#pragma once

#include <QLayout>
#include <QList>
#include <QSet>

// Lays its items out left to right, wrapping onto new lines, with fixed
// spacings between items and between lines. Centred, each line sits in the
// middle and its items are centred on the line. A separator shows only between
// two items of one line: where the line breaks, it is left out. An item wider
// than the layout takes the layout's width.
//
//   auto* flow = new FlowLayout(row, gap, gap);
//   flow->setCentred(true);
//   flow->addWidget(expiry);
//   flow->addSeparator(divider);
//   flow->addWidget(traffic);
class FlowLayout final : public QLayout {
 public:
  FlowLayout(QWidget* parent, int spacing, int lineSpacing);
  ~FlowLayout() override;

  void setCentred(bool centred);
  // Each line ends at the right edge (a wrap of values in a row's end), its items centred on the line.
  void setEndAligned(bool endAligned);
  void addSeparator(QWidget* widget);

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int doLayout(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  QSet<const QLayoutItem*> separators_;
  bool centred_ = false;
  bool endAligned_ = false;
  int spacing_;
  int lineSpacing_;
};
