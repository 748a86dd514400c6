// The profile screens: the profiles page with its card menu, sorting sheet,
// add and edit sheets; the override page with its global rules; the added
// rules page with the rule dialog; the scripts page and the text editor.

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <functional>
#include <vector>

#include "features/overwrite/overwrite_view.h"
#include "features/overwrite/rule_widgets.h"
#include "gallery.h"
#include "l10n/app_localizations.h"
#include "pages/editor/editor_page.h"
#include "pages/editor/find_controller.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "views/config/added_rules_view.h"
#include "views/config/scripts_view.h"
#include "views/profiles/add_profile_view.h"
#include "views/profiles/edit_profile_view.h"
#include "views/profiles/profiles_view.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/popup/common_popup.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/sheet/sheets.h"

namespace {

// The LL suffix keeps the arithmetic in 64 bits: 100 * kGiB is 107,374,182,400, far beyond a
// 32-bit integer.
constexpr std::int64_t kGiB = 1LL << 30;
constexpr std::int64_t kHourMicros = 3600LL * 1000 * 1000;

// Puts the profiles, rules and scripts back when the page goes.
class RestoreState final : public QObject {
 public:
  // Copies the four values at construction, so it must be created before seed() replaces them.
  // Created later, it would save the demo data and put that back.
  explicit RestoreState(QObject* parent)
      : QObject(parent),
        profiles_(profilesProvider().value()),
        current_(currentProfileIdProvider().value()),
        rules_(rulesProvider().value()),
        scripts_(scriptsProvider().value()) {}
  // Runs when the owning page deletes its children. The page's own derived destructor has finished
  // by then, but views that still listen elsewhere see the four values change one after another.
  ~RestoreState() override {
    profilesProvider().set(profiles_);
    currentProfileIdProvider().set(current_);
    rulesProvider().set(rules_);
    scriptsProvider().set(scripts_);
  }

 private:
  std::vector<Profile> profiles_;
  // Empty means that no profile was selected, and that state is put back as well.
  std::optional<QString> current_;
  std::vector<Rule> rules_;
  std::vector<Script> scripts_;
};

// The caller chooses the id, so that other demo data can refer to a rule: p1 disables g3, and the
// selection page toggles g2.
Rule rule(const QString& id, const QString& line) { return Rule{.id = id, .value = line}; }

// Overwrites all four pieces of shared state without saving them; with() takes the copy first.
// Rules and scripts are filled in before the early return, so the page without profiles still has
// them.
void seed(bool withProfiles = true) {
  rulesProvider().set({rule(QStringLiteral("g1"), QStringLiteral("DOMAIN-SUFFIX,ads.example.com,REJECT")),
                       rule(QStringLiteral("g2"), QStringLiteral("GEOIP,CN,DIRECT,no-resolve")),
                       rule(QStringLiteral("g3"), QStringLiteral("PROCESS-NAME,steam.exe,DIRECT")),
                       rule(QStringLiteral("g4"), QStringLiteral("IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve"))});
  Script cn = Script::create(QStringLiteral("Add CN direct rules"),
                             QStringLiteral("const main = (config) => {\n  config.rules.unshift('GEOSITE,cn,DIRECT');\n  return config;\n}"));
  // The id is replaced by a fixed one because the third profile refers to its script as s1.
  cn.id = QStringLiteral("s1");
  Script dns = Script::create(QStringLiteral("DNS over HTTPS for every profile, with fallback servers"),
                              QStringLiteral("const main = (config) => config"));
  dns.id = QStringLiteral("s2");
  // The order matters: editor(false) takes its text from the first script.
  scriptsProvider().set({cn, dns});
  if (!withProfiles) {
    profilesProvider().set({});
    // The selection is cleared together with the list, so no current id points to a profile that
    // is gone.
    currentProfileIdProvider().set(std::nullopt);
    return;
  }
  Profile main = Profile::normal(QStringLiteral("lumvik 订阅"), QStringLiteral("https://sub.lumvik.example/s/abc"));
  main.id = QStringLiteral("p1");
  // Times are counted back from now, so a relative age such as three hours stays the same whenever
  // the picture is made.
  main.lastUpdateDate = DateTime::now().addMicroseconds(-3 * kHourMicros);
  // Upload and download add up to 44 of 100 GiB. The expiry is in seconds, so the clock's
  // milliseconds are divided by 1000 before 40 days, or 3,456,000 seconds, are added.
  main.subscriptionInfo = SubscriptionInfo{.upload = 3 * kGiB,
                                           .download = 41 * kGiB,
                                           .total = 100 * kGiB,
                                           .expire = DateTime::now().millisecondsSinceEpoch() / 1000 + 86400 * 40};
  main.overwrite.standardOverwrite.addedRules = {rule(QStringLiteral("r1"), QStringLiteral("DOMAIN,api.example.org,DIRECT")),
                                                 rule(QStringLiteral("r2"), QStringLiteral("DOMAIN-KEYWORD,tracker,REJECT"))};
  // The id belongs to a global rule, not to one of the profile's own two. The global list stays
  // whole, and only this profile leaves g3 out.
  main.overwrite.standardOverwrite.disabledRuleIds = {QStringLiteral("g3")};
  Profile office = Profile::normal(QStringLiteral("Office"), QStringLiteral("https://office.example/sub"));
  office.id = QStringLiteral("p2");
  // The flag is set by hand, so the card shows a running update although none was started and none
  // will end it.
  office.isUpdating = true;
  office.lastUpdateDate = DateTime::now().addMicroseconds(-50 * kHourMicros);
  // Created without an address, this profile stands for a local file, in contrast to the two
  // subscriptions.
  Profile local = Profile::normal(QStringLiteral("local-test.yaml"));
  local.id = QStringLiteral("p3");
  // A sixth of an hour is 600,000,000 microseconds, ten minutes ago.
  local.lastUpdateDate = DateTime::now().addMicroseconds(-kHourMicros / 6);
  local.overwrite.type = OverwriteType::script;
  // Must be the id of a script seeded above, or the override page for p3 would find no script to
  // mark as chosen.
  local.overwrite.scriptOverwrite.scriptId = QStringLiteral("s1");
  profilesProvider().set({main, office, local});
  // Set after the list, so that p1 can already be found when listeners react to the new id.
  currentProfileIdProvider().set(QStringLiteral("p1"));
}

// Wraps a page builder so that the demo state lives as long as the page. Calling with() changes
// nothing; the work happens when the returned function runs: save, seed, build, then tie the saved
// copy to the page. Seeding comes before build() because views may read the state while they are
// constructed. If two such pages are alive at once, they must go in reverse order, since the
// second saved the first one's demo data and would otherwise put that back last.
template <class Build>
std::function<QWidget*()> with(Build build, bool withProfiles = true) {
  return [build, withProfiles] {
    // The page doesn't exist yet when the state has to be saved, so a plain object without a
    // parent holds the copy until then.
    auto* guard = new QObject();
    auto* restore = new RestoreState(guard);
    Q_UNUSED(restore);
    seed(withProfiles);
    QWidget* page = build();
    // From here the page owns the guard, and deleting the page restores the state.
    guard->setParent(page);
    return page;
  };
}

QWidget* backdrop() {
  return new CommonScaffold({.title = AppLocalizations::current().profiles(), .body = new QWidget()});
}

// T is the type of the sheet's result. Nobody waits for it here, so the task is kept in a variable
// only to accept the returned value.
template <class T>
void openSheet(QWidget* page, std::function<QWidget*(SheetType)> builder) {
  [[maybe_unused]] auto task = showExtend<T>(page, std::move(builder));
}

void push(QWidget* page, QWidget* next) { [[maybe_unused]] auto task = BaseNavigator::push<bool>(page, next); }

// Read-only gives the YAML preview; otherwise the options are changed into an editable script. The
// second form reads the first seeded script, so it must run after seed() and while the script list
// isn't empty. Calling it from prepare meets both conditions.
QWidget* editor(bool readOnly) {
  const QString yaml = QStringLiteral(
      "mixed-port: 7890\nallow-lan: false\nmode: rule\n# 代理节点\nproxies:\n  - name: \"香港 01\"\n    type: ss\n"
      "    server: hk1.example.com\n    port: 443\n    cipher: aes-128-gcm\nproxy-groups:\n  - name: Proxy\n"
      "    type: select\n    proxies:\n      - \"香港 01\"\n      - DIRECT\nrules:\n  - GEOIP,CN,DIRECT\n"
      "  - MATCH,Proxy\n");
  EditorPage::Options options{.title = QStringLiteral("lumvik 订阅"), .content = yaml, .languages = {Language::yaml}};
  if (!readOnly) {
    options.titleEditable = true;
    options.supportRemoteDownload = true;
    options.languages = {Language::javaScript};
    options.title = QStringLiteral("Add CN direct rules");
    options.content = scriptsProvider().value().front().content;
    // Saving is offered but does nothing, so using the button leaves the scripts as they are.
    options.onSave = [](QWidget*, const QString&, const QString&) {};
  }
  // Waiting by processing events lets the finished layout be delivered to this thread, which a
  // plain block would prevent. Timers and other handlers can therefore run before this function
  // returns.
  auto* page = new EditorPage(std::move(options));
  // The text is laid out away from the window: the picture waits for it.
  while (!page->opened().isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return page;
}

// with() is called while this object is constructed at start-up, but it only wraps the builder.
// Shared state is replaced when a page is built, so prepare finds the seeded data in place.
const GalleryRegistration kPages{{
    {.name = QStringLiteral("profiles-page"), .size = {760, 520}, .build = with([] { return new ProfilesView(); })},
    {.name = QStringLiteral("profiles-page-narrow"), .size = {380, 640},
     .build = with([] { return new ProfilesView(); })},
    {.name = QStringLiteral("profiles-empty"), .size = {420, 520},
     .build = with([] { return new ProfilesView(); }, false)},
    {.name = QStringLiteral("profiles-menu"),
     .size = {760, 520},
     .build = with([] { return new ProfilesView(); }),
     .prepare =
         [](Navigator&, QWidget* page) {
           // findChild searches below the given widget and doesn't consider the widget itself, so
           // the page passed in must contain the view.
           auto* view = page->findChild<ProfilesView*>();
           // Without a view or a card the page simply stays without its menu.
           if (!view || view->items().empty()) return;
           if (auto* box = qobject_cast<CommonPopupBox*>(view->items().front()->menuButton())) {
             [[maybe_unused]] auto task = box->open();
           }
         }},
    {.name = QStringLiteral("profiles-sort"),
     .size = {760, 520},
     .build = with([] { return new ProfilesView(); }),
     .prepare = [](Navigator&, QWidget* page) {
       // Starts the sheet through the view's own method, so the picture shows the same sheet that
       // the page opens.
       if (auto* view = page->findChild<ProfilesView*>()) [[maybe_unused]] auto task = view->showSort();
     }},
    {.name = QStringLiteral("profiles-add"),
     .size = {760, 520},
     .build = with([] { return new ProfilesView(); }),
     .prepare = [](Navigator&, QWidget* page) {
       if (auto* view = page->findChild<ProfilesView*>()) [[maybe_unused]] auto task = view->showAdd();
     }},
    {.name = QStringLiteral("profiles-edit"),
     .size = {760, 600},
     .build = with([] { return backdrop(); }),
     .prepare =
         [](Navigator&, QWidget* page) {
           // The profile is copied and captured by value, because the sheet may be built after
           // prepare has returned.
           const Profile profile = profilesProvider().value().front();
           openSheet<bool>(page, [profile](SheetType type) -> QWidget* {
             const auto l10n = AppLocalizations::current();
             // The scaffold needs the type that showExtend passes in, so the same content fits
             // each kind of sheet. The title joins two translated words without a blank.
             return new AdaptiveSheetScaffold(type, new EditProfileView(profile), l10n.edit() + l10n.profile());
           });
         }},
    {.name = QStringLiteral("overwrite-standard"),
     .size = {420, 760},
     .build = with([] { return backdrop(); }),
     .prepare = [](Navigator&, QWidget* page) { push(page, new OverwriteView(QStringLiteral("p1"))); }},
    {.name = QStringLiteral("overwrite-script"),
     .size = {420, 640},
     .build = with([] { return backdrop(); }),
     .prepare = [](Navigator&, QWidget* page) { push(page, new OverwriteView(QStringLiteral("p3"))); }},
    {.name = QStringLiteral("overwrite-global-rules"),
     .size = {420, 520},
     .build = with([] { return backdrop(); }),
     .prepare = [](Navigator&, QWidget* page) { push(page, new EditGlobalAddedRules(QStringLiteral("p1"))); }},
    {.name = QStringLiteral("added-rules"), .size = {420, 560}, .build = with([] { return new AddedRulesView(); })},
    {.name = QStringLiteral("added-rules-selected"),
     .size = {420, 560},
     .build = with([] { return new AddedRulesView(); }),
     .prepare =
         [](Navigator&, QWidget* page) {
           // Nothing is selected in a new view, so one toggle selects g2. The id must be among the
           // seeded rules.
           if (auto* view = page->findChild<AddedRulesView*>()) view->toggleSelected(QStringLiteral("g2"));
         }},
    {.name = QStringLiteral("added-rules-empty"),
     .size = {420, 560},
     .build = with([] {
       // Runs inside build, after the state was saved and seeded, so clearing the rules here is
       // undone when the page goes.
       rulesProvider().set({});
       return new AddedRulesView();
     })},
    {.name = QStringLiteral("rule-dialog-edit"),
     .size = {420, 620},
     .build = with([] { return backdrop(); }),
     .prepare =
         [](Navigator&, QWidget* page) {
           // Passing a rule opens the dialog for editing; the next entry passes an empty optional
           // to add one instead.
           [[maybe_unused]] auto task = showRuleDialog(page, rule(QStringLiteral("g2"), QStringLiteral("GEOIP,CN,DIRECT,no-resolve")));
         }},
    {.name = QStringLiteral("rule-dialog-add"),
     .size = {420, 560},
     .build = with([] { return backdrop(); }),
     .prepare = [](Navigator&, QWidget* page) { [[maybe_unused]] auto task = showRuleDialog(page, std::nullopt); }},
    {.name = QStringLiteral("scripts"), .size = {420, 520}, .build = with([] { return new ScriptsView(); })},
    {.name = QStringLiteral("scripts-empty"),
     .size = {420, 520},
     .build = with([] {
       // Cleared before the view is created, so it starts out empty instead of changing
       // afterwards.
       scriptsProvider().set({});
       return new ScriptsView();
     })},
    {.name = QStringLiteral("editor-preview"), .size = {760, 560}, .build = with([] { return backdrop(); }),
     .prepare = [](Navigator&, QWidget* page) { push(page, editor(true)); }},
    {.name = QStringLiteral("editor-script-find"),
     .size = {760, 560},
     .build = with([] { return backdrop(); }),
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* edit = editor(false);
           // The editor is pushed first, so that the find bar opens in a page that is already part
           // of the window.
           push(page, edit);
           auto* find = qobject_cast<EditorPage*>(edit)->findController();
           find->open();
           // The seeded script contains the word three times: as the parameter, before .rules and
           // after return. The search starts here and ends later, so next() has to come after the
           // wait, once there are matches to step through.
           find->setQuery(QStringLiteral("config"));
           // The search runs away from the window: the picture waits for its count.
           while (find->searching()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
           find->next();
         }},
    {.name = QStringLiteral("editor-script-menu"),
     .size = {760, 560},
     .build = with([] { return backdrop(); }),
     .prepare =
         [](Navigator&, QWidget* page) {
           // The cast is needed because editor() returns a plain widget, while the menu button
           // belongs to the editor page.
           auto* edit = qobject_cast<EditorPage*>(editor(false));
           push(page, edit);
           // The popup opens after the push, when its button has a place in the window to be
           // aligned to. A button of another type leaves the editor without a menu.
           if (auto* box = qobject_cast<CommonPopupBox*>(edit->menuButton())) [[maybe_unused]] auto task = box->open();
         }},
}};

}  // namespace
