#pragma once

// The kernel's four geo database files: each with its size and age, an
// update by the kernel with its own progress, and its download URL.

#include <QString>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

struct GeoItem {
  QString label;
  QString key;
  QString fileName;
};

class GeoDataListItem final : public QWidget {
  Q_OBJECT
 public:
  explicit GeoDataListItem(GeoItem item, QWidget* parent = nullptr);

  [[nodiscard]] bool isUpdating() const { return updating_; }
  [[nodiscard]] const GeoItem& item() const { return item_; }

  // Asks the kernel to update the file; a failure is shown in a message dialog.
  QCoro::Task<> handleUpdate();
  QCoro::Task<> updateUrl();

 Q_SIGNALS:
  // The file line was read again (after an update, or when the row was built).
  void fileLineRead();

 private:
  // Builds the row for the address now set; a row with an address is then
  // only updated in place, so the keyboard stays on the part that was used.
  void rebuild();
  void showAddress(const QString& url);
  // Swaps the sync chip for the spinner while an update runs, and back.
  void showUpdating();
  QCoro::Task<> readFileLine(QPointer<class QLabel> line);

  GeoItem item_;
  bool updating_ = false;
  QPointer<class ListItem> row_;
  QPointer<class QLabel> fileLine_;
  QPointer<class QLabel> urlLine_;
  QPointer<QWidget> sync_;
  QPointer<QWidget> progress_;
};

class ResourcesView final : public QWidget {
  Q_OBJECT
 public:
  explicit ResourcesView(QWidget* parent = nullptr);
};

// The URL of `key` in the patch's geo URLs, and a copy with it replaced.
[[nodiscard]] QString geoUrlOf(const struct GeoXUrl& urls, const QString& key);
[[nodiscard]] GeoXUrl withGeoUrl(const GeoXUrl& urls, const QString& key, const QString& url);

// The URL dialog: the text to store, or none.
QCoro::Task<std::optional<QString>> showGeoUrlDialog(QWidget* context, QString label, QString url,
                                                     std::optional<QString> defaultUrl);
