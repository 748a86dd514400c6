#pragma once

// Renders one gallery page in one look. A look may build the page in other
// theme inputs first and switch to its own while the page is shown: such a
// picture must look the same as the page built in the look's own inputs.

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

#include "models/brightness.h"
#include "models/theme_props.h"
#include "widgets/theme/theme.h"

struct GalleryPage;

struct ThemeInputs {
  Brightness brightness = Brightness::light;
  double textScale = 1.0;
  QColor seed = QColor::fromRgb(Theme::kDefaultSeed);
  SchemeVariant variant = SchemeVariant::content;

  void apply() const;
};

struct Look {
  ThemeInputs inputs;
  QString locale = QStringLiteral("en");
  // Built in these inputs, then switched to `inputs` while shown.
  std::optional<ThemeInputs> builtIn;

  [[nodiscard]] QString suffix() const;
};

// The page's picture in `look`, with the frame clock stepped to rest.
[[nodiscard]] QImage renderPage(const GalleryPage& page, const Look& look);
