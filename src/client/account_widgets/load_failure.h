#pragma once

// A load that failed, standing where its answer would have shown: an icon,
// "加载失败", the reason, and "重试", which runs the load again. Never an empty
// list or a zero in place of an answer that did not come.
//
//   auto* failure = new LoadFailure(LoadFailure::Size::page, [this] { reload(); });
//   failure->setReason(QStringLiteral("网络连接超时"));
//
// `Size::page` fills the room it gets, centred (a page's whole body);
// `Size::inset` is a compact block inside a card or under a section's title.

#include <QWidget>
#include <functional>

class AccountButton;
class ThemedLabel;

class LoadFailure final : public QWidget {
  Q_OBJECT
 public:
  enum class Size { page, inset };
  LoadFailure(Size size, std::function<void()> retry, QWidget* parent = nullptr);

  void setReason(const QString& reason);
  [[nodiscard]] QString reason() const;
  // The retry is busy (a spinner, no presses) while the load it started runs.
  void setBusy(bool busy);
  [[nodiscard]] AccountButton* retryButton() const { return retry_; }

 private:
  ThemedLabel* reason_;
  AccountButton* retry_;
};
