// The tools page and the settings pages it opens, with the slider they use.

#include <QObject>
#include <functional>

#include "gallery.h"
#include "l10n/app_localizations.h"
#include "models/setting_props.h"
#include "models/theme_props.h"
#include "common/keyboard_key_ext.h"
#include "providers/settings_cells.h"
#include "views/application_setting/application_setting_view.h"
#include "views/config/added_rules_view.h"
#include "views/config/dns_items.h"
#include "views/config/general_items.h"
#include "views/config/network_items.h"
#include "views/config/port_dialog.h"
#include "views/config/scripts_view.h"
#include "views/developer/developer_view.h"
#include "views/hotkey/hot_key_view.h"
#include "views/resources/resources_view.h"
#include "views/theme/theme_view.h"
#include "views/tools/tool_pages.h"
#include "views/tools/tools_view.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/setting/common_slider.h"

namespace {

// Puts the settings back when the page goes, so that later pages see the state they expect.
class RestoreSettings final : public QObject {
 public:
  // Copies the four settings cells as they stand, so it has to be constructed before a page
  // changes them. A change function that touches another cell needs that cell added here and in
  // the destructor, or its value would leak into later pages.
  explicit RestoreSettings(QObject* parent)
      : QObject(parent),
        app_(appSettingProvider().value()),
        theme_(themeSettingProvider().value()),
        patch_(patchKarvoConfigProvider().value()),
        hotKeys_(hotKeyActionsProvider().value()) {}
  // All four cells are written back, also those the page left alone, so the change functions need
  // not say what they touched.
  ~RestoreSettings() override {
    appSettingProvider().set(app_);
    themeSettingProvider().set(theme_);
    patchKarvoConfigProvider().set(patch_);
    hotKeyActionsProvider().set(hotKeys_);
  }

 private:
  AppSettingProps app_;
  ThemeProps theme_;
  KarvoConfig patch_;
  std::vector<HotKeyAction> hotKeys_;
};

// Three steps in a fixed order: keep the old settings, change them, then build the page so that it
// reads the changed ones. Use it for any page whose setup writes to a settings cell; `change` and
// `build` are both called once, before this returns.
QWidget* withSettings(const std::function<void()>& change, const std::function<QWidget*()>& build) {
  // The snapshot must exist before the page does, so there is no page yet to own it. This plain
  // object owns it in the meantime.
  auto* keeper = new QObject();
  auto* restore = new RestoreSettings(keeper);
  (void)restore;
  change();
  QWidget* page = build();
  // From here on the page owns the keeper: destroying the page deletes the keeper, which deletes
  // the `RestoreSettings` object, whose destructor puts the settings back. Without this line the
  // changed settings would stay for later pages.
  keeper->setParent(page);
  return page;
}

QWidget* tools() { return new ToolsView(); }
// The title is looked up when the function runs, which is after `renderPage` has loaded the look's
// locale; a title stored at registration would miss it.
QWidget* application() {
  return new BaseScaffold(AppLocalizations::current().application(), {}, new ApplicationSettingView());
}
QWidget* themePage() { return new BaseScaffold(AppLocalizations::current().theme(), {}, new ThemeView()); }

// Changes the theme settings stored for the app, not the look's theme inputs, which
// `ThemeInputs::apply` sets. Fields not named here keep their current values.
void customTheme() {
  themeSettingProvider().updateState([](ThemeProps p) {
    p.primaryColor = 0xFF665390;
    // Appends to the existing colours, so a second run without a restore in between would add the
    // colour twice. The "tools-theme-marked" page marks this very value, so both must change
    // together.
    p.primaryColors.push_back(0xFF2E7D32);
    p.schemeVariant = SchemeVariant::vibrant;
    p.themeMode = ThemeMode::dark;
    p.textScale = TextScale{.enable = true, .scale = 1.15};
    p.pureBlack = true;
    return p;
  });
}

// In the `prepare` lambdas below, the parameter `page` hides this function; it can be called from
// the `build` lambdas.
QWidget* page(const QString& title, QWidget* body) { return new BaseScaffold(title, {}, body); }

void someHotKeys() {
  // The result of `usageOf` is dereferenced unchecked, so the keys used here must be ones it has a
  // usage for.
  const auto usage = [](Qt::Key key) { return static_cast<std::int64_t>(*KeyboardKeyExt::usageOf(key)); };
  // Replaces the whole list, so the actions other than these two have no hot key in the picture.
  hotKeyActionsProvider().set({
      HotKeyAction{.action = HotAction::start, .key = usage(Qt::Key_S), .modifiers = {KeyboardModifier::control, KeyboardModifier::alt}},
      HotKeyAction{.action = HotAction::mode, .key = usage(Qt::Key_F5), .modifiers = {KeyboardModifier::shift}},
  });
}

// One change serves both the config and the network page, each of which reads its part of the same
// configuration. It has to run through `withSettings`, which keeps the configuration for the
// restore.
void openControl() {
  patchKarvoConfigProvider().updateState([](KarvoConfig c) {
    c.externalController = ExternalControllerStatus::open;
    c.secret = QStringLiteral("9f5ba20053f3e4cffb35eb4710a66388");
    c.globalUa = QStringLiteral("karvo-verge/v2.4.2");
    c.tun.enable = true;
    return c;
  });
}

// Shows a slider inside its range and at both ends: 1.0 between 0.8 and 1.4 lies a third of the
// way along, the other two sit at 0 and at 1. The stretch takes the spare height, so the sliders
// stay together at the top.
QWidget* sliders() {
  auto* page = new QWidget();
  Column{Margins{16}, Spacing{8}, new CommonSlider(0.8, 1.4, 1.0, {}), new CommonSlider(0, 1, 0, {}),
         new CommonSlider(0, 1, 1, {}), Stretch{}}
      .attachTo(page);
  return page;
}

// The narrowest window the client allows.
constexpr QSize kNarrowest{380, 300};

// A settings page opened from the tools page in the narrowest window, its top
// only: the title beside the back arrow, whole or ended with "…".
GalleryPage narrow(const QString& name, QWidget* (*build)()) {
  // The tools page is the root and the page itself is pushed over it, which is what gives it a
  // back arrow. Without a transition there is no slide to wait for, so no settling time is set.
  // The lambda captures the function pointer by value, because it runs long after this call has
  // returned. The name "dns" becomes "narrow-dns".
  return {.name = QStringLiteral("narrow-") + name,
          .size = kNarrowest,
          .build = tools,
          .prepare = [build](Navigator& navigator, QWidget*) { navigator.pushRoute(build(), PageTransition::none); }};
}

// Named functions, because `narrow` takes a plain function pointer and a constructor cannot be
// passed as one.
QWidget* addedRules() { return new AddedRulesView(); }
QWidget* scripts() { return new ScriptsView(); }
QWidget* resources() { return new ResourcesView(); }

// "narrow-tools" is written out instead of going through `narrow`, as the tools page is the root
// here and nothing is pushed over it.
const GalleryRegistration kNarrowPages{{
    {.name = QStringLiteral("narrow-tools"), .size = kNarrowest, .build = tools},
    narrow(QStringLiteral("theme"), tool_pages::theme),
    narrow(QStringLiteral("hotkeys"), tool_pages::hotKeys),
    narrow(QStringLiteral("config"), tool_pages::basicConfig),
    narrow(QStringLiteral("network"), tool_pages::network),
    narrow(QStringLiteral("dns"), tool_pages::dns),
    narrow(QStringLiteral("added-rules"), addedRules),
    narrow(QStringLiteral("scripts"), scripts),
    narrow(QStringLiteral("application"), tool_pages::application),
    narrow(QStringLiteral("developer"), developerPage),
    narrow(QStringLiteral("resources"), resources),
}};

const GalleryRegistration kPages{{
    {.name = QStringLiteral("tools"), .size = {420, 760}, .build = tools},
    // The tools page waited under the theme page while the look changed (a
    // switched look: the text scale too), and shows again.
    {.name = QStringLiteral("tools-back-from-theme"),
     .size = {420, 760},
     .build = tools,
     .prepare = [](Navigator& navigator, QWidget*) { navigator.pushRoute(themePage(), PageTransition::none); },
     .reveal = [](Navigator& navigator) { navigator.pop(); }},
    {.name = QStringLiteral("tools-developer"),
     .size = {860, 760},
     .build = [] {
       // Developer mode is switched on before `tools` builds the page, so the page has the flag
       // from its first layout.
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
           // The colour is in the list because `customTheme` added it, and it differs from the
           // primary colour 0xFF665390, so the marked and the selected item are two different
           // ones.
           if (auto* item = page->findChild<PrimaryColorItem*>()) item->mark(0xFF2E7D32);
         }},
    {.name = QStringLiteral("tools-theme-palette"),
     .size = {420, 760},
     .build = themePage,
     .prepare = [](Navigator&, QWidget* page) {
       // The dialog's task is left unawaited, since the picture is taken while the dialog is open.
       [[maybe_unused]] auto task = showCommonDialog<std::int64_t>(page, makePaletteDialog());
     }},
    {.name = QStringLiteral("tools-hotkeys"),
     .size = {420, 520},
     .build = [] {
       // The page is built inside its own lambda, not passed ready-made, so that `HotKeyView` is
       // constructed after the hot keys are in place.
       return withSettings(someHotKeys, [] { return page(AppLocalizations::current().hotkeyManagement(), new HotKeyView()); });
     }},
    {.name = QStringLiteral("tools-hotkey-recorder"),
     .size = {420, 520},
     .build = [] { return page(AppLocalizations::current().hotkeyManagement(), new HotKeyView()); },
     .prepare =
         [](Navigator&, QWidget* page) {
           const auto usage = [](Qt::Key key) { return static_cast<std::int64_t>(*KeyboardKeyExt::usageOf(key)); };
           // The recorder gets its combination, Control, Shift and K, as an argument. Nothing is
           // written to the hot key list, so this page needs no `withSettings`.
           [[maybe_unused]] auto task = recordHotKey(
               page, HotKeyAction{.action = HotAction::view, .key = usage(Qt::Key_K),
                                  .modifiers = {KeyboardModifier::control, KeyboardModifier::shift}});
         }},
    {.name = QStringLiteral("tools-config"),
     .size = {420, 1400},
     .build = [] { return withSettings(openControl, [] { return page(AppLocalizations::current().basicConfig(), new ConfigView()); }); }},
    {.name = QStringLiteral("tools-port-dialog"),
     .size = {420, 760},
     .build = [] { return page(AppLocalizations::current().basicConfig(), new ConfigView()); },
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* ports = new PortDialog();
           // Called before the dialog is shown, so the picture catches the state it leads to
           // without a click.
           ports->handleMore();
           [[maybe_unused]] auto task = showCommonDialog<bool>(page, ports->dialog());
         }},
    {.name = QStringLiteral("tools-network"),
     .size = {420, 520},
     .build = [] { return withSettings(openControl, [] { return page(AppLocalizations::current().network(), new NetworkListView()); }); }},
    {.name = QStringLiteral("tools-dns"), .size = {420, 1500}, .build = dnsPage},
    {.name = QStringLiteral("tools-resources"), .size = {420, 760}, .build = [] { return new ResourcesView(); }},
    {.name = QStringLiteral("tools-geo-url"),
     .size = {420, 600},
     .build = [] { return new ResourcesView(); },
     .prepare =
         [](Navigator&, QWidget* page) {
           // The name and both addresses are passed in directly, so the dialog's content does not
           // depend on the stored settings.
           [[maybe_unused]] auto task = showGeoUrlDialog(page, QStringLiteral("GEOIP"), QStringLiteral("https://example.test/geoip.dat"),
                                                         QStringLiteral("https://example.test/default/geoip.dat"));
         }},
    {.name = QStringLiteral("parts-slider"), .size = {360, 200}, .build = sliders},
}};

}  // namespace
