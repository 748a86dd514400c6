#pragma once

// A vertical scroll area over `content` with the app's scroll bar, standing on
// the page's own surface.

#include <QScrollArea>

[[nodiscard]] QScrollArea* scrollColumn(QWidget* content, QWidget* parent = nullptr);
