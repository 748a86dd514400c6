#pragma once

// The body of the proxies page's "Settings" sheet: one section of selectable
// cards per field of the proxies style. A tap stores the style with that one
// field changed; the page behind follows at once and the settings are saved.

#include <QWidget>

class ProxiesSetting : public QWidget {
  Q_OBJECT
 public:
  explicit ProxiesSetting(QWidget* parent = nullptr);
};
