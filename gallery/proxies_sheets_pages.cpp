// The proxies page's providers sheet and layout-settings sheet, with providers
// shaped as the stand-in kernel reports them.

#include <QObject>
#include <QScrollBar>
#include <functional>
#include <vector>

#include "gallery.h"
#include "l10n/app_localizations.h"
#include "manager/shell_dialogs.h"
#include "models/setting_props.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "views/proxies/providers_view.h"
#include "views/proxies/proxies_setting.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/sheet/sheets.h"

namespace {

// One minute is 60,000,000 microseconds. The 64-bit type matters once it is multiplied: 40 days
// are 57,600 minutes, or 3,456,000,000,000 microseconds, far past 32 bits.
constexpr std::int64_t kMinuteMicros = 60LL * 1000 * 1000;
// 64 bits wide because the multiples need it: 100 GiB is 107,374,182,400 bytes.
constexpr std::int64_t kGiB = 1LL << 30;

// `minutesAgo` is the age of the last update: 180 gives three hours before now, 0 gives now, and a
// negative number means no update time at all.
ExternalProvider provider(QString name, QString type, QString vehicle, int count,
                          std::int64_t minutesAgo) {
  ExternalProvider p;
  p.name = std::move(name);
  p.type = std::move(type);
  p.vehicleType = std::move(vehicle);
  p.count = count;
  // Reads `p.name`, not `name`: the parameter was moved from above and its content can no longer
  // be relied on.
  p.path =
      QStringLiteral("/home/user/.local/share/norvale/profiles/providers/p1/proxies/") + p.name;
  // For a negative age `updateAt` keeps its default, as for the "local" provider, which passes -1.
  if (minutesAgo >= 0) p.updateAt = DateTime::now().addMicroseconds(-minutesAgo * kMinuteMicros);
  return p;
}

// `oneUpdating` affects the backup provider alone; the other four look the same in both provider
// pages. Ages count back from the current time, so they stay the same however late the gallery
// runs.
void fillProviders(bool oneUpdating) {
  ExternalProvider main = provider(QStringLiteral("Main subscription"), QStringLiteral("Proxy"),
                                   QStringLiteral("HTTP"), 48, 180);
  // Upload and download together make 24 of 100 GiB. The expiry is in seconds, hence the division
  // of the milliseconds by 1000, and 86400 * 40 puts it 40 days ahead.
  main.subscriptionInfo =
      SubscriptionInfo{.upload = 3 * kGiB,
                       .download = 21 * kGiB,
                       .total = 100 * kGiB,
                       .expire = DateTime::now().millisecondsSinceEpoch() / 1000 + 86400 * 40};
  // Has no nodes and an age of zero. The failure text in the "failed" page names this provider, so
  // the two names belong together.
  ExternalProvider backup = provider(QStringLiteral("Backup nodes"), QStringLiteral("Proxy"),
                                     QStringLiteral("HTTP"), 0, 0);
  backup.isUpdating = oneUpdating;
  // Replaces the whole list, which is why the callers go through `pageWith`, where `RestoreState`
  // has kept the earlier one.
  providersProvider().set({
      main,
      backup,
      provider(QStringLiteral("local"), QStringLiteral("Proxy"), QStringLiteral("File"), 3, -1),
      provider(QStringLiteral("ads"), QStringLiteral("Rule"), QStringLiteral("HTTP"), 1250,
               60 * 24 * 2),
      provider(QStringLiteral("direct-cn"), QStringLiteral("Rule"), QStringLiteral("File"), 0,
               60 * 24 * 40),
  });
}

// Puts the providers and the proxies style back when the page goes, so that
// pages rendered later see the state they expect.
class RestoreState final : public QObject {
 public:
  // The current values are copied while the object is constructed, so it has to exist before
  // anything is changed; created later, it would keep the demo state and put that back.
  explicit RestoreState(QObject* parent)
      : QObject(parent),
        providers_(providersProvider().value()),
        style_(proxiesStyleSettingProvider().value()) {}
  // Runs when the parent page is destroyed, since Qt deletes child objects with their parent. Both
  // cells are written back, whichever of them the page changed. A page that changes a further cell
  // needs it added here and to the constructor.
  ~RestoreState() override {
    providersProvider().set(providers_);
    proxiesStyleSettingProvider().set(style_);
  }

 private:
  std::vector<ExternalProvider> providers_;
  ProxiesStyle style_;
};

// An empty page with just a title, for the sheets to open over.
QWidget* backdrop() {
  const auto l10n = AppLocalizations::current();
  return new CommonScaffold({.title = l10n.proxies(), .body = new QWidget()});
}

// The page, with the state as it was before `change`.
QWidget* pageWith(const std::function<void()>& change) {
  QWidget* page = backdrop();
  // Not a leak: the page owns the object. It must stay ahead of `change()`, or the snapshot would
  // already contain the change.
  new RestoreState(page);
  change();
  return page;
}

// Called from `prepare`, when `renderPage` has already shown the page, so the sheet opens over a
// live window. The builder receives the sheet type and hands it to the view.
void openProviders(QWidget* page) {
  SheetBuilder builder = [](SheetType type) { return new ProvidersView(type); };
  // The returned task is not awaited: the sheet stays open for the picture, so there is no result
  // to wait for.
  [[maybe_unused]] auto task = showExtend<bool>(page, std::move(builder));
}

// `ProxiesSetting` does not take the sheet type, unlike `ProvidersView`, so the scaffold around it
// receives the type and supplies the title.
void openSettings(QWidget* page) {
  SheetBuilder builder = [](SheetType type) {
    return new AdaptiveSheetScaffold(type, new ProxiesSetting(),
                                     AppLocalizations::current().settings());
  };
  const SheetProps props{.isScrollControlled = true};
  [[maybe_unused]] auto task = showSheet<bool>(page, std::move(builder), props);
}

// Starts from a default style, not the current one, and fixes sorting and card type, so the
// settings pictures differ by layout type and window size and not by what an earlier page left.
void setStyle(ProxiesType type) {
  ProxiesStyle style;
  style.type = type;
  style.sortType = ProxiesSortType::delay;
  style.cardType = ProxyCardType::shrink;
  proxiesStyleSettingProvider().set(style);
}

const GalleryRegistration kPages{{
    {.name = QStringLiteral("proxies-providers-updating"),
     .size = {860, 600},
     .build = [] { return pageWith([] { fillProviders(true); }); },
     .prepare = [](Navigator&, QWidget* page) { openProviders(page); }},
    {.name = QStringLiteral("proxies-providers-failed"),
     .size = {420, 720},
     .build = [] { return pageWith([] { fillProviders(false); }); },
     .prepare =
         [](Navigator&, QWidget* page) {
           // The sheet is opened first, so the failure dialog comes up over it.
           openProviders(page);
           // The report the sheet's update gives, through the window's dialogs.
           const QStringList failures{QStringLiteral(
               "Backup nodes: update provider Backup nodes: cannot download "
               "http://backup.example/sub \n")};
           // The dialogs are held by a shared pointer, so they can outlive this lambda, which
           // returns while the report is still on screen.
           [[maybe_unused]] auto task = reportProviderFailures(std::make_shared<ShellDialogs>(page), failures);
         }},
    {.name = QStringLiteral("proxies-settings-tab"),
     .size = {860, 640},
     .build = [] { return pageWith([] { setStyle(ProxiesType::tab); }); },
     .prepare = [](Navigator&, QWidget* page) { openSettings(page); }},
    {.name = QStringLiteral("proxies-settings-list"),
     .size = {420, 760},
     .build = [] { return pageWith([] { setStyle(ProxiesType::list); }); },
     .prepare = [](Navigator&, QWidget* page) { openSettings(page); }},
    // The narrowest window: the choices wrap where a line has no room for them all.
    {.name = QStringLiteral("proxies-settings-narrow"),
     .size = {380, 900},
     .build = [] { return pageWith([] { setStyle(ProxiesType::list); }); },
     .prepare = [](Navigator&, QWidget* page) { openSettings(page); }},
    // A window too short for the sheet: it takes the whole height and its body
    // scrolls (caught mid-scroll, with the bar showing).
    {.name = QStringLiteral("proxies-settings-scrolling"),
     .size = {420, 480},
     .build = [] { return pageWith([] { setStyle(ProxiesType::list); }); },
     .prepare =
         [](Navigator& navigator, QWidget* page) {
           openSettings(page);
           // Gives the opening sheet 400 ms of frame time before the scroll range is read; without
           // a finished layout the maximum could still be 0 and nothing would scroll.
           frameClock().pump(400);
           // The body's own box (the sheet's box around the whole has nothing to scroll).
           for (auto* view : navigator.topRoute()->frame()->findChildren<CommonScrollView*>()) {
             // A view whose content fits has a maximum of 0 and is skipped. Otherwise the bar goes
             // to the middle: a maximum of 300 gives 150. The views are looked up in the top
             // route, which is now the sheet and no longer the page.
             if (view->verticalScrollBar()->maximum() > 0)
               view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
           }
         },
     .settleMs = 200},
}};

}  // namespace
