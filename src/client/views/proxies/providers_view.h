#pragma once

#include <QWidget>

#include "widgets/sheet/sheets.h"

class ProvidersView : public QWidget {
 public:
  explicit ProvidersView(SheetType type, QWidget* parent = nullptr);
};
