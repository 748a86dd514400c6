#include "views/proxies/providers_view.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "providers/state_fixture.h"
#include "proxies_sheets/proxies_sheets_fixture.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/list/list_item.h"
#include "widgets/theme/theme.h"

namespace {

ProviderItem* itemNamed(const ProvidersView& view, const QString& name) {
  for (auto* item : view.items())
    if (item->provider().name == name) return item;
  return nullptr;
}

QStringList itemNames(const ProvidersView& view) {
  QStringList names;
  for (auto* item : view.items()) names << item->provider().name;
  return names;
}

class ProvidersSheetTest : public ProvidersE2E {};

TEST_F(ProvidersSheetTest, UpdateAllMarksEveryProviderBusyAndListsTheOneFailureInOneDialog) {
  startWithProviders();
  ProvidersView view(SheetType::sideSheet);
  view.resize(360, 700);
  view.show();
  EXPECT_EQ(itemNames(view), (QStringList{"good", "bad", "local", "ads"}));
  const int fetchesBefore = recorder_->count(ActionMethod::getProxies);

  view.syncAllButton()->click();
  // Every request is out before any answer: all rows busy, HTTP rows spinning.
  EXPECT_EQ(recorder_->count(ActionMethod::updateExternalProvider), 4);
  for (const auto& p : providersProvider().value())
    EXPECT_TRUE(p.isUpdating) << p.name.toStdString();
  ASSERT_NE(itemNamed(view, "good"), nullptr);
  EXPECT_NE(itemNamed(view, "good")->progress(), nullptr);
  EXPECT_EQ(itemNamed(view, "good")->syncChip(), nullptr);

  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs->shown.empty(); }, 5000));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].first, QStringLiteral("tip"));
  EXPECT_EQ(dialogs->shown[0].second,
            QStringLiteral("bad: update provider bad: cannot download http://bad.example/sub \n"));
  // The others were refreshed from the kernel all the same; no row stays busy.
  EXPECT_FALSE(anyUpdating());
  EXPECT_EQ(provider("good").count, 1);
  EXPECT_EQ(provider("ads").count, 2);
  EXPECT_NE(itemNamed(view, "good")->syncChip(), nullptr);
  // The groups follow once the debounce ran.
  EXPECT_TRUE(debouncer().isPending(FunctionTag::updateGroups));
  advance(std::chrono::milliseconds(600));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return recorder_->count(ActionMethod::getProxies) > fetchesBefore; }, 5000));
}

TEST_F(ProvidersSheetTest, TwoFailuresGiveOneDialogWithTwoLines) {
  startWithProviders();
  QFile::remove(*provider("ads").path);
  {
    // Closing the sheet does not end the run it started.
    ProvidersView view(SheetType::bottomSheet);
    view.updateProviders();
  }
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs->shown.empty(); }, 5000));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  const QString message = dialogs->shown[0].second;
  EXPECT_EQ(message.count(QStringLiteral(" \n")), 2) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("bad: "))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("ads: "))) << message.toStdString();
  EXPECT_TRUE(dialogs->titleStyle[0]) << "the failure lines in the title-medium style";
}

TEST_F(ProvidersSheetTest, SyncUpdatesOneRowAndAFailureIsShownInADialog) {
  startWithProviders();
  ProvidersView view(SheetType::sideSheet);
  view.resize(360, 700);
  view.show();
  // Only HTTP providers have the sync chip.
  EXPECT_EQ(itemNamed(view, "local")->syncChip(), nullptr);
  EXPECT_NE(itemNamed(view, "local")->uploadChip(), nullptr);

  pressChip(itemNamed(view, "good")->syncChip());
  EXPECT_TRUE(provider("good").isUpdating);
  EXPECT_NE(itemNamed(view, "good")->progress(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([] { return !provider("good").isUpdating; }, 5000));
  EXPECT_EQ(provider("good").count, 1);
  EXPECT_EQ(recorder_->lastData(ActionMethod::updateExternalProvider), Json("good"));
  EXPECT_TRUE(dialogs->shown.empty());

  pressChip(itemNamed(view, "bad")->syncChip());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs->shown.empty(); }, 5000));
  EXPECT_EQ(dialogs->shown[0].first, QStringLiteral("tip"));
  EXPECT_EQ(dialogs->shown[0].second,
            QStringLiteral("update provider bad: cannot download http://bad.example/sub"));
  EXPECT_FALSE(provider("bad").isUpdating) << "the refresh after a failure ends the busy flag";
  EXPECT_TRUE(debouncer().isPending(FunctionTag::updateGroups));
}

TEST_F(ProvidersSheetTest, ARefreshThatBringsNoRecordStillEndsTheBusyFlag) {
  startWithProviders();
  auto providers = providersProvider().value();
  ExternalProvider ghost = provider("good");
  ghost.name = QStringLiteral("ghost");
  providers.push_back(ghost);
  providersProvider().set(providers);
  auto update = provider_ops::updateOne(*controller_, QStringLiteral("ghost"));
  EXPECT_THROW(awaitTask(std::move(update)), CoreKernelError);
  EXPECT_FALSE(provider("ghost").isUpdating);
}

TEST_F(ProvidersSheetTest, AnAcceptedUploadReplacesTheProviderFile) {
  startWithProviders();
  capturePrint();
  const QString picked = home_.path() + QStringLiteral("/Downloads/new.yaml");
  const QByteArray content =
      "proxies:\n  - {name: n1, type: ss, server: 192.0.2.31, port: 1, cipher: aes-128-gcm, "
      "password: y}\n"
      "  - {name: n2, type: ss, server: 192.0.2.32, port: 1, cipher: aes-128-gcm, password: y}\n";
  writeFile(picked, content);
  answers->open = picked;
  ProvidersView view(SheetType::sideSheet);
  view.resize(360, 700);
  view.show();

  pressChip(itemNamed(view, "good")->uploadChip());
  ASSERT_TRUE(QTest::qWaitFor([] { return provider("good").count == 2; }, 5000));
  EXPECT_EQ(readFile(*provider("good").path), content);
  const auto sent = recorder_->lastData(ActionMethod::sideLoadExternalProvider);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(requestRecord(*sent)["providerName"], "good");
  EXPECT_EQ(requestRecord(*sent)["data"], content.toStdString());
  EXPECT_TRUE(debouncer().isPending(FunctionTag::updateGroups));
  EXPECT_FALSE(printedLine(QStringLiteral("===>")));
}

TEST_F(ProvidersSheetTest, ARefusedUploadKeepsTheOldFileAndWritesNothingElse) {
  startWithProviders();
  capturePrint();
  const QString picked = home_.path() + QStringLiteral("/Downloads/picked.yaml");
  struct Case {
    const char* what;
    const char* provider;
    QByteArray bytes;
    bool kernelAsked;
    const char* notice;
  };
  const Case cases[] = {
      {"content the kernel refuses", "good", "proxies: [{name: x}]\n", true,
       "side-load provider good"},
      {"bytes that are not UTF-8", "good", QByteArray("proxies: [\xff\xfe]\n"), false, "not UTF-8"},
      {"a provider file outside the profile's folder", "local", kGoodContent, false,
       "not inside the current profile's provider folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(picked, c.bytes);
    answers->open = picked;
    printed.clear();
    const auto before = filesUnder(appPath().homeDirPath());
    const ExternalProvider target = provider(QString::fromLatin1(c.provider));
    const int asked = recorder_->count(ActionMethod::sideLoadExternalProvider);

    auto load = provider_ops::pickAndSideLoad(*controller_, target);
    EXPECT_THROW(awaitTask(std::move(load)), std::exception);

    EXPECT_EQ(recorder_->count(ActionMethod::sideLoadExternalProvider),
              asked + (c.kernelAsked ? 1 : 0));
    EXPECT_EQ(filesUnder(appPath().homeDirPath()), before) << "no file was written or replaced";
    EXPECT_EQ(provider(QString::fromLatin1(c.provider)).count, target.count);
  }

  // Through the sheet the refusal is a notice (logged), not a dialog.
  writeFile(picked, "proxies: [{name: x}]\n");
  ProvidersView view(SheetType::sideSheet);
  view.resize(360, 700);
  view.show();
  pressChip(itemNamed(view, "good")->uploadChip());
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return printedLine(QStringLiteral("side-load provider good")); }, 5000));
  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_EQ(readFile(*provider("good").path), kGoodContent);
}

TEST_F(ProvidersSheetTest, ACancelledPickDoesNothing) {
  startWithProviders();
  answers->open.reset();
  const int asked = recorder_->count(ActionMethod::sideLoadExternalProvider);
  auto load = provider_ops::pickAndSideLoad(*controller_, provider("good"));
  awaitTask(std::move(load));
  EXPECT_EQ(answers->opened, 1);
  EXPECT_EQ(recorder_->count(ActionMethod::sideLoadExternalProvider), asked);
  EXPECT_EQ(readFile(*provider("good").path), kGoodContent);
}

// ---- without the kernel ----

class ProviderRowsTest : public StateTest {
 protected:
  static ExternalProvider make(QString name, QString type, QString vehicle) {
    ExternalProvider p;
    p.name = std::move(name);
    p.type = std::move(type);
    p.vehicleType = std::move(vehicle);
    return p;
  }
};

TEST_F(ProviderRowsTest, TheDescriptionShowsTheAgeAndTheEntriesOnlyWhenThereAreAny) {
  const DateTime now = *DateTime::parse("2026-03-01T12:00:00Z");
  struct Case {
    const char* updateAt;
    int count;
    QString expected;
  };
  const Case cases[] = {
      {"0001-01-01T00:00:00Z", 5, QString()},  // never updated: no line
      {"1970-01-01T00:00:00Z", 5, QString()},  // the epoch itself is not after it
      {"2026-03-01T11:59:30Z", 0, QStringLiteral("Just now")},
      {"2026-03-01T09:00:00Z", 12, QStringLiteral("3 hours ago  \u00b7  12 entries")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.updateAt);
    ExternalProvider p = make("x", "Proxy", "HTTP");
    p.updateAt = *DateTime::parse(c.updateAt);
    p.count = c.count;
    EXPECT_EQ(ProviderItem::describe(p, now), c.expected);
  }
}

TEST_F(ProviderRowsTest, ProxyAndRuleProvidersAreListedInTheirSectionsAndOtherTypesNot) {
  providersProvider().set({make("r1", "Rule", "File"), make("p1", "Proxy", "HTTP"),
                           make("o1", "Inline", "HTTP"), make("p2", "Proxy", "File")});
  ProvidersView view(SheetType::sideSheet);
  EXPECT_EQ(itemNames(view), (QStringList{"p1", "p2", "r1"}));
  QStringList headers;
  for (auto* header : view.findChildren<ListHeader*>()) headers << header->title();
  EXPECT_EQ(headers, (QStringList{"Proxy providers", "Rule providers"}));
  // A change rebuilds only the row it touches.
  QPointer<ProviderItem> p2 = itemNamed(view, "p2");
  QPointer<ProviderItem> p1 = itemNamed(view, "p1");
  ExternalProvider busy = make("p1", "Proxy", "HTTP");
  busy.isUpdating = true;
  providersProvider().setProvider(busy);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(itemNamed(view, "p2"), p2.data());
  EXPECT_TRUE(p1.isNull());
  ASSERT_NE(itemNamed(view, "p1"), nullptr);
  EXPECT_NE(itemNamed(view, "p1")->progress(), nullptr);
  EXPECT_EQ(itemNames(view), (QStringList{"p1", "p2", "r1"}));

  // A section without rows has no title.
  providersProvider().set({make("p1", "Proxy", "HTTP")});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  headers.clear();
  for (auto* header : view.findChildren<ListHeader*>()) headers << header->title();
  EXPECT_EQ(headers, (QStringList{"Proxy providers"}));
}

TEST_F(ProviderRowsTest, AThemeChangeRemakesTheRowsInTheNewColours) {
  providersProvider().set({make("p1", "Proxy", "HTTP")});
  ProvidersView view(SheetType::sideSheet);
  QPointer<ProviderItem> before = itemNamed(view, "p1");
  const Brightness was = theme().brightness();
  theme().setBrightness(was == Brightness::dark ? Brightness::light : Brightness::dark);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(before.isNull());
  EXPECT_NE(itemNamed(view, "p1"), nullptr);
  theme().setBrightness(was);
}

TEST_F(ProviderRowsTest, ARowShowsTheUsageLineOnlyWithSubscriptionInformation) {
  ExternalProvider with = make("p1", "Proxy", "HTTP");
  with.subscriptionInfo = SubscriptionInfo{.upload = 1, .download = 2, .total = 100, .expire = 0};
  ProviderItem withInfo(with);
  ProviderItem without(make("p2", "Proxy", "HTTP"));
  EXPECT_EQ(withInfo.findChildren<SubscriptionInfoView*>().size(), 1);
  EXPECT_TRUE(without.findChildren<SubscriptionInfoView*>().isEmpty());
}

TEST(ProviderFolderTest, OnlyPathsStrictlyInsideTheFolderCount) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString folder = root.path() + QStringLiteral("/profiles/providers/p1");
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/proxies")));
  ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/outside")));
  ASSERT_TRUE(
      QFile::link(root.path() + QStringLiteral("/outside"), folder + QStringLiteral("/escape")));
  struct Case {
    QString path;
    bool inside;
  };
  const Case cases[] = {
      {folder + QStringLiteral("/proxies/abc"), true},
      {folder + QStringLiteral("/new/deeper/file"), true},
      {folder, false},
      {folder + QStringLiteral("/../p1x/file"), false},
      {folder + QStringLiteral("/proxies/../../p2/file"), false},
      {folder + QStringLiteral("x/file"), false},
      {folder + QStringLiteral("/escape/file"), false},  // a link that leads out
      {QString(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AppPath::isInside(c.path, folder), c.inside) << c.path.toStdString();
}

}  // namespace
