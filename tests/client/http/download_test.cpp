/*
 * Drives the downloads of request() against local servers and checks both what they return and
 * what their errors say. Plain answers come from fake::HttpServer; where bytes have to be paced,
 * framed or cut short by hand, a test runs its own QTcpServer. Servers and client share the test's
 * thread, so waiting for a download has to keep its events running. Limits set through request()
 * outlast the test that sets them, which is why they are saved first and put back afterwards. Many
 * addresses carry a token, and the error text is searched to show that it does not appear there.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "common/request.h"
#include "fake_http_server.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"

namespace {

using namespace std::chrono_literals;

// Turns a failed download into its message, so that a test can search the words. A download that
// succeeds gives "no error", and an exception that is not a RequestError passes through and fails
// the test.
std::string failureOf(const QUrl& url) {
  try {
    (void)awaitTask(request().getFileResponseForUrl(url));
  } catch (const RequestError& e) {
    return e.what();
  }
  return "no error";
}

TEST(Download, GivesStatusHeadersAndBytes) {
  fake::HttpServer host([](const fake::Request&) {
    // The explicit length of 3 keeps the zero byte in the body; the checks below show that neither
    // the bytes nor the text end there.
    return fake::Response{200, {{"Subscription-Userinfo", "upload=1; download=2"}}, QByteArray("a\0b", 3)};
  });
  const auto response = awaitTask(request().getFileResponseForUrl(host.url(QStringLiteral("/s"))));
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(response.body, QByteArray("a\0b", 3));
  // Asked for in lower case although it was sent with capitals, so the lookup has to ignore case.
  EXPECT_EQ(response.header("subscription-userinfo"), QByteArray("upload=1; download=2"));
  EXPECT_FALSE(response.header("content-disposition").has_value());

  const auto text = awaitTask(request().getTextResponseForUrl(host.url(QStringLiteral("/t"))));
  EXPECT_EQ(text.data, QString::fromUtf8("a\0b", 3));
}

TEST(Download, FailuresCarryNoToken) {
  fake::HttpServer host([](const fake::Request& r) {
    // One server plays both parts: targets starting with /missing get a 404, and the rest are left
    // without an answer.
    return r.target.startsWith("/missing") ? fake::text("no", 404) : fake::Response{.hang = true};
  });
  const auto missing = failureOf(host.url(QStringLiteral("/missing?token=s3cret")));
  EXPECT_NE(missing.find("404"), std::string::npos) << missing;
  EXPECT_EQ(missing.find("s3cret"), std::string::npos) << missing;

  // A server that never answers ends with a time-out instead of hanging.
  const auto saved = request().limits();
  auto limits = saved;
  // Only the total limit is shortened, so it is the one that ends the wait, after about 300 ms.
  limits.downloadTotal = 300ms;
  request().setLimits(limits);
  const auto stalled = failureOf(host.url(QStringLiteral("/stall?token=s3cret")));
  // failureOf() has caught the time-out by now, so this line is reached and the short limit does
  // not carry over into later tests.
  request().setLimits(saved);
  EXPECT_NE(stalled.find("timed out"), std::string::npos) << stalled;
  EXPECT_EQ(stalled.find("s3cret"), std::string::npos) << stalled;
}

// A slow download that keeps receiving data is not cut off: only a pause longer
// than the idle limit ends it; the total limit is generous (large subscriptions).
TEST(Download, ASlowTransferThatKeepsReceivingIsNotCutOff) {
  // A fresh Limits holds the defaults, whatever has been set on request().
  EXPECT_EQ(Request::Limits{}.downloadInactivity, 30s);
  EXPECT_GE(Request::Limits{}.downloadTotal, 10min);

  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  // Twelve bytes, one every 50 ms, take about 600 ms. That is more than the 400 ms idle limit set
  // below, so the download breaks if the limit is counted from the start instead of from the last
  // byte received.
  constexpr int kChunks = 12;
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
    while (auto* socket = server.nextPendingConnection()) {
      auto received = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
        received->append(socket->readAll());
        // The word "sent" is added to the received bytes as a marker, so a further readyRead does
        // not start a second answer.
        if (!received->contains("\r\n\r\n") || received->contains("sent")) return;
        received->append("sent");
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kChunks) + "\r\n\r\n");
        // One byte every 50 ms: always active, longer in total than the test's total limit.
        auto* drip = new QTimer(socket);
        // The count has to outlive this slot's call, since the timer goes on using it; the shared
        // pointer stays alive inside the timer's slot.
        auto sent = std::make_shared<int>(0);
        QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, sent] {
          socket->write("x");
          if (++*sent == kChunks) drip->stop();
        });
        drip->start(50);
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  const auto saved = request().limits();
  auto limits = saved;
  // Eight times the pause between two bytes, which leaves room for a slow machine without hiding a
  // limit that is never restarted.
  limits.downloadInactivity = 400ms;
  request().setLimits(limits);
  const auto url = QUrl(QStringLiteral("http://127.0.0.1:%1/s").arg(server.serverPort()));
  HttpResponse response;
  // If the download throws, the macro records it and the test goes on, so the limits are still put
  // back; the response then stays empty and the body check fails too.
  EXPECT_NO_THROW(response = awaitTask(request().getFileResponseForUrl(url)));
  request().setLimits(saved);
  EXPECT_EQ(response.body, QByteArray(kChunks, 'x'));
}

// The expected words concern the scheme, so an error from trying to open the file or reach the ftp
// port would not satisfy the test.
TEST(Download, OnlyHttpAndHttpsAreFetched) {
  for (const auto* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "data:text/plain,hi", "qrc:/x"}) {
    const auto error = failureOf(QUrl(QString::fromLatin1(url)));
    EXPECT_NE(error.find("only http and https"), std::string::npos) << url << ": " << error;
  }
}

TEST(Download, ConnectionRefusedIsAnError) {
  quint16 port = 0;
  {
    // Listening once and closing at the end of the block yields a port number on which nothing
    // answers any more.
    fake::HttpServer gone([](const fake::Request&) { return fake::text(""); });
    port = gone.port();
  }
  const auto error = failureOf(QUrl(QStringLiteral("http://127.0.0.1:%1/s?token=s3cret").arg(port)));
  EXPECT_NE(error, "no error");
  EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

// A server that announces more bytes than it sends, then closes: the transfer
// broke after a 200 and its partial body must not pass for the whole one.
TEST(Download, ABrokenTransferIsAnError) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
    while (auto* socket = server.nextPendingConnection()) {
      auto received = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
        received->append(socket->readAll());
        if (!received->contains("\r\n\r\n")) return;
        // The text after the blank line is 17 bytes long against the 1000 announced, and the error
        // has to name both numbers.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nproxies: [partial");
        socket->flush();
        socket->disconnectFromHost();
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  const auto error = failureOf(QUrl(QStringLiteral("http://127.0.0.1:%1/s?token=s3cret").arg(server.serverPort())));
  EXPECT_NE(error, "no error");
  EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
  // The body is taken as it arrives; what came still counts.
  EXPECT_NE(error.find("broke off after 17 of 1000\u00a0bytes"), std::string::npos) << error;
}

// A body of many read pieces arrives whole and in order however it is framed:
// with its length announced, chunked, or ended by the connection's close, plain
// or packed (the pieces are put together away from the interface thread).
TEST(Download, ABodyOfManyPiecesArrivesWholeInOrder) {
  QByteArray text;
  // The number in each line makes the text differ all along its 5 MiB, so a lost, doubled or
  // swapped piece shows. One repeated character would hide a swap.
  for (int i = 0; text.size() < 5 * 1024 * 1024 + 123; ++i) text += "  - name: \"proxy " + QByteArray::number(i) + "\"\n";
  // Packed once and used for both gzip cases, whose result is still compared with the plain text.
  const QByteArray packed = fake::gzip(text);
  enum class Framing { announced, chunked, closed };
  const struct {
    const char* name;
    Framing framing;
    bool gzip;
  } cases[] = {{"length announced", Framing::announced, false}, {"chunked", Framing::chunked, false},
               {"ended by the close", Framing::closed, false}, {"gzip, length announced", Framing::announced, true},
               {"gzip, chunked", Framing::chunked, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray body = c.gzip ? packed : text;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // The slots hold body and c by reference. Both outlive the server, because body is declared
    // before it and c refers to an element of the array outside the loop.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &body, &c] {
      while (auto* socket = server.nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received, &body, &c] {
          received->append(socket->readAll());
          if (!received->contains("\r\n\r\n") || received->endsWith("sent")) return;
          received->append("sent");
          QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
          if (c.gzip) head += "Content-Encoding: gzip\r\n";
          // For Framing::closed neither this header nor the next is written, so the client can
          // tell the end of the body only by the close.
          if (c.framing == Framing::announced) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
          if (c.framing == Framing::chunked) head += "Transfer-Encoding: chunked\r\n";
          socket->write(head + "\r\n");
          constexpr qsizetype kChunk = 300 * 1024;
          for (qsizetype at = 0; at < body.size(); at += kChunk) {
            const QByteArray piece = body.mid(at, kChunk);
            // A chunk is its size in hexadecimal, a line end, the data and another line end: a
            // full piece of 307200 bytes is announced as 4b000. The last piece is usually shorter,
            // and mid() stops at the end of the body.
            socket->write(c.framing == Framing::chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"
                                                        : piece);
          }
          // The chunk of size zero ends a chunked body; without it the close would count as a
          // transfer broken off.
          if (c.framing == Framing::chunked) socket->write("0\r\n\r\n");
          // The socket closes only after its queued writes have gone out, so the body is not cut
          // short here.
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    const auto response = awaitTask(
        request().getFileResponseForUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/p").arg(server.serverPort()))));
    // Checked on its own, so that a wrong length can be told from a wrong order.
    EXPECT_EQ(response.body.size(), text.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies, megabytes each, on a
    // mismatch.
    EXPECT_TRUE(response.body == text) << "the pieces came together out of order";
  }
}

// A server that sends `size` bytes of body, announcing the length or not (then
// the body ends when the connection closes).
class BodyServer {
 public:
  // The constructor only listens and connects. The answers are written later from the event loop,
  // so size and announced are captured by value.
  BodyServer(qint64 size, bool announced) {
    if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot listen");
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, size, announced] {
      while (auto* socket = server_.nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received, size, announced] {
          received->append(socket->readAll());
          if (!received->contains("\r\n\r\n") || received->contains("sent")) return;
          received->append("sent");
          QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
          if (announced) head += "Content-Length: " + QByteArray::number(size) + "\r\n";
          socket->write(head + "\r\n" + QByteArray(size, 'x'));
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  [[nodiscard]] QUrl url() const {
    // The token is there for the callers, who check that it stays out of the error.
    return QUrl(QStringLiteral("http://127.0.0.1:%1/big?token=s3cret").arg(server_.serverPort()));
  }

 private:
  QTcpServer server_;
};

// Runs its tests with the size limit at 256 KiB, so that a body past the limit stays small.
// TearDown() also runs after a failed assertion, so the limit does not leak into other tests.
class LimitedDownloads : public ::testing::Test {
 protected:
  static constexpr qint64 kLimit = 256 * 1024;
  void SetUp() override {
    // Starting from the saved limits changes the size alone and leaves the time limits as they
    // were.
    auto limits = saved_;
    limits.downloadSize = kLimit;
    request().setLimits(limits);
  }
  void TearDown() override { request().setLimits(saved_); }

 private:
  // Filled while the fixture is being built, before SetUp() runs, so it holds the limits as they
  // were before the change.
  Request::Limits saved_ = request().limits();
};

// Sends 262145 bytes, one past the limit, with and without a Content-Length, and fetches them as
// bytes and as text. A check of the announced length alone would miss the second server. A body of
// exactly 262144 bytes must still pass.
TEST_F(LimitedDownloads, EveryDownloadStopsPastTheSizeLimit) {
  // Read from a fresh Limits, since the fixture has already replaced the value held by request().
  EXPECT_EQ(Request::Limits{}.downloadSize, qint64{64} * 1024 * 1024);
  for (const bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "length announced" : "length not announced");
    BodyServer over(kLimit + 1, announced);
    for (const bool asText : {false, true}) {
      std::string error = "no error";
      try {
        if (asText)
          (void)awaitTask(request().getTextResponseForUrl(over.url()));
        else
          (void)awaitTask(request().getFileResponseForUrl(over.url()));
      } catch (const DownloadTooLargeError& e) {
        error = e.what();
      } catch (const RequestError& e) {
        // The prefix shows in the test's output that the error was not of the too-large type.
        error = std::string("another error: ") + e.what();
      }
      EXPECT_NE(error.find("larger than 256\u00a0KiB"), std::string::npos) << error;
      EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
    BodyServer at(kLimit, announced);
    EXPECT_EQ(awaitTask(request().getFileResponseForUrl(at.url())).body.size(), kLimit) << "the limit itself passes";
  }
}

// A packed answer is taken as it was sent (the client asks for gzip and
// deflate itself) and unpacked away from the interface thread: every form of
// the two encodings unpacks, one that unpacks past the size limit (a "bomb")
// is stopped at the limit as too large, and one that cannot be unpacked says so.
TEST(Download, APackedAnswerUnpacksOrSaysWhyNot) {
  const QByteArray text = "proxies:\n  - name: \"中文\"\n    type: ss\n";
  // qCompress: four bytes of length, then a zlib stream (header, deflate data, Adler-32).
  const QByteArray zlib = qCompress(text, 9).mid(4);
  // Two bytes of header and four of checksum come off, six in all, which leaves the bare deflate
  // data.
  const QByteArray rawDeflate = zlib.mid(2, zlib.size() - 6);
  const QByteArray gzip = fake::gzip(text);
  // One byte past the default limit. This test does not use the fixture with the smaller limit, so
  // the messages below speak of 64 MiB. Zeros pack so well that little goes over the wire.
  const QByteArray bomb(Request::Limits{}.downloadSize + 1, '\0');
  struct Case {
    const char* name;
    QByteArray encoding;
    QByteArray body;
    // The body it unpacks to, or the words of its failure.
    std::optional<QByteArray> unpacked;
    std::string says;
  };
  // Two gzip members in a row make one body, so unpacking has to go on where the first one ends.
  // "deflate" has to be accepted in two forms, with the zlib header and without it.
  const Case cases[] = {
      {"gzip", "gzip", gzip, text, {}},
      {"gzip, in capitals", "GZIP", gzip, text, {}},
      {"gzip by its old name", "x-gzip", gzip, text, {}},
      {"two gzip members", "gzip", gzip + fake::gzip("more\n"), text + "more\n", {}},
      {"deflate as zlib", "deflate", zlib, text, {}},
      {"deflate raw, as some servers send it", "deflate", rawDeflate, text, {}},
      {"identity", "identity", text, text, {}},
      {"a gzip bomb", "gzip", fake::gzip(bomb), std::nullopt, "is larger than 64\u00a0MiB and was stopped"},
      {"a deflate bomb", "deflate", qCompress(bomb, 9).mid(4), std::nullopt, "is larger than 64\u00a0MiB and was stopped"},
      {"a gzip stream cut short", "gzip", gzip.left(gzip.size() / 2), std::nullopt, "could not be unpacked"},
      {"not gzip at all", "gzip", "proxies: []\n", std::nullopt, "could not be unpacked"},
      {"an encoding not asked for", "br", "\x0b\x02\x80proxies", std::nullopt, "could not be unpacked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case starts with an empty request list, which the count at the end of
    // the round relies on.
    fake::HttpServer host([&c](const fake::Request&) {
      return fake::Response{200, {{"Content-Encoding", c.encoding}}, c.body};
    });
    const QUrl url = host.url(QStringLiteral("/profile?token=s3cret"));
    if (c.unpacked) {
      EXPECT_EQ(awaitTask(request().getFileResponseForUrl(url)).body, *c.unpacked);
    } else {
      std::string error = "no error";
      bool tooLarge = false;
      try {
        (void)awaitTask(request().getFileResponseForUrl(url));
      } catch (const DownloadTooLargeError& e) {
        error = e.what();
        tooLarge = true;
      } catch (const RequestError& e) {
        error = e.what();
      }
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
      // Ties the type to the words: the cases that expect "larger" must throw
      // DownloadTooLargeError, and the other failures must not.
      EXPECT_EQ(tooLarge, c.says.find("larger") != std::string::npos) << error;
      EXPECT_NE(error.back(), ' ') << "the reason is missing: " << error;
      EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
    // A single request, even after a failure: the client neither tries again nor asks for an
    // unpacked copy.
    ASSERT_EQ(host.requests().size(), 1U);
    EXPECT_EQ(host.requests().front().header("Accept-Encoding"), QByteArray("gzip, deflate"));
  }
}

// A compressed answer that cannot be unpacked (damaged, or packed in an
// encoding not asked for) and one that unpacks past the size limit (a "bomb":
// little on the wire, far more unpacked) all fail, each with its own reason.
TEST_F(LimitedDownloads, ADamagedCompressedBodyAndABombAreToldApart) {
  // Sixteen times the fixture's 256 KiB, yet only a few KiB once packed, so the size on the wire
  // does not give it away.
  const QByteArray unpacked(4 * 1024 * 1024, '\0');
  // qCompress: four bytes of length, then a zlib stream (header, deflate data, Adler-32).
  const QByteArray zlib = qCompress(unpacked, 9).mid(4);
  QByteArray damaged = fake::gzip(QByteArray(4096, 'r'));
  // The two changed bytes lie behind the ten-byte header, so the body still begins like gzip. An
  // exclusive-or with a value other than zero is sure to alter the byte.
  damaged[20] = static_cast<char>(damaged[20] ^ 0x5a);
  damaged[21] = static_cast<char>(damaged[21] ^ 0x5a);
  const struct {
    const char* name;
    const char* encoding;
    QByteArray body;
    const char* says;
    // Words that belong to a different reason; finding them means that two kinds of failure were
    // mixed up.
    const char* never;
  } cases[] = {
      {"a gzip bomb", "gzip", fake::gzip(unpacked), "is larger than 256\u00a0KiB and was stopped", "unpacked"},
      {"a deflate bomb", "deflate", zlib, "is larger than 256\u00a0KiB and was stopped", "unpacked"},
      {"a damaged gzip body", "gzip", damaged, "could not be unpacked: its compressed body is damaged", "larger"},
      {"a body that is no gzip at all", "gzip", QByteArray("proxies: []\n"),
       "could not be unpacked: its compressed body is damaged", "far more"},
      // Packed in an encoding it was not asked for: nothing is damaged.
      {"a brotli body", "br", QByteArray("\x1b\x0b\x00\xf8proxies", 11),
       "could not be unpacked: the server packed it in an encoding the client did not ask for", "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::HttpServer host([&c](const fake::Request&) {
      return fake::Response{200, {{"Content-Encoding", c.encoding}}, c.body};
    });
    const auto error = failureOf(host.url(QStringLiteral("/p?token=s3cret")));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find(c.never), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
  }
  // A small compressed answer unpacks as before, and so does a large one
  // within the limit, however well it packs.
  for (const QByteArray& body : {QByteArray("proxies: []\n"), QByteArray(200 * 1024, 'a')}) {
    fake::HttpServer host([&body](const fake::Request&) {
      // mid(4) drops the length that qCompress puts in front, which is not part of the zlib stream
      // an HTTP client expects.
      return fake::Response{200, {{"Content-Encoding", "deflate"}}, qCompress(body, 9).mid(4)};
    });
    EXPECT_EQ(awaitTask(request().getFileResponseForUrl(host.url(QStringLiteral("/small")))).body, body);
  }
}

// Every reason a download gives is in the window's language, quoting the
// address (in its safe form) and the server's own status line as they came.
TEST_F(LimitedDownloads, EveryReasonIsInTheWindowsLanguage) {
  // The start of the target picks the answer; what matches neither prefix, such as /big, gets a
  // body one byte past the limit.
  fake::HttpServer host([](const fake::Request& r) {
    if (r.target.startsWith("/missing")) return fake::text("no such file", 404);
    if (r.target.startsWith("/damaged"))
      return fake::Response{200, {{"Content-Encoding", "gzip"}}, QByteArray("not gzip at all")};
    return fake::Response{200, {}, QByteArray(kLimit + 1, 'x')};
  });
  quint16 closedPort = 0;
  {
    // Holds a port just long enough to learn its number; once the block ends, connecting to it is
    // refused.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    closedPort = taken.serverPort();
  }
  const QString closed = QStringLiteral("http://127.0.0.1:%1/p.yaml").arg(closedPort);
  const struct {
    const char* name;
    QUrl url;
    // The address in the form the message has to quote, with the query and its token left out.
    QString shownUrl;
    QString englishSays;
  } cases[] = {
      {"an error status", host.url(QStringLiteral("/missing.yaml?token=s3cret")),
       host.url(QStringLiteral("/missing.yaml")).toString(), QStringLiteral("the server answered 404 Status for")},
      {"a refused connection", QUrl(closed), closed, QStringLiteral("failed: the server refused the connection")},
      {"a damaged body", host.url(QStringLiteral("/damaged")), host.url(QStringLiteral("/damaged")).toString(),
       QStringLiteral("could not be unpacked")},
      {"a body past the limit", host.url(QStringLiteral("/big")), host.url(QStringLiteral("/big")).toString(),
       QStringLiteral("is larger than 256\u00a0KiB and was stopped")},
      {"an address that is not http", QUrl(QStringLiteral("ftp://127.0.0.1/x")), QString(),
       QStringLiteral("only http and https addresses can be downloaded")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Holds the message of the first language, the only one checked against englishSays. The list
    // therefore has to begin with English, or the comparisons below lose their meaning.
    std::optional<QString> english;
    for (const auto& language : language_sight::languages()) {
      SCOPED_TRACE(language.name);
      // Loaded before the download, because failureOf() returns finished text that is not
      // translated afterwards.
      AppLocalizations::load(language.locale);
      const QString error = QString::fromStdString(failureOf(c.url));
      if (!english) {
        english = error;
        EXPECT_TRUE(error.contains(c.englishSays)) << error.toStdString();
      } else {
        EXPECT_NE(error, *english);
        // The address and the status line are passed along because they stay as they are in every
        // language. "Status" is the fixed word fake::HttpServer writes after the code.
        EXPECT_EQ(language_sight::englishWords(error, {c.shownUrl, QStringLiteral("404 Status")}), QStringList())
            << error.toStdString();
      }
      EXPECT_TRUE(error.contains(c.shownUrl)) << error.toStdString();
      EXPECT_FALSE(error.contains(QStringLiteral("s3cret"))) << error.toStdString();
    }
  }
}

}  // namespace
