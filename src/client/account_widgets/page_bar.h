#pragma once

// The title bar of a pushed account page: a back arrow (while the page can be
// popped), the title, and trailing actions (a refresh button).
//
//   Column{new AccelPageBar(QStringLiteral("订单记录"), {refresh}), body}.attachTo(page);

#include <QWidget>
#include <vector>

class IconButton;

class AccelPageBar final : public QWidget {
  Q_OBJECT
 public:
  AccelPageBar(QString title, std::vector<QWidget*> actions = {}, QWidget* parent = nullptr);
  [[nodiscard]] IconButton* backButton() const { return back_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  IconButton* back_;
};
