#include "views/proxies/proxies_setting.h"

ProxiesSetting::ProxiesSetting(QWidget* parent) : QWidget(parent) {}
