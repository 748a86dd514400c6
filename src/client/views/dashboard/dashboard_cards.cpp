#include "views/dashboard/dashboard_cards.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <algorithm>

#include "base/enum_traits.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "controller/app_controller.h"
#include "controller/detection_state.h"
#include "controller/selection.h"
#include "l10n/app_localizations.h"
#include "models/karvo_config.h"
#include "models/setting_props.h"
#include "models/traffic.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "views/config/network_items.h"
#include "widgets/paint/rounded_clip.h"
#include "widgets/card/common_card.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/segmented/common_tab_bar.h"
#include "widgets/sheet/sheets.h"
#include "widgets/donut/donut_chart.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/transition_boxes.h"

namespace {

constexpr int kModeTopInset = 12;
constexpr int kModeBottomInset = 16;
constexpr int kModeRowLeft = 12;
constexpr int kModeRowRight = 16;
constexpr int kBarPadding = 12;
constexpr double kStripHeight = 8;
constexpr int kStripAlpha = 128;
constexpr int kOptionsTop = 4;
constexpr int kOptionsRight = 8;
constexpr int kOptionsBottom = 8;
constexpr int kGap = 8;
constexpr int kInfoGap = 2;
constexpr int kInfoIcon = 16;
constexpr int kDonutGap = 12;
constexpr int kLegendSwatchWidth = 20;
constexpr int kLegendSwatchHeight = 8;
constexpr double kLegendSwatchRadius = 3;
constexpr int kLegendSpacing = 4;
constexpr int kLegendRoom = 24;
constexpr int kArrowSize = 14;
constexpr char32_t kRegionalIndicatorOffset = 127397;

QString modeText(Mode mode) {
  const auto name = enumJsonName(mode);
  return AppLocalizations::messageForKey(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

void changeMode(Mode mode) {
  if (AppController* c = dashboard::controller()) SelectionOperations(*c).changeMode(mode);
}

struct ModeColors {
  QColor thumb;
  QColor text;
};

ModeColors modeColors(Mode mode) {
  const auto& s = theme().scheme();
  switch (mode) {
    case Mode::rule: return {s.secondaryContainer, s.onSecondaryContainer};
    case Mode::global: return {theme().darken3PrimaryContainer(), s.onPrimaryContainer};
    case Mode::direct: return {s.tertiaryContainer, s.onTertiaryContainer};
  }
  return {s.secondaryContainer, s.onSecondaryContainer};
}

// Runs `place` now and again after every theme change: for lengths measured in the text scale.
template <class F>
void placeInTheme(QObject* owner, F place) {
  place();
  onThemeChanged(owner, place);
}

// Keeps `box`'s layout margins at what `margins` gives in the current theme.
QWidget* insetInTheme(QWidget* box, std::function<QMargins()> margins) {
  placeInTheme(box, [box, margins = std::move(margins)] { box->layout()->setContentsMargins(margins()); });
  return box;
}

// Puts a card of `rows` rows into `owner`; its height follows the text scale.
CommonCard* placeCard(QWidget* owner, QWidget* content, CommonCard::Options options, int rows) {
  auto* card = new CommonCard(content, std::move(options));
  // The rows give the height: a content that asks for more is cut inside the card.
  card->setMinimumHeight(1);
  Column{card}.attachTo(owner);
  placeInTheme(owner, [owner, rows] { owner->setFixedHeight(qRound(theme().widgetHeight(rows))); });
  return card;
}

// The mode strip at the bottom of the segmented card.
class ModeStrip final : public QWidget {
 public:
  explicit ModeStrip(QWidget* parent = nullptr) : QWidget(parent) {
    placeInTheme(this, [this] { setFixedHeight(theme().apInt(kStripHeight)); });
  }
  void setMode(Mode mode) {
    mode_ = mode;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // It lies along the card's bottom edge: cut at the card's rounded corners.
    clipToRoundedAncestors(painter, this);
    QColor color = modeColors(mode_).thumb;
    color.setAlpha(kStripAlpha);
    painter.fillRect(rect(), color);
  }

 private:
  Mode mode_ = Mode::rule;
};

// A legend line: the swatch in the segment's colour and the word.
class LegendSwatch final : public QWidget {
 public:
  explicit LegendSwatch(std::function<QColor()> color, QWidget* parent = nullptr)
      : QWidget(parent), color_(std::move(color)) {
    setFixedSize(kLegendSwatchWidth, kLegendSwatchHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_());
    painter.drawRoundedRect(QRectF(rect()), kLegendSwatchRadius, kLegendSwatchRadius);
  }

 private:
  std::function<QColor()> color_;
};

// The chart, square at the row's height, and 8 further the legend in the width that is
// left, shown only where its longer word fits. Both follow from the row's own size alone,
// so the row is right however it was laid out (also hidden: the edit-mode grid pictures
// its cards without showing them).
class DonutLegendRow final : public QWidget {
 public:
  DonutLegendRow(QWidget* chart, QWidget* legend, QWidget* parent = nullptr)
      : QWidget(parent), chart_(chart), legend_(legend) {
    chart_->setParent(this);
    legend_->setParent(this);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    onThemeChanged(this, [this] { place(); });
  }
  QSize sizeHint() const override { return {0, legend_->sizeHint().height()}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

  // The wider word and the swatch's room.
  [[nodiscard]] static double legendWidth() {
    const auto l10n = AppLocalizations::current();
    const QFont font = theme().font(TextRole::bodySmall);
    return std::max(Theme::computeTextSize(l10n.upload(), font).width(),
                    Theme::computeTextSize(l10n.download(), font).width()) +
           kLegendRoom;
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }

 private:
  void place() {
    const int side = std::min(width(), height());
    chart_->setGeometry(0, 0, side, side);
    const QRect room(side + kGap, 0, std::max(0, width() - side - kGap), height());
    legend_->setGeometry(room);
    legend_->setVisible(room.width() >= legendWidth());
  }
  QWidget* chart_;
  QWidget* legend_;
};

QColor upColor() { return theme().darken3PrimaryContainer(); }
QColor downColor() { return theme().darken2SecondaryContainer(); }

}  // namespace

namespace dashboard {

AppController* controller() { return qobject_cast<AppController*>(globalState().appController()); }

QString countryCodeToEmoji(const QString& countryCode) {
  const QString code = countryCode.toUpper();
  if (code.size() != 2) return countryCode;
  QString flag;
  for (const QChar letter : code) {
    const char32_t point = kRegionalIndicatorOffset + letter.unicode();
    flag += QString::fromUcs4(&point, 1);
  }
  return flag;
}

QWidget* buildCard(DashboardWidget widget) {
  switch (widget) {
    case DashboardWidget::outboundModeV2: return new OutboundModeV2();
    case DashboardWidget::outboundMode: return new OutboundMode();
    case DashboardWidget::trafficUsage: return new TrafficUsage();
    case DashboardWidget::networkDetection: return new NetworkDetection();
    case DashboardWidget::tunButton: return new TUNButton();
    case DashboardWidget::systemProxyButton: return new SystemProxyButton();
    case DashboardWidget::vpnButton: return nullptr;
  }
  return nullptr;
}

}  // namespace dashboard

// ---- outbound mode ----

OutboundMode::OutboundMode(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  const Mode current = patchKarvoConfigProvider().value().mode;
  group_ = new RadioGroupBox(QVariant::fromValue(static_cast<int>(current)), [](const QVariant& value) {
    if (value.isValid()) changeMode(static_cast<Mode>(value.toInt()));
  });
  std::vector<QWidget*> rows;
  for (Mode mode : {Mode::rule, Mode::global, Mode::direct}) {
    auto* label = new ThemedLabel(modeText(mode), {.role = TextRole::bodyMedium, .weight = QFont::Medium});
    auto* row = new ListItem({.title = label, .delegate = RadioDelegate{QVariant::fromValue(static_cast<int>(mode)), {}}});
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    placeInTheme(row, [row] {
      const QMargins now = row->layout()->contentsMargins();
      row->layout()->setContentsMargins(theme().apInt(kModeRowLeft), now.top(), theme().apInt(kModeRowRight), now.bottom());
    });
    rows.push_back(row);
  }
  auto* column = new QVBoxLayout(group_);
  column->setContentsMargins(0, kModeTopInset, 0, kModeBottomInset);
  column->setSpacing(0);
  for (QWidget* row : rows) column->addWidget(row, 1);
  placeCard(this, group_, {.info = Info{l10n.outboundMode(), QStringLiteral("call_split")}}, 2);
  QPointer<RadioGroupBox> group(group_);
  cells::watch(this, patchKarvoConfigProvider(), [group](const KarvoConfig& config) {
    if (group) group->setGroupValue(QVariant::fromValue(static_cast<int>(config.mode)));
  });
}

OutboundModeV2::OutboundModeV2(QWidget* parent) : QWidget(parent) {
  mode_ = patchKarvoConfigProvider().value().mode;
  std::vector<TabSegment> segments;
  for (Mode mode : {Mode::rule, Mode::global, Mode::direct})
    segments.push_back({QVariant::fromValue(static_cast<int>(mode)), modeText(mode)});
  bar_ = new CommonTabBar(std::move(segments), QVariant::fromValue(static_cast<int>(mode_)), modeColors(mode_).thumb);
  bar_->setPadding({});
  // The segments take the card's height less the padding and the strip.
  bar_->setFillHeight(true);
  bar_->setOnChanged([](const QVariant& value) {
    if (value.isValid()) changeMode(static_cast<Mode>(value.toInt()));
  });
  strip_ = new ModeStrip();
  QWidget* content = Column{Item{Column{Margins{kBarPadding}, Item{bar_, 1}}.widget(), 1}, strip_}.widget();
  CommonCard* card = placeCard(this, content, {}, 1);
  const double r = card->radius();
  setRoundedClip(card, {r, r, r, r});
  cells::watch(this, patchKarvoConfigProvider(), [this](const KarvoConfig& config) { applyMode(config.mode); });
  onThemeChanged(this, [this] { applyMode(mode_); });
}

void OutboundModeV2::applyMode(Mode mode) {
  mode_ = mode;
  const auto colors = modeColors(mode);
  bar_->setThumbColor(colors.thumb);
  bar_->setSelectedTextColor(colors.text);
  bar_->setSelected(QVariant::fromValue(static_cast<int>(mode)));
  static_cast<ModeStrip*>(strip_)->setMode(mode);
}

// ---- quick options ----

QuickOptionCard::QuickOptionCard(const QString& label, const QString& iconName, bool value, QWidget* parent)
    : QWidget(parent), title_(label) {
  const auto l10n = AppLocalizations::current();
  // Built at the setting's value: a switch that slid there would be pictured half-way by a
  // grid that paints its cards while they are hidden.
  switch_ = new CommonSwitch(value, [this](bool on) { write(on); });
  auto* options = new TooltipText(l10n.options(), ThemeText{.role = TextRole::bodySmall, .weight = QFont::Light});
  QWidget* content = insetInTheme(Row{Item{options, 1}, switch_}.widget(), [] {
    return QMargins(theme().baseInfoEdgeInsets().left(), kOptionsTop, kOptionsRight, kOptionsBottom);
  });
  QPointer<QuickOptionCard> self(this);
  card_ = placeCard(this, Column{Stretch{}, content}.widget(),
                    {.onPressed = [self] { if (self) self->openSheet(); }, .info = Info{label, iconName}}, 1);
}

void QuickOptionCard::show(bool value) { switch_->setValue(value); }

void QuickOptionCard::openSheet() {
  std::vector<QWidget*> rows = sheetRows();
  SheetBuilder builder = [rows, title = title_](SheetType type) -> QWidget* {
    return new AdaptiveSheetScaffold(type, generateListView(rows), title);
  };
  runDetached(showSheet<bool>(this, std::move(builder)), QStringLiteral("Opening the quick options"));
}

TUNButton::TUNButton(QWidget* parent)
    : QuickOptionCard(AppLocalizations::current().tun(), QStringLiteral("stacked_line_chart"),
                      patchKarvoConfigProvider().value().tun.enable, parent) {
  cells::watch(this, patchKarvoConfigProvider(), [this](const KarvoConfig& config) { show(config.tun.enable); });
}

std::vector<QWidget*> TUNButton::sheetRows() const { return generateSection({tunItem(), tunStackItem()}); }

void TUNButton::write(bool value) const {
  patchKarvoConfigProvider().updateState([value](KarvoConfig config) {
    config.tun.enable = value;
    return config;
  });
}

SystemProxyButton::SystemProxyButton(QWidget* parent)
    : QuickOptionCard(AppLocalizations::current().systemProxy(), QStringLiteral("shuffle"),
                      networkSettingProvider().value().systemProxy, parent) {
  cells::watch(this, networkSettingProvider(), [this](const NetworkProps& props) { show(props.systemProxy); });
}

std::vector<QWidget*> SystemProxyButton::sheetRows() const {
  return generateSection({systemProxyItem(), bypassDomainItem()});
}

void SystemProxyButton::write(bool value) const {
  networkSettingProvider().updateState([value](NetworkProps props) {
    props.systemProxy = value;
    return props;
  });
}

// ---- network detection ----

NetworkDetection::NetworkDetection(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  leading_ = new QStackedWidget();
  auto* icon = new IconWidget(QStringLiteral("network_check"), metrics::kIconSize);
  icon->setColorRole(&ColorScheme::onSurfaceVariant);
  flagText_ = new EmojiText({}, ThemeText{.role = TextRole::titleMedium, .weight = QFont::Light}, 1);
  leading_->addWidget(icon);
  leading_->addWidget(flagText_);
  leading_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* title = new TooltipText(l10n.networkDetection(),
                                ThemeText{.role = TextRole::titleSmall, .color = &ColorScheme::onSurfaceVariant});
  auto* info = new IconButton(QStringLiteral("info_outline"));
  placeInTheme(info, [info] { info->setFixedSize(theme().apInt(kInfoIcon), theme().apInt(kInfoIcon)); });
  QPointer<NetworkDetection> self(this);
  connect(info, &IconButton::clicked, this, [self] {
    if (!self) return;
    auto message = showMessageDialog(self, AppLocalizations::current().detectionTip(), {}, false);
    runDetached(std::move(message), QStringLiteral("Showing the detection tip"));
  });
  bottom_ = new FadeThroughBox();
  QWidget* top = insetInTheme(Row{leading_, Space{kGap}, Item{title, 1}, Space{kInfoGap}, info}.widget(), [] {
    const QMargins base = theme().baseInfoEdgeInsets();
    return QMargins(base.left(), base.top(), base.right(), 0);
  });
  QWidget* bottom = insetInTheme(Row{Item{bottom_, 1}}.widget(), [] {
    const QMargins base = theme().baseInfoEdgeInsets();
    return QMargins(base.left(), 0, base.right(), base.bottom());
  });
  QWidget* content = Column{top, Stretch{}, bottom}.widget();
  placeCard(this, content, {}, 1);
  cells::watch(this, detectionState().detectionNotifier(), [this](const NetworkDetectionState& state) {
    if (state.ipInfo) {
      flag_ = dashboard::countryCodeToEmoji(state.ipInfo->countryCode);
      flagText_->setText(flag_);
      leading_->setCurrentIndex(1);
      bottom_->setChild(new TooltipText(state.ipInfo->ip, ThemeText{.role = TextRole::bodyLarge, .weight = QFont::Light}),
                        QStringLiteral("ip"));
    } else {
      flag_.clear();
      leading_->setCurrentIndex(0);
      if (state.isLoading) {
        bottom_->setChild(new CommonCircleLoading(), QStringLiteral("loading"));
      } else {
        auto* timeout = new ThemedLabel(QStringLiteral("timeout"), {.role = TextRole::bodyLarge});
        QPalette palette = timeout->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(metrics::kDetectionTimeout));
        timeout->setPalette(palette);
        bottom_->setChild(timeout, QStringLiteral("timeout"));
      }
    }
  });
}

QString NetworkDetection::form() const { return bottom_->key().toString(); }

// ---- traffic usage ----

TrafficUsage::TrafficUsage(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  chart_ = new DonutChart({{0, upColor()}, {0, downColor()}}, metrics::kTrafficChart);
  auto legendLine = [](std::function<QColor()> color, const QString& word) {
    return Row{Spacing{kLegendSpacing}, new LegendSwatch(std::move(color)),
               Item{new TooltipText(word, ThemeText{.role = TextRole::bodySmall}), 1}}
        .widget();
  };
  legend_ = Column{Spacing{kLegendSpacing}, Stretch{}, legendLine(upColor, l10n.upload()),
                   legendLine(downColor, l10n.download()), Stretch{}}
                .widget();
  upValue_ = new ThemedLabel({}, {.role = TextRole::bodySmall});
  upUnit_ = new ThemedLabel({}, {.role = TextRole::bodySmall, .alpha = metrics::kAlpha60});
  downValue_ = new ThemedLabel({}, {.role = TextRole::bodySmall});
  downUnit_ = new ThemedLabel({}, {.role = TextRole::bodySmall, .alpha = metrics::kAlpha60});
  auto arrow = [](const QString& name, std::function<QColor()> color) {
    auto* icon = new IconWidget(name, kArrowSize);
    icon->setColor(color());
    onThemeChanged(icon, [icon, color] { icon->setColor(color()); });
    return icon;
  };
  QWidget* content =
      Column{Item{Row{Margins{0, kDonutGap, 0, kDonutGap}, Item{new DonutLegendRow(chart_, legend_), 1}}.widget(), 1},
             Row{Spacing{kGap}, arrow(QStringLiteral("arrow_upward"), upColor), Item{upValue_, 1}, upUnit_},
             Space{kGap},
             Row{Spacing{kGap}, arrow(QStringLiteral("arrow_downward"), downColor), Item{downValue_, 1}, downUnit_}}
          .widget();
  insetInTheme(content, [] {
    const QMargins base = theme().baseInfoEdgeInsets();
    return QMargins(base.left(), 0, base.right(), base.bottom());
  });
  placeCard(this, content, {.info = Info{l10n.trafficUsage(), QStringLiteral("data_saver_off")}}, 2);
  cells::watch(this, totalTrafficProvider(), [this](const Traffic& total) {
    const auto up = NumExt::traffic(total.up);
    const auto down = NumExt::traffic(total.down);
    upValue_->setText(up.value);
    upUnit_->setText(up.unit);
    downValue_->setText(down.value);
    downUnit_->setText(down.unit);
    chart_->setData({{total.up, upColor()}, {total.down, downColor()}});
  });
  onThemeChanged(this, [this] {
    const auto total = totalTrafficProvider().value();
    chart_->setData({{total.up, upColor()}, {total.down, downColor()}});
  });
}

QString TrafficUsage::upText() const { return upValue_->text() + upUnit_->text(); }
QString TrafficUsage::downText() const { return downValue_->text() + downUnit_->text(); }
