#include "views/proxies/providers_view.h"

ProvidersView::ProvidersView(SheetType, QWidget* parent) : QWidget(parent) {}
