#pragma once

// Pictures of widgets for transitions, masks and blurred backgrounds.
// `QWidget::grab()` fills what a widget leaves transparent with the
// application palette's window colour, which the theme never sets (the
// palette tells the system's brightness); these pictures are taken over a
// ground of the caller's choice instead:
//
//   const QPixmap page = snapshot(frame, theme().scheme(this).surface);  // a page
//   const QPixmap row = snapshot(child);                                 // its own pixels only

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <functional>

class QObject;
class QWidget;

// The widget and its children as they are now, over `ground` (transparent when absent).
[[nodiscard]] QPixmap snapshot(QWidget* widget, const QColor& ground = Qt::transparent);
// The same after laying the widget out at `size` (a page that is not shown yet).
[[nodiscard]] QPixmap snapshot(QWidget* widget, const QSize& size, const QColor& ground = Qt::transparent);

// Lays out `widget`'s subtree at once, deepest boxes first, so that sizes
// measured next follow a change its parts took just now (a new text scale
// climbs one box per round of events otherwise).
void layOutNow(QWidget* widget);

// Calls `retake` after every theme change while `owner` lives, once the shown
// widgets have taken the change (several changes at once call it once): a
// transition that paints pictures of widgets takes them again, so a page
// switched in the middle of one is never painted in the theme it left.
//
//   retakeOnThemeChange(this, [this] { if (isRunning()) shot_ = snapshot(child_, size()); });
void retakeOnThemeChange(QObject* owner, std::function<void()> retake);
