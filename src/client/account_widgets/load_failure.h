#pragma once

// What an account page shows where data of the panel's should stand and its
// load failed: the error mark, a title ("加载失败" or the part's own), the
// reason, and "重试", which shows its spinner while the next try runs.
//
// A page whose whole content is the answer shows it in the middle of the
// page; a page that keeps the rest of its parts usable shows it as a card in
// the place of the one part the answer feeds.
//
//   auto* failure = new LoadFailure(LoadFailure::Place::card, QStringLiteral("套餐信息加载失败"));
//   connect(failure, &LoadFailure::retryRequested, model, &Model::retry);
//   failure->setReason(model->failure().value_or(QString()));
//   failure->setBusy(model->retrying());

#include <QString>
#include <QWidget>

class AccountButton;
class ThemedLabel;

class LoadFailure final : public QWidget {
  Q_OBJECT
 public:
  enum class Place {
    // Centred in the room it gets.
    page,
    // A card in the place of the part.
    card,
  };
  explicit LoadFailure(Place place, const QString& title = QStringLiteral("加载失败"), QWidget* parent = nullptr);

  void setReason(const QString& reason);
  [[nodiscard]] QString reason() const;
  [[nodiscard]] QString title() const;
  // While a try runs: "重试" shows its spinner and takes no presses.
  void setBusy(bool busy);
  [[nodiscard]] AccountButton* retryButton() const { return retry_; }

 Q_SIGNALS:
  void retryRequested();

 private:
  ThemedLabel* title_;
  ThemedLabel* reason_;
  AccountButton* retry_;
};
