// The tools page and the settings pages it opens, with the slider they use.

#include <QObject>
#include <functional>

#include "gallery.h"
#include "l10n/app_localizations.h"
#include "models/setting_props.h"
#include "models/theme_props.h"
#include "providers/settings_cells.h"
#include "views/application_setting/application_setting_view.h"
#include "views/theme/theme_view.h"
#include "views/tools/tools_view.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/setting/common_slider.h"

namespace {

// Puts the settings back when the page goes, so that later pages see the state they expect.
class RestoreSettings final : public QObject {
 public:
  explicit RestoreSettings(QObject* parent)
      : QObject(parent), app_(appSettingProvider().value()), theme_(themeSettingProvider().value()) {}
  ~RestoreSettings() override {
    appSettingProvider().set(app_);
    themeSettingProvider().set(theme_);
  }

 private:
  AppSettingProps app_;
  ThemeProps theme_;
};

QWidget* withSettings(const std::function<void()>& change, QWidget* (*build)()) {
  auto* keeper = new QObject();
  auto* restore = new RestoreSettings(keeper);
  (void)restore;
  change();
  QWidget* page = build();
  keeper->setParent(page);
  return page;
}

QWidget* tools() { return new ToolsView(); }
QWidget* application() {
  return new BaseScaffold(AppLocalizations::current().application(), {}, new ApplicationSettingView());
}
QWidget* themePage() { return new BaseScaffold(AppLocalizations::current().theme(), {}, new ThemeView()); }

void customTheme() {
  themeSettingProvider().updateState([](ThemeProps p) {
    p.primaryColor = 0xFF665390;
    p.primaryColors.push_back(0xFF2E7D32);
    p.schemeVariant = SchemeVariant::vibrant;
    p.themeMode = ThemeMode::dark;
    p.textScale = TextScale{.enable = true, .scale = 1.15};
    p.pureBlack = true;
    return p;
  });
}

QWidget* sliders() {
  auto* page = new QWidget();
  Column{Margins{16}, Spacing{8}, new CommonSlider(0.8, 1.4, 1.0, {}), new CommonSlider(0, 1, 0, {}),
         new CommonSlider(0, 1, 1, {}), Stretch{}}
      .attachTo(page);
  return page;
}

const GalleryRegistration kPages{{
    {.name = QStringLiteral("tools"), .size = {420, 760}, .build = tools},
    {.name = QStringLiteral("tools-developer"),
     .size = {860, 760},
     .build = [] {
       return withSettings(
           [] {
             appSettingProvider().updateState([](AppSettingProps p) {
               p.developerMode = true;
               return p;
             });
           },
           tools);
     }},
    {.name = QStringLiteral("tools-application"), .size = {420, 860}, .build = application},
    {.name = QStringLiteral("tools-theme"), .size = {420, 900}, .build = themePage},
    {.name = QStringLiteral("tools-theme-custom"),
     .size = {700, 900},
     .build = [] { return withSettings(customTheme, themePage); }},
    {.name = QStringLiteral("tools-theme-marked"),
     .size = {420, 900},
     .build = [] { return withSettings(customTheme, themePage); },
     .prepare =
         [](Navigator&, QWidget* page) {
           if (auto* item = page->findChild<PrimaryColorItem*>()) item->mark(0xFF2E7D32);
         }},
    {.name = QStringLiteral("tools-theme-palette"),
     .size = {420, 760},
     .build = themePage,
     .prepare = [](Navigator&, QWidget* page) {
       [[maybe_unused]] auto task = showCommonDialog<std::int64_t>(page, makePaletteDialog());
     }},
    {.name = QStringLiteral("parts-slider"), .size = {360, 200}, .build = sliders},
}};

}  // namespace
