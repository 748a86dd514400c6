#pragma once

// A colour-scheme scope over a widget subtree: everything inside paints with the
// scheme the scope derives from the application's, everything else with the
// application's own. Painted widgets ask `theme().scheme(this)`, which walks up
// to the nearest scope; texts bound with `bindText` resolve the same way.
//
//   auto* scope = new SchemeScope([](const ColorScheme& app) {
//     ColorScheme s = app;
//     s.primary = Qt::black;
//     return s;
//   }, page);
//
// The derived scheme is made again after every theme change (lazily, on the
// first read of the new generation), so a live theme switch reaches the subtree.

#include <QWidget>
#include <functional>

#include "color/color_scheme.h"

class SchemeScope : public QWidget {
  Q_OBJECT
 public:
  using Derive = std::function<ColorScheme(const ColorScheme& app)>;

  SchemeScope(Derive derive, QWidget* child, QWidget* parent = nullptr);

  // `page`, to be shown elsewhere (a pushed page, an opened sheet), in the same
  // derived scheme as the scope around `opener`; `page` itself when `opener`
  // stands in none.
  [[nodiscard]] static QWidget* carry(const QWidget* opener, QWidget* page);

  // The subtree's scheme for the theme in force.
  [[nodiscard]] const ColorScheme& scheme() const;
  [[nodiscard]] QWidget* child() const { return child_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  // A new derivation: the subtree repaints and its bound texts follow.
  void setDerive(Derive derive);

 private:
  void refreshSubtree();

  Derive derive_;
  QWidget* child_;
  mutable ColorScheme scheme_;
  mutable quint64 generation_ = 0;
  mutable bool made_ = false;
};
