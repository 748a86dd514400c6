#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "widgets/dialog/common_dialog.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/back_block.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/theme/theme.h"

namespace {

// A navigator with a root page, on the stepped clock.
class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frameClock().setManual(true);
    navigator = std::make_unique<Navigator>();
    navigator->resize(800, 600);
    root = new QLabel(QStringLiteral("root"));
    navigator->setRoot(root);
  }
  void TearDown() override {
    navigator.reset();
    settle();
  }
  static void settle() {
    frameClock().pump(500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  // The window's root as the shell builds it: a side bar beside a page's own navigator.
  [[nodiscard]] std::pair<QPushButton*, Navigator*> sideBarBesideANavigator() {
    auto* shell = new QWidget;
    auto* side = new QPushButton(QStringLiteral("仪表盘"));
    side->setFixedWidth(200);
    auto* inner = new Navigator;
    auto* row = new QHBoxLayout(shell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(side);
    row->addWidget(inner, 1);
    inner->setRoot(new QLabel(QStringLiteral("page")));
    navigator->setRoot(shell);
    return {side, inner};
  }

  std::unique_ptr<Navigator> navigator;
  QLabel* root = nullptr;
};

// Awaits a route and records what came back.
template <class T>
struct Recorder {
  bool finished = false;
  std::optional<T> value;
};

template <class T>
QCoro::Task<> record(QCoro::Task<std::optional<T>> task, std::shared_ptr<Recorder<T>> out) {
  out->value = co_await std::move(task);
  out->finished = true;
}

TEST_F(NavigatorTest, PushAndPopDeliverTypedResults) {
  auto out = std::make_shared<Recorder<QString>>();
  auto* page = new QLabel(QStringLiteral("editor"));
  record(navigator->push<QString>(page, PageTransition::fade), out);
  EXPECT_EQ(navigator->depth(), 2);
  EXPECT_EQ(Navigator::of(page), navigator.get());
  EXPECT_FALSE(out->finished);
  settle();
  navigator->pop(QString("saved"));
  ASSERT_TRUE(out->finished);
  EXPECT_EQ(out->value, QString("saved"));
  EXPECT_EQ(navigator->depth(), 1);

  // A pop without a result, or with a value of another type, gives none.
  for (const std::any& result : {std::any(), std::any(42)}) {
    auto none = std::make_shared<Recorder<QString>>();
    record(navigator->push<QString>(new QLabel(), PageTransition::sharedAxisHorizontal), none);
    settle();
    navigator->pop(result);
    ASSERT_TRUE(none->finished);
    EXPECT_FALSE(none->value.has_value());
  }
  // The root page never pops.
  navigator->pop(QString("x"));
  EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(NavigatorTest, PopGuardsDecideAsynchronously) {
  bool allow = false;
  int asked = 0;
  auto* content = new QLabel(QStringLiteral("form"));
  auto* guard = new CommonPopScope(content, [&]() -> QCoro::Task<bool> {
    ++asked;
    co_return allow;
  });
  auto out = std::make_shared<Recorder<int>>();
  record(navigator->push<int>(guard, PageTransition::none), out);

  EXPECT_TRUE(navigator->handleBack());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(navigator->depth(), 2);  // refused: the page stays
  EXPECT_FALSE(out->finished);

  allow = true;
  EXPECT_TRUE(navigator->handleBack());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(navigator->depth(), 1);
  ASSERT_TRUE(out->finished);
  EXPECT_FALSE(out->value.has_value());  // popped without a result
}

TEST_F(NavigatorTest, GuardsOfANestedNavigatorAreItsOwn) {
  // A page holding a navigator of its own, whose open route has a guard.
  auto* page = new QWidget();
  auto* inner = new Navigator(page);
  inner->setRoot(new QLabel(QStringLiteral("inner root")));
  int asked = 0;
  auto* guard = new CommonPopScope(new QLabel(QStringLiteral("form")), [&]() -> QCoro::Task<bool> {
    ++asked;
    co_return false;
  });
  auto innerOut = std::make_shared<Recorder<int>>();
  record(inner->push<int>(guard, PageTransition::none), innerOut);
  auto out = std::make_shared<Recorder<int>>();
  record(navigator->push<int>(page, PageTransition::none), out);
  settle();

  // The outer navigator pops its own route without asking the inner guard.
  EXPECT_TRUE(navigator->handleBack());
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(navigator->depth(), 1);
  EXPECT_TRUE(out->finished);
}

TEST_F(NavigatorTest, BackBlockIsACounter) {
  QSignalSpy atRoot(navigator.get(), &Navigator::backAtRoot);
  auto* first = new SystemBackBlock(new QLabel(), root);
  auto* second = new SystemBackBlock(new QLabel(), root);
  EXPECT_FALSE(backBlock().isBlocked());  // only from the end of the frame
  QCoreApplication::processEvents();
  EXPECT_EQ(backBlock().count(), 2);

  EXPECT_TRUE(navigator->handleBack());
  EXPECT_EQ(atRoot.size(), 0);

  // The first block going away leaves the second one holding.
  delete first;
  QCoreApplication::processEvents();
  EXPECT_TRUE(backBlock().isBlocked());
  EXPECT_TRUE(navigator->handleBack());
  EXPECT_EQ(atRoot.size(), 0);

  delete second;
  QCoreApplication::processEvents();
  EXPECT_FALSE(backBlock().isBlocked());
  EXPECT_FALSE(navigator->handleBack());
  EXPECT_EQ(atRoot.size(), 1);

  // A block removed before its first frame ended never held, and releases nothing.
  backBlock().block();
  delete new SystemBackBlock(nullptr, root);
  QCoreApplication::processEvents();
  EXPECT_EQ(backBlock().count(), 1);
  backBlock().unblock();
}

TEST_F(NavigatorTest, BarrierDismissalGivesNoResult) {
  auto out = std::make_shared<Recorder<bool>>();
  auto* dialog = new QLabel(QStringLiteral("dialog"));
  dialog->setFixedSize(200, 100);
  record(showCommonDialog<bool>(root, dialog), out);
  EXPECT_EQ(navigator->depth(), 2);
  settle();
  ASSERT_TRUE(Navigator::routeOf(dialog));
  QWidget* barrier = Navigator::routeOf(dialog)->frame();
  // A click on the dialog itself does nothing; one on the barrier dismisses.
  QTest::mouseClick(barrier, Qt::LeftButton, {}, dialog->parentWidget()->geometry().center());
  EXPECT_FALSE(out->finished);
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(out->finished);
  EXPECT_FALSE(out->value.has_value());
  EXPECT_EQ(navigator->depth(), 1);
  settle();

  // A modal that the barrier cannot dismiss stays.
  ModalOptions options;
  options.barrierDismissible = false;
  options.blur = false;
  auto kept = std::make_shared<Recorder<bool>>();
  auto* content = new QLabel(QStringLiteral("kept"));
  record(navigator->showModal<bool>(content, options), kept);
  settle();
  QTest::mouseClick(Navigator::routeOf(content)->frame(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(kept->finished);
  navigator->pop(true);
  EXPECT_EQ(kept->value, true);
}

// A page awaits a route's result and closes before it arrives.
class Opener : public QLabel {
 public:
  QCoro::Task<> open(Navigator* navigator, std::shared_ptr<int> resumed) {
    QPointer<Opener> self(this);
    const auto value = co_await navigator->push<int>(new QLabel(), PageTransition::none);
    ++*resumed;
    if (!self) co_return;
    result = value;
  }
  std::optional<int> result;
};

TEST_F(NavigatorTest, ResultForAClosedPageChangesNothing) {
  auto resumed = std::make_shared<int>(0);
  auto* opener = new Opener();
  opener->open(navigator.get(), resumed);
  delete opener;
  navigator->pop(7);
  EXPECT_EQ(*resumed, 1);  // resumed once, saw the page gone, ended (no leak under ASan)

  // The navigator itself going away ends pending routes without a result.
  auto out = std::make_shared<Recorder<int>>();
  record(navigator->push<int>(new QLabel(), PageTransition::fade), out);
  navigator.reset();
  ASSERT_TRUE(out->finished);
  EXPECT_FALSE(out->value.has_value());
}

TEST_F(NavigatorTest, MessageDialogAnswers) {
  auto out = std::make_shared<Recorder<bool>>();
  record(showMessageDialog(root, QStringLiteral("Delete?")), out);
  settle();
  auto buttons = navigator->topRoute()->frame()->findChildren<QAbstractButton*>();
  ASSERT_EQ(buttons.size(), 2);
  // Cancel first, Confirm second.
  buttons[1]->click();
  ASSERT_TRUE(out->finished);
  EXPECT_EQ(out->value, true);
}

TEST_F(NavigatorTest, PagePushedFromADialogLiesAboveIt) {
  auto* dialog = new QLabel(QStringLiteral("dialog"));
  Route* modal = navigator->showModalRoute(dialog, {});
  auto* page = new QLabel(QStringLiteral("page"));
  Route* pushed = navigator->pushRoute(page, PageTransition::fade);
  settle();
  const auto stack = navigator->children();
  EXPECT_GT(stack.indexOf(pushed->frame()), stack.indexOf(modal->frame()));
  EXPECT_TRUE(page->isVisibleTo(navigator.get()));
  // Back pops the page first, then the dialog.
  EXPECT_TRUE(navigator->handleBack());
  EXPECT_EQ(navigator->topRoute(), modal);
  EXPECT_TRUE(navigator->handleBack());
  EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(NavigatorTest, EscapeDismissesTheTopDialog) {
  navigator->show();
  auto out = std::make_shared<Recorder<bool>>();
  auto* content = new QLabel(QStringLiteral("dialog"));
  record(showCommonDialog<bool>(root, content), out);
  settle();
  QWidget* focused = QApplication::focusWidget();
  ASSERT_TRUE(focused);
  EXPECT_EQ(Navigator::routeOf(focused), navigator->topRoute());  // keys go to the dialog's layer
  QTest::keyClick(focused, Qt::Key_Escape);
  ASSERT_TRUE(out->finished);
  EXPECT_FALSE(out->value.has_value());
  EXPECT_EQ(navigator->depth(), 1);
}

// A dialog of a page's own navigator (beside a side bar) holds the whole
// window, as a dialog of the window's navigator does: its barrier lies over
// the side bar too, a press there is a press on the barrier, and the side bar
// is live again once the dialog has gone.
TEST_F(NavigatorTest, ADialogOfANestedNavigatorHoldsTheWholeWindow) {
  const auto [side, inner] = sideBarBesideANavigator();
  navigator->show();
  settle();
  int sidePresses = 0;
  QObject::connect(side, &QAbstractButton::clicked, [&] { ++sidePresses; });
  const QPoint onSide = side->mapTo(navigator.get(), side->rect().center());
  // Beside the button's label, on its ground.
  const QPoint ground = side->mapTo(navigator.get(), QPoint(side->width() / 2, 6));
  const auto sideColour = [&] { return navigator->grab().toImage().pixelColor(ground); };
  const QColor before = sideColour();

  for (const bool dismissible : {true, false}) {
    auto out = std::make_shared<Recorder<bool>>();
    auto* dialog = new QLabel(QStringLiteral("dialog"));
    dialog->setFixedSize(200, 100);
    ModalOptions options = commonDialogOptions(false);
    options.barrierDismissible = dismissible;
    record(inner->showModal<bool>(dialog, options), out);
    settle();
    ASSERT_EQ(navigator->depth(), 1) << "the dialog stays its page's own";
    EXPECT_LT(sideColour().lightness(), before.lightness()) << "the side bar lies under the barrier";
    QWidget* hit = navigator->childAt(onSide);
    ASSERT_TRUE(hit);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(navigator.get(), onSide));
    EXPECT_EQ(sidePresses, 0) << "the side bar is not live under the dialog";
    EXPECT_EQ(out->finished, dismissible) << "a press beside the page is one on the barrier";
    // The page itself is no hole in the barrier's reach: the dialog takes its presses.
    EXPECT_NE(navigator->childAt(inner->mapTo(navigator.get(), QPoint(5, 5))), hit);
    if (!dismissible) inner->pop(true);
    settle();
    EXPECT_FALSE(navigator->findChild<QWidget*>(QStringLiteral("outerBarrier")));
  }
  QTest::mouseClick(side, Qt::LeftButton);
  EXPECT_EQ(sidePresses, 1);
  EXPECT_EQ(sideColour(), before);

  // A page switched away with its dialog open takes the barrier with it.
  auto* held = new QLabel(QStringLiteral("held"));
  inner->showModalRoute(held, commonDialogOptions(false));
  settle();
  auto* barrier = navigator->findChild<QWidget*>(QStringLiteral("outerBarrier"));
  ASSERT_TRUE(barrier);
  EXPECT_TRUE(barrier->isVisible());
  inner->hide();
  EXPECT_FALSE(barrier->isVisible());
  inner->show();
  EXPECT_TRUE(barrier->isVisible());
}

// A press on that barrier keeps the keyboard where it was in the dialog: Tab
// and Space then never reach the side bar behind it.
TEST_F(NavigatorTest, APressBesideANestedDialogKeepsTheKeyboardInIt) {
  const auto [side, inner] = sideBarBesideANavigator();
  navigator->show();
  navigator->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
  settle();
  int sidePresses = 0;
  QObject::connect(side, &QAbstractButton::clicked, [&] { ++sidePresses; });
  auto* dialog = new QWidget;
  auto* ok = new QPushButton(QStringLiteral("ok"), dialog);
  dialog->setFixedSize(200, 100);
  ModalOptions options = commonDialogOptions(false);
  options.barrierDismissible = false;
  inner->showModalRoute(dialog, options);
  settle();
  ok->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), ok);

  const QPoint onSide = side->mapTo(navigator.get(), side->rect().center());
  QWidget* hit = navigator->childAt(onSide);
  ASSERT_TRUE(hit);
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(navigator.get(), onSide));
  EXPECT_EQ(QApplication::focusWidget(), ok) << "the press moved the keyboard off the dialog's button";
  for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_FALSE(side->hasFocus()) << "no ring on the side bar behind the dialog";
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(sidePresses, 0);
  }
}

// A part filled with `colour` holding two fields, as a form is.
QWidget* formIn(const QColor& colour) {
  auto* form = new QWidget;
  form->setAutoFillBackground(true);
  QPalette palette = form->palette();
  palette.setColor(QPalette::Window, colour);
  form->setPalette(palette);
  auto* column = new QVBoxLayout(form);
  column->addWidget(new QLineEdit);
  column->addWidget(new QLineEdit);
  return form;
}

// A dialog that opens under another layer (the link's question of the
// window's navigator over the page, or a page pushed over it) leaves the
// keyboard there: Escape and Tab go to the top one, and the dialog below draws
// nothing over it. Once the top one goes, the keyboard goes into the dialog
// below as into one just opened (its marked button), and Tab stays in it. So
// too for a page pushed from the dialog and popped again.
TEST_F(NavigatorTest, ADialogUnderAnotherLayerGetsTheKeyboardOnlyOnTop) {
  struct Case {
    const char* what;
    // Lays the top layer (a form filled with yellow) over the nested page, and says how it goes.
    std::function<void(Navigator& outer, Navigator& inner, QWidget* form)> cover;
    // The dialog below opens first, then the layer over it.
    bool dialogFirst;
  };
  const std::vector<Case> cases = {
      {"a question of the window's navigator over the page", [](Navigator& outer, Navigator&, QWidget* form) {
         // Wide enough to reach over the side bar.
         for (auto* field : form->findChildren<QLineEdit*>()) field->setMinimumWidth(680);
         outer.showModalRoute(form, commonDialogOptions(false));
       }, false},
      {"a page pushed over the page", [](Navigator& outer, Navigator&, QWidget* form) {
         outer.pushRoute(form, PageTransition::fade);
       }, false},
      {"a page pushed from the dialog", [](Navigator&, Navigator& inner, QWidget* form) {
         inner.pushRoute(form, PageTransition::fade);
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    navigator = std::make_unique<Navigator>();
    navigator->resize(800, 600);
    const auto [side, inner] = sideBarBesideANavigator();
    navigator->show();
    navigator->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
    settle();
    // Beside the side bar's label, on its ground.
    const QPoint ground = side->mapTo(navigator.get(), QPoint(side->width() / 2, 6));
    const auto sideLightness = [&] { return navigator->grab().toImage().pixelColor(ground).lightness(); };
    const int open = sideLightness();

    // Its second button is the one Return presses.
    QPointer<QWidget> ok = new TextButton(QStringLiteral("ok"));
    QPointer<QWidget> notice =
        new CommonDialog(QStringLiteral("notice"), new QLabel(QStringLiteral("text")), {new TextButton(QStringLiteral("more")), ok});
    ModalOptions options = commonDialogOptions(true);
    options.barrierDismissible = false;
    QPointer<QWidget> form = formIn(Qt::yellow);
    if (c.dialogFirst) {
      inner->showModalRoute(notice, options);
      settle();
      c.cover(*navigator, *inner, form);
    } else {
      c.cover(*navigator, *inner, form);
      settle();
      inner->showModalRoute(notice, options);
    }
    settle();
    ASSERT_EQ(inner->depth(), c.dialogFirst ? 3 : 2);

    EXPECT_TRUE(form->isAncestorOf(QApplication::focusWidget())) << "the keyboard left the top layer";
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab}) {
      QTest::keyClick(QApplication::focusWidget(), key);
      EXPECT_TRUE(form->isAncestorOf(QApplication::focusWidget())) << "Tab left the top layer";
    }
    // The top layer shows whole, over the side bar too: the same yellow at both of its ends.
    const QImage seen = navigator->grab().toImage();
    for (const int x : {2, form->width() - 3}) {
      const QPoint at = form->mapTo(navigator.get(), QPoint(x, 2));
      EXPECT_EQ(seen.pixelColor(at), QColor(Qt::yellow)) << "the dialog below draws over the top layer at " << x;
    }

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(!form || !form->isVisible()) << "Escape did not close the top layer";
    EXPECT_TRUE(notice && notice->isVisible()) << "Escape closed the dialog below";
    if (!notice || !notice->isVisible()) continue;
    EXPECT_EQ(QApplication::focusWidget(), ok) << "the keyboard did not go into the dialog below";
    EXPECT_LT(sideLightness(), open) << "the side bar is not under the dialog's barrier";
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab}) {
      QTest::keyClick(QApplication::focusWidget(), key);
      EXPECT_TRUE(notice->isAncestorOf(QApplication::focusWidget())) << "Tab left the dialog";
    }
    EXPECT_FALSE(side->hasFocus());
  }
}

// An open dialog holds the whole window, the parts beside its navigator too:
// a side bar's screens that switch by themselves (each road a screen takes the
// keyboard by) leave the keyboard in the dialog, and a strip above the
// navigator that takes input (a notice's buttons) lies under its barrier and
// takes no press. So for a dialog of the window's navigator and for one of
// the page's own navigator beside the side bar.
TEST_F(NavigatorTest, AnOpenDialogHoldsThePartsBesideItsNavigator) {
  struct Road {
    const char* what;
    std::function<void(QStackedLayout*, QWidget* coming)> show;
  };
  const Road roads[] = {
      {"a screen shown as a pushed page", [](QStackedLayout* stack, QWidget*) { showStackPage(stack, 1, StackFocus::asPush); }},
      {"a screen that takes the keyboard once shown", [](QStackedLayout* stack, QWidget* coming) {
         stack->setCurrentIndex(1);
         focusShownPage(coming);
       }},
  };
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "a dialog of the page's own navigator" : "a dialog of the window's navigator");
    for (const Road& road : roads) {
      SCOPED_TRACE(road.what);
      QWidget window;
      window.resize(800, 600);
      auto* column = new QVBoxLayout(&window);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      auto* strip = new QPushButton(QStringLiteral("Start"));
      strip->setFixedHeight(40);
      Navigator::liesUnderDialogs(strip);
      auto* outer = new Navigator;
      column->addWidget(strip);
      column->addWidget(outer, 1);
      auto* shell = new QWidget;
      auto* side = new QWidget;
      side->setFixedWidth(200);
      auto* stack = new QStackedLayout(side);
      stack->addWidget(new QLineEdit);
      auto* coming = new QWidget;
      auto* field = new QLineEdit(coming);
      stack->addWidget(coming);
      auto* inner = new Navigator;
      auto* row = new QHBoxLayout(shell);
      row->setContentsMargins(0, 0, 0, 0);
      row->addWidget(side);
      row->addWidget(inner, 1);
      inner->setRoot(new QLabel(QStringLiteral("page")));
      outer->setRoot(shell);
      window.show();
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      settle();
      int presses = 0;
      QObject::connect(strip, &QAbstractButton::clicked, [&] { ++presses; });
      const QPoint onStrip = strip->mapTo(&window, QPoint(strip->width() / 2, 4));
      const auto stripLightness = [&] { return window.grab().toImage().pixelColor(onStrip).lightness(); };
      const int before = stripLightness();

      auto* dialog = new QWidget;
      dialog->setFixedSize(200, 100);
      auto* ok = new QPushButton(QStringLiteral("ok"), dialog);
      ModalOptions options = commonDialogOptions(false);
      options.barrierDismissible = false;
      (own ? inner : outer)->showModalRoute(dialog, options);
      settle();
      ok->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), ok);

      road.show(stack, coming);
      settle();
      EXPECT_EQ(QApplication::focusWidget(), ok) << "a screen beside the dialog took the keyboard";
      EXPECT_FALSE(field->hasFocus());

      EXPECT_LT(stripLightness(), before) << "the strip does not lie under the dialog's barrier";
      QWidget* hit = window.childAt(onStrip);
      ASSERT_TRUE(hit);
      QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, onStrip));
      EXPECT_EQ(presses, 0) << "a press on the strip went through the dialog";
      for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Space}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget())) << "the keyboard left the dialog";
      }
      EXPECT_EQ(presses, 0);

      (own ? inner : outer)->pop();
      settle();
      EXPECT_EQ(stripLightness(), before) << "the barrier stayed over the strip";
      hit = window.childAt(onStrip);
      ASSERT_TRUE(hit);
      QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, onStrip));
      EXPECT_EQ(presses, 1) << "the strip is live again once the dialog closed";
    }
  }
}

// A page with a sharp edge at a fixed place (black left of it, white right
// of it) that counts its paints, pictures included.
class EdgePage final : public QWidget {
 public:
  static constexpr int kEdge = 300;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, 0, kEdge, height()), Qt::black);
  }
};

// The window as the shell builds it (a header above the navigator), left
// unshown as a start in the tray leaves it.
struct HiddenWindow {
  HiddenWindow() {
    window->resize(800, 600);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QLabel(QStringLiteral("header"));
    header->setFixedHeight(30);
    column->addWidget(header);
    column->addWidget(navigator, 1);
    navigator->setRoot(page);
  }
  // A dialog with one button, over a blurred picture of the page.
  QPushButton* openNotice() {
    auto* notice = new QWidget;
    notice->setFixedSize(200, 100);
    auto* ok = new QPushButton(QStringLiteral("ok"), notice);
    ModalOptions options = commonDialogOptions(true);
    options.barrierDismissible = false;
    navigator->showModalRoute(notice, options);
    return ok;
  }
  // The lightness of the navigator's pixel at `x`, beside the dialogs (near its top).
  [[nodiscard]] int lightnessAt(int x) const { return navigator->grab().toImage().pixelColor(x, 10).lightness(); }

  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  Navigator* navigator = new Navigator;
  EdgePage* page = new EdgePage;
};

// A window that was never shown (or was hidden) takes no picture of itself:
// a dialog's blurred backdrop is taken when it shows, at the size it shows
// with, whatever happened to the window meanwhile (a new size, a theme change,
// a second dialog). Taking the picture never starts another one: a picture of
// a part off screen lays the window out, which delivers the resizes that
// waited for the showing, and a navigator that took a picture there again did
// so without end.
TEST_F(NavigatorTest, AWindowNotOnScreenTakesItsPicturesWhenShown) {
  struct Case {
    const char* what;
    bool shownBefore;
    std::function<void(HiddenWindow&)> meanwhile;
  };
  const std::vector<Case> cases = {
      {"the notice alone", false, [](HiddenWindow&) {}},
      {"a new size, then a theme change", false,
       [](HiddenWindow& w) {
         w.window->resize(900, 650);
         theme().setBrightness(Brightness::dark);
         theme().setBrightness(Brightness::light);
       }},
      {"a new size, then a question over the notice", false,
       [](HiddenWindow& w) {
         w.window->resize(900, 650);
         record(showMessageDialog(w.page, QStringLiteral("question")), std::make_shared<Recorder<bool>>());
       }},
      {"hidden after showing, a new size, then a theme change", true,
       [](HiddenWindow& w) {
         w.window->resize(900, 650);
         theme().setBrightness(Brightness::dark);
         theme().setBrightness(Brightness::light);
       }},
  };
  theme().setBrightness(Brightness::light);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HiddenWindow w;
    if (c.shownBefore) {
      w.window->show();
      settle();
      w.window->hide();
      w.page->paints = 0;
    }
    QPushButton* ok = w.openNotice();
    settle();
    c.meanwhile(w);
    settle();
    EXPECT_EQ(w.page->paints, 0) << "no picture is taken off screen";

    w.window->show();
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    settle();
    auto* top = w.navigator->topRoute()->frame();
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->isVisible());
    EXPECT_EQ(top->geometry(), w.navigator->rect());
    // The edge is blurred where it lies on the page, not moved by a picture of another size.
    const int dark = w.lightnessAt(EdgePage::kEdge - 25);
    const int light = w.lightnessAt(EdgePage::kEdge + 25);
    EXPECT_LT(dark + 30, light);
    EXPECT_GT(w.lightnessAt(EdgePage::kEdge - 2), dark + 5) << "the backdrop is blurred";
    EXPECT_LT(w.lightnessAt(EdgePage::kEdge + 1), light - 5) << "the backdrop is blurred";
    if (w.navigator->depth() == 2) {
      // The window's keyboard focus: where the keys go once it is active.
      EXPECT_EQ(w.window->focusWidget(), ok) << "the keyboard is in the notice";
    }
    // At rest nothing is taken again.
    const int paints = w.page->paints;
    settle();
    EXPECT_EQ(w.page->paints, paints);
  }
}

TEST(PageTransitionTest, FollowsTheViewMode) {
  EXPECT_EQ(pageTransitionFor(ViewMode::mobile), PageTransition::sharedAxisHorizontal);
  EXPECT_EQ(pageTransitionFor(ViewMode::laptop), PageTransition::fade);
  EXPECT_EQ(pageTransitionFor(ViewMode::desktop), PageTransition::fade);
}

}  // namespace
