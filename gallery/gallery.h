#pragma once

// Pages of the gallery. A file adds its pages at start-up:
//
//   namespace {
//   const GalleryRegistration kPages{{
//       {.name = "chips", .size = {360, 200}, .build = [] { return new ChipsDemo(); }},
//       {.name = "dialog", .size = {400, 500}, .build = ..., .prepare = [](Navigator& n) { ... }},
//   }};
//   }
//
// Each page is built inside a navigator of its size, then `prepare` may open
// routes or press things; the frame clock is stepped to rest before the picture.

#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class Navigator;
class QLabel;
class QWidget;

struct GalleryPage {
  QString name;
  QSize size{400, 300};
  std::function<QWidget*()> build;
  std::function<void(Navigator& navigator, QWidget* page)> prepare;
  // Once the look is in force (after the switch of a switched look): shows a
  // page that waited under another meanwhile (pops a route).
  std::function<void(Navigator& navigator)> reveal;
  // Milliseconds of frame clock stepped after prepare (mid-animation pictures use less).
  double settleMs = 1000;
};

std::vector<GalleryPage>& galleryPages();

struct GalleryRegistration {
  explicit GalleryRegistration(std::vector<GalleryPage> pages) {
    for (auto& page : pages) galleryPages().push_back(std::move(page));
  }
};

// A small caption under a part, in the theme's variant text colour.
QLabel* galleryCaption(const QString& value);
