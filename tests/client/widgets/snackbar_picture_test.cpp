/*
 * Tests the message bar at the bottom of a window and the widget that shows a picture from an
 * address. Bar tests step a manual clock through fade-in, showing time and fade-out, deliver the
 * deferred deletions, and let a QPointer tell whether the bar is gone. Picture tests install a
 * fetcher that records addresses and keeps the reply callbacks, so each request is answered by
 * hand with PNG bytes, unreadable bytes or nothing. Clock, text scale and fetcher outlive a single
 * test, so they are put back after use.
 */
#include <QAbstractButton>
#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>

#include "widgets/icons/network_picture.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/paint/shadow.h"
#include "widgets/snackbar/snackbar.h"
#include "widgets/theme/message_metrics.h"
#include "widgets/theme/theme.h"

namespace {

class SnackbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frameClock().setManual(true);
    window.resize(800, 600);
    window.show();
  }
  void TearDown() override { frameClock().setManual(false); }
  QWidget window;
};

TEST_F(SnackbarTest, StandsAtTheBottomCentreAndFollowsTheWindow) {
  // Passing a child shows that the bar attaches to the top-level window, and that it can be looked
  // up from any widget in it.
  auto* child = new QWidget(&window);
  Snackbar* bar = showSnackbar(child, QStringLiteral("已复制邮箱"), SnackbarTone::success);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parentWidget(), &window);
  EXPECT_EQ(shownSnackbar(child), bar);
  const auto check = [&] {
    // The widget is larger than its card by the room for the shadow, so those margins come off
    // before measuring.
    const QRect card = bar->geometry().marginsRemoved(shadowMargins(metrics::kSnackbarElevation));
    // One pixel of tolerance, since QRect rounds its centre: a rectangle from 0 to 799 has its
    // centre at 399, while 800 / 2 is 400.
    EXPECT_NEAR(card.center().x(), window.width() / 2, 1) << card.x();
    // bottom() is the last row inside the rectangle, so one more gives the edge.
    EXPECT_EQ(card.bottom() + 1, window.height() - metrics::kSnackbarMargin);
    EXPECT_LE(card.width(), metrics::kSnackbarMaxWidth);
    EXPECT_LE(card.width(), window.width() - 2 * metrics::kSnackbarMargin);
  };
  check();
  window.resize(360, 500);
  // No clock step comes between: the bar moves as part of the resize itself.
  check();
  // A larger text scale makes a wrapped text taller, not cut.
  const int height = bar->height();
  theme().setTextScale(1.4);
  EXPECT_GE(bar->height(), height);
  theme().setTextScale(1.0);
}

TEST_F(SnackbarTest, ANewerOneTakesThePlaceAndEachGoesAfterItsTimeOrAClick) {
  QPointer<Snackbar> first = showSnackbar(&window, QStringLiteral("一"));
  QPointer<Snackbar> second = showSnackbar(&window, QStringLiteral("二"), SnackbarTone::failure);
  EXPECT_EQ(shownSnackbar(&window), second.data());
  EXPECT_EQ(second->tone(), SnackbarTone::failure);
  // The clock has not moved, so the first bar is replaced without waiting for a fade; only its
  // deferred deletion is left to deliver.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  // Still there just before its four seconds are over, gone after them and its fade.
  frameClock().pump(metrics::kSnackbarFadeIn.count() + metrics::kSnackbarDuration.count() - 100);
  EXPECT_FALSE(second.isNull());
  // The 100 held back above and 100 more end the showing time, then the fade-out runs.
  frameClock().pump(200 + metrics::kSnackbarFadeOut.count());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
  // Nothing shows an empty text; a click dismisses.
  EXPECT_EQ(showSnackbar(&window, QString()), nullptr);
  QPointer<Snackbar> third = showSnackbar(&window, QStringLiteral("三"));
  third->dismiss();
  frameClock().pump(metrics::kSnackbarFadeOut.count() + 50);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(third.isNull());
}

TEST_F(SnackbarTest, TheActionRunsOnceThenDismissesByPointerOrKeyboard) {
  int runs = 0;
  const MessageAction buy{QStringLiteral("去购买"), [&runs] { ++runs; }};
  EXPECT_EQ(showSnackbar(&window, QStringLiteral("一"))->actionButton(), nullptr);
  QPointer<Snackbar> bar = showSnackbar(&window, QStringLiteral("当前没有可用套餐，请先购买套餐"), SnackbarTone::plain,
                                        metrics::kSnackbarLongDuration, buy);
  QAbstractButton* button = bar->actionButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("去购买"));
  // Tests the one bit, because a policy such as StrongFocus combines Tab with other ways to take
  // focus.
  EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
  // The duration given holds past the usual one.
  frameClock().pump(metrics::kSnackbarFadeIn.count() + metrics::kSnackbarLongDuration.count() - 100);
  // Stops here if the bar is gone, because the button used next belongs to it.
  ASSERT_FALSE(bar.isNull());
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);  // while it fades out
  EXPECT_EQ(runs, 1);
  frameClock().pump(metrics::kSnackbarFadeOut.count() + 50);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(bar.isNull());

  QPointer<Snackbar> second = showSnackbar(&window, QStringLiteral("二"), SnackbarTone::failure,
                                           metrics::kSnackbarDuration, buy);
  second->actionButton()->setFocus();
  QTest::keyClick(second->actionButton(), Qt::Key_Return);
  // The count carries over: one run from the click above and one from the Return key.
  EXPECT_EQ(runs, 2);
  frameClock().pump(metrics::kSnackbarFadeOut.count() + 50);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());

  // Its time stands still while the keyboard is on the action.
  window.activateWindow();
  // A widget receives keyboard focus only in the active window, and activation is up to the
  // platform, so the test waits for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QPointer<Snackbar> third = showSnackbar(&window, QStringLiteral("三"), SnackbarTone::plain,
                                          metrics::kSnackbarDuration, buy);
  third->actionButton()->setFocus();
  // Twice the showing time passes, which would have ended the bar if its time were running.
  frameClock().pump(metrics::kSnackbarFadeIn.count() + 2 * metrics::kSnackbarDuration.count());
  ASSERT_FALSE(third.isNull());
  third->actionButton()->clearFocus();
  // A full showing time is pumped, enough whether the count goes on from where it stood or starts
  // anew.
  frameClock().pump(metrics::kSnackbarDuration.count() + metrics::kSnackbarFadeOut.count() + 50);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(third.isNull());
  // Running out of time does not run the action.
  EXPECT_EQ(runs, 2);
}

// The card holds the whole wrapped text and the whole action, apart, at
// either text scale: a short label beside the text, a long one below it.
TEST_F(SnackbarTest, TheCardHoldsTheTextAndTheActionAtTheLargerTextScale) {
  // Narrow enough to make the text wrap.
  window.resize(360, 600);
  const QString text = QStringLiteral("当前没有可用套餐，请先购买套餐。The plan ran out, so the proxy cannot start.");
  struct Case {
    const char* label;
    bool below;
  };
  // Two labels at two scales make four rounds. Each round's bar takes the place of the one before,
  // so nothing from an earlier round is used again.
  for (const Case& c : {Case{"去购买", false}, Case{"Open the plans page to buy one", true}}) {
    for (const double scale : {1.0, 1.4}) {
      SCOPED_TRACE(testing::Message() << c.label << " at " << scale);
      theme().setTextScale(scale);
      Snackbar* bar = showSnackbar(&window, text, SnackbarTone::plain, metrics::kSnackbarLongDuration,
                                   MessageAction{QString::fromUtf8(c.label), [] {}});
      // Uses rect() and not geometry(), so that the card is in the bar's own coordinates, like the
      // text rectangle and the button.
      const QRect card = bar->rect().marginsRemoved(shadowMargins(metrics::kSnackbarElevation));
      const QRect textRect = bar->textRect();
      const QRect action = bar->actionButton()->geometry();
      // The fonts are read after the scale is set, so these metrics measure the enlarged text.
      const QFontMetrics body(theme().style(TextRole::bodyMedium).font);
      const QFontMetrics label(theme().font(TextRole::labelLarge));
      // The needed height comes from wrapping the same text at the width it was given; 100000
      // merely leaves the height unbounded.
      EXPECT_GE(textRect.height(),
                body.boundingRect(QRect(0, 0, textRect.width(), 100000), Qt::TextWordWrap, text).height());
      EXPECT_GE(action.width(), label.horizontalAdvance(bar->actionButton()->text()));
      EXPECT_GE(action.height(), label.height());
      EXPECT_TRUE(card.contains(textRect)) << textRect.bottom() << " " << card.bottom();
      EXPECT_TRUE(card.contains(action)) << action.bottom() << " " << card.bottom();
      EXPECT_FALSE(textRect.intersects(action));
      // Comparing with the flag checks both ways: a long label must start under the text, and a
      // short one must not.
      EXPECT_EQ(action.top() > textRect.bottom(), c.below);
      // Mapped back to the window, where the bottom margin is measured, with the same one-pixel
      // step from last row to edge.
      EXPECT_EQ(bar->mapToParent(card.bottomLeft()).y() + 1, window.height() - metrics::kSnackbarMargin);
    }
  }
  theme().setTextScale(1.0);
}

// Encodes a plain grey PNG of the given size in memory. The buffer writes into the returned array
// and must be open before save() can use it. Only the dimensions matter to the tests.
QByteArray pictureBytes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class NetworkPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkPicture::setFetcher([this](const QUrl& url, NetworkPicture::Reply reply) {
      requested.push_back(url.toString());
      // Keyed by address: a second request for the same address replaces the kept reply, which the
      // banner test relies on when it loads one address twice.
      pending[url.toString()] = std::move(reply);
    });
  }
  // The fetcher captures the fixture, so it must be removed before the fixture goes.
  void TearDown() override { NetworkPicture::setFetcher(nullptr); }
  std::vector<QString> requested;
  std::map<QString, NetworkPicture::Reply> pending;
};

TEST_F(NetworkPictureTest, FetchesOnceWhenShownAndKeepsItsShapeWithinTheWidthGiven) {
  const QString url = QStringLiteral("https://i.example/a.png");
  NetworkPicture picture(url);
  // Building the widget asks for nothing; the first show does, and hiding and showing again does
  // not ask twice.
  EXPECT_TRUE(requested.empty());
  picture.show();
  picture.hide();
  picture.show();
  ASSERT_EQ(requested, std::vector<QString>{url});
  // The spy must exist before the answer, because the signal is emitted within the reply call.
  QSignalSpy changed(&picture, &NetworkPicture::pictureChanged);
  pending[url](pictureBytes(400, 200));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(picture.hasPicture());
  // 400 x 200 is two to one, so a width of 200 takes 100. Given 800, the picture stays 400 wide
  // and takes 200.
  EXPECT_EQ(picture.heightForWidth(200), 100);
  // Never drawn larger than it is.
  EXPECT_EQ(picture.heightForWidth(800), 200);
}

TEST_F(NetworkPictureTest, OnlyHttpAddressesAreFetchedAndBadBodiesFail) {
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/a.png", "not a url"}) {
    NetworkPicture picture(QString::fromLatin1(address));
    picture.show();
    // The refusal is known as soon as the widget is shown, without a reply.
    EXPECT_TRUE(picture.failed()) << address;
  }
  EXPECT_TRUE(requested.empty());
  NetworkPicture broken(QStringLiteral("http://i.example/b.png"));
  broken.show();
  // A body did arrive but cannot be decoded; it ends in the same failed state as the missing body
  // below.
  pending[QStringLiteral("http://i.example/b.png")](QByteArray("not a picture"));
  EXPECT_TRUE(broken.failed());
  NetworkPicture lost(QStringLiteral("http://i.example/c.png"));
  lost.show();
  pending[QStringLiteral("http://i.example/c.png")](std::nullopt);
  EXPECT_TRUE(lost.failed());
  EXPECT_FALSE(lost.hasPicture());
}

TEST_F(NetworkPictureTest, ABannerFillsItsWidthCroppedAndTakesNoRoomWithoutAPicture) {
  // Each case: the picture's size, the width given, the height it then takes.
  struct Case {
    int width, height, given, expected;
  } const cases[] = {
      {400, 200, 200, 100},                                  // smaller: its own shape
      {100, 50, 300, 150},                                   // widened to fill
      {200, 800, 300, metrics::kCoverPictureMaxHeight},       // too tall: cropped to the cap
  };
  // A cover picture may be enlarged, unlike the default fit: 100 x 50 at a width of 300 is scaled
  // by 3 to 150. 200 x 800 at 300 would be 1200 high and is cut to the cap.
  for (const auto& c : cases) {
    const QString url = QStringLiteral("https://i.example/%1x%2.png").arg(c.width).arg(c.height);
    NetworkPicture banner(url, NetworkPicture::Fit::cover);
    banner.show();
    EXPECT_EQ(banner.heightForWidth(c.given), 0) << "no room while it loads";
    EXPECT_EQ(banner.sizeHint(), QSize(0, 0));
    pending[url](pictureBytes(c.width, c.height));
    EXPECT_EQ(banner.heightForWidth(c.given), c.expected) << c.width << "x" << c.height;
    EXPECT_TRUE(banner.isVisible());
  }
  // A banner that cannot be shown hides: no room, and an address it may not fetch is never asked for.
  requested.clear();
  QWidget holder;
  auto* refused = new NetworkPicture(QStringLiteral("file:///etc/passwd"), NetworkPicture::Fit::cover, &holder);
  // Showing a parent shows its children unless they were hidden explicitly, so the child staying
  // invisible means it hid itself.
  holder.show();
  EXPECT_FALSE(refused->isVisible());
  EXPECT_TRUE(requested.empty());
  // Both ways to fail: no body at all, and a body that is no picture.
  for (const std::optional<QByteArray>& body : {std::optional<QByteArray>(), std::optional(QByteArray("not a picture"))}) {
    NetworkPicture lost(QStringLiteral("https://i.example/lost.png"), NetworkPicture::Fit::cover);
    lost.show();
    pending[QStringLiteral("https://i.example/lost.png")](body);
    EXPECT_FALSE(lost.isVisible());
    // isHidden() is the stricter check: it tells that the widget itself was hidden, not merely
    // that it is off screen.
    EXPECT_TRUE(lost.isHidden());
  }
}

TEST_F(NetworkPictureTest, AnAnswerAfterThePictureWentIsDropped) {
  auto* picture = new NetworkPicture(QStringLiteral("https://i.example/late.png"));
  picture->show();
  // The fixture is new for each test, so the map's single entry is this picture's. The reply is
  // copied to be called after the widget is deleted.
  auto reply = pending.begin()->second;
  delete picture;
  // The reply has to notice by itself that its picture is gone. Getting past this call without a
  // crash is the result being tested.
  reply(pictureBytes(10, 10));
  SUCCEED();
}

}  // namespace
