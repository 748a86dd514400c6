/*
 * Drives the start-up gate and the login, registration and reset pages as real widgets, and checks
 * what shows, what fits the window and where typed keys land. Structs of steps answer the pages'
 * loads from coroutines, at once or when the test lets them, so a test decides when a page moves
 * on. A page is set or pushed on a navigator, the window is shown, and only then are visibility,
 * geometry or focus looked at. The text scale and brightness belong to the shared theme, so tests
 * that change them end by putting the plain values back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "accel_screens/chromed_window.h"
#include "account_widgets/account_divider.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/forgot_password_page.h"
#include "account_widgets/login_page.h"
#include "account_widgets/register_page.h"
#include "account_widgets/splash_page.h"
#include "common/completer.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "common/url_launcher.h"
#include "common/window.h"
#include "dialog_sight.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/texts.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// The gate's loads, answered at once: no configuration until `config` is set,
// a forced update to `url` when one is given.
struct Loads {
  // Read on each fetch and not when steps() is called, so a test can turn it on between the first
  // load and a retry.
  bool config = false;
  // An unset value and a null string differ here: unset means no update at all, while a null
  // string still forces an update, one without an address to open.
  std::optional<QString> updateUrl;
  int fetches = 0;

  // The returned functions hold a pointer to this object, so it has to outlive the page that uses
  // them. The tests declare it before the navigator or window for that reason.
  SplashGateSteps steps() {
    SplashGateSteps s;
    // The captured pointer lives in the lambda object and not in the coroutine's frame. The body
    // never suspends, so the pointer is used up before the call returns.
    s.fetchConfig = [this]() -> QCoro::Task<bool> {
      ++fetches;
      co_return config;
    };
    s.loadAuth = []() -> QCoro::Task<> { co_return; };
    s.loadVersion = []() -> QCoro::Task<QString> { co_return QStringLiteral("1.0.0"); };
    // A plain function and not a coroutine: the answer is there as soon as the version is known.
    // Both forced and hasUpdate are set, and the address is copied as it stands, even when null.
    s.checkForUpdate = [this](const QString&) -> std::optional<UpdateCheckResult> {
      if (!updateUrl) return std::nullopt;
      UpdateCheckResult result;
      result.forced = true;
      result.hasUpdate = true;
      result.version = QStringLiteral("2.0.0");
      result.downloadUrl = *updateUrl;
      return result;
    };
    // Nobody is logged in, so a gate that has its configuration and no forced update ends on the
    // login page.
    s.isLoggedIn = [] { return false; };
    s.checkLogin = []() -> QCoro::Task<SessionCheck> { co_return SessionCheck::valid; };
    s.logout = []() -> QCoro::Task<> { co_return; };
    s.importSubscription = []() -> QCoro::Task<bool> { co_return false; };
    return s;
  }
};

class AccelScreens : public ::testing::Test {
 protected:
  // The opener is static state shared by the whole process. Replacing it records each address
  // instead of starting a browser, and the true it returns reports the address as opened.
  void SetUp() override {
    UrlLauncher::setOpener([this](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
  }
  // The opener points into this fixture, so it is cleared before the fixture goes. Left in place,
  // an address opened later would be written to a destroyed vector.
  void TearDown() override { UrlLauncher::setOpener({}); }

  // Searches the whole subtree and gives null when no descendant has both the type and the name.
  // Asking for QAbstractButton matches any button class, so the tests do not depend on the exact
  // one.
  template <class T>
  static T* find(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
  }

  // Addresses in the order they were opened. A test that loops over cases clears it at the start
  // of each one.
  std::vector<QUrl> opened;
};

// Loads starts without a configuration, so the gate is expected on the error screen with no turn
// of the event loop: the steps finish without suspending.
TEST_F(AccelScreens, TheErrorScreenRetriesAllLoadsAndTheUpdateScreenOpensOnlyWebAddresses) {
  Loads loads;
  Navigator navigator;
  auto* gate = new AccelSplashPage([] { return new QWidget; }, loads.steps());
  navigator.setRoot(gate);
  ASSERT_EQ(gate->current()->objectName(), QStringLiteral("errorScreen"));
  EXPECT_EQ(find<QLabel>(gate->current(), QStringLiteral("errorMessage"))->text(),
            QStringLiteral("无法加载应用配置，请检查网络连接"));
  loads.config = true;
  find<QAbstractButton>(gate->current(), QStringLiteral("retry"))->click();
  // One fetch came from the first start and one from the retry.
  EXPECT_EQ(loads.fetches, 2);
  EXPECT_TRUE(gate->loginPage());

  // One web address, one local file and one null string: only the first may reach the opener.
  for (const auto& [url, opens] : std::vector<std::pair<QString, bool>>{
           {QStringLiteral("https://example.com/app.exe"), true},
           {QStringLiteral("file:///C:/Windows/System32/calc.exe"), false},
           {QString(), false}}) {
    opened.clear();
    loads.updateUrl = url;
    // A new page for each address, because the update is looked up during the loads. The
    // configuration is still on from the retry above, so the loads succeed and the update decides
    // the screen.
    AccelSplashPage blocked([] { return new QWidget; }, loads.steps());
    ASSERT_EQ(blocked.current()->objectName(), QStringLiteral("updateScreen"));
    find<QAbstractButton>(blocked.current(), QStringLiteral("update"))->click();
    EXPECT_EQ(opened.size(), opens ? 1u : 0u) << url.toStdString();
    EXPECT_EQ(blocked.current()->objectName(), QStringLiteral("updateScreen")) << "no way past it";
  }
}

// The loading screen neither scrolls nor wraps its line: in the smallest
// window, at the largest text scale, its picture, spinner and whole text show.
TEST_F(AccelScreens, TheLoadingScreenShowsWholeInTheSmallestWindowAtEveryTextScale) {
  Loads loads;
  // The page gets what is left of the smallest window once the header's height is taken off.
  const QSize smallest = Window::kMinimumSize - QSize(0, metrics::kHeaderHeight);
  ChromedWindow shown(smallest);
  // With whenAsked the gate does not start its loads by itself. Started as usual, it would have
  // its answers at once and leave the loading screen before anything could be measured.
  auto* gate = new AccelSplashPage([] { return new QWidget; }, loads.steps(), AuthFormSteps::defaults(), nullptr,
                                   AccelSplashPage::Start::whenAsked);
  shown.navigator->setRoot(gate);
  ASSERT_TRUE(shown.show());
  ASSERT_EQ(gate->current()->objectName(), QStringLiteral("loadingScreen"));
  auto* text = find<QLabel>(gate->current(), QStringLiteral("loadingText"));
  auto* picture = gate->current()->findChild<AccelAppIcon*>();
  ASSERT_TRUE(text && picture);
  // Measured once: the text changes below, but the window keeps its size.
  const QRect page = rectInWindow(shown.navigator);
  for (const double scale : {1.0, metrics::kMaxTextScale}) {
    // The gate is not running, so the test itself puts both lines into the label. They are UTF-8
    // bytes, hence fromUtf8 below.
    for (const char* line : {SplashGate::kInitialising, SplashGate::kSyncing}) {
      SCOPED_TRACE(testing::Message() << scale << " " << line);
      theme().setTextScale(scale);
      text->setText(QString::fromUtf8(line));
      // The new scale and text reach the layout through events, so the condition is tried until it
      // holds or the wait runs out. A label narrower than its size hint would cut its line, even
      // if it lay inside the page.
      ASSERT_TRUE(QTest::qWaitFor([&] {
        return text->isVisible() && text->width() >= text->sizeHint().width() && page.contains(rectInWindow(text));
      })) << text->width() << " < " << text->sizeHint().width();
      EXPECT_TRUE(page.contains(rectInWindow(picture)));
      // Geometry alone would also pass for a widget that draws nothing, so the painted pixels are
      // counted against the page colour.
      EXPECT_GT(paintedPixels(text, appColors().page), 0);
      EXPECT_GT(paintedPixels(picture, appColors().page), 0);
    }
  }
  // The scale would otherwise carry over into tests that run later in the same process.
  theme().setTextScale(1.0);
}

// The site settings of the registration and reset pages, answered at once.
AuthFormSteps settledSteps() {
  AuthFormSteps steps;
  steps.fetchSiteConfig = []() -> QCoro::Task<bool> { co_return true; };
  // The settings are built anew on each call. Only loaded is set; the other settings keep their
  // defaults.
  steps.siteSettings = [] {
    SiteSettings settings;
    settings.loaded = true;
    return settings;
  };
  return steps;
}

// A page of the sign-in flow, opened in the window: the page, once its form shows.
struct SignInPageCase {
  const char* name;
  // Runs before the window is shown and puts the page on the window's navigator. A null result
  // means that the page did not come up, and the loop fails the case on it.
  std::function<QWidget*(ChromedWindow&, Loads&)> open;
};

// The sign-in, registration and reset pages in the smallest window, light and
// dark, at the plain and the largest text: nothing the user reads or presses
// is cut at the window's sides or wider than the page, each line shows whole
// (a field's hint too: in the field, or under it where the field is too
// narrow), and a page taller than the window scrolls to its last part. The
// scrolling box is measured again at each look and scale.
TEST_F(AccelScreens, TheSignInPagesFitTheSmallestWindow) {
  const std::vector<SignInPageCase> cases{
      {"sign-in",
       [](ChromedWindow& shown, Loads& loads) -> QWidget* {
         // Relies on the loop having turned the configuration on before this call; without it the
         // gate would stop at the error screen.
         auto* gate = new AccelSplashPage([] { return new QWidget; }, loads.steps());
         shown.navigator->setRoot(gate);
         return gate->loginPage();
       }},
      {"registration",
       [](ChromedWindow& shown, Loads&) -> QWidget* {
         shown.navigator->setRoot(new QWidget);
         auto* page = new RegisterPage([]() -> QCoro::Task<> { co_return; }, settledSteps());
         // Pushed without a transition, so no animation moves the page while its parts are
         // measured.
         shown.navigator->pushRoute(page, PageTransition::none);
         // The fields are not counted on right after the push: the wait ends when the password
         // field exists, and a time-out gives null.
         return QTest::qWaitFor([page] { return page->field(QStringLiteral("password")) != nullptr; }) ? page : nullptr;
       }},
      {"reset",
       [](ChromedWindow& shown, Loads&) -> QWidget* {
         shown.navigator->setRoot(new QWidget);
         auto* page = new ForgotPasswordPage(settledSteps());
         shown.navigator->pushRoute(page, PageTransition::none);
         return page;
       }},
  };
  for (const SignInPageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the window, and so destroyed after it, because the gate's steps point at it.
    Loads loads;
    loads.config = true;
    const QSize smallest = Window::kMinimumSize - QSize(0, metrics::kHeaderHeight);
    ChromedWindow shown(smallest);
    QWidget* page = c.open(shown, loads);
    ASSERT_TRUE(page);
    ASSERT_TRUE(shown.show());
    AuthPageFrame* frame = nullptr;
    // Keeps the last frame that is visible and has a scroll area. Nothing counts as visible until
    // the window is shown, so this search must come after show().
    for (auto* candidate : page->findChildren<AuthPageFrame*>()) {
      if (candidate->isVisible() && candidate->scrollArea()) frame = candidate;
    }
    ASSERT_TRUE(frame);
    QScrollBar* bar = frame->scrollArea()->verticalScrollBar();
    const QRect window = rectInWindow(shown.navigator);
    // findChild gives null for a missing part; the null stays in the list and fails the assertion
    // in the loop below. These parts are looked up once, the buttons again for each look and
    // scale.
    std::vector<QWidget*> parts{frame->findChild<AuthTopIcon*>(),
                                frame->findChild<QWidget*>(QStringLiteral("authTitle")),
                                frame->findChild<QWidget*>(QStringLiteral("authSubtitle"))};
    for (auto* divider : frame->findChildren<AccountDivider*>()) parts.push_back(divider);
    for (auto* field : frame->findChildren<AuthInput*>()) parts.push_back(field);
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      for (const double scale : {1.0, metrics::kMaxTextScale}) {
        SCOPED_TRACE(testing::Message() << (brightness == Brightness::dark ? "dark" : "light") << " " << scale);
        theme().setBrightness(brightness);
        theme().setTextScale(scale);
        // The page lays itself out again for the new text.
        for (int i = 0; i < 3; ++i) {
          // Laying out an inner widget can post a new request to its parent, so one round may
          // leave the outer layouts with old sizes.
          QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
          QCoreApplication::processEvents();
        }
        const QRect box = rectInWindow(frame->scrollArea()->viewport());
        EXPECT_TRUE(window.contains(box)) << "the page's scrolling box leaves the window";
        // The bar's maximum is how far the content reaches past the viewport, so 0 means that
        // nothing sticks out sideways.
        EXPECT_EQ(frame->scrollArea()->horizontalScrollBar()->maximum(), 0) << "the page is wider than the window";
        std::vector<QWidget*> pressable = parts;
        for (auto* button : frame->findChildren<QAbstractButton*>()) pressable.push_back(button);
        for (QWidget* part : pressable) {
          ASSERT_TRUE(part);
          // Skips parts that the page hides. A part that is merely scrolled out of sight still
          // counts as visible to Qt and is checked.
          if (!part->isVisible()) continue;
          // Scrolled to it, the part lies whole inside the box.
          frame->scrollArea()->ensureWidgetVisible(part, 0, 0);
          // ensureWidgetVisible may also scroll sideways, which would bring an overhanging part
          // into the box. Back at 0, such a part shows up as outside.
          frame->scrollArea()->horizontalScrollBar()->setValue(0);
          QCoreApplication::processEvents();
          const QRect at = rectInWindow(part);
          EXPECT_TRUE(box.contains(at)) << part->metaObject()->className() << " " << part->objectName().toStdString()
                                        << " at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
                                        << " outside " << box.x() << "," << box.y() << " " << box.width() << "x"
                                        << box.height();
        }
        for (auto* label : frame->findChildren<QLabel*>()) {
          if (!label->isVisible() || label->text().isEmpty()) continue;
          if (label->wordWrap()) {
            // heightForWidth is the height the wrapped text needs at the label's present width; a
            // lower label would lose its last line.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
          } else {
            // A line that does not wrap must fit the contents rectangle, which leaves out the
            // label's margins: a text of 120 px in 119 px fails.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << label->text().toStdString();
          }
        }
        // Each field's hint whole: in the empty field (the editor keeps a
        // margin either side of its text), else under the field.
        for (auto* field : frame->findChildren<AuthInput*>()) {
          if (!field->isVisible()) continue;
          // The accessible description is taken as the full hint, whatever the field shows. The
          // placeholder is what is drawn inside the editor, and it may be empty.
          const QString hint = field->editor()->accessibleDescription();
          const QString inField = field->editor()->placeholderText();
          const int room = field->editor()->width() - 2 * account_metrics::kFieldEditorMargin;
          // Both halves are needed: the editor must show this very text, and the text must fit. A
          // hint exactly as wide as the room still counts as whole.
          const bool whole = inField == hint && field->editor()->fontMetrics().horizontalAdvance(hint) <= room;
          // The label under the editor counts only if it is visible, carries the same text and
          // lies inside the field's own rectangle, since a label reaching past it would be
          // clipped.
          const bool below = field->hintBelow()->isVisible() && field->hintBelow()->text() == hint &&
                             field->rect().contains(field->hintBelow()->geometry());
          EXPECT_TRUE(whole || below) << "a hint cut: " << hint.toStdString() << " in " << room << " px"
                                      << " (under the field: " << field->hintBelow()->isVisible() << " "
                                      << field->hintBelow()->geometry().height() << " in " << field->height() << ")";
          // A whole hint under the field does not excuse a cut one inside it: where the room is
          // too small, the placeholder has to be empty.
          EXPECT_FALSE(!inField.isEmpty() && !whole) << "the field shows a cut hint: " << inField.toStdString();
        }
        // Back to the top, so that the next look and scale start from the same position.
        bar->setValue(0);
      }
    }
  }
  theme().setBrightness(Brightness::light);
  theme().setTextScale(1.0);
}

TEST_F(AccelScreens, WhatIsTypedRightAfterTheLoginPageOpensLandsInTheEmailField) {
  Loads loads;
  ChromedWindow shown;
  auto* gate = new AccelSplashPage([] { return new QWidget; }, loads.steps());
  shown.navigator->setRoot(gate);
  ASSERT_TRUE(shown.show());
  ASSERT_EQ(gate->current()->objectName(), QStringLiteral("errorScreen"));
  // The configuration loads: the login page opens while the chrome holds the keyboard.
  loads.config = true;
  // The click runs the loads again, and as they answer at once the login page exists when it
  // returns.
  find<QAbstractButton>(gate->current(), QStringLiteral("retry"))->click();
  LoginPage* login = gate->loginPage();
  ASSERT_TRUE(login);
  ASSERT_TRUE(ChromedWindow::focusReaches(login->emailField()->editor()));
  // The keys go to whichever widget has the focus and not to the editor by name, so the test fails
  // if the focus is elsewhere.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("demo@lumvik.test"));
  EXPECT_EQ(login->form()->email(), QStringLiteral("demo@lumvik.test"));
}

TEST_F(AccelScreens, TheResetPageTakesTheEmailFirstAndTheCodeOnceItWasSent) {
  AuthFormSteps steps;
  // Answers at once with success, so the code counts as sent as soon as the button is pressed.
  steps.sendEmailVerify = [](QString, std::optional<QString>, bool) -> QCoro::Task<ApiResponse> {
    ApiResponse sent;
    sent.success = true;
    co_return sent;
  };
  steps.fetchSiteConfig = []() -> QCoro::Task<bool> { co_return true; };
  steps.siteSettings = [] {
    SiteSettings settings;
    settings.loaded = true;
    return settings;
  };
  // The steps carry only a pointer to the timers. Declared before the window, they outlive the
  // page inside it.
  ManualTimers timers;
  steps.timers = &timers;
  ChromedWindow shown;
  shown.navigator->setRoot(new QWidget);
  ASSERT_TRUE(shown.show());
  auto* page = new ForgotPasswordPage(steps);
  shown.navigator->pushRoute(page);
  auto* email = page->findChild<AuthInput*>(QStringLiteral("email"));
  auto* code = page->findChild<AuthInput*>(QStringLiteral("code"));
  ASSERT_TRUE(ChromedWindow::focusReaches(email->editor()));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a@b.c"));
  // Takes the first text button found in the page as the one that sends the code.
  page->findChild<AuthTextButton*>()->click();
  ASSERT_TRUE(ChromedWindow::focusReaches(code->editor()));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123456"));
  // The address must be unchanged: digits typed after the focus moved may not end up behind it.
  EXPECT_EQ(email->text(), QStringLiteral("a@b.c"));
  EXPECT_EQ(code->text(), QStringLiteral("123456"));
}

// A code sent while a dialog has opened over the page (a question of the
// controller's) leaves the keyboard in the dialog: the code field takes it
// only when nothing lies over the page. Fault: the field took the keyboard
// from under the dialog, and typed keys went into the form behind it.
TEST_F(AccelScreens, ACodeSentUnderADialogLeavesTheKeyboardInTheDialog) {
  struct Case {
    const char* page;
    // Gives a page that is not yet on a navigator; the loop pushes it. The steps go in by value,
    // so each page has its own copy.
    std::function<QWidget*(AuthFormSteps)> make;
    // The two pages are reached differently: the registration page hands out its button, the reset
    // page's is found by type.
    std::function<QAbstractButton*(QWidget*)> codeButton;
  };
  const Case cases[] = {
      {"registration", [](AuthFormSteps steps) { return new RegisterPage([]() -> QCoro::Task<> { co_return; }, steps); },
       [](QWidget* page) -> QAbstractButton* { return static_cast<RegisterPage*>(page)->codeButton(); }},
      {"password reset", [](AuthFormSteps steps) { return new ForgotPasswordPage(steps); },
       [](QWidget* page) -> QAbstractButton* { return page->findChild<AuthTextButton*>(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // Its copies share one state: the step awaits one copy, while the test completes this one.
    // When a case runs to its end the guard below completes it a second time, so a repeated
    // completion has to be harmless.
    Completer<bool> sent;
    // The code is sent at the latest when the case ends, whatever failed.
    const auto release = qScopeGuard([sent]() mutable { sent.complete(true); });
    AuthFormSteps steps;
    steps.sendEmailVerify = [sent](QString, std::optional<QString>, bool) -> QCoro::Task<ApiResponse> {
      // The request stays under way here until the test completes it, which leaves time to open
      // the dialog over the page.
      co_await sent.future();
      ApiResponse answer;
      answer.success = true;
      co_return answer;
    };
    steps.fetchSiteConfig = []() -> QCoro::Task<bool> { co_return true; };
    steps.siteSettings = [] {
      SiteSettings settings;
      settings.loaded = true;
      return settings;
    };
    ManualTimers timers;
    steps.timers = &timers;
    ChromedWindow shown;
    shown.navigator->setRoot(new QWidget);
    ASSERT_TRUE(shown.show());
    QWidget* page = c.make(steps);
    shown.navigator->pushRoute(page, PageTransition::none);
    // One wait serves both pages, as a form may build its fields only after the push.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<AuthInput*>(QStringLiteral("code")) != nullptr; }, 2000));
    auto* email = page->findChild<AuthInput*>(QStringLiteral("email"));
    auto* code = page->findChild<AuthInput*>(QStringLiteral("code"));
    ASSERT_TRUE(ChromedWindow::focusReaches(email->editor()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a@b.c"));
    c.codeButton(page)->click();

    // Shared with the detached coroutine, so the flag still exists if an assertion leaves this
    // scope before the dialog is answered.
    auto answered = std::make_shared<bool>(false);
    // The page and the flag are passed as parameters, which are copied into the coroutine's frame.
    // Captures would belong to the temporary lambda, which is gone at the end of this statement
    // while the coroutine still waits.
    runDetached(
        [](QWidget* context, std::shared_ptr<bool> done) -> QCoro::Task<> {
          co_await showMessageDialog(context, QStringLiteral("Restart the kernel?"), QStringLiteral("Tip"));
          *done = true;
        }(page, answered),
        QStringLiteral("question"));
    auto* dialog = shown.navigator->findChild<CommonDialog*>();
    ASSERT_TRUE(dialog);
    // The window's own keyboard, whether or not the platform keeps it active.
    const auto keyboard = [&] { return shown.window.focusWidget(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isAncestorOf(keyboard()); }, 2000));
    // Keeps the exact widget, so a move of the focus within the dialog would be noticed as well.
    QWidget* held = keyboard();
    // The success arrives while the dialog lies over the page. The events are then processed, so a
    // focus change that the page had queued would happen before the check.
    sent.complete(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(keyboard(), held) << "the code field took the keyboard from the dialog";
    // Digits are what the code field accepts, so an empty field shows that the keys did not get
    // there and not that they were refused.
    QTest::keyClicks(keyboard(), QStringLiteral("123"));
    EXPECT_TRUE(code->text().isEmpty()) << "typed keys reached the form behind the dialog";
    // Ends the question: the flag is set only after the awaited dialog has returned.
    QTest::keyClick(keyboard(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *answered; }, 2000)) << "Return answered the dialog";
  }
}

TEST(AuthInputKeys, AnAmountKeepsEveryKeyAndACodeTakesDigits) {
  struct Case {
    // In these cases only digits drops keys: "12a3.4" loses the letter and the point and leaves
    // "1234", while amount and text keep what was typed.
    AuthInput::Options::Keys keys;
    const char* typed;
    const char* kept;
  } cases[] = {
      {AuthInput::Options::Keys::amount, "10.5", "10.5"},  // the point stays: never read as 105
      {AuthInput::Options::Keys::amount, "1O.5a", "1O.5a"},  // the form's check refuses it whole
      {AuthInput::Options::Keys::digits, "12a3.4", "1234"},
      {AuthInput::Options::Keys::text, "a b.c", "a b.c"},
  };
  for (const auto& c : cases) {
    AuthInput field({.keys = c.keys});
    field.show();
    // Sent straight to the editor, so the test does not depend on the field having the focus.
    QTest::keyClicks(field.editor(), QString::fromLatin1(c.typed));
    EXPECT_EQ(field.text(), QString::fromLatin1(c.kept)) << c.typed;
  }
}

}  // namespace
