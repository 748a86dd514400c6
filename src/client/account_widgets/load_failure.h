#pragma once

// A load that failed, standing where its answer would have shown: the error
// mark, a title ("加载失败" or the part's own), the reason, and "重试", which
// shows its spinner while the next try runs. Never an empty list or a zero in
// place of an answer that did not come.
//
//   auto* failure = new LoadFailure(LoadFailure::Place::page, [this] { reload(); });
//   failure->setReason(QStringLiteral("网络连接超时"));
//
//   auto* card = new LoadFailure(LoadFailure::Place::card, QStringLiteral("套餐信息加载失败"));
//   connect(card, &LoadFailure::retryRequested, model, &Model::retry);
//
// `Place::page` fills the room it gets, centred (a page's whole body);
// `Place::card` is a card of its own in the place of the one part the answer
// feeds, so the rest of the page stays usable; `Place::inset` is a compact
// block inside a card or under a section's title.
//
// When a try brings the answer and the failure hides while the keyboard is in
// it, the keyboard goes to what took its place: the first Tab stop of the part
// around the failure that stands where the failure stood or below it, else
// that part itself; never down the tab chain to an unrelated part. It shows
// its ring there only when 重试 was reached and pressed from the keyboard.

#include <QString>
#include <QWidget>
#include <functional>

class QHideEvent;

class AccountButton;
class ThemedLabel;

class LoadFailure final : public QWidget {
  Q_OBJECT
 public:
  enum class Place { page, card, inset };
  explicit LoadFailure(Place place, const QString& title = QStringLiteral("加载失败"), QWidget* parent = nullptr);
  // The same, titled "加载失败", with `retry` run on every press of 重试.
  LoadFailure(Place place, std::function<void()> retry, QWidget* parent = nullptr);

  void setReason(const QString& reason);
  [[nodiscard]] QString reason() const;
  [[nodiscard]] QString title() const;
  // While a try runs: "重试" shows its spinner and takes no presses.
  void setBusy(bool busy);
  [[nodiscard]] AccountButton* retryButton() const { return retry_; }

 Q_SIGNALS:
  void retryRequested();

 protected:
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void handKeyboardOn();

  // 重试 holds the keyboard as the keyboard brought it (Tab), not a click.
  bool keyboardHeld_ = false;
  ThemedLabel* title_;
  ThemedLabel* reason_;
  AccountButton* retry_;
};
