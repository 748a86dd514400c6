/*
 * Declares the widget that fills the settings sheet of the proxies page.
 */
#pragma once

#include <QWidget>

class ProxiesSetting : public QWidget {
 public:
  explicit ProxiesSetting(QWidget* parent = nullptr);
};
