/*
 * Builds the traffic page: an explanation of the formula, a chart and a lazily built list of
 * records, with other views for loading, no records and failure. The page starts its model's load
 * when first shown, and again from the toolbar refresh, a pull on the list or the failure view.
 * `sync` is handed to `follow` and turns the model's state into one visible view, refreshing the
 * chart and the list too. List rows are made on demand by `recordRow`, which wraps a
 * `TrafficRecordLine` that measures and places its own labels without a layout.
 */
#include "account_views/traffic/traffic_view.h"

#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <vector>

#include "account_views/account_page.h"
#include "account_views/account_text.h"
#include "account_views/traffic/traffic_chart.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/load_failure.h"
#include "common/detached.h"
#include "widgets/dialog/pull_to_refresh.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/list/lazy_widget_list.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

using namespace account_page;

QWidget* swatch(AppColorRole color) {
  auto* box = new QWidget;
  box->setFixedSize(metrics::kAccountTrafficSwatch, metrics::kAccountTrafficSwatch);
  box->setAutoFillBackground(true);
  // The colour is looked up again inside the callback through the member pointer `color`, so a
  // swatch can follow a theme switch. A colour read once here would stay that of the old theme.
  onThemeChanged(box, [box, color] {
    QPalette p = box->palette();
    p.setColor(QPalette::Window, appColors().*color);
    box->setPalette(p);
  });
  return box;
}

// An arrow beside a row's small text, growing with it.
IconWidget* arrow(const QString& name, AppColorRole color) {
  auto* widget = icon(name, metrics::kAccountTrafficSmallIcon, color);
  widget->setBesideText(TextRole::bodySmall);
  return widget;
}

// One record: the date, the upload and the download each after its arrow,
// and the total at the right. Where one line cannot hold them whole (a narrow
// window, a large text), the upload and download stand on a second line under
// the date. Whether the row takes two lines is decided from the widest amount
// any record can show, so that every row is as high as the others.
class TrafficRecordLine final : public QWidget {
 public:
  explicit TrafficRecordLine(const TrafficRecord& record) {
    date_ = text(TrafficRules::formatDate(record.recordAt), TextRole::bodyMedium, &AppColors::text);
    upArrow_ = arrow(QStringLiteral("arrow_upward"), &AppColors::upload);
    up_ = text(account_text::formatBytes(record.upload), TextRole::bodySmall, &AppColors::muted);
    downArrow_ = arrow(QStringLiteral("arrow_downward"), &AppColors::text);
    down_ = text(account_text::formatBytes(record.download), TextRole::bodySmall, &AppColors::muted);
    total_ = text(account_text::formatBytes(record.total()), TextRole::bodyMedium, &AppColors::text, true);
    // No layout holds these parts. Parenting gives the row ownership of them, while their geometry
    // comes from `place` alone, so a new part must be added both to `parts()` and to the measuring
    // and placing code.
    for (QWidget* part : parts()) part->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    onThemeChanged(this, [this] {
      // New fonts change the size hints, so the parent layout has to ask again. The parts are also
      // placed directly, because no resize event comes when the row's own size stays the same.
      updateGeometry();
      place();
    });
  }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // Must agree with `place`, which uses the same test and the same sums. With a date and total 20
  // high and amounts 16 high, one line needs 20 and the stacked form needs 20 + `kLineGap` + 16.
  [[nodiscard]] int heightForWidth(int width) const override {
    const int first = std::max({date_->sizeHint().height(), total_->sizeHint().height(), amountsHeight()});
    return stackedAt(width)
               ? std::max(date_->sizeHint().height(), total_->sizeHint().height()) + kLineGap + amountsHeight()
               : first;
  }
  [[nodiscard]] QSize sizeHint() const override { return {oneLineWidth(), heightForWidth(oneLineWidth())}; }
  // A minimum width of 0 lets a layout squeeze the row below its one-line width, which is what
  // brings on the stacked form. The height given with it is therefore the two-line one.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightForWidth(0)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  static constexpr int kLineGap = kGap / 2;
  static constexpr int kAfterDate = 2 * kGap;
  static constexpr int kArrowGap = kGap / 2;
  static constexpr int kBetween = kGap + kGap / 2;

  // The order matters beyond this class: it becomes the order of the child widgets, and
  // `TrafficView::rows` reads the labels back in it as date, upload, download, total.
  [[nodiscard]] std::vector<QWidget*> parts() const { return {date_, upArrow_, up_, downArrow_, down_, total_}; }
  // The widest amount a record shows, in a label's font.
  static int widestAmount(const QLabel* label) {
    int widest = 0;
    for (const char* unit : {"B", "KB", "MB", "GB", "TB"})
      widest =
          std::max(widest, label->fontMetrics().horizontalAdvance(QStringLiteral("1023.99 ") + QLatin1String(unit)));
    return widest;
  }
  // The down arrow needs no entry of its own, as `arrow` makes both arrows with the same size and
  // text role.
  [[nodiscard]] int amountsHeight() const {
    return std::max({upArrow_->sizeHint().height(), up_->sizeHint().height(), down_->sizeHint().height()});
  }
  // The upload and the download with their arrows, each amount at its widest.
  [[nodiscard]] int amountsWidth() const {
    return upArrow_->sizeHint().width() + kArrowGap + widestAmount(up_) + kBetween + downArrow_->sizeHint().width() +
           kArrowGap + widestAmount(down_);
  }
  [[nodiscard]] int oneLineWidth() const {
    return date_->sizeHint().width() + kAfterDate + amountsWidth() + kGap + widestAmount(total_);
  }
  // At exactly the one-line width the row still takes one line; one pixel less stacks it.
  [[nodiscard]] bool stackedAt(int width) const { return width < oneLineWidth(); }

  // Lays the amounts out from `left`, centred on the line from `top` that is `height` high.
  void placeAmounts(int left, int top, int height) {
    int x = left;
    for (QWidget* part : {static_cast<QWidget*>(upArrow_), static_cast<QWidget*>(up_),
                          static_cast<QWidget*>(downArrow_), static_cast<QWidget*>(down_)}) {
      const QSize hint = part->sizeHint();
      // Each part is centred by its own hint: a label 16 high on a line of 20 from `top` 0 starts
      // at y = 2.
      part->setGeometry(x, top + (height - hint.height()) / 2, hint.width(), hint.height());
      // An arrow is followed by the small gap to its amount, an amount by the wider gap to the
      // next pair. Parts advance by their real width, not the widest one, so the download's
      // position can differ from row to row while still fitting the reserved space.
      x += hint.width() + (part == upArrow_ || part == downArrow_ ? kArrowGap : kBetween);
    }
  }
  // Stacked, the date and the total share a first line as high as the taller of them, and the
  // amounts start `kLineGap` below it. Otherwise everything is centred on the full height of the
  // row. In both forms the total is set against the right edge.
  void place() {
    const int w = width();
    const QSize date = date_->sizeHint();
    const QSize total = total_->sizeHint();
    if (stackedAt(w)) {
      const int line = std::max(date.height(), total.height());
      date_->setGeometry(0, (line - date.height()) / 2, date.width(), date.height());
      total_->setGeometry(w - total.width(), (line - total.height()) / 2, total.width(), total.height());
      placeAmounts(0, line + kLineGap, amountsHeight());
      return;
    }
    const int line = height();
    date_->setGeometry(0, (line - date.height()) / 2, date.width(), date.height());
    placeAmounts(date.width() + kAfterDate, 0, line);
    total_->setGeometry(w - total.width(), (line - total.height()) / 2, total.width(), total.height());
  }

  ThemedLabel* date_;
  IconWidget* upArrow_;
  ThemedLabel* up_;
  IconWidget* downArrow_;
  ThemedLabel* down_;
  ThemedLabel* total_;
};

}  // namespace

TrafficView::TrafficView(QWidget* parent) : TrafficView(nullptr, parent) {}

TrafficView::TrafficView(std::function<QCoro::Task<ApiResponse>()> getTrafficLog, QWidget* parent)
    : AccountModelPage(Place::underBar, parent) {
  // The model comes first: the connection to `reloadFailed` further down needs `model_` to be set
  // already.
  setModel(new TrafficModel(std::move(getTrafficLog), this));
  setObjectName(QStringLiteral("trafficView"));
  // The order of the `addState` calls fixes the numbers `sync` passes to `showState`: 0 spinner, 1
  // no records, 2 list, 3 failure. Inserting or moving a state means changing those numbers too.
  addState(centredSpinner());
  addState(emptyState(QStringLiteral("data_usage"), QStringLiteral("暂无流量记录")));
  auto* formula = new AccelCard;
  auto* formulaText =
      text(QStringLiteral("计算公式: (实际上行 + 实际下行) × 倍率 = 扣除流量"), TextRole::bodySmall, &AppColors::text);
  formulaText->setWordWrap(true);
  auto* info = icon(QStringLiteral("info_outline"), metrics::kAccountTrafficSmallIcon + 2,
                    &AppColors::muted);
  info->setBesideText(TextRole::bodySmall);
  Row{Margins{kGap}, Spacing{kGap / 2 + 2}, Item{info, 0, Qt::AlignTop}, Item{formulaText, 1}}
      .attachTo(formula);
  auto* legend = Row{Stretch{}, Item{swatch(&AppColors::upload), 0, Qt::AlignVCenter}, Space{6},
                     text(QStringLiteral("上行"), TextRole::bodySmall, &AppColors::muted), Space{kInset},
                     Item{swatch(&AppColors::text), 0, Qt::AlignVCenter}, Space{6},
                     text(QStringLiteral("下行"), TextRole::bodySmall, &AppColors::muted), Stretch{}}
                     .widget();
  chart_ = new TrafficChart;
  auto* chartCard = new AccelCard;
  Column{Margins{kGap}, chart_}.attachTo(chartCard);
  // Above the records, scrolling with them.
  auto* header = new QWidget;
  Column{Margins(0, 0, 0, kGap), Spacing{kGap}, formula, legend, chartCard, Space{kGap / 2},
         text(QStringLiteral("详细记录"), TextRole::titleSmall, &AppColors::text, true)}
      .attachTo(header);
  // One card of records, each row a part of it built while in sight, newest first.
  list_ = new LazyWidgetList({.count = [this] { return static_cast<int>(model_->records().size()); },
                              .build = [this](int index) { return recordRow(index); },
                              .kind = [this](int index) { return slotOf(index); }},
                             {.margins = QMargins(kInset, kInset, kInset, kInset),
                              .maxWidth = metrics::kAccountPageMaxWidth,
                              .ringRadius = account_metrics::kCardRadius,
                              .ringColor = [] { return appColors().ink; }});
  list_->setObjectName(QStringLiteral("trafficList"));
  list_->setHeader(header);
  // The refresh callback belongs to the list's pull handling, so it checks that the page still
  // exists before reaching for the model.
  QPointer<TrafficView> self(this);
  PullToRefresh::attach(list_, [self]() -> QCoro::Task<> {
    if (self) co_await self->model_->load();
  });
  addState(list_);
  failure_ = new LoadFailure(LoadFailure::Place::page,
                             [this] { runDetached(model_->load(), QStringLiteral("[TrafficView] load")); });
  addState(failure_);
  connect(model_, &TrafficModel::reloadFailed, this,
          [notify = account_layout::snackbars(this)](const QString& notice) { notify(notice, SnackbarTone::failure); });
  placeUnderScaffold(QStringLiteral("流量明细"),
                     {refreshAction([this] { runDetached(model_->load(), QStringLiteral("[TrafficView] load")); })});
  // Comes last because `sync` uses `failure_`, `chart_` and `list_` without checking them for
  // null.
  follow(&TrafficView::sync);
}

void TrafficView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  // Set before the load starts, so hiding and showing the page again, even during that load, does
  // not start another from here.
  started_ = true;
  runDetached(model_->load(), QStringLiteral("[TrafficView] load"));
}

void TrafficView::sync() {
  const auto& records = model_->records();
  failure_->setReason(model_->error().value_or(QString()));
  // Loading wins over an error, and an error over an empty list. A failure without records thus
  // shows state 3 with its reason, not the "no records" view.
  showState(model_->loading() ? 0 : model_->error() ? 3 : records.empty() ? 1 : 2);
  chart_->setData(TrafficChartData::from(records));
  list_->reset();
}

// The two flags combine. Three records give 1, 0 and 2 for indexes 0 to 2; a single record is
// first and last at once and gives 3.
int TrafficView::slotOf(int index) const {
  const int last = static_cast<int>(model_->records().size()) - 1;
  return (index == 0 ? kFirst : 0) | (index == last ? kLast : 0);
}

QWidget* TrafficView::recordRow(int index) {
  const auto& records = model_->records();
  // Row 0 shows the last record the model holds: with five records, index 0 reads element 4 and
  // index 4 reads element 0. The index must stay below the record count, since the unsigned
  // subtraction would wrap around otherwise.
  const auto& record = records[records.size() - 1 - static_cast<size_t>(index)];
  const int slot = slotOf(index);
  // The card's own padding above its first row and below its last.
  const int top = kGap + ((slot & kFirst) ? kGap / 2 : 0);
  const int bottom = kGap + ((slot & kLast) ? kGap / 2 : 0);
  auto* row = new AccelCard;
  // Each row is a card of its own. It is joined to its neighbour above unless it is the first, and
  // to the one below unless it is the last, so the rows read as one card.
  row->setJoined(!(slot & kFirst), !(slot & kLast));
  Column{Margins(kInset, top, kInset, bottom), new TrafficRecordLine(record)}.attachTo(row);
  row->setObjectName(QStringLiteral("trafficRow"));
  return row;
}

std::vector<QStringList> TrafficView::rows() const {
  std::vector<QStringList> rows;
  for (QWidget* row : list_->rowWidgets()) {
    QStringList texts;
    for (auto* label : row->findChildren<ThemedLabel*>()) texts << label->text();
    rows.push_back(texts);
  }
  return rows;
}
