#pragma once

// How the account module's stand-in pages are drawn. The module sits below the
// widget library, so a higher layer hands it the builder; until then each page
// is a plain label with its title.

#include <QString>
#include <functional>

class QWidget;

namespace AccelNavigation {

using StandInBuilder = std::function<QWidget*(const QString& title, QWidget* parent)>;
// Used by every page built afterwards; empty restores the plain label.
void setStandInBuilder(StandInBuilder builder);

}  // namespace AccelNavigation
