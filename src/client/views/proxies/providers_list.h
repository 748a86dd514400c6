#pragma once

// The painted list of the providers model's rows: it paints only the rows on
// screen, spins the progress of the rows that update, and turns presses on a
// row's chips into its actions.

#include <QListView>
#include <QRect>
#include <functional>
#include <optional>

#include "views/proxies/provider_row_painter.h"
#include "views/proxies/provider_rows.h"

class StateLayerSet;
class Ticker;

class ProvidersList final : public QListView {
  Q_OBJECT
 public:
  explicit ProvidersList(ProvidersModel* model, QWidget* parent = nullptr);

  [[nodiscard]] ProvidersModel* providers() const { return model_; }
  // A row's chip in viewport coordinates; none when the row has no such chip.
  [[nodiscard]] std::optional<QRect> chipRect(const QString& providerName, ProviderChip chip) const;
  [[nodiscard]] std::optional<QRect> progressRect(const QString& providerName) const;
  [[nodiscard]] StateLayerSet* stateLayers() const { return layers_; }

 Q_SIGNALS:
  void chipPressed(const ExternalProvider& provider, ProviderChip chip);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Hit {
    int row;
    ProviderChip chip;
  };
  [[nodiscard]] std::optional<Hit> chipAt(const QPoint& point) const;
  [[nodiscard]] std::optional<QRect> partRect(int row, const std::function<std::optional<QRectF>(const ProviderRowLayout&)>& part) const;
  void followUpdates();

  ProvidersModel* model_;
  StateLayerSet* layers_;
  Ticker* spinner_;
  std::optional<Hit> pressed_;
};
