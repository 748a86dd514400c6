#pragma once

// The start-up benchmarks' baseline window: plain Qt Widgets showing what the
// client's first frame shows, the account gate's loading screen under the
// window header. The header is a tinted band with its four icons in the icon
// font file the client registers, the pin (the window is not pinned) as the
// outline of the pin glyph; the page is white; the application's picture is
// drawn from the same SVG file; a spinner's arc at its size; and the loading
// text in the client's text faces, in a muted grey.
// Used by the bare window program (BM_StartupProcess) and in process
// (BM_ShellFirstPaint).

#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWidget>

namespace bench {

inline constexpr auto kIconFontFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
inline constexpr int kBareHeaderHeight = 40;
inline constexpr int kBareIconPixels = 24;
inline constexpr int kBareAppIcon = 64;
inline constexpr int kBareSpinner = 24;
inline constexpr int kBareTextPixels = 14;
inline constexpr int kBareGap = 16;
inline constexpr double kBarePinStroke = 1.5;
// The light look's colours of the first frame.
inline constexpr QRgb kBarePage = 0xffffffff;
inline constexpr QRgb kBareHeaderBand = 0xffdce2ea;
inline constexpr QRgb kBareIconInk = 0xff44474e;
inline constexpr QRgb kBareMutedText = 0xff5f6368;

// The application's picture from its SVG file, clipped to a rounded square.
class BareAppIcon final : public QWidget {
 public:
  explicit BareAppIcon(const QString& file) : renderer_(file) { setFixedSize(kBareAppIcon, kBareAppIcon); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), width() / 4.0, width() / 4.0);
    painter.setClipPath(clip);
    renderer_.render(&painter, QRectF(rect()));
  }

 private:
  QSvgRenderer renderer_;
};

// One frame of a spinner: an arc.
class BareSpinner final : public QWidget {
 public:
  BareSpinner() { setFixedSize(kBareSpinner, kBareSpinner); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().windowText(), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), 90 * 16, -270 * 16);
  }
};

// The header's pin, unpinned: the pin glyph's outline, stroked.
class BarePin final : public QWidget {
 public:
  BarePin() { setFixedSize(kBareHeaderHeight, kBareHeaderHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(kBareIconPixels);
    QPainterPath glyph;
    glyph.addText(0, 0, font, QStringLiteral("push_pin"));
    glyph.translate(QPointF(rect().center()) - glyph.boundingRect().center());
    painter.setPen(QPen(QColor(kBareIconInk), kBarePinStroke));
    painter.drawPath(glyph);
  }
};

// The window: the page colour below, the header's band painted across its top.
class BareGateWindow final : public QWidget {
 public:
  BareGateWindow() {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(kBarePage));
    colours.setColor(QPalette::WindowText, QColor(kBareIconInk));
    setPalette(colours);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(0, 0, width(), kBareHeaderHeight, QColor(kBareHeaderBand));
  }
};

inline QFont bareTextFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
  font.setPixelSize(kBareTextPixels);
  return font;
}

// The icon font file, registered once per process as the client registers its
// fonts: registering it again for every window would charge the baseline for
// reading the file each time.
inline void registerBareIconFont() {
  static const bool registered = QFontDatabase::addApplicationFont(QString::fromUtf8(kIconFontFile)) >= 0;
  (void)registered;
}

// The window, not shown; `appIconFile` is the application's SVG picture.
inline QWidget* buildBareGateWindow(const QString& appIconFile) {
  registerBareIconFont();
  auto* window = new BareGateWindow;
  auto* column = new QVBoxLayout(window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->addStretch(1);
  QFont icons(QStringLiteral("Material Icons"));
  icons.setPixelSize(kBareIconPixels);
  header->addWidget(new BarePin);
  for (const auto* name : {"remove", "crop_square", "close"}) {
    auto* icon = new QLabel(QString::fromLatin1(name));
    icon->setFont(icons);
    icon->setFixedSize(kBareHeaderHeight, kBareHeaderHeight);
    icon->setAlignment(Qt::AlignCenter);
    header->addWidget(icon);
  }
  column->addLayout(header);

  column->addStretch(1);
  column->addWidget(new BareAppIcon(appIconFile), 0, Qt::AlignHCenter);
  column->addSpacing(kBareGap);
  column->addWidget(new BareSpinner, 0, Qt::AlignHCenter);
  column->addSpacing(kBareGap);
  auto* text = new QLabel(QString::fromUtf8("正在初始化..."));
  text->setFont(bareTextFont());
  QPalette muted = text->palette();
  muted.setColor(QPalette::WindowText, QColor(kBareMutedText));
  text->setPalette(muted);
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  column->addStretch(1);
  return window;
}

}  // namespace bench
