#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "widgets/icons/image_cache.h"

namespace {

// Encodes a 4 by 4 picture of one colour in memory: the buffer writes straight into `bytes`, and
// different colours give bodies that differ but still decode.
QByteArray pngBytes(QColor color) {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The network replaced: requests wait until the test answers them.
class IconCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    iconCache().setDirectory(dir.path());
    iconCache().setFetcher([this](const QUrl& url, IconCache::Reply reply) {
      requested.push_back(url.toString());
      // A second request for the same URL replaces the parked reply, while `requested` keeps both
      // in order.
      pending[url.toString()] = std::move(reply);
    });
  }
  void TearDown() override {
    // The fetcher holds a pointer to this fixture, and the shared cache outlives it, so it must be
    // dropped before the fixture goes.
    iconCache().setFetcher(nullptr);
    iconCache().setDirectory(QString());
  }
  // Delivers a body, or nullopt for a failed fetch. The entry leaves `pending` before the reply
  // runs, so a request made from inside the reply is not erased with it. A URL that was never
  // requested makes at() throw, which fails the test.
  void answer(const QString& url, std::optional<QByteArray> body) {
    auto reply = std::move(pending.at(url));
    pending.erase(url);
    reply(std::move(body));
  }

  QTemporaryDir dir;
  std::vector<QString> requested;
  std::map<QString, IconCache::Reply> pending;
};

TEST(IconCacheSchemeTest, OnlyHttpAndHttpsAreFetched) {
  struct Case {
    const char* url;
    bool fetchable;
  };
  // QUrl lowers the case of the scheme, so the capitals pass; an http URL without a host is
  // refused although its scheme is right.
  for (const auto& c : std::vector<Case>{{"https://cdn.example.com/a.png", true},
                                         {"http://example.com/icon.svg", true},
                                         {"HTTPS://EXAMPLE.COM/A.PNG", true},
                                         {"file:///etc/passwd", false},
                                         {"qrc:/l10n/en.json", false},
                                         {"ftp://example.com/a.png", false},
                                         {"data:image/png;base64,AAAA", false},
                                         {"javascript:alert(1)", false},
                                         {"http:///no-host", false},
                                         {"", false}}) {
    EXPECT_EQ(IconCache::isFetchable(QUrl(QString::fromUtf8(c.url))), c.fetchable) << c.url;
  }
}

TEST_F(IconCacheTest, CacheFilesAreNamedByTheHashOfTheUrl) {
  // The slashes, dots and query must not reach the path: the file lies directly in the cache
  // directory under 64 lowercase hex digits.
  const QString path = iconCache().pathFor("https://example.com/../../etc/passwd?x=/..");
  const QFileInfo info(path);
  EXPECT_EQ(info.absolutePath(), QDir(dir.path()).absolutePath());
  EXPECT_EQ(info.fileName().size(), 64);
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(info.fileName()).hasMatch());
  EXPECT_NE(iconCache().pathFor("https://example.com/a"), iconCache().pathFor("https://example.com/b"));
}

TEST_F(IconCacheTest, RefusedSchemesAndOversizedBodiesAreNeverStored) {
  ImageCacheWidget local("file:///etc/hosts", "language", 24);
  local.show();
  EXPECT_TRUE(requested.empty());
  EXPECT_FALSE(local.hasPicture());

  ImageCacheWidget big("https://example.com/big.png", "language", 24);
  big.show();
  ASSERT_EQ(requested.size(), 1u);
  // 2,097,153 bytes, one more than 2 MiB, must already be refused.
  answer("https://example.com/big.png", QByteArray(2 * 1024 * 1024 + 1, 'x'));
  EXPECT_FALSE(big.hasPicture());
  EXPECT_FALSE(QFile::exists(iconCache().pathFor("https://example.com/big.png")));

  // Bytes that do not decode are stored but show nothing: the fallback stays.
  ImageCacheWidget junk("https://example.com/junk.png", "language", 24);
  junk.show();
  answer("https://example.com/junk.png", QByteArray("not an image"));
  EXPECT_FALSE(junk.hasPicture());
}

TEST_F(IconCacheTest, ANewUrlStartsANewLookupAndLateAnswersAreIgnored) {
  const QString a = "https://example.com/a.png";
  const QString b = "https://example.com/b.png";
  ImageCacheWidget icon(a, "language", 24);
  icon.show();
  icon.setUrl(b);
  // Both lookups are now open: changing the URL does not take back the first request, so its reply
  // can still arrive.
  ASSERT_EQ(requested, (std::vector<QString>{a, b}));
  answer(a, pngBytes(Qt::red));  // late: for the old URL
  EXPECT_FALSE(icon.hasPicture());
  answer(b, pngBytes(Qt::blue));
  EXPECT_TRUE(icon.hasPicture());
  EXPECT_EQ(icon.shownPath(), QFileInfo(iconCache().pathFor(b)).absoluteFilePath());

  // An answer after the widget is gone changes nothing.
  auto* gone = new ImageCacheWidget("https://example.com/c.png", "language", 24);
  gone->show();
  delete gone;
  // The parked reply outlives the widget it was made for, so it must run without touching the
  // deleted object.
  answer("https://example.com/c.png", pngBytes(Qt::green));
}

TEST_F(IconCacheTest, ValidEntriesShowWithoutFetchingAndExpiredOnesAreRefreshed) {
  const QString url = "https://example.com/cached.png";
  QDir().mkpath(dir.path());
  // The entry is planted under the name the cache itself would use, so the lookup finds it without
  // a request.
  QFile file(iconCache().pathFor(url));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pngBytes(Qt::red));
  // Closing flushes the written bytes; the widget reads the file right after this.
  file.close();

  ImageCacheWidget fresh(url, "language", 24);
  fresh.show();
  EXPECT_TRUE(fresh.hasPicture());
  EXPECT_TRUE(requested.empty());

  // Eight days later the entry has expired: shown at once, fetched again, replaced.
  iconCache().setClock([] { return QDateTime::currentDateTimeUtc().addDays(8); });
  ImageCacheWidget stale(url, "language", 24);
  // The spy is attached before show() so that it also counts the change made by showing the
  // expired picture.
  QSignalSpy changes(&stale, &ImageCacheWidget::pictureChanged);
  stale.show();
  EXPECT_TRUE(stale.hasPicture());
  ASSERT_EQ(requested, std::vector<QString>{url});
  answer(url, pngBytes(Qt::blue));
  // One change for the expired red picture, one for the blue one that replaces it.
  EXPECT_EQ(changes.size(), 2);
  // TearDown does not touch the clock, so it is put back here; otherwise later tests would find
  // new entries eight days old.
  iconCache().setClock(nullptr);
}

TEST_F(IconCacheTest, TargetIconSources) {
  CommonTargetIcon empty(QString(), 24);
  empty.show();
  EXPECT_EQ(empty.cacheWidget(), nullptr);
  EXPECT_FALSE(empty.showsDataPicture());

  const QString data = "data:image/png;base64," + QString::fromLatin1(pngBytes(Qt::red).toBase64());
  CommonTargetIcon inline_(data, 24);
  inline_.show();
  EXPECT_TRUE(inline_.showsDataPicture());
  EXPECT_EQ(inline_.cacheWidget(), nullptr);

  // "base64," followed by text that does not decode is taken as a URL (and not fetched: no scheme).
  CommonTargetIcon broken("data:image/png;base64,@@@", 24);
  broken.show();
  ASSERT_NE(broken.cacheWidget(), nullptr);
  EXPECT_EQ(broken.cacheWidget()->url(), "data:image/png;base64,@@@");

  CommonTargetIcon remote("https://example.com/r.png", 24);
  remote.show();
  ASSERT_NE(remote.cacheWidget(), nullptr);
  remote.setSource("https://example.com/s.png");
  // The exact list also proves that the empty, inline and broken sources above requested nothing.
  EXPECT_EQ(requested, (std::vector<QString>{"https://example.com/r.png", "https://example.com/s.png"}));
  remote.setSource(QString());
  EXPECT_EQ(remote.cacheWidget(), nullptr);
  // answer() would erase the entry this loop stands on, so the replies are called in place and the
  // map is emptied afterwards. The widgets that asked have been replaced or removed by now, and a
  // late failure must not disturb the icon.
  for (auto& [url, reply] : pending) reply(std::nullopt);
  pending.clear();
}

}  // namespace

#include <QEventLoop>
#include <QTimer>

#include "fake_http_server.h"

namespace {

// The real download path against a local server.
class IconDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    iconCache().setDirectory(dir.path());
  }
  void TearDown() override { iconCache().setDirectory(QString()); }

  // Turns the callback into a return value by running an event loop until it fires. `done` is
  // needed beside `result` because a refused download and a timeout both leave `result` empty.
  std::optional<QString> download(const QUrl& url) {
    std::optional<QString> result;
    bool done = false;
    QEventLoop loop;
    iconCache().download(url.toString(), [&](std::optional<QString> path) {
      result = std::move(path);
      done = true;
      loop.quit();
    });
    // A callback that ran at once has called quit() before the loop started, which has no effect;
    // entering the loop then would wait out the full ten seconds.
    if (!done) {
      QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a stuck download fails the test, never hangs it
      loop.exec();
    }
    EXPECT_TRUE(done);
    return result;
  }

  QTemporaryDir dir;
};

TEST_F(IconDownloadTest, StoresSmallBodiesAndDropsLargeOnesAndBadRedirects) {
  const QByteArray png = pngBytes(Qt::red);
  fake::HttpServer server([&](const fake::Request& request) {
    fake::Response response;
    if (request.target == "/small.png") {
      response.body = png;
    } else if (request.target == "/large.png") {
      // 3 MiB, well over the size that is accepted.
      response.body = QByteArray(3 * 1024 * 1024, 'x');
    } else if (request.target == "/away") {
      response.status = 302;
      // The redirect leads from an http URL to a scheme that is not fetched, so the target has to
      // be checked as well as the first URL.
      response.headers.append(qMakePair(QByteArray("Location"), QByteArray("file:///etc/hosts")));
    } else {
      response.status = 404;
    }
    return response;
  });

  const auto small = download(server.url("/small.png"));
  ASSERT_TRUE(small.has_value());
  QFile stored(*small);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  // The stored file holds the body byte for byte, not a re-encoded picture.
  EXPECT_EQ(stored.readAll(), png);

  EXPECT_FALSE(download(server.url("/large.png")).has_value());
  // An empty result is not enough: no file may be left under the URL's name, or a later lookup
  // could find it.
  EXPECT_FALSE(QFile::exists(iconCache().pathFor(server.url("/large.png").toString())));
  EXPECT_FALSE(download(server.url("/away")).has_value());
  EXPECT_FALSE(download(server.url("/missing.png")).has_value());
}

}  // namespace
