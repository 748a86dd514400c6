/*
 * Imports, updates, edits and deletes profiles and compares the profile list, the current id and
 * the files on disk before and after. A fake HTTP server plays the subscription host with both
 * usable and unusable answers, and the test sets what the file and picture dialogs return. After
 * start() the profile p1 is current, so the first import makes a second entry. Work that is
 * debounced moves with the fixture's manual clock, while downloads, kernel answers and file
 * deletions take real time and are awaited on the event loop.
 */
#include "controller_ops/ops_fixture.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "controller/profile_operations.h"
#include "fake_http_server.h"
#include "l10n/app_localizations.h"
#include "state/global_state.h"
#include "state/message_queue.h"

namespace {

using namespace std::chrono_literals;

// A subscription host: each path answers one way.
fake::Response subscription(const fake::Request& request) {
  // The query is cut off before the paths are compared, so "/html?token=x" is answered like
  // "/html".
  const QByteArray path = request.target.split('?').first();
  if (path == "/sub") {
    fake::Response answer{200, {}, kProfileYaml};
    // The import takes the label from the file name in the first header and the subscription
    // figures from the second.
    answer.headers = {{"content-disposition", "attachment; filename=\"Work.yaml\""},
                      {"subscription-userinfo", "upload=1; download=2; total=300; expire=0"}};
    return answer;
  }
  if (path == "/html") return fake::text("<!DOCTYPE html><html><body>Log in first</body></html>");
  if (path == "/empty") return fake::text("");
  // The open brackets make this text invalid YAML, while the answer for "/scalar" is valid YAML
  // that is no map. The two reach different checks.
  if (path == "/broken") return fake::text("proxies: [a, b\nrules: {{\n");
  if (path == "/scalar") return fake::text("just some words");
  return fake::text("not found", 404);
}

// The comparison covers every field of every profile, in order, but only p1 has its content
// compared; for the other files the names alone count.
struct Snapshot {
  std::vector<Profile> profiles;
  std::optional<QString> current;
  QStringList files;
  QByteArray p1;
  bool operator==(const Snapshot&) const = default;
};

// The names are sorted, so the order in which the file system lists them cannot make two snapshots
// differ. If p1 cannot be opened its bytes are empty, and a snapshot taken while it was readable
// with content then differs.
Snapshot snapshot() {
  QFile file(appPath().getProfilePath(QStringLiteral("p1")));
  const bool opened = file.open(QIODevice::ReadOnly);
  return {profilesProvider().value(), currentProfileIdProvider().value(),
          QDir(appPath().profilesPath()).entryList(QDir::Files, QDir::Name), opened ? file.readAll() : QByteArray()};
}

// A file that cannot be opened gives the same empty result as an empty file, so a comparison is
// only telling against text that is not empty.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(OpsE2E, ImportFromASubscriptionHostStoresTheProfileWithItsLabelAndKeepsTheCurrentOne) {
  start();
  fake::HttpServer host(subscription);
  ProfileOperations profiles(*controller_);
  awaitTask(profiles.addProfileFormURL(host.url(QStringLiteral("/sub")).toString()));

  const auto list = profilesProvider().value();
  // These are p1 and the import; a new profile goes to the end of the list, which is why back() is
  // the added one.
  ASSERT_EQ(list.size(), 2U);
  const Profile& added = list.back();
  EXPECT_EQ(added.label, QStringLiteral("Work.yaml"));
  EXPECT_EQ(added.url, host.url(QStringLiteral("/sub")).toString());
  ASSERT_TRUE(added.subscriptionInfo.has_value());
  EXPECT_EQ(readAll(appPath().getProfilePath(added.id)), QByteArray(kProfileYaml));
  EXPECT_EQ(currentProfileIdProvider().value(), QStringLiteral("p1")) << "another profile was current";
  EXPECT_EQ(globalState().appState.pageLabel, PageLabel::profiles);
  EXPECT_TRUE(QTest::qWaitFor([] { return !globalState().appState.loading; }, 5000)) << "the indicator is cleared";

  // The same label again gets "(1)".
  awaitTask(profiles.addProfileFormURL(host.url(QStringLiteral("/sub")).toString()));
  // The address is the same as before, yet a third entry appears: an import adds a profile and
  // does not refresh the one that already has this address.
  ASSERT_EQ(profilesProvider().value().size(), 3U);
  EXPECT_EQ(profilesProvider().value().back().label, QStringLiteral("Work.yaml(1)"));
}

TEST_F(OpsE2E, AnImportThatFailsLeavesTheProfilesAndTheirFilesAsTheyWere) {
  start();
  fake::HttpServer host(subscription);
  ProfileOperations profiles(*controller_);
  // Taken once for all paths, so anything one failed import leaves behind also fails the rounds
  // after it.
  const Snapshot before = snapshot();
  // Each would store a profile the kernel cannot use, or nothing at all.
  for (const char* path : {"/html", "/empty", "/broken", "/scalar", "/missing"}) {
    SCOPED_TRACE(path);
    // The path "/missing" matches none of the host's answers and gets the 404.
    awaitTask(profiles.addProfileFormURL(host.url(QString::fromLatin1(path)).toString()));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(QTest::qWaitFor([] { return !globalState().appState.loading; }, 5000)) << "the indicator is cleared";
  }
  // Only http(s) addresses are downloaded.
  awaitTask(profiles.addProfileFormURL(QStringLiteral("file:///etc/passwd")));
  EXPECT_EQ(snapshot(), before);
}

// The kernel's reason for a page that is no profile names the address the
// user gave (without its query), never the temporary file the kernel checked.
TEST_F(OpsE2E, AnImportRefusedByTheKernelNamesTheAddressTheUserGave) {
  start();
  fake::HttpServer host(subscription);
  ProfileOperations profiles(*controller_);
  for (const char* path : {"/html", "/scalar"}) {
    SCOPED_TRACE(path);
    // The import runs with the busy indicator, so its failure is a notice.
    MessageQueue queue{eventLoopTimers()};
    // The queue is made anew for each path, so a notice from the first round cannot pass for one
    // of the second. The global state keeps only the pointer, which must be taken back before the
    // queue ends.
    globalState().setMessageQueue(&queue);
    QStringList notices;
    cells::Scope scope;
    scope.watch(queue.shownMessages(), [&notices](const std::vector<CommonMessage>& shown) {
      for (const auto& message : shown) notices << message.text;
    });
    // This list belongs to the fixture and outlives the round, so a dialog from the previous path
    // would otherwise be counted again.
    dialogs.clear();
    const QUrl url = host.url(QString::fromLatin1(path) + QStringLiteral("?token=s3cret"));
    awaitTask(profiles.addProfileFormURL(url.toString()));
    const bool shown = QTest::qWaitFor([&] { return !notices.isEmpty() || !dialogs.empty(); }, 20000);
    // Detached ahead of the assertions: a failing ASSERT returns from the test at once, and the
    // global state would keep a pointer to a queue that no longer exists.
    globalState().setMessageQueue(nullptr);
    ASSERT_TRUE(shown) << "the refusal was not told";
    // A notice and a dialog are equally good here, but the two together must come to exactly one.
    ASSERT_EQ(static_cast<std::size_t>(notices.size()) + dialogs.size(), 1U) << "told more than once";
    const QString told = notices.isEmpty() ? dialogs.front() : notices.front();
    EXPECT_TRUE(told.contains(host.url(QString::fromLatin1(path)).toString())) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("s3cret"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("validate"))) << told.toStdString();
    EXPECT_FALSE(told.contains(appPath().homeDirPath())) << told.toStdString();
  }
}

// The dialog is first cancelled, then answers with the unusable file and last with the good one.
// In that order the final count of two also shows that the refused file added no entry.
TEST_F(OpsE2E, ImportFromAFileTakesItsNameAndAFileThatIsNotAProfileChangesNothing) {
  start();
  ProfileOperations profiles(*controller_);
  const QString good = home_.filePath(QStringLiteral("Office.yaml"));
  const QString bad = home_.filePath(QStringLiteral("notes.txt"));
  // The second text is valid YAML, but its top level is a list and not a map, so being parseable
  // is not enough to be imported.
  for (const auto& [path, bytes] : {std::pair{good, QByteArray(kProfileYaml)},
                                    std::pair{bad, QByteArray("- a list\n- not a configuration\n")}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Cancelling the dialog changes nothing, not even the page.
  const Snapshot before = snapshot();
  const PageLabel page = globalState().appState.pageLabel;
  awaitTask(profiles.addProfileFormFile());
  // Proves that the dialog was really asked; without it an import that did nothing at all would
  // pass the checks that follow.
  EXPECT_EQ(answers->opened, 1);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(globalState().appState.pageLabel, page);

  answers->open = bad;
  awaitTask(profiles.addProfileFormFile());
  EXPECT_EQ(snapshot(), before);

  answers->open = good;
  awaitTask(profiles.addProfileFormFile());
  ASSERT_EQ(profilesProvider().value().size(), 2U);
  const Profile added = profilesProvider().value().back();
  EXPECT_EQ(added.label, QStringLiteral("Office.yaml"));
  // A profile from a file has no address, which sets it apart from one that was downloaded.
  EXPECT_TRUE(added.url.isEmpty());
  EXPECT_EQ(readAll(appPath().getProfilePath(added.id)), QByteArray(kProfileYaml));
}

TEST_F(OpsE2E, APictureWithoutACodeImportsNothing) {
  start();
  ProfileOperations profiles(*controller_);
  const Snapshot before = snapshot();
  QImage blank(64, 64, QImage::Format_RGB32);
  blank.fill(Qt::white);
  // The three rounds are a cancelled dialog, a white picture with no code in it, and a null image
  // without any pixels.
  for (const auto& image : {std::optional<QImage>(), std::optional<QImage>(blank), std::optional<QImage>(QImage())}) {
    answers->image = image;
    awaitTask(profiles.addProfileFormQrCode());
    // Lets work that was queued during the call run before the comparison, so a late import would
    // be seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(snapshot(), before);
  }
}

// Draws the text as a black and white QR code. The margin is the quiet zone that readers need
// around the code, and the loops take their bounds from the matrix itself instead of assuming the
// requested 300 by 300.
QImage qrCode(const QString& text) {
  const auto matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(text.toStdString(), 300, 300);
  QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
  for (int y = 0; y < matrix.height(); ++y)
    for (int x = 0; x < matrix.width(); ++x) image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  return image;
}

TEST_F(OpsE2E, AQrCodeWithASubscriptionAddressImportsIt) {
  start();
  fake::HttpServer host(subscription);
  ProfileOperations profiles(*controller_);
  answers->image = qrCode(host.url(QStringLiteral("/sub")).toString());
  awaitTask(profiles.addProfileFormQrCode());
  // The import may go on after the awaited call has returned, so the new entry is waited for
  // rather than checked at once.
  ASSERT_TRUE(QTest::qWaitFor([] { return profilesProvider().value().size() == 2; }, 5000));
  EXPECT_EQ(profilesProvider().value().back().label, QStringLiteral("Work.yaml"));

  // A code that holds no address imports nothing.
  const auto before = profilesProvider().value();
  answers->image = qrCode(QStringLiteral("hello"));
  awaitTask(profiles.addProfileFormQrCode());
  QCoreApplication::processEvents();
  EXPECT_EQ(profilesProvider().value(), before);
}

// A profile deleted while its download runs (an update, or the edit page's
// changed URL): its file never comes back, and the user is told that nothing
// was saved.
TEST_F(OpsE2E, AProfileDeletedWhileItDownloadsGetsNoFileAndTheSaveIsTold) {
  struct Case {
    const char* name;
    // Runs the download of `profile` from `url`; what the caller is told by a
    // failure (the edit page's save tells through a notice itself).
    std::function<QString(ProfileOperations&, const Profile&, const QString& url)> run;
  };
  const Case cases[] = {
      {"an update",
       [](ProfileOperations& profiles, const Profile& profile, const QString& url) {
         // Only this copy gets the new address; the stored profile keeps the old one, so the
         // download has to follow the profile it was handed.
         Profile updating = profile;
         updating.url = url;
         try {
           awaitTask(profiles.updateProfile(updating));
         } catch (const std::exception& e) {
           return QString::fromUtf8(e.what());
         }
         return QString();
       }},
      {"a changed URL from the edit page",
       [](ProfileOperations& profiles, const Profile& profile, const QString& url) {
         Profile edited = profile;
         edited.url = url;
         awaitTask(profiles.saveEditedProfile(profile, edited, std::nullopt));
         return QString();
       }},
  };
  start();
  const QString gone = AppLocalizations::current().profileGone();
  const QString path = appPath().getProfilePath(QStringLiteral("p2"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageQueue queue{eventLoopTimers()};
    globalState().setMessageQueue(&queue);
    QStringList told;
    cells::Scope scope;
    scope.watch(queue.shownMessages(), [&told](const std::vector<CommonMessage>& shown) {
      for (const auto& message : shown) told << message.text;
    });
    // The fixed id keeps the path computed above valid for both rounds. Each round stores the
    // profile and writes its file again, since the round before deleted them.
    Profile p2 = Profile::normal(QStringLiteral("Office"), QStringLiteral("http://old.test/two"));
    p2.id = QStringLiteral("p2");
    profilesProvider().setProfile(p2);
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(kProfileYaml);
    }
    // Declared before the host because the host's handler refers to it: locals are destroyed in
    // reverse order, so the host goes first.
    ProfileOperations profiles(*controller_);
    // The user deletes the profile while the host is answering.
    fake::HttpServer host([&profiles](const fake::Request& request) {
      profiles.deleteProfile(QStringLiteral("p2"));
      fake::Response answer = subscription(request);
      // The added line is a YAML comment. The body stays a usable profile, so the save cannot fail
      // because of its content, and only the deletion is left as the reason.
      answer.body += "# downloaded\n";
      return answer;
    });
    const QString failure = c.run(profiles, p2, host.url(QStringLiteral("/sub")).toString());
    // A text thrown by the update joins the notices in one list, so both ways of telling the user
    // meet the same expectation.
    if (!failure.isEmpty()) told << failure;

    EXPECT_TRUE(QTest::qWaitFor([&] { return told.contains(gone); }, 20000))
        << "the user was not told that nothing was saved: " << told.join(QLatin1Char('|')).toStdString();
    // The profile is deleted inside the handler, so one request means that the deletion did
    // happen, and during the download.
    ASSERT_EQ(host.requests().size(), 1U);
    EXPECT_TRUE(QTest::qWaitFor([&path] { return !QFileInfo::exists(path); }, 5000)) << "the file came back";
    EXPECT_FALSE(ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p2")).has_value());
    globalState().setMessageQueue(nullptr);
  }
}

TEST_F(OpsE2E, DeletingProfilesRemovesTheirFilesAndMovesTheCurrentOne) {
  start();
  fake::HttpServer host(subscription);
  ProfileOperations profiles(*controller_);
  awaitTask(profiles.addProfileFormURL(host.url(QStringLiteral("/sub")).toString()));
  awaitTask(profiles.addProfileFormURL(host.url(QStringLiteral("/sub")).toString()));
  const auto list = profilesProvider().value();
  ASSERT_EQ(list.size(), 3U);
  // The ids are kept now because the positions in the list shift with each deletion.
  const QString second = list[1].id;
  const QString third = list[2].id;
  const QString providers = appPath().getProvidersDirPath(second);
  ASSERT_TRUE(QDir().mkpath(providers));

  // Not the current one: the current profile stays.
  profiles.deleteProfile(second);
  // The current id is settled by the time deleteProfile returns, so it is checked directly. The
  // files and the folder go later, which is why those checks wait.
  EXPECT_EQ(currentProfileIdProvider().value(), QStringLiteral("p1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(appPath().getProfilePath(second)); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(providers); }, 5000)) << "the kernel deletes the folder";

  // The current one: the first remaining profile becomes current.
  profiles.deleteProfile(QStringLiteral("p1"));
  // After the second profile is gone the list holds p1 and the third, so deleting p1 leaves the
  // third in front.
  EXPECT_EQ(currentProfileIdProvider().value(), third);
  EXPECT_TRUE(globalState().isStart());

  // The last one: nothing is current and the proxy stops.
  profiles.deleteProfile(third);
  EXPECT_EQ(currentProfileIdProvider().value(), std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !globalState().isStart(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return profileFiles().isEmpty(); }, 5000)) << profileFiles().join(u',').toStdString();

  // An id that could leave the profiles folder deletes nothing.
  const QString outside = home_.filePath(QStringLiteral("keep.yaml"));
  QFile keep(outside);
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  profiles.deleteProfile(QStringLiteral("../../keep"));
  // Called directly as well, so that the check does not depend on whether deleteProfile passes on
  // an id that is not in the list.
  awaitTask(profiles.clearEffect(QStringLiteral("../../keep")));
  EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(OpsE2E, AnUpdateKeepsWhatChangedMeanwhileAndReappliesTheCurrentProfileQuietly) {
  start();
  fake::HttpServer host([](const fake::Request& request) {
    fake::Response answer = subscription(request);
    // The delay keeps the download open long enough for the profile to be changed between the
    // request and the answer.
    answer.delayMs = 200;
    return answer;
  });
  Profile p1 = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  p1.url = host.url(QStringLiteral("/sub")).toString();
  profilesProvider().setProfile(p1);
  // Storing the profile may have scheduled steps of its own. They are dropped so that the apply
  // found pending at the end comes from what follows.
  for (auto tag : kOpsTags) debouncer().cancel(tag);

  ProfileOperations profiles(*controller_);
  p1.isUpdating = true;
  auto update = profiles.updateProfile(p1);
  // Stands for a user's change during the download: the update still holds p1 with the old label
  // and without this choice.
  Profile renamed = p1;
  renamed.label = QStringLiteral("Renamed");
  renamed.selectedMap[QStringLiteral("Proxy")] = QStringLiteral("a");
  renamed.isUpdating = true;
  profilesProvider().setProfile(renamed);
  awaitTask(update);

  const Profile stored = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  // The update was given the old label, so writing its own copy back would undo the rename. It has
  // to put its results into the profile as it is stored when the download ends.
  EXPECT_EQ(stored.label, QStringLiteral("Renamed"));
  EXPECT_EQ(stored.selectedMap.at(QStringLiteral("Proxy")), QStringLiteral("a"));
  // Both the copy passed in and the one stored meanwhile had the flag set, so only the update can
  // have cleared it.
  EXPECT_FALSE(stored.isUpdating);
  EXPECT_TRUE(stored.subscriptionInfo.has_value());
  // The manual clock has not moved since, so the apply is scheduled but has not run yet.
  EXPECT_TRUE(debouncer().isPending(FunctionTag::applyProfile));
}

// Two watchers ask for the set-up a refresh of the current profile needs (the
// watch of its inputs and the update's own apply): the kernel is set up once.
TEST_F(OpsE2E, ARefreshOfTheCurrentProfileSetsTheKernelUpOnce) {
  start();
  fake::HttpServer host(subscription);
  Profile p1 = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  p1.url = host.url(QStringLiteral("/sub")).toString();
  profilesProvider().setProfile(p1);
  for (auto tag : kOpsTags) debouncer().cancel(tag);
  // start() has already set the kernel up once or more, so only the difference from these counts
  // is meaningful.
  const int setUps = recorder_->count(ActionMethod::setupConfig);
  const int providerReads = recorder_->count(ActionMethod::getExternalProviders);

  ProfileOperations profiles(*controller_);
  awaitTask(profiles.updateProfile(p1));
  // Moves past the debounce of the apply, which would otherwise stay pending for ever on the
  // manual clock.
  advance(600ms);
  // The loading flag alone is not enough, as it is also off before the apply begins. A provider
  // read beyond the earlier count shows that the apply got that far.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return recorder_->count(ActionMethod::getExternalProviders) > providerReads && !globalState().appState.loading;
      },
      20000));
  EXPECT_EQ(recorder_->count(ActionMethod::setupConfig) - setUps, 1);
  const Profile refreshed = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  ASSERT_TRUE(globalState().appliedSetupState.has_value());
  // Ties the single set-up to the new download: had the kernel been set up with the profile as it
  // was before, the applied state would carry the older update time.
  EXPECT_EQ(globalState().appliedSetupState->profileLastUpdateDate, refreshed.lastUpdateDate->millisecondsSinceEpoch());
}

TEST_F(OpsE2E, AnAccountUpdateWithoutASubscriptionFailsAndKeepsTheProfileAndItsProviders) {
  start();
  Profile p1 = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  // Names under .invalid are reserved and never resolve, so no download from this address can
  // succeed and hide the failure.
  p1.url = QStringLiteral("https://example.invalid/sub?token=secret");
  profilesProvider().setProfile(p1);
  const QString providers = appPath().getProvidersDirPath(QStringLiteral("p1"));
  ASSERT_TRUE(QDir().mkpath(providers));
  const Snapshot before = snapshot();
  ProfileOperations profiles(*controller_);
  try {
    awaitTask(profiles.updateProfileWithLatestUrl(p1));
    // Reached only when nothing was thrown; a plain call without this line would let a silent
    // success pass.
    ADD_FAILURE() << "the update did not fail";
  } catch (const std::exception& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("获取订阅URL失败"));
  }
  EXPECT_EQ(snapshot(), before);
  // The snapshot lists files and no folders, so the provider folder needs a check of its own.
  EXPECT_TRUE(QFileInfo::exists(providers));
}

TEST_F(OpsE2E, TheAccountHostServesProfilesAndTheKernelCheck) {
  start();
  ControllerAccelHost host(*controller_);
  // The host is a local that is registered by address, so the registration is taken back at the
  // end of the test before the host is destroyed.
  setAccelHost(&host);
  EXPECT_EQ(accelHost()->profiles(), profilesProvider().value());
  // An empty text means that the kernel accepts the configuration; otherwise the text carries its
  // objection, as in the next line.
  EXPECT_TRUE(awaitTask(accelHost()->validateConfigFormBytes(QByteArray(kProfileYaml))).isEmpty());
  EXPECT_FALSE(awaitTask(accelHost()->validateConfigFormBytes(QByteArray("proxies: [a\n"))).isEmpty());

  Profile fromAccount = Profile::normal(QStringLiteral("Account"), QStringLiteral("https://example.invalid/s"));
  // The account's profile is added at the end of the list and does not become current, even though
  // the user may have just received it.
  awaitTask(accelHost()->addProfile(fromAccount));
  EXPECT_EQ(profilesProvider().value().back().id, fromAccount.id);
  EXPECT_EQ(currentProfileIdProvider().value(), QStringLiteral("p1"));

  Profile current = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  current.label = QStringLiteral("Changed");
  awaitTask(accelHost()->setProfileAndAutoApply(current));
  // Storing the changed current profile only schedules the apply; with the clock standing still it
  // can be seen waiting here.
  EXPECT_TRUE(debouncer().isPending(FunctionTag::applyProfile));
  setAccelHost(nullptr);
}

}  // namespace
