/*
 * Exercises the providers sheet at three levels: through the kernel with real updates and uploads,
 * through the list model alone, and through the plain layout and path functions. In the kernel
 * tests a press or a direct call starts a task, the provider cell changes at once, and the list
 * follows after a flush, so checks on the cell may come straight away but checks on the rows need
 * flushBatch first. Requests are counted by the recorder, and dialogs and printed lines are
 * collected by the fixture. The model tests feed the cell by hand and count the signals that come
 * out. Theme and language are shared state, so the tests that change them put them back.
 */
#include "views/proxies/providers_view.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "l10n/app_localizations.h"
#include "providers/state_fixture.h"
#include "proxies_sheets/proxies_sheets_fixture.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/list/list_item.h"
#include "widgets/theme/theme.h"

namespace {

// The providers' rows in list order.
QStringList itemNames(const ProvidersView& view) {
  QStringList names;
  for (const auto& row : view.model()->rows())
    if (row.kind == ProviderRow::Kind::provider) names << row.provider.name;
  return names;
}

// A section is seen here only by its header row, so a section that is left out shows up as a
// missing title.
QStringList headerTitles(const ProvidersView& view) {
  QStringList titles;
  for (const auto& row : view.model()->rows())
    if (row.kind == ProviderRow::Kind::header) titles << row.title;
  return titles;
}

// The cell's changes reach the list once the current batch is done.
void flushBatch() { QCoreApplication::processEvents(); }

// The list gives a place only to a chip the row has, so no rectangle is read as no chip. Call
// flushBatch after a change of the cell, or this still sees the old row.
bool hasChip(const ProvidersView& view, const QString& name, ProviderChip chip) {
  return view.list()->chipRect(name, chip).has_value();
}

// Reads the painted row, not the provider's isUpdating flag; the two agree only once the batch is
// done.
bool isSpinning(const ProvidersView& view, const QString& name) {
  return view.list()->progressRect(name).has_value();
}

// Presses a row's chip where a press counts.
void pressRowChip(const ProvidersView& view, const QString& name, ProviderChip chip) {
  // The assertion leaves this helper only, not the test that calls it. A missing chip is therefore
  // recorded as a failure and the test goes on without the click.
  const auto rect = view.list()->chipRect(name, chip);
  ASSERT_TRUE(rect.has_value()) << name.toStdString();
  QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, rect->center());
}

class ProvidersSheetTest : public ProvidersE2E {};

TEST_F(ProvidersSheetTest, UpdateAllMarksEveryProviderBusyAndListsTheOneFailureInOneDialog) {
  startWithProviders();
  ProvidersView view(SheetType::sideSheet);
  view.resize(360, 700);
  view.show();
  EXPECT_EQ(itemNames(view), (QStringList{"good", "bad", "local", "ads"}));
  // The groups may already have been fetched during the start, so the later check compares with
  // this count and not with zero.
  const int fetchesBefore = recorder_->count(ActionMethod::getProxies);

  view.syncAllButton()->click();
  // Every request is out before any answer: all rows busy, HTTP rows spinning.
  EXPECT_EQ(recorder_->count(ActionMethod::updateExternalProvider), 4);
  for (const auto& p : providersProvider().value())
    EXPECT_TRUE(p.isUpdating) << p.name.toStdString();
  // The flags above are read from the cell, which changes at once; the spinner is read from the
  // list, which needs the batch.
  flushBatch();
  EXPECT_TRUE(isSpinning(view, "good"));
  EXPECT_FALSE(hasChip(view, "good", ProviderChip::sync));

  // The dialog comes at the end of the run, after the answers, so waiting for it also waits for
  // the updates that succeed.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs->shown.empty(); }, 5000));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].first, QStringLiteral("tip"));
  EXPECT_EQ(dialogs->shown[0].second,
            QStringLiteral("bad: update provider bad: cannot download http://bad.example/sub \n"));
  // The others were refreshed from the kernel all the same; no row stays busy.
  EXPECT_FALSE(anyUpdating());
  EXPECT_EQ(provider("good").count, 1);
  EXPECT_EQ(provider("ads").count, 2);
  flushBatch();
  EXPECT_TRUE(hasChip(view, "good", ProviderChip::sync));
  // The groups follow once the debounce ran.
  EXPECT_TRUE(debouncer().isPending(FunctionTag::updateGroups));
  // Moves time past the debounce, so the pending groups update runs and asks for the proxies
  // again.
  advance(std::chrono::milliseconds(600));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return recorder_->count(ActionMethod::getProxies) > fetchesBefore; }, 5000));
}

TEST_F(ProvidersSheetTest, AGroupsRefreshEndsWithItsControllerInsteadOfRetryingAfterIt) {
  startWithProviders();
  // The refresh that an update schedules is in flight when the controller goes;
  // the kernel's connection then ends every pending request with no groups.
  auto refresh = controller_->updateGroups();
  // The order matters: listeners and controller go first while the request is still open, then the
  // service is ended, and the bridge goes last. The refresh is kept in a local so its end can be
  // seen after its controller is gone.
  listeners_.reset();
  controller_.reset();
  awaitTask(bridge_->service->destroy());
  bridge_.reset();
  // The kernel's answers are decoded off the interface thread: wait for the end, not one round.
  EXPECT_TRUE(QTest::qWaitFor([&] { return refresh.isReady(); }, 5000))
      << "no further try is waited for, nor made on a bridge that is gone";
}

TEST_F(ProvidersSheetTest, TwoFailuresGiveOneDialogWithTwoLines) {
  startWithProviders();
  // Without its file this provider fails as well. With "bad", which fails anyway, that makes two
  // failures in one run.
  QFile::remove(*provider("ads").path);
  {
    // Closing the sheet does not end the run it started.
    ProvidersView view(SheetType::bottomSheet);
    // The view is destroyed at the end of this block while the updates are still running, so the
    // dialog below cannot depend on the sheet.
    view.updateProviders();
  }
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs->shown.empty(); }, 5000));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  const QString message = dialogs->shown[0].second;
  // A failure's line ends with a space and a line break, so counting that pair counts the
  // failures. The names are looked for separately, which leaves the order of the two lines open.
  EXPECT_EQ(message.count(QStringLiteral(" \n")), 2) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("bad: "))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("ads: "))) << message.toStdString();
  EXPECT_TRUE(dialogs->titleStyle[0]) << "the failure lines in the title-medium style";
  EXPECT_FALSE(dialogs->cancelables[0]) << "a report of failures offers only Confirm";
}

TEST_F(ProvidersSheetTest, SyncUpdatesOneRowAndAFailureIsShownInADialog) {
  startWithProviders();
  ProvidersView view(SheetType::sideSheet);
  view.resize(360, 700);
  view.show();
  // Only HTTP providers have the sync chip.
  EXPECT_FALSE(hasChip(view, "local", ProviderChip::sync));
  EXPECT_TRUE(hasChip(view, "local", ProviderChip::upload));

  // The click sets the busy flag before it returns, which is why the next line may check the cell
  // without waiting.
  pressRowChip(view, "good", ProviderChip::sync);
  EXPECT_TRUE(provider("good").isUpdating);
  flushBatch();
  EXPECT_TRUE(isSpinning(view, "good"));
  ASSERT_TRUE(QTest::qWaitFor([] { return !provider("good").isUpdating; }, 5000));
  EXPECT_EQ(provider("good").count, 1);
  // The request carries the bare provider name as a JSON string, not an object.
  EXPECT_EQ(recorder_->lastData(ActionMethod::updateExternalProvider), Json("good"));
  EXPECT_TRUE(dialogs->shown.empty());

  // Brings the row of "good" out of its busy state before the next chip is looked up by its place
  // in the list.
  flushBatch();
  pressRowChip(view, "bad", ProviderChip::sync);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs->shown.empty(); }, 5000));
  EXPECT_EQ(dialogs->shown[0].first, QStringLiteral("tip"));
  // A single update shows the plain error, without the "bad: " prefix and the trailing line break
  // that the update of the whole list adds.
  EXPECT_EQ(dialogs->shown[0].second,
            QStringLiteral("update provider bad: cannot download http://bad.example/sub"));
  EXPECT_FALSE(dialogs->cancelables[0]) << "a plain error offers only Confirm";
  EXPECT_FALSE(provider("bad").isUpdating) << "the refresh after a failure ends the busy flag";
  EXPECT_TRUE(debouncer().isPending(FunctionTag::updateGroups));
}

TEST_F(ProvidersSheetTest, ARefreshThatBringsNoRecordStillEndsTheBusyFlag) {
  startWithProviders();
  auto providers = providersProvider().value();
  // A copy of a real provider under a name that exists only in the cell. The kernel refuses the
  // update, and the refresh afterwards finds no record to overwrite the busy flag with.
  ExternalProvider ghost = provider("good");
  ghost.name = QStringLiteral("ghost");
  providers.push_back(ghost);
  providersProvider().set(providers);
  auto update = provider_ops::updateOne(*controller_, QStringLiteral("ghost"));
  EXPECT_THROW(awaitTask(std::move(update)), CoreKernelError);
  // No new record replaced this one, so the flag must have been cleared on the entry in the cell
  // itself.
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
  // The path the file picker will answer with; it must be set before the chip is pressed.
  answers->open = picked;
  ProvidersView view(SheetType::sideSheet);
  view.resize(360, 700);
  view.show();

  pressRowChip(view, "good", ProviderChip::upload);
  // The picked file holds two proxies, so a count of 2 shows that the new content was loaded and
  // the provider refreshed from it.
  ASSERT_TRUE(QTest::qWaitFor([] { return provider("good").count == 2; }, 5000));
  EXPECT_EQ(readFile(*provider("good").path), content);
  const auto sent = recorder_->lastData(ActionMethod::sideLoadExternalProvider);
  ASSERT_TRUE(sent.has_value());
  // The upload sends the content itself next to the provider's name, not the path of the picked
  // file.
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
    // Tells a refusal by the kernel from one made before any request is sent.
    bool kernelAsked;
    const char* notice;
  };
  // The refusals happen at different stages. The first content is valid text that the kernel turns
  // down. The second has the bytes ff and fe, which never occur in UTF-8, so it stops before the
  // kernel. The third has the content that the file of "good" holds, so only the place of the
  // provider's own file can be the reason.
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
    // Taken after the picked file is written, so that write cannot appear as a difference;
    // whatever differs later comes from the upload.
    const auto before = filesUnder(appPath().homeDirPath());
    // A copy made before the attempt, which also keeps the old count for the comparison at the end
    // of the round.
    const ExternalProvider target = provider(QString::fromLatin1(c.provider));
    const int asked = recorder_->count(ActionMethod::sideLoadExternalProvider);

    auto load = provider_ops::pickAndSideLoad(*controller_, target);
    EXPECT_THROW(awaitTask(std::move(load)), std::exception);

    // One more request than before when the kernel is the one to refuse, otherwise the same
    // number.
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
  pressRowChip(view, "good", ProviderChip::upload);
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return printedLine(QStringLiteral("side-load provider good")); }, 5000));
  EXPECT_TRUE(dialogs->shown.empty());
  // The file on disk still has its first content, although the kernel was asked and the picked
  // file was read.
  EXPECT_EQ(readFile(*provider("good").path), kGoodContent);
}

TEST_F(ProvidersSheetTest, ACancelledPickDoesNothing) {
  startWithProviders();
  // An empty answer stands for a picker closed without a choice.
  answers->open.reset();
  const int asked = recorder_->count(ActionMethod::sideLoadExternalProvider);
  auto load = provider_ops::pickAndSideLoad(*controller_, provider("good"));
  // A cancelled pick ends the task normally; an exception here would fail the test.
  awaitTask(std::move(load));
  // The picker did open once, so the unchanged state below comes from the cancel and not from a
  // call that stopped earlier.
  EXPECT_EQ(answers->opened, 1);
  EXPECT_EQ(recorder_->count(ActionMethod::sideLoadExternalProvider), asked);
  EXPECT_EQ(readFile(*provider("good").path), kGoodContent);
}

// ---- without the kernel ----

class ProviderRowsTest : public StateTest {
 protected:
  // Sets just what places and shapes a row: the type picks the section, and the vehicle decides on
  // the sync chip. Tests add the count, the time or the busy flag where they need them.
  static ExternalProvider make(QString name, QString type, QString vehicle) {
    ExternalProvider p;
    p.name = std::move(name);
    p.type = std::move(type);
    p.vehicleType = std::move(vehicle);
    return p;
  }
};

TEST_F(ProviderRowsTest, TheDescriptionShowsTheAgeAndTheEntriesOnlyWhenThereAreAny) {
  // A fixed present keeps the ages exact: 11:59:30 is 30 seconds back and 09:00:00 is three hours
  // back.
  const DateTime now = *DateTime::parse("2026-03-01T12:00:00Z");
  struct Case {
    const char* updateAt;
    int count;
    QString expected;
  };
  // The first two cases have 5 entries and still expect nothing, so a count without a valid time
  // gives no line. The third has a time but a count of 0, so the separator goes together with the
  // entries.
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
    EXPECT_EQ(describeProvider(p, now), c.expected);
  }
  // The count takes the language's plural form.
  AppLocalizations::load(AppLocale{QStringLiteral("ru")});
  ExternalProvider p = make("x", "Proxy", "HTTP");
  p.updateAt = *DateTime::parse("2026-03-01T09:00:00Z");
  // Russian has three forms here: 1 takes the singular, 3 the form for few, and 12 the form for
  // many, although numbers such as 2 and 22 take the form for few.
  for (const auto& [count, entries] : {std::pair{1, "1 запись"}, std::pair{3, "3 записи"}, std::pair{12, "12 записей"}}) {
    p.count = count;
    EXPECT_EQ(describeProvider(p, now), QStringLiteral("3 часа назад  \u00b7  ") + QString::fromUtf8(entries));
  }
  // The language is global to the process; left in Russian, it would change the texts that later
  // tests compare.
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
}

TEST_F(ProviderRowsTest, ProxyAndRuleProvidersAreListedInTheirSectionsAndOtherTypesNot) {
  // The rule provider comes first and the proxy ones are split, so the expected order can only
  // come from the sections. "o1" has the same vehicle as "p1" and is left out for its type alone.
  providersProvider().set({make("r1", "Rule", "File"), make("p1", "Proxy", "HTTP"),
                           make("o1", "Inline", "HTTP"), make("p2", "Proxy", "File")});
  ProvidersView view(SheetType::sideSheet);
  EXPECT_EQ(itemNames(view), (QStringList{"p1", "p2", "r1"}));
  EXPECT_EQ(headerTitles(view), (QStringList{"Proxy providers", "Rule providers"}));
  // A divider between the rows of a section, none above a section's first.
  std::vector<bool> dividers;
  for (const auto& row : view.model()->rows())
    if (row.kind == ProviderRow::Kind::provider) dividers.push_back(row.divider);
  // "p1" opens the proxy section, "p2" follows it and gets the divider, and "r1" opens the rule
  // section and starts without one again.
  EXPECT_EQ(dividers, (std::vector<bool>{false, true, false}));

  // A section without rows has no title.
  providersProvider().set({make("p1", "Proxy", "HTTP")});
  flushBatch();
  EXPECT_EQ(headerTitles(view), (QStringList{"Proxy providers"}));
}

// Counts the changes a model announces.
struct ModelChanges {
  // The lambdas hold this object's address and are tied to no receiver, so the connections last as
  // long as the model. Keep the object in one place, and let the model announce nothing once it is
  // gone.
  explicit ModelChanges(QAbstractItemModel* model) {
    QObject::connect(model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& from, const QModelIndex& to) {
      ++changed;
      // First and last row of the change, both included.
      spans.push_back({from.row(), to.row()});
    });
    QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [this] { ++other; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [this] { ++other; });
  }
  int changed = 0;
  int resets = 0;
  // Inserted and removed rows together; the model reports such changes as a reset, so this is
  // expected to stay 0.
  int other = 0;
  std::vector<std::pair<int, int>> spans;
};

TEST_F(ProviderRowsTest, TheModelChangesOncePerBatch) {
  providersProvider().set({make("p1", "Proxy", "HTTP"), make("p2", "Proxy", "HTTP"), make("p3", "Proxy", "HTTP"),
                           make("r1", "Rule", "HTTP")});
  ProvidersView view(SheetType::sideSheet);
  // Made after the view, so the first filling of the model is not counted.
  ModelChanges changes(view.model());

  // Three changes of the cell in one turn of the event loop: one change of the model, over the rows touched.
  for (const char* name : {"p1", "p3", "r1"}) {
    // The type has to match the record being replaced: "r1" stays a rule provider and the others
    // proxy ones. Otherwise the row would change its section and this would no longer be a change
    // in place.
    ExternalProvider busy = make(name, name[0] == 'r' ? "Rule" : "Proxy", "HTTP");
    busy.isUpdating = true;
    providersProvider().setProvider(busy);
  }
  EXPECT_EQ(changes.changed, 0) << "nothing before the batch is done";
  flushBatch();
  EXPECT_EQ(changes.changed, 1);
  EXPECT_EQ(changes.resets, 0);
  ASSERT_EQ(changes.spans.size(), 1u);
  // Row 0 is the proxy header, "p1" to "p3" are rows 1 to 3, row 4 is the rule header and "r1" is
  // row 5. The single span runs from the first touched row to the last and so takes in the
  // untouched "p2" and the header.
  EXPECT_EQ(changes.spans[0], std::make_pair(1, 5)) << "from p1 to r1, under the rule header";

  // The same list again changes nothing.
  providersProvider().set(providersProvider().value());
  flushBatch();
  EXPECT_EQ(changes.changed, 1);

  // Rows that come or go: one reset.
  auto more = providersProvider().value();
  // Added behind "r1" in the cell, yet expected behind "p3" in the list, since the sections decide
  // the place.
  more.push_back(make("p4", "Proxy", "File"));
  providersProvider().set(more);
  providersProvider().set(more);
  flushBatch();
  EXPECT_EQ(changes.resets, 1);
  EXPECT_EQ(changes.other, 0);
  EXPECT_EQ(itemNames(view), (QStringList{"p1", "p2", "p3", "p4", "r1"}));
}

TEST_F(ProviderRowsTest, AThousandProvidersMakeNoWidgetPerRow) {
  std::vector<ExternalProvider> many;
  for (int i = 0; i < 1000; ++i) many.push_back(make(QStringLiteral("p%1").arg(i), "Proxy", "HTTP"));
  providersProvider().set(many);
  ProvidersView view(SheetType::sideSheet);
  view.resize(360, 600);
  view.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(view.model()->rowCount(), 1002) << "a header, the rows and the room below";
  // The limit leaves room for the sheet's own widgets but is far below the 1000 rows, so even one
  // widget for every tenth row would break it.
  EXPECT_LT(view.findChildren<QWidget*>().size(), 40) << "rows are painted, not made";
  // Only the rows on screen have a place there.
  EXPECT_TRUE(view.list()->chipRect(QStringLiteral("p0"), ProviderChip::upload).has_value());
  // The list may give no place for a row that is scrolled out, or one outside the viewport; both
  // are accepted.
  const auto last = view.list()->chipRect(QStringLiteral("p999"), ProviderChip::upload);
  EXPECT_TRUE(!last || !view.list()->viewport()->rect().intersects(*last));
}

TEST_F(ProviderRowsTest, AThemeChangeRepaintsTheRowsWithoutRemakingThem) {
  providersProvider().set({make("p1", "Proxy", "HTTP")});
  // The theme is shared by the tests, so the brightness found here is set again at the end.
  const Brightness was = theme().brightness();
  theme().setBrightness(Brightness::light);
  ProvidersView view(SheetType::sideSheet);
  view.resize(360, 300);
  view.show();
  QCoreApplication::processEvents();
  ModelChanges changes(view.model());
  // Turns null if the list is destroyed, so the later comparison notices a list that was made
  // anew.
  QPointer<ProvidersList> list = view.list();
  // Samples the colour from a picture of the list. It reads the current theme to decide which
  // extreme to look for, so call it only after the brightness is set and the events are processed.
  const auto title = [&] {
    const QImage image = list->viewport()->grab().toImage();
    // Row 0 is the section header; the only provider is row 1.
    const QRect row = list->visualRect(view.model()->index(1));
    // The darkest (light theme) or lightest (dark theme) pixel of the title's line.
    const auto layout = layoutProviderRow(view.model()->rows()[1].provider, QString(), row.width());
    // The layout counts from the row's own corner, so it is moved to the row's place in the
    // viewport and then widened to whole pixels.
    const QRect line = layout.title.translated(row.topLeft()).toAlignedRect();
    QColor extreme = image.pixelColor(line.topLeft());
    // The first 24 columns are enough to cross some letters. Smoothed edges lie between text and
    // background, so the extreme pixel is the one nearest to the text's own colour.
    for (int y = line.top(); y <= line.bottom(); ++y)
      for (int x = line.left(); x < line.left() + 24; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (theme().isDark() ? c.lightness() > extreme.lightness() : c.lightness() < extreme.lightness()) extreme = c;
      }
    return extreme;
  };
  const QColor lightTitle = title();
  theme().setBrightness(Brightness::dark);
  QCoreApplication::processEvents();
  EXPECT_EQ(changes.resets + changes.changed, 0) << "the rows stay as they are";
  EXPECT_EQ(list.data(), view.list());
  const QColor darkTitle = title();
  EXPECT_GT(darkTitle.lightness(), 150) << "the name follows the dark theme's on-surface colour";
  EXPECT_LT(lightTitle.lightness(), 100);
  theme().setBrightness(was);
}

TEST_F(ProviderRowsTest, ARowShowsTheUsageLineOnlyWithSubscriptionInformation) {
  ExternalProvider with = make("p1", "Proxy", "HTTP");
  // The presence of the record brings the usage line; the other provider differs in having none.
  with.subscriptionInfo = SubscriptionInfo{.upload = 1, .download = 2, .total = 100, .expire = 0};
  const auto withInfo = layoutProviderRow(with, QString(), 360);
  const auto without = layoutProviderRow(make("p2", "Proxy", "HTTP"), QString(), 360);
  ASSERT_TRUE(withInfo.usage.has_value());
  EXPECT_FALSE(without.usage.has_value());
  EXPECT_GT(withInfo.height, without.height);
  // A file provider has no sync chip; a busy HTTP one has the progress indicator in its place.
  EXPECT_FALSE(layoutProviderRow(make("f", "Proxy", "File"), QString(), 360).sync.has_value());
  ExternalProvider busy = make("b", "Proxy", "HTTP");
  busy.isUpdating = true;
  const auto busyLayout = layoutProviderRow(busy, QString(), 360);
  EXPECT_FALSE(busyLayout.sync.has_value());
  ASSERT_TRUE(busyLayout.progress.has_value());
  EXPECT_EQ(busyLayout.progress->size(), QSizeF(30, 30));
  // On a narrow row the chips wrap onto a second run.
  const auto narrow = layoutProviderRow(with, QString(), 150);
  ASSERT_TRUE(narrow.sync.has_value());
  // The upload chip comes first and the sync chip no longer fits beside it at a width of 150, so
  // its top lies lower.
  EXPECT_GT(narrow.sync->top(), narrow.upload.top());
}

TEST(ProviderFolderTest, OnlyPathsStrictlyInsideTheFolderCount) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString folder = root.path() + QStringLiteral("/profiles/providers/p1");
  // This folder exists while "new/deeper" does not, so the cases cover paths with and without an
  // existing parent.
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/proxies")));
  ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/outside")));
  // The first argument is the target and the second the link, so "escape" lies in the folder but
  // points to "outside".
  ASSERT_TRUE(
      QFile::link(root.path() + QStringLiteral("/outside"), folder + QStringLiteral("/escape")));
  struct Case {
    QString path;
    bool inside;
  };
  // "/../p1x/file" resolves to "providers/p1x/file" and "/proxies/../../p2/file" to
  // "providers/p2/file", both beside the folder. Adding "x/file" to the folder also gives
  // "p1x/file", which starts with the same characters, so comparing text without the separator
  // would wrongly accept it. The folder itself and an empty path do not count as inside.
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
