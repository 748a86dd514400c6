// A dialog follows its content after it opens: a picture that arrives, a
// section that expands, an error line that appears all end up inside the
// dialog's visible box, within the window.

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dialog_sight.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/network_picture.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"

namespace {

// Encodes a 600 by 300 image in memory, so the late picture is twice as wide as high and needs
// real height in the box. The format is named because a buffer has no file suffix to tell it.
QByteArray followPng() {
  QImage image(600, 300, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A dialog as it opens, the change that comes later, and the part that must then be seen.
struct Grown {
  QWidget* dialog = nullptr;
  // Called once, after the dialog has opened and settled.
  std::function<void()> change;
  // Asked only after `change` has run, since the widget may not exist before: the error label is
  // looked up, not captured.
  std::function<QWidget*()> part;
};

struct FollowCase {
  const char* name;
  // `pending` belongs to the test body. The first case captures it by reference in `change`, so it
  // must outlive the returned Grown.
  std::function<Grown(std::optional<NetworkPicture::Reply>& pending)> build;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const FollowCase& c, std::ostream* out) { *out << c.name; }

// Word wrap makes the label's height depend on the width it gets, so the dialog has to account for
// both.
QLabel* wrapped(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  return label;
}

const FollowCase kFollowCases[] = {
    // A banner above the text, its picture served once the dialog was measured:
    // the text must not be pushed out of the box.
    {"picture arrives late",
     [](std::optional<NetworkPicture::Reply>& pending) {
       auto* content = new QWidget();
       auto* column = new QVBoxLayout(content);
       column->setContentsMargins(0, 0, 0, 0);
       column->addWidget(new NetworkPicture(QStringLiteral("https://i.example/banner.png"), NetworkPicture::Fit::cover));
       QLabel* text = wrapped(QStringLiteral("Maintenance on Saturday night; the lines may drop for a moment."));
       column->addWidget(text);
       return Grown{.dialog = new CommonDialog(QStringLiteral("Notice"), content, {new TextButton(QStringLiteral("OK"))}),
                    .change =
                        [&pending] {
                          // The held reply is read when `change` runs, not when the case is built.
                          // If no fetch had been recorded, nothing would be delivered.
                          if (pending) (*pending)(followPng());
                        },
                    .part = [text] { return text; }};
     }},
    // A section shown by a button inside the dialog.
    {"section expands",
     [](std::optional<NetworkPicture::Reply>&) {
       auto* content = new QWidget();
       auto* column = new QVBoxLayout(content);
       column->setContentsMargins(0, 0, 0, 0);
       column->addWidget(wrapped(QStringLiteral("Always shown")));
       auto* section = new QWidget();
       auto* inner = new QVBoxLayout(section);
       inner->setContentsMargins(0, 0, 0, 0);
       QLabel* last = nullptr;
       for (int i = 0; i < 4; ++i) inner->addWidget(last = wrapped(QStringLiteral("Further line %1").arg(i)));
       // An explicit hide survives the showing of the parent, so the dialog is first laid out
       // without the section.
       section->hide();
       column->addWidget(section);
       return Grown{.dialog = new CommonDialog(QStringLiteral("More"), content, {new TextButton(QStringLiteral("OK"))}),
                    .change = [section] { section->show(); },
                    .part = [last] { return last; }};
     }},
    // A refused text: the message under a field of the dialog's own content
    // (the frame follows it, whatever dialog holds the field).
    {"error line appears",
     [](std::optional<NetworkPicture::Reply>&) {
       auto* field = new OutlinedTextField({.label = QStringLiteral("Name"),
                                            .text = QStringLiteral("ok"),
                                            .validator = [](const QString& text) -> std::optional<QString> {
                                              if (text == QStringLiteral("ok")) return std::nullopt;
                                              return QStringLiteral("Refused: a longer message that wraps onto a "
                                                                    "second line under the field");
                                            }});
       return Grown{.dialog = new CommonDialog(QStringLiteral("Name"), field, {new TextButton(QStringLiteral("OK"))}),
                    .change =
                        [field] {
                          // The text changes from the accepted "ok" to "bad" first, because
                          // validating "ok" yields no message.
                          field->setText(QStringLiteral("bad"));
                          field->validate();
                        },
                    .part = [field]() -> QWidget* {
                      // A null result stops the test at its check of the part, so a message that
                      // never appeared is not mistaken for one out of sight.
                      for (auto* label : field->findChildren<QLabel*>()) {
                        if (label->text().startsWith(QStringLiteral("Refused"))) return label;
                      }
                      return nullptr;
                    }};
     }},
};

class DialogFollowsContent : public ::testing::TestWithParam<FollowCase> {
 protected:
  void SetUp() override { frameClock().setManual(true); }
  void TearDown() override {
    // The window goes first. The fetcher is then cleared because it refers to a local of the test
    // body, which has already ended. Deferred deletions are sent explicitly, as processEvents
    // outside an event loop may leave them queued.
    navigator.reset();
    NetworkPicture::setFetcher(nullptr);
    frameClock().pump(500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // One layout pass can post further layout events, so several rounds let a change work its way
  // from the content up to the frame.
  static void turn(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  // Held by the fixture so that TearDown destroys it even when an ASSERT leaves the test early.
  std::unique_ptr<Navigator> navigator;
};

// Lets the test start the dialog without waiting for its answer: the coroutine suspends while the
// dialog is open, and the result is dropped.
QCoro::Task<> openFollowed(QWidget* context, QWidget* dialog) { co_await showCommonDialog<bool>(context, dialog); }

TEST_P(DialogFollowsContent, TheChangedPartIsSeenInsideTheDialog) {
  std::optional<NetworkPicture::Reply> pending;
  // Stores the reply instead of answering, which keeps the picture empty while the dialog opens. A
  // second request would replace the first.
  NetworkPicture::setFetcher([&pending](const QUrl&, NetworkPicture::Reply reply) { pending = std::move(reply); });
  navigator = std::make_unique<Navigator>();
  navigator->resize(800, 700);
  auto* root = new QLabel(QStringLiteral("root"));
  navigator->setRoot(root);
  navigator->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.get()));

  const Grown grown = GetParam().build(pending);
  openFollowed(root, grown.dialog);
  frameClock().pump(500);
  turn(10);
  // findChild looks at descendants only, so a dialog that is itself the CommonDialog, as in these
  // cases, is picked up by the cast.
  auto* frame = grown.dialog->findChild<CommonDialog*>();
  if (!frame) frame = qobject_cast<CommonDialog*>(grown.dialog);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->isVisible());

  grown.change();
  turn(10);
  QWidget* part = grown.part();
  ASSERT_NE(part, nullptr);
  EXPECT_TRUE(seenInDialog(part, frame)) << "part " << rectInWindow(part).y() << "+" << part->height() << " in box "
                                         << rectInWindow(frame->scrollArea()->viewport()).y() << "+"
                                         << frame->scrollArea()->viewport()->height();
  EXPECT_TRUE(navigator->rect().contains(rectInWindow(frame))) << "within the window";
  // A picture that arrived shows whole, not as a strip.
  if (auto* picture = frame->findChild<NetworkPicture*>()) {
    EXPECT_TRUE(seenInDialog(picture, frame));
    EXPECT_EQ(picture->height(), picture->heightForWidth(picture->width()));
  }
}

// Test names may hold only letters, digits and underscores, so "picture arrives late" becomes
// "picture_arrives_late". Case names must stay distinct after this replacement.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogFollowsContent, ::testing::ValuesIn(kFollowCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
